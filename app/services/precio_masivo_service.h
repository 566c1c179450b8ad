#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <memory>
#include <vector>

#include "domain/entities/enums.h"
#include "domain/entities/producto.h"
#include "domain/entities/resumen_lote.h"
#include "domain/entities/usuario.h"
#include "domain/ports/generador_uuid.h"
#include "domain/repositories/auditoria_repository.h"
#include "domain/repositories/compra_repository.h"
#include "domain/repositories/historial_precio_repository.h"
#include "domain/repositories/producto_repository.h"
#include "domain/repositories/rubro_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/tiempo/tiempo.h"
#include "domain/tiempo/zona_horaria.h"
#include "domain/value_objects/decimal.h"
#include "domain/value_objects/redondeo.h"
#include "domain/value_objects/texto_enum.h"
#include "services/autorizacion.h"

namespace varnel {

// The universe of candidates of a mass price change.
enum class TipoAplicacion { TODOS, FAMILIA, RUBRO, MARCA, PROVEEDOR };
constexpr auto tabla_enum(TipoAplicacion) {
    using enum TipoAplicacion;
    return crear_tabla_enum<TipoAplicacion>(
        "TipoAplicacion",
        {{TODOS, "todos"}, {FAMILIA, "familia"}, {RUBRO, "rubro"}, {MARCA, "marca"}, {PROVEEDOR, "proveedor"}});
}

enum class MetodoCambio { PORCENTAJE, MONTO_FIJO, MARGEN_SOBRE_COSTO, PRECIO_FINAL_FIJO };
constexpr auto tabla_enum(MetodoCambio) {
    using enum MetodoCambio;
    return crear_tabla_enum<MetodoCambio>("MetodoCambio", {{PORCENTAJE, "porcentaje"},
                                                           {MONTO_FIJO, "monto_fijo"},
                                                           {MARGEN_SOBRE_COSTO, "margen_sobre_costo"},
                                                           {PRECIO_FINAL_FIJO, "precio_final_fijo"}});
}

enum class SentidoCambio { AUMENTAR, DISMINUIR };
constexpr auto tabla_enum(SentidoCambio) {
    using enum SentidoCambio;
    return crear_tabla_enum<SentidoCambio>("SentidoCambio", {{AUMENTAR, "aumentar"}, {DISMINUIR, "disminuir"}});
}

enum class QuePrecio { COSTO, VENTA, AMBOS };
constexpr auto tabla_enum(QuePrecio) {
    using enum QuePrecio;
    return crear_tabla_enum<QuePrecio>("QuePrecio", {{COSTO, "costo"}, {VENTA, "venta"}, {AMBOS, "ambos"}});
}

// Which products a mass change touches; a field at its default adds no criterion.
struct FiltrosPrecio {
    TipoAplicacion tipo_aplicacion = TipoAplicacion::TODOS;
    std::vector<int64_t> objetivo_ids;
    std::optional<int64_t> marca_id;
    std::optional<int64_t> proveedor_id;
    std::optional<int64_t> lista_precio_id;  // recorded only; there is one price list
    bool solo_con_compras_recientes = false;
    int dias_compras_recientes = 30;
    bool con_cambio_costo = false;
    int dias_cambio_costo = 30;
    std::string busqueda;
};

// The one change applied to every candidate.
struct ModificacionPrecio {
    QuePrecio que_precio = QuePrecio::VENTA;
    MetodoCambio metodo = MetodoCambio::PORCENTAJE;
    SentidoCambio sentido = SentidoCambio::AUMENTAR;
    Decimal valor{0};
    bool aplicar_redondeo = false;
    Decimal redondeo_multiplo{1};
    ModoRedondeo redondeo_modo = ModoRedondeo::MAS_CERCANO;
    Terminacion terminacion = Terminacion::NINGUNA;
};

// A candidate's prices before and after the change (2 decimals each).
struct VistaPreviaPrecio {
    int64_t producto_id = 0;
    std::string codigo_interno;
    std::string nombre;
    std::optional<int64_t> rubro_id;
    std::optional<int64_t> marca_id;
    Decimal precio_venta_actual{0};
    Decimal precio_venta_nuevo{0};
    Decimal precio_costo_actual{0};
    std::optional<Decimal> precio_costo_nuevo;  // none when the cost is not changed

    bool hay_cambio() const {
        return precio_venta_nuevo != precio_venta_actual ||
               (precio_costo_nuevo && *precio_costo_nuevo != precio_costo_actual);
    }
};

struct ResultadoAplicacion {
    std::string lote_id;
    int cantidad_afectados = 0;
    std::vector<VistaPreviaPrecio> detalle;  // in processing order
};

// One price-history row of a batch, with its product's code and name.
struct CambioLote {
    int64_t producto_id = 0;
    std::string codigo_interno;
    std::string nombre;
    TipoHistorialPrecio tipo = TipoHistorialPrecio::VENTA;
    Decimal precio_anterior{0};
    Decimal precio_nuevo{0};
    std::optional<InstanteUtc> fecha;
};

// Mass price changes applied as audited batches with their price history. Every operation
// requires "productos.modificar_precios_masivo"; the service keeps no state.
class PrecioMasivoService {
public:
    // Without a zone the recent-purchase window counts days in UTC; without a generator the batch
    // id comes from the standard library's random device; without a clock, the system's.
    PrecioMasivoService(IProductoRepository& producto_repo, ICompraRepository& compra_repo,
                        IHistorialPrecioRepository& historial_precio_repo, Autorizador& autorizador,
                        IUnitOfWork& unit_of_work, IAuditoriaRepository& auditoria_repo,
                        IRubroRepository& rubro_repo, const IZonaHoraria* zona = nullptr,
                        IGeneradorUuid* generador_uuid = nullptr, const IReloj* reloj = nullptr);

    std::vector<Producto> listar_candidatos(const Usuario& usuario, const FiltrosPrecio& filtros);
    // The ids of the price list's answer (the active products of listar_candidatos with empty
    // filters, narrowed and ordered as asked), a slice at a time; the same permission.
    std::unique_ptr<IBusquedaProductos> paginar_lista_precios(const Usuario& usuario,
                                                              const ConsultaListaPrecios& consulta);
    // How many products the price list holds before it is narrowed, counted a slice of ids at
    // a time (IProductoRepository::contar_activos_desde); the same permission.
    IProductoRepository::ConteoParcial contar_lista_precios(const Usuario& usuario, int64_t desde_id,
                                                            std::size_t maximo);
    std::vector<VistaPreviaPrecio> previsualizar(const Usuario& usuario, const FiltrosPrecio& filtros,
                                                 const ModificacionPrecio& modificacion);
    ResultadoAplicacion aplicar(const Usuario& usuario, const FiltrosPrecio& filtros,
                                const ModificacionPrecio& modificacion);
    std::vector<ResumenLote> listar_historial_lotes(const Usuario& usuario, int limite = 50);
    std::vector<CambioLote> detalle_lote(const Usuario& usuario, const std::string& lote_id);

    // Largest amount the product's money columns hold (12 digits, 2 of them decimals).
    static Decimal precio_maximo();

private:
    std::vector<Producto> seleccionar_candidatos(const FiltrosPrecio& filtros);
    std::vector<Producto> universo(const FiltrosPrecio& filtros);
    std::string nuevo_lote_id();

    IProductoRepository& productos_;
    ICompraRepository& compras_;
    IHistorialPrecioRepository& historial_;
    Autorizador& autorizador_;
    IUnitOfWork& uow_;
    IAuditoriaRepository& auditoria_;
    IRubroRepository& rubros_;
    const IZonaHoraria* zona_;
    IGeneradorUuid* generador_uuid_;
    const IReloj& reloj_;
    RelojSistema reloj_sistema_;
};

// The preview of one product under `modificacion` (the computation shared by preview and apply).
// A result that Decimal cannot hold is DatosInvalidosError naming the product.
VistaPreviaPrecio calcular_preview(const Producto& producto, const ModificacionPrecio& modificacion);

}  // namespace varnel
