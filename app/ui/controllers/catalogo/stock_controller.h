#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>

#include "domain/entities/producto.h"
#include "domain/entities/stock_movimiento.h"
#include "domain/entities/usuario.h"
#include "domain/repositories/producto_repository.h"
#include "domain/tiempo/tiempo.h"
#include "services/estado_stock_compartido.h"

class QDialog;

namespace varnel {

class CatalogoService;
class HistorialMovimientosStockDialog;
class ProductoService;
class ProveedorService;
class StockService;
class StockView;

// Drives the "Stock" page for the signed-in user: the manual movement form and the latest
// movements, the stock levels with their history and annulment, and the physical inventory
// count, all through StockService; formats every row and shows every message.
class StockController : public QObject {
    Q_OBJECT
public:
    // The shared-stock status (none: the terminal does not share stock).
    using EstadoCompartido = std::function<std::optional<EstadoStockCompartido>()>;
    // An immediate shared-stock exchange: none when not sharing, false when it failed.
    using SincronizarStock = std::function<std::optional<bool>()>;

    // Connects the view; the tabs stay empty until the page's first entry.
    StockController(StockView& view, StockService& stock_service, ProductoService& producto_service,
                    IProductoRepository& producto_repo, CatalogoService& catalogo_service,
                    ProveedorService& proveedor_service, Usuario usuario, EstadoCompartido estado_compartido = {},
                    SincronizarStock sincronizar_stock = {}, QObject* parent = nullptr);

    // Entering the page: the first entry (or `recargar`) fills the filter options and the three
    // tabs without any warning (a refused listing leaves its part empty); later entries keep what
    // the page shows. The shared-stock indicator waits for `recargar`.
    void entrar();
    // F5: the indicator, the filter options, both lists with their current texts and a new
    // inventory grid (typed counts are lost). A refusal is shown once, as "Sin permiso".
    void recargar();
    // Ctrl+F: the focus in the "Movimientos" filter, whichever tab is showing.
    void enfocar_busqueda();

    // Shows the history dialog modally; replaceable for tests.
    std::function<void(QDialog&)> ejecutar_dialogo;
    // The local current time of the shared-stock indicator; replaceable for tests.
    std::function<FechaHoraLocal()> ahora_local;

private:
    void mostrar_estado_compartido();
    // The filter options of "Existencias" and "Inventario" (the units only when `permitido`).
    void cargar_opciones_filtros(bool permitido);
    // Whether the user may list the products; the refusal's message in `rechazo` when given.
    bool puede_listar(QString* rechazo);
    // Each answers false when the listing was refused (warned when `avisar`).
    bool refrescar_movimientos(const QString& texto, bool avisar);
    bool refrescar_existencias(const QString& texto, bool avisar);
    // The counters and the total of "Existencias" from the count so far, and one more part of it
    // on each idle turn until it ends.
    void mostrar_cuentas();
    void seguir_contando();
    // A new inventory grid over every product, its total counted like the states.
    void poblar_inventario();
    void refrescar_listas();

    void on_texto_busqueda_movimiento(const QString& texto);
    void elegir_producto(const Producto& producto);
    void on_buscar_producto_movimiento(const QString& texto);
    void actualizar_preview();
    void on_registrar_movimiento(const QString& direccion, const QString& cantidad, const QString& motivo,
                                 const QString& observacion);
    void on_ver_historial_producto(int64_t producto_id);
    void on_anular_movimiento(int64_t movimiento_id);
    void on_generar_ajustes_inventario();

    StockView& view_;
    StockService& stock_;
    ProductoService& productos_;
    IProductoRepository& producto_repo_;
    CatalogoService& catalogo_;
    ProveedorService& proveedores_;
    Usuario usuario_;
    EstadoCompartido estado_compartido_;
    SincronizarStock sincronizar_stock_;

    bool cargado_ = false;
    // The count of the states shown in "Existencias", while it goes on, and its state filter.
    std::unique_ptr<IConteoEstadosStock> conteo_;
    std::unique_ptr<IConteoEstadosStock> conteo_inventario_;
    std::vector<EstadoStock> estados_tildados_;
    QTimer contar_;
    std::optional<Producto> producto_movimiento_;
    HistorialMovimientosStockDialog* historial_ = nullptr;
    std::optional<int64_t> historial_producto_id_;
};

}  // namespace varnel
