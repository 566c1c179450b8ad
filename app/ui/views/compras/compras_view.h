#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QDate>
#include <QString>
#include <QWidget>

#include "ui/widgets/filtro_multiple_boton.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace varnel {

// One row of the purchases list.
struct FilaCompra {
    int64_t id = 0;
    QString nro_comprobante;
    QString proveedor;
    QString fecha;   // dd/mm/yyyy
    QString total;   // "$ 1.234,56"
    QString estado;  // label
};

// The ticked filters; an empty set means no filter.
struct FiltrosCompras {
    std::set<std::string> estados;
    std::set<int64_t> proveedores;
    std::optional<QDate> desde;
    std::optional<QDate> hasta;
};

// The "Compras" page: filters, search, the list and its actions. Renders and emits requests only.
class ComprasView : public QWidget {
    Q_OBJECT
public:
    explicit ComprasView(QWidget* parent = nullptr);

    // Options of the supplier filter; ticks kept for the ids still present.
    void establecer_proveedores(const QList<FiltroMultipleBoton::Opcion>& opciones);
    FiltrosCompras filtros() const;
    void establecer_contador(int cantidad);
    // Replaces every row and sets the counter.
    void refrescar(const std::vector<FilaCompra>& filas);

    QLineEdit* busqueda_input;
    FiltroMultipleBoton* filtro_estado() const { return filtro_estado_; }
    FiltroMultipleBoton* filtro_proveedor() const { return filtro_proveedor_; }
    QCheckBox* filtrar_fechas() const { return filtrar_fechas_; }
    QDateEdit* desde() const { return desde_; }
    QDateEdit* hasta() const { return hasta_; }
    QLabel* contador() const { return contador_; }
    QTableWidget* tabla() const { return tabla_; }
    QPushButton* boton_nueva() const { return nueva_; }
    QPushButton* boton_exportar() const { return exportar_; }
    QPushButton* boton_editar() const { return editar_; }
    QPushButton* boton_confirmar() const { return confirmar_; }
    QPushButton* boton_anular() const { return anular_; }
    QPushButton* boton_eliminar() const { return eliminar_; }

signals:
    void buscar(const QString& texto);
    void solicitar_nueva();
    void solicitar_editar(qint64 compra_id);
    void solicitar_confirmar(qint64 compra_id);
    void solicitar_anular(qint64 compra_id);
    void solicitar_eliminar(qint64 compra_id);
    void solicitar_ver(qint64 compra_id);
    void solicitar_exportar();
    void filtros_cambiados();

private:
    FiltroMultipleBoton* filtro_estado_;
    FiltroMultipleBoton* filtro_proveedor_;
    QCheckBox* filtrar_fechas_;
    QDateEdit* desde_;
    QDateEdit* hasta_;
    QLabel* contador_;
    QTableWidget* tabla_;
    QPushButton* nueva_;
    QPushButton* exportar_;
    QPushButton* editar_;
    QPushButton* confirmar_;
    QPushButton* anular_;
    QPushButton* eliminar_;
};

}  // namespace varnel
