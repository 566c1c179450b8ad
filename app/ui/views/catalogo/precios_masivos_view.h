#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QList>
#include <QString>
#include <QWidget>

#include "domain/value_objects/decimal.h"
#include "ui/widgets/filtro_multiple_boton.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace varnel {

// One grid row of the price list, already formatted; the keys sort the three amount columns.
struct FilaPrecio {
    int64_t producto_id = 0;
    QString codigo;
    QString nombre;
    QString costo;
    QString venta;
    QString margen;
    std::optional<QString> color_margen;
    QString ultima_actualizacion;
    std::optional<int64_t> rubro_id;
    std::optional<int64_t> marca_id;
    std::optional<int64_t> proveedor_id;
    Decimal clave_costo{0};
    Decimal clave_venta{0};
    std::optional<Decimal> clave_margen;
};

// The "Precios" page: every active product with cost, sale price and margin, narrowed on screen
// by a search and three filters that only hide rows.
class PreciosMasivosView : public QWidget {
    Q_OBJECT
public:
    // Hidden data of the code cell.
    static constexpr int ROL_ID = Qt::UserRole;
    static constexpr int ROL_RUBRO = Qt::UserRole + 1;
    static constexpr int ROL_MARCA = Qt::UserRole + 2;
    static constexpr int ROL_PROVEEDOR = Qt::UserRole + 3;
    static constexpr int ROL_ULTIMA = Qt::UserRole + 4;

    explicit PreciosMasivosView(QWidget* parent = nullptr);

    // Each filter gets "Sin asignar" first, then the pairs; ticks of options still there stay.
    void establecer_opciones_filtros(const QList<FiltroMultipleBoton::Opcion>& familias,
                                     const QList<FiltroMultipleBoton::Opcion>& marcas,
                                     const QList<FiltroMultipleBoton::Opcion>& proveedores);
    void refrescar_grilla(const std::vector<FilaPrecio>& filas);
    void actualizar_contador(const QString& texto);
    // Product ids of the rows the filters leave visible, in display order.
    std::vector<int64_t> ids_visibles() const;
    // Search, ticks and selection cleared.
    void restablecer();

    QTableWidget* grilla() const { return grilla_; }
    QLineEdit* busqueda() const { return busqueda_; }
    FiltroMultipleBoton* filtro_familia() const { return filtro_familia_; }
    FiltroMultipleBoton* filtro_marca() const { return filtro_marca_; }
    FiltroMultipleBoton* filtro_proveedor() const { return filtro_proveedor_; }
    QLabel* contador() const { return contador_; }
    QLabel* ultima_actualizacion() const { return ultima_; }
    QPushButton* boton_editar() const { return editar_; }

signals:
    void solicitar_editar_precio(qint64 producto_id);
    void solicitar_exportar();
    void solicitar_cambio_masivo();
    void solicitar_imprimir_etiquetas();

private:
    void aplicar_filtros();
    void refrescar_pie();
    std::optional<int64_t> id_de_fila(int fila) const;

    FiltroMultipleBoton* filtro_familia_;
    FiltroMultipleBoton* filtro_marca_;
    FiltroMultipleBoton* filtro_proveedor_;
    QLabel* contador_;
    QLineEdit* busqueda_;
    QTableWidget* grilla_;
    QPushButton* editar_;
    QLabel* ultima_;
};

}  // namespace varnel
