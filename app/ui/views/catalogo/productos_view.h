#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "domain/value_objects/decimal.h"
#include "ui/widgets/filtro_multiple_boton.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace varnel {

class ModeloListaPerezosa;

// One product row as the controller hands it over.
struct FilaProducto {
    int64_t id = 0;
    QString codigo{};
    QString nombre{};
    bool es_pesable = false;
    QString precio{};       // money text
    Decimal stock{0};
    QString stock_texto{};  // two decimals, "." as decimal point
    bool activo = true;
    bool disponible_mozos = true;
};

// Whole-number bounds of a stock band, both inclusive.
using RangoStock = std::pair<int, int>;

// Ticked values of the four filters; each holds ids (none for "Sin asignar") or band values.
struct FiltrosProductos {
    QList<QVariant> rubros;
    QList<QVariant> marcas;
    QList<QVariant> proveedores;
    QList<QVariant> estados_stock;
};

// The "Productos" page: filters, search, the product table with its stock dot and the waiters'
// availability, and the actions. Renders rows and emits requests only; the file choosers of the
// spreadsheet actions go through the message layer.
class ProductosView : public QWidget {
    Q_OBJECT
public:
    explicit ProductosView(QWidget* parent = nullptr);

    void establecer_modo_mesas(bool habilitado);
    // Replaces the options of "Rubro", "Familia" and "Proveedor", keeping ticked what is still offered.
    void establecer_opciones_filtros(const QList<FiltroMultipleBoton::Opcion>& rubros,
                                     const QList<FiltroMultipleBoton::Opcion>& marcas,
                                     const QList<FiltroMultipleBoton::Opcion>& proveedores);
    void establecer_total(int cantidad);
    FiltrosProductos filtros_seleccionados() const;
    // Clears the search and unticks every filter without emitting anything.
    void restablecer_busqueda_y_filtros();
    // Selects and centres the product's row; false when it is not listed.
    bool seleccionar_producto(int64_t producto_id);
    void refrescar(const std::vector<FilaProducto>& filas, RangoStock rango_bajo, RangoStock rango_revisar,
                   RangoStock rango_optimo);
    // Lists the products of a search that may answer very many: the ids in order come from
    // `siguientes` (fewer than asked only at the end), and a row is asked of `filas` only when
    // the table shows it (one row per id, in their order).
    using SiguientesIds = std::function<std::vector<int64_t>(std::size_t maximo)>;
    using FilasDeIds = std::function<std::vector<FilaProducto>(const std::vector<int64_t>& ids)>;
    void mostrar(SiguientesIds siguientes, FilasDeIds filas, RangoStock rango_bajo, RangoStock rango_revisar,
                 RangoStock rango_optimo);
    // The id of the selected row, if any.
    std::optional<int64_t> id_seleccionado() const;

    QLineEdit* busqueda_input;
    QTableView* tabla() const { return tabla_; }
    ModeloListaPerezosa* modelo() const { return modelo_; }
    FiltroMultipleBoton* filtro_rubro() const { return filtro_rubro_; }
    FiltroMultipleBoton* filtro_marca() const { return filtro_marca_; }
    FiltroMultipleBoton* filtro_proveedor() const { return filtro_proveedor_; }
    FiltroMultipleBoton* filtro_estado() const { return filtro_estado_; }
    QLabel* total() const { return total_; }
    QToolButton* boton_importar() const { return importar_; }
    QPushButton* boton_exportar() const { return exportar_; }
    QPushButton* boton_nuevo() const { return nuevo_; }
    QPushButton* boton_editar() const { return editar_; }
    QPushButton* boton_baja() const { return baja_; }
    QPushButton* boton_reactivar() const { return reactivar_; }

    static constexpr int COLUMNA_MOZOS = 6;

signals:
    void buscar(const QString& texto);
    void filtros_cambiados();
    void solicitar_nuevo();
    void solicitar_editar(qint64 producto_id);
    void solicitar_baja(qint64 producto_id);
    void solicitar_reactivar(qint64 producto_id);
    void solicitar_disponibilidad_mozos(qint64 producto_id, bool disponible);
    void solicitar_importar_excel(const QString& ruta);
    void solicitar_descargar_plantilla(const QString& ruta);
    void solicitar_exportar_excel(const QString& ruta);
    void solicitar_cargar_en_venta(qint64 producto_id);
    void solicitar_agregar_rubro();
    void solicitar_agregar_familia();

private:
    // A save-file chooser; ".xlsx" is appended unless the name ends with it in any case.
    void elegir_destino(const QString& titulo, const QString& propuesto, void (ProductosView::*senal)(const QString&));
    const QIcon& punto(const QString& color);

    FiltroMultipleBoton* filtro_rubro_;
    FiltroMultipleBoton* filtro_marca_;
    FiltroMultipleBoton* filtro_proveedor_;
    FiltroMultipleBoton* filtro_estado_;
    QLabel* total_;
    QToolButton* importar_;
    QPushButton* exportar_;
    QPushButton* nuevo_;
    ModeloListaPerezosa* modelo_;
    QTableView* tabla_;
    QPushButton* editar_;
    QPushButton* baja_;
    QPushButton* reactivar_;
    std::map<QString, QIcon> puntos_;  // one dot per colour
};

}  // namespace varnel
