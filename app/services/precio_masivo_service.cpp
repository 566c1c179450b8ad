/*
 * Selects products by filters, works out their new sale and cost prices, and either shows the
 * result or writes it. Preview and application share the same selection and arithmetic, but
 * applying takes the filters again and selects from current data; it does not receive a preview.
 * Application computes and checks the whole batch first, then writes price history, products and
 * one audit entry in a single transaction. A batch id ties the history rows together, and through
 * it the changes can be read back later. Operations that take a user check his permission before
 * anything else.
 */
#include "services/precio_masivo_service.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <set>
#include <stdexcept>

#include "domain/entities/auditoria.h"
#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "domain/texto.h"
#include "domain/value_objects/precision_numerica.h"

namespace varnel {

namespace {

using namespace std::chrono;

const Decimal CIEN{100};

// v / 100, exactly.
Decimal por_ciento(const Decimal& v) {
    // Raising the scale by two moves the decimal point without dividing: 12.5 is coefficient 125
    // at scale 1, and 125 at scale 3 is 0.125. The division below serves just the values whose
    // scale has no room for two more decimals.
    if (v.escala() + 2 <= Decimal::MAX_ESCALA) return Decimal::desde_coeficiente(v.coeficiente(), v.escala() + 2);
    return v.dividir(CIEN, Decimal::MAX_ESCALA);
}

// The order is fixed: method, rounding, ending, floor at zero. Lowering a base of 200 by 10
// percent gives 200 * (1 - 0.10) = 180 before the later steps. The direction counts for the
// percentage and the fixed amount only.
Decimal aplicar_metodo(const Decimal& base, const Decimal& costo, const ModificacionPrecio& m) {
    const Decimal d = m.sentido == SentidoCambio::AUMENTAR ? Decimal(1) : Decimal(-1);
    Decimal r;
    switch (m.metodo) {
        case MetodoCambio::PORCENTAJE: r = base * (Decimal(1) + d * por_ciento(m.valor)); break;
        case MetodoCambio::MONTO_FIJO: r = base + d * m.valor; break;
        // The margin is added on top of the cost, not taken as a share of the sale price: cost 80
        // with value 25 gives 100. The base price plays no part.
        case MetodoCambio::MARGEN_SOBRE_COSTO: r = costo * (Decimal(1) + por_ciento(m.valor)); break;
        case MetodoCambio::PRECIO_FINAL_FIJO: r = m.valor; break;
    }
    if (m.aplicar_redondeo) {
        // Checked only when rounding is on and a price is being computed, so an empty selection
        // never raises it.
        if (m.redondeo_multiplo <= Decimal(0))
            throw DatosInvalidosError("El múltiplo de redondeo debe ser mayor que 0");
        r = redondear_a_multiplo(r, m.redondeo_multiplo, m.redondeo_modo);
    }
    // Applied after the rounding, so the ending has the last word on the price.
    if (m.terminacion != Terminacion::NINGUNA) r = aplicar_terminacion(r, m.terminacion);
    // A reduction larger than the price stops at zero: 50 less a fixed 80 gives -30, which becomes
    // 0.
    if (r <= Decimal(0)) r = Decimal(0);
    return Dinero(r).monto();
}

// `texto` must already be in lower case, since only the field is converted here. A missing field
// counts as empty text.
bool contiene_texto(const std::optional<std::string>& campo, const std::string& texto) {
    return minusculas(campo.value_or("")).find(texto) != std::string::npos;
}

bool coincide_texto(const Producto& p, const std::string& texto) {
    return minusculas(p.codigo_interno).find(texto) != std::string::npos ||
           minusculas(p.nombre).find(texto) != std::string::npos || contiene_texto(p.codigo_barras, texto) ||
           contiene_texto(p.codigo_barras_2, texto) || contiene_texto(p.codigo_barras_3, texto);
}

// A missing id belongs to no list, so a product without a brand, for instance, is never selected
// by brand.
bool en(const std::vector<int64_t>& ids, const std::optional<int64_t>& id) {
    return id && std::find(ids.begin(), ids.end(), *id) != ids.end();
}

// Brings an id from the generator to the form uuid_aleatorio uses, without hyphens and in lower
// case: "AB-1F" becomes "ab1f".
std::string hex_de_uuid(const std::string& uuid) {
    std::string r;
    for (char c : uuid)
        if (c != '-') r += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    return r;
}

std::string uuid_aleatorio() {
    std::random_device azar;
    std::uniform_int_distribution<int> nibble(0, 15);
    static constexpr char HEX[] = "0123456789abcdef";
    std::string r(32, '0');
    for (auto& c : r) c = HEX[nibble(azar)];
    // Both fixed positions are overwritten after the random fill. The second one adds 0 to 3 to
    // index 8, which yields 8, 9, a or b.
    r[12] = '4';                                  // version 4
    r[16] = HEX[8 + (nibble(azar) & 3)];          // variant 10xx
    return r;
}

DetalleAuditoria detalle_filtros(const FiltrosPrecio& f) {
    // A filter that is not set is recorded as null and not left out, so the entries all carry the
    // same keys.
    auto opcional = [](const std::optional<int64_t>& v) { return v ? ValorDetalle(*v) : ValorDetalle(nullptr); };
    return DetalleAuditoria{{"tipo_aplicacion", to_string(f.tipo_aplicacion)},
                            {"objetivo_ids", f.objetivo_ids},
                            {"marca_id", opcional(f.marca_id)},
                            {"proveedor_id", opcional(f.proveedor_id)},
                            {"lista_precio_id", opcional(f.lista_precio_id)},
                            {"solo_con_compras_recientes", f.solo_con_compras_recientes},
                            {"dias_compras_recientes", f.dias_compras_recientes},
                            {"con_cambio_costo", f.con_cambio_costo},
                            {"dias_cambio_costo", f.dias_cambio_costo},
                            {"busqueda", f.busqueda}};
}

DetalleAuditoria detalle_modificacion(const ModificacionPrecio& m) {
    return DetalleAuditoria{{"que_precio", to_string(m.que_precio)},
                            {"metodo", to_string(m.metodo)},
                            {"sentido", to_string(m.sentido)},
                            {"valor", m.valor.to_string()},
                            {"aplicar_redondeo", m.aplicar_redondeo},
                            {"redondeo_multiplo", m.redondeo_multiplo.to_string()},
                            {"redondeo_modo", to_string(m.redondeo_modo)},
                            {"terminacion", to_string(m.terminacion)}};
}

}  // namespace

namespace {

// Everything of the preview but the two texts.
void calcular_precios(const Producto& p, const ModificacionPrecio& m, VistaPreviaPrecio& v) {
    v.producto_id = p.id.value_or(0);
    v.rubro_id = p.rubro_id;
    v.marca_id = p.marca_id;
    const Decimal c = p.precio_costo.monto();
    const Decimal s = p.precio_venta.monto();
    v.precio_venta_actual = s;
    v.precio_costo_actual = c;
    // Starts at the current price, so a change of cost alone shows no change of sale price. For a
    // change of sale price alone it is precio_costo_nuevo that is left unset.
    v.precio_venta_nuevo = s;
    try {
        // Both calculations start from the cost as it was, never from the new one. When both
        // prices are changed with a margin of 25 over a cost of 100, each becomes 125.
        if (m.que_precio != QuePrecio::COSTO) v.precio_venta_nuevo = aplicar_metodo(s, c, m);
        if (m.que_precio != QuePrecio::VENTA) v.precio_costo_nuevo = aplicar_metodo(c, c, m);
    } catch (const std::overflow_error&) {
        throw DatosInvalidosError("El nuevo precio de " + p.nombre + " (" + p.codigo_interno +
                                  ") es demasiado grande");
    }
}

}  // namespace

// Copies the two texts because the product stays intact for the caller: aplicar still has to save
// it.
VistaPreviaPrecio calcular_preview(const Producto& p, const ModificacionPrecio& m) {
    VistaPreviaPrecio v;
    calcular_precios(p, m, v);
    v.codigo_interno = p.codigo_interno;
    v.nombre = p.nombre;
    return v;
}

// The three pointers are optional. Without a zone, recent purchases are counted in UTC days;
// without a generator, batch ids are made here; without a clock, the service uses its own. What is
// passed in is held by reference or pointer and must outlive the service.
PrecioMasivoService::PrecioMasivoService(IProductoRepository& producto_repo, ICompraRepository& compra_repo,
                                         IHistorialPrecioRepository& historial_precio_repo,
                                         Autorizador& autorizador, IUnitOfWork& unit_of_work,
                                         IAuditoriaRepository& auditoria_repo, IRubroRepository& rubro_repo,
                                         const IZonaHoraria* zona, IGeneradorUuid* generador_uuid,
                                         const IReloj* reloj)
    : productos_(producto_repo), compras_(compra_repo), historial_(historial_precio_repo),
      autorizador_(autorizador), uow_(unit_of_work), auditoria_(auditoria_repo), rubros_(rubro_repo),
      zona_(zona), generador_uuid_(generador_uuid), reloj_(reloj ? *reloj : reloj_sistema_) {}

Decimal PrecioMasivoService::precio_maximo() { return PRECISION_MONTO.maximo(); }

std::vector<Producto> PrecioMasivoService::universo(const FiltrosPrecio& f) {
    if (f.tipo_aplicacion == TipoAplicacion::TODOS) return productos_.listar_activos();
    // An empty choice is refused, so that it is taken neither for every product nor for none.
    if (f.objetivo_ids.empty()) throw DatosInvalidosError("Elegí al menos un valor para 'Aplicar a'");
    std::vector<int64_t> rubros = f.objetivo_ids;
    // A family covers the chosen ids themselves and their direct active children. With 3 chosen
    // and rubro 8 under it, products of 3 and 8 are in; a rubro under 8 is not followed.
    if (f.tipo_aplicacion == TipoAplicacion::FAMILIA) {
        for (const Rubro& r : rubros_.listar_activos())
            if (r.id && en(f.objetivo_ids, r.padre_id)) rubros.push_back(*r.id);
    }
    std::vector<Producto> todos = productos_.listar_activos();
    std::vector<Producto> r;
    for (Producto& p : todos) {
        bool dentro = false;
        switch (f.tipo_aplicacion) {
            case TipoAplicacion::FAMILIA:
            case TipoAplicacion::RUBRO: dentro = en(rubros, p.rubro_id); break;
            case TipoAplicacion::MARCA: dentro = en(f.objetivo_ids, p.marca_id); break;
            case TipoAplicacion::PROVEEDOR: dentro = en(f.objetivo_ids, p.proveedor_id); break;
            case TipoAplicacion::TODOS: dentro = true; break;
        }
        if (dentro) r.push_back(std::move(p));
    }
    return r;
}

// The filters add up: each one narrows what the previous ones left, and a product must pass them
// all. The permission is not checked here, so callers must do it first.
std::vector<Producto> PrecioMasivoService::seleccionar_candidatos(const FiltrosPrecio& f) {
    std::vector<Producto> candidatos = universo(f);
    auto quedarse = [&](auto&& condicion) {
        std::erase_if(candidatos, [&](const Producto& p) { return !condicion(p); });
    };
    if (f.marca_id) quedarse([&](const Producto& p) { return p.marca_id == f.marca_id; });
    if (f.proveedor_id) quedarse([&](const Producto& p) { return p.proveedor_id == f.proveedor_id; });
    // Unset and empty mean different things. Unset leaves the filter off, while an empty set means
    // that nothing matched and removes every candidate.
    std::optional<std::set<int64_t>> compras;
    std::optional<std::set<int64_t>> cambios;
    if (f.solo_con_compras_recientes) {
        if (f.dias_compras_recientes < 1)
            throw DatosInvalidosError("Los días de compras recientes deben ser al menos 1");
        const InstanteUtc ahora = reloj_.ahora_utc();
        // "Today" follows the local calendar when there is a zone. At 02:00 UTC on the 10th, a
        // zone three hours behind is still on the 9th, and the days are counted back from there.
        const auto hoy = zona_ ? floor<days>(zona_->a_local(ahora)).time_since_epoch()
                               : floor<days>(ahora).time_since_epoch();
        // Whole calendar days are subtracted: 7 days back from 10 March is 3 March.
        const year_month_day desde{sys_days{hoy} - days{f.dias_compras_recientes}};
        compras = compras_.listar_producto_ids_con_compra_confirmada_desde(desde);
    }
    if (f.con_cambio_costo) {
        if (f.dias_cambio_costo < 1) throw DatosInvalidosError("Los días de cambio de costo deben ser al menos 1");
        // Unlike purchases, this window runs from the present instant in steps of 24 hours: at
        // 15:00 UTC, one day reaches back to 15:00 UTC of the day before.
        cambios = historial_.listar_producto_ids_con_cambio(TipoHistorialPrecio::COSTO,
                                                            reloj_.ahora_utc() - days{f.dias_cambio_costo});
    }
    if (compras) quedarse([&](const Producto& p) { return p.id && compras->count(*p.id); });
    if (cambios) quedarse([&](const Producto& p) { return p.id && cambios->count(*p.id); });
    // Prepared once for all the products, in the lower case that coincide_texto expects. A search
    // of blanks alone filters nothing.
    const std::string texto = minusculas(recortar(f.busqueda));
    if (!texto.empty()) quedarse([&](const Producto& p) { return coincide_texto(p, texto); });
    return candidatos;
}

std::vector<Producto> PrecioMasivoService::listar_candidatos(const Usuario& usuario, const FiltrosPrecio& filtros) {
    autorizador_.requiere(usuario, permisos::PRODUCTOS_MODIFICAR_PRECIOS_MASIVO);
    return seleccionar_candidatos(filtros);
}

std::unique_ptr<IBusquedaProductos> PrecioMasivoService::paginar_lista_precios(const Usuario& usuario,
                                                                           const ConsultaListaPrecios& consulta) {
    autorizador_.requiere(usuario, permisos::PRODUCTOS_MODIFICAR_PRECIOS_MASIVO);
    return productos_.paginar_lista_precios(consulta);
}

IProductoRepository::ConteoParcial PrecioMasivoService::contar_lista_precios(const Usuario& usuario, int64_t desde_id,
                                                                          std::size_t maximo) {
    autorizador_.requiere(usuario, permisos::PRODUCTOS_MODIFICAR_PRECIOS_MASIVO);
    return productos_.contar_activos_desde(desde_id, maximo);
}

std::vector<VistaPreviaPrecio> PrecioMasivoService::previsualizar(const Usuario& usuario,
                                                                  const FiltrosPrecio& filtros,
                                                                  const ModificacionPrecio& modificacion) {
    autorizador_.requiere(usuario, permisos::PRODUCTOS_MODIFICAR_PRECIOS_MASIVO);
    std::vector<Producto> candidatos = seleccionar_candidatos(filtros);
    std::vector<VistaPreviaPrecio> r;
    r.reserve(candidatos.size());
    for (Producto& p : candidatos) {
        // The candidates are not used again: their texts move into the preview.
        VistaPreviaPrecio& v = r.emplace_back();
        // Must run before the two moves below, because its overflow error quotes the product's
        // name and code.
        calcular_precios(p, modificacion, v);
        v.codigo_interno = std::move(p.codigo_interno);
        v.nombre = std::move(p.nombre);
    }
    return r;
}

std::string PrecioMasivoService::nuevo_lote_id() {
    return generador_uuid_ ? hex_de_uuid(generador_uuid_->uuid_v4()) : uuid_aleatorio();
}

ResultadoAplicacion PrecioMasivoService::aplicar(const Usuario& usuario, const FiltrosPrecio& filtros,
                                                 const ModificacionPrecio& modificacion) {
    autorizador_.requiere(usuario, permisos::PRODUCTOS_MODIFICAR_PRECIOS_MASIVO);
    // History and audit are recorded under the user's id, so a user without one is stopped before
    // any selection.
    if (!usuario.id) throw DatosInvalidosError("El usuario no está registrado");
    const int64_t usuario_id = *usuario.id;
    std::vector<Producto> candidatos = seleccionar_candidatos(filtros);
    // Every new price is computed and checked before anything is written.
    std::vector<std::pair<Producto, VistaPreviaPrecio>> cambios;
    for (Producto& p : candidatos) {
        VistaPreviaPrecio v = calcular_preview(p, modificacion);
        // Products whose prices stay the same get no history row, are not saved and are not
        // counted. A price of 0 lowered by 10 percent is such a case.
        if (!v.hay_cambio()) continue;
        // A price equal to the maximum is accepted. A single product above it refuses the whole
        // batch, with nothing written yet.
        if (v.precio_venta_nuevo > precio_maximo() || (v.precio_costo_nuevo && *v.precio_costo_nuevo > precio_maximo()))
            throw DatosInvalidosError("El nuevo precio de " + p.nombre + " (" + p.codigo_interno +
                                      ") supera el máximo de " + texto_maximo_monto());
        cambios.emplace_back(std::move(p), std::move(v));
    }
    ResultadoAplicacion resultado;
    // Made even when no product changes: the batch then still gets its audit entry, with a count
    // of 0.
    resultado.lote_id = nuevo_lote_id();
    en_transaccion(uow_, [&] {
        for (auto& [p, v] : cambios) {
            // Each price is compared on its own, so a product yields one history row or two under
            // the same batch id. A sale price going from 100 to 110 with the cost unchanged gives
            // a single VENTA row.
            if (v.precio_venta_nuevo != v.precio_venta_actual) {
                historial_.registrar(v.producto_id, TipoHistorialPrecio::VENTA, v.precio_venta_actual,
                                     v.precio_venta_nuevo, OrigenHistorialPrecio::MASIVO, usuario_id,
                                     resultado.lote_id);
                p.precio_venta = Dinero(v.precio_venta_nuevo);
            }
            if (v.precio_costo_nuevo && *v.precio_costo_nuevo != v.precio_costo_actual) {
                historial_.registrar(v.producto_id, TipoHistorialPrecio::COSTO, v.precio_costo_actual,
                                     *v.precio_costo_nuevo, OrigenHistorialPrecio::MASIVO, usuario_id,
                                     resultado.lote_id);
                p.precio_costo = Dinero(*v.precio_costo_nuevo);
            }
            // Saved once, after both prices are set, so a product with two changes is not written
            // twice.
            productos_.guardar(p);
            resultado.detalle.push_back(v);
        }
        // Counts products, not history rows: one with both prices changed adds 1 here and two rows
        // to the history.
        resultado.cantidad_afectados = static_cast<int>(resultado.detalle.size());
        DetalleAuditoria detalle;
        detalle.poner("lote_id", resultado.lote_id);
        detalle.poner("filtros", detalle_filtros(filtros));
        detalle.poner("modificacion", detalle_modificacion(modificacion));
        detalle.poner("cantidad_afectados", resultado.cantidad_afectados);
        // One entry stands for the whole batch, under id 0 and not that of a product; the batch id
        // in its detail leads to the rows. Being in the same transaction, it is committed together
        // with the prices it describes.
        auditoria_.registrar(usuario_id, "modificacion_masiva_precios", "producto", 0, detalle);
    });
    return resultado;
}

std::vector<ResumenLote> PrecioMasivoService::listar_historial_lotes(const Usuario& usuario, int limite) {
    autorizador_.requiere(usuario, permisos::PRODUCTOS_MODIFICAR_PRECIOS_MASIVO);
    return historial_.listar_lotes(limite);
}

// Prices and dates come from the history rows, while code and name are those the product has now,
// which may differ from those at the time of the change.
std::vector<CambioLote> PrecioMasivoService::detalle_lote(const Usuario& usuario, const std::string& lote_id) {
    autorizador_.requiere(usuario, permisos::PRODUCTOS_MODIFICAR_PRECIOS_MASIVO);
    const std::vector<HistorialPrecio> filas = historial_.listar_por_lote(lote_id);
    // The active products are loaded in one go, which spares a lookup for each row of a large
    // batch.
    std::map<int64_t, Producto> activos;
    for (Producto& p : productos_.listar_activos())
        if (p.id) activos.emplace(*p.id, std::move(p));
    std::vector<CambioLote> r;
    r.reserve(filas.size());
    for (const HistorialPrecio& h : filas) {
        CambioLote c;
        c.producto_id = h.producto_id;
        c.tipo = h.tipo;
        c.precio_anterior = h.precio_anterior;
        c.precio_nuevo = h.precio_nuevo;
        c.fecha = h.fecha;
        auto it = activos.find(h.producto_id);
        if (it == activos.end()) {
            // Reached for products that are not in the active list. A product found here joins the
            // map, so its second row, if it has one, needs no further lookup.
            if (auto p = productos_.obtener_por_id(h.producto_id)) it = activos.emplace(h.producto_id, *p).first;
        }
        if (it != activos.end()) {
            c.codigo_interno = it->second.codigo_interno;
            c.nombre = it->second.nombre;
        } else {
            // A product that can no longer be found keeps its row under a name made from the id,
            // such as "Producto #42", and its code is not filled in.
            c.nombre = "Producto #" + std::to_string(h.producto_id);
        }
        r.push_back(std::move(c));
    }
    return r;
}

}  // namespace varnel
