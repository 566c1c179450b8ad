#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <set>
#include <utility>
#include <vector>

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "domain/entities/producto.h"
#include "domain/value_objects/decimal.h"
#include "ui/widgets/filtro_multiple_boton.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace varnel {

class ModeloListaPerezosa;
class SugerenciasProductos;
class TransferenciasView;

// One row of the latest movements, every text already formatted.
struct FilaMovimientoStock {
    QString fecha;
    QString producto;
    QString tipo;
    QString cantidad;
    QString motivo;
    QString usuario;
};

// One row of "Existencias".
struct FilaExistencia {
    int64_t producto_id = 0;
    QString codigo{};
    QString nombre{};
    QString unidad{};
    QString stock{};
    QString minimo{};
    QString estado{};  // EstadoStock value
};

// One row of the inventory grid; the family, supplier and stored unit feed its filters.
struct FilaInventario {
    int64_t producto_id = 0;
    QString codigo{};
    QString nombre{};
    QString unidad{};
    Decimal sistema{0};
    QString sistema_texto{};
    bool es_pesable = false;
    std::optional<int64_t> rubro_id{};
    std::optional<int64_t> proveedor_id{};
    QString unidad_medida{};  // as stored
};

// What the inventory grid shows: the trimmed, lower-cased search text and the ticked ids of
// family and supplier (none for "Sin asignar") and stored units.
struct FiltrosInventario {
    QString texto;
    QList<QVariant> familias;
    QList<QVariant> proveedores;
    QList<QVariant> unidades;
};

// Ticked values of the "Existencias" filters: family and supplier ids (none for "Sin asignar"),
// state values and stored units.
struct FiltrosExistencias {
    QList<QVariant> familias;
    QList<QVariant> proveedores;
    QList<QVariant> estados;
    QList<QVariant> unidades;
};

// The "Stock" page: the shared-stock indicator and the tabs "Movimientos" (manual movement form
// and latest movements), "Existencias", "Inventario" (physical count) and "Transferencias".
// Renders what it is given and emits requests; the controller decides everything else.
class StockView : public QWidget {
    Q_OBJECT
public:
    using Opciones = QList<FiltroMultipleBoton::Opcion>;

    explicit StockView(QWidget* parent = nullptr);

    // None hides the indicator and the inventory's shared-depot notice; a text shows both,
    // the indicator in amber when `advertencia`.
    void mostrar_estado_compartido(const std::optional<QString>& texto, bool advertencia = false);

    // "Movimientos": the form's drop-down, chosen product, preview and the table.
    void mostrar_sugerencias_movimiento(const std::vector<Producto>& candidatos);
    void ocultar_sugerencias_movimiento();
    // None shows "Ningún producto seleccionado".
    void mostrar_producto_movimiento(const std::optional<QString>& nombre);
    // Empties the product field and hides the drop-down.
    void limpiar_busqueda_movimiento();
    // Product field, drop-down, quantity, observation and preview emptied, first motive, no
    // product; the direction stays.
    void limpiar_movimiento_stock();
    void establecer_preview_ajuste(const QString& texto);
    void refrescar(const std::vector<FilaMovimientoStock>& filas);

    // "Existencias".
    void establecer_opciones_filtros_existencias(const Opciones& familias, const Opciones& proveedores,
                                                 const Opciones& unidades);
    FiltrosExistencias filtros_existencias_seleccionados() const;
    void establecer_indicadores(int normal, int bajo, int sin_stock, int negativo);
    void establecer_total_existencias(int cantidad);
    void refrescar_existencias(const std::vector<FilaExistencia>& filas);
    // Lists a stock answer that may hold very many products: the ids in order come from
    // `siguientes` (fewer than asked only at the end), and a row is asked of `filas` only when the
    // table shows it (one row per id, in their order).
    using SiguientesIds = std::function<std::vector<int64_t>(std::size_t maximo)>;
    using FilasExistencias = std::function<std::vector<FilaExistencia>(const std::vector<int64_t>& ids)>;
    void mostrar_existencias(SiguientesIds siguientes, FilasExistencias filas);

    // "Inventario": the grid rebuilt from the rows (every typed count discarded), its filter
    // options, the counts typed (hidden rows included, in row order) and their clearing. A count
    // lives by product id, with the system quantity its row showed when it was typed; only the
    // rows on screen hold a field to type it in.
    void poblar_inventario(const std::vector<FilaInventario>& filas);
    // The same for a grid that may hold very many products: for the current filters (at once and
    // on every change of them) `fuente` gives the ids of the rows they show, in order, and their
    // rows when shown. The total is set apart.
    struct FuenteInventario {
        SiguientesIds siguientes;
        std::function<std::vector<FilaInventario>(const std::vector<int64_t>& ids)> filas;
    };
    using FuenteInventarioPara = std::function<FuenteInventario(const FiltrosInventario& filtros)>;
    void poblar_inventario(FuenteInventarioPara fuente);
    void establecer_total_inventario(int cantidad);
    void establecer_opciones_filtros_inventario(const Opciones& familias, const Opciones& proveedores,
                                                const Opciones& unidades);
    std::vector<std::pair<int64_t, QString>> conteo_inventario() const;
    void limpiar_conteo_inventario();

    QLineEdit* busqueda_input;             // filter of "Movimientos"
    QLineEdit* existencias_busqueda_input;
    QLineEdit* movimiento_producto_input;
    QLineEdit* movimiento_cantidad_input;
    QComboBox* movimiento_tipo_combo;      // data "ingreso" / "egreso"
    QComboBox* movimiento_motivo_combo;
    QLineEdit* movimiento_observacion_input;
    QLineEdit* inventario_busqueda_input;
    TransferenciasView* transferencias_view;  // the depot transfers tab

    QTabWidget* pestanas() const { return pestanas_; }
    QLabel* indicador_compartido() const { return indicador_; }
    QLabel* aviso_deposito_compartido() const { return aviso_compartido_; }
    SugerenciasProductos* sugerencias() const { return sugerencias_; }
    QLabel* producto_movimiento() const { return producto_elegido_; }
    QLabel* preview_ajuste() const { return preview_; }
    QPushButton* boton_registrar() const { return registrar_; }
    QTableWidget* tabla_movimientos() const { return tabla_movimientos_; }
    QTableView* tabla_existencias() const { return tabla_existencias_; }
    ModeloListaPerezosa* modelo_existencias() const { return modelo_existencias_; }
    QList<QLabel*> indicadores() const { return indicadores_; }
    QLabel* total_existencias() const { return total_existencias_; }
    FiltroMultipleBoton* filtro_familia() const { return filtro_familia_; }
    FiltroMultipleBoton* filtro_proveedor() const { return filtro_proveedor_; }
    FiltroMultipleBoton* filtro_estado() const { return filtro_estado_; }
    FiltroMultipleBoton* filtro_unidad() const { return filtro_unidad_; }
    QTableView* tabla_inventario() const { return tabla_inventario_; }
    ModeloListaPerezosa* modelo_inventario() const;
    QLabel* total_inventario() const { return total_inventario_; }
    FiltroMultipleBoton* filtro_inventario_familia() const { return inv_familia_; }
    FiltroMultipleBoton* filtro_inventario_proveedor() const { return inv_proveedor_; }
    FiltroMultipleBoton* filtro_inventario_unidad() const { return inv_unidad_; }
    QPushButton* boton_generar_ajustes() const { return generar_; }
    // The count field of a product's row, opened for it when its row is off screen; nullptr when
    // the product is not in the grid.
    QLineEdit* campo_conteo(int64_t producto_id);

    static constexpr int COLUMNA_SISTEMA = 3;
    static constexpr int COLUMNA_CONTADO = 4;
    static constexpr int COLUMNA_DIFERENCIA = 5;

signals:
    void buscar(const QString& texto);
    void buscar_existencias(const QString& texto);
    void filtros_existencias_cambiados();
    void solicitar_historial_producto(qint64 producto_id);
    void texto_busqueda_movimiento_cambiado(const QString& texto);
    void producto_movimiento_confirmado(const Producto& producto);
    void buscar_producto_movimiento(const QString& texto);
    void ajuste_datos_cambiados();
    void registrar_movimiento_stock(const QString& direccion, const QString& cantidad, const QString& motivo,
                                    const QString& observacion);
    void solicitar_generar_ajustes_inventario();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    // Opens a count field on every shown row within the grid's viewport and closes the others.
    void abrir_campos_visibles();
    QWidget* crear_movimientos();
    QWidget* crear_existencias();
    QWidget* crear_inventario();
    void cambiar_direccion();
    void aplicar_filtros_inventario();

    QLabel* indicador_;
    QTabWidget* pestanas_;
    SugerenciasProductos* sugerencias_;
    QLabel* producto_elegido_;
    QLabel* preview_;
    QPushButton* registrar_;
    QTableWidget* tabla_movimientos_;
    QList<QLabel*> indicadores_;
    FiltroMultipleBoton* filtro_familia_;
    FiltroMultipleBoton* filtro_proveedor_;
    FiltroMultipleBoton* filtro_estado_;
    FiltroMultipleBoton* filtro_unidad_;
    QLabel* total_existencias_;
    ModeloListaPerezosa* modelo_existencias_;
    QTableView* tabla_existencias_;
    QLabel* aviso_compartido_;
    FiltroMultipleBoton* inv_familia_;
    FiltroMultipleBoton* inv_proveedor_;
    FiltroMultipleBoton* inv_unidad_;
    QLabel* total_inventario_;
    class ModeloInventario;
    ModeloInventario* modelo_inventario_ = nullptr;
    QTableView* tabla_inventario_ = nullptr;
    QPushButton* generar_;
    FuenteInventarioPara fuente_inventario_;
    std::set<int> filas_con_campo_;  // rows whose count field is open
};

}  // namespace varnel
