#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>

#include "domain/config/app_config.h"
#include "domain/entities/producto.h"
#include "domain/entities/usuario.h"
#include "domain/repositories/historial_precio_repository.h"
#include "domain/repositories/producto_repository.h"
#include "domain/value_objects/decimal.h"

namespace varnel {

class CatalogoService;
class EditarPrecioProductoDialog;
class IColaImpresion;
class ImprimirEtiquetasDialog;
class PrecioMasivoService;
class PreciosMasivosView;
class ProductoService;
class ProveedorService;

// "$ 1.234": whole pesos, halves to even, "." between thousands.
QString texto_precio_entero(const Decimal& monto);
// The margin over cost in percent, none for a cost of 0.
std::optional<Decimal> margen_sobre_costo(const Decimal& costo, const Decimal& venta);
// "57,4%" (one decimal, halves to even), "—" without a margin.
QString texto_margen(const std::optional<Decimal>& margen);

struct FilaPrecio;

// Drives the "Precios" page: the active catalogue with its margins and last change, listed a
// slice of ids at a time in the grid's order and built a page of rows at a time; the quick
// price edit, the export and the labels of the rows shown.
class PreciosMasivosController : public QObject {
    Q_OBJECT
public:
    // Connects the view; nothing is read until the page's first entry (`restablecer`) or F5.
    PreciosMasivosController(PreciosMasivosView& view, PrecioMasivoService& precio_masivo_service,
                             CatalogoService& catalogo_service, ProductoService& producto_service,
                             IProductoRepository& producto_repo, IHistorialPrecioRepository& historial_precio_repo,
                             ProveedorService& proveedor_service, Usuario usuario, std::shared_ptr<AppConfig> config,
                             QObject* parent = nullptr);

    // F5: the filter options (a refused supplier list reaches the caller) and the grid.
    void recargar();
    // Entering the page: the view reset and the grid refilled; the first entry fills the filter
    // options first (a refused supplier list leaves only "Sin asignar").
    void restablecer();

    // Ids read at once by the export and the labels.
    static constexpr std::size_t TRAMO_LECTURA = 4096;
    // Products counted for the counter at once; a larger catalogue is counted on idle turns.
    static constexpr std::size_t TRAMO_CONTEO = 16384;

    // Runs the quick edit dialog modally; replaceable for tests.
    std::function<bool(EditarPrecioProductoDialog&)> ejecutar_editar;
    // Runs the label print dialog modally; replaceable for tests.
    std::function<bool(ImprimirEtiquetasDialog&)> ejecutar_imprimir_etiquetas;
    // The spooler that lists the printers and takes the roll jobs (the system's by default).
    const IColaImpresion* cola_impresion;

private:
    void cargar_opciones(bool propagar_rechazo);
    // Counter and answer anew; the sort counts from the products' own order again.
    void refrescar_grilla();
    // The answer for the search, filters and sort on screen; false when it was refused (the
    // grid is then empty and the counter shows why).
    bool mostrar_consulta();
    std::vector<FilaPrecio> filas_de(const std::vector<int64_t>& ids, const Decimal& umbral);
    // Adds a slice to the count of refill `conteo`; the next slice on an idle turn, the counter
    // once there are no more.
    void seguir_conteo(uint64_t conteo, const IProductoRepository::ConteoParcial& parcial);
    void editar_precio(int64_t producto_id);
    void exportar();
    void imprimir_etiquetas();

    PreciosMasivosView& view_;
    PrecioMasivoService& precio_masivo_;
    CatalogoService& catalogo_;
    ProductoService& producto_service_;
    IProductoRepository& producto_repo_;
    IHistorialPrecioRepository& historial_;
    ProveedorService& proveedores_;
    Usuario usuario_;
    std::shared_ptr<AppConfig> config_;
    bool cargado_ = false;
    bool restableciendo_ = false;
    uint64_t conteo_ = 0;
    std::size_t contados_ = 0;
};

}  // namespace varnel
