/*
 * Builds the rows of the reports shown when a till is closed, from the sales of one caja.
 * `filas_informe_cierre` finds the report by id, loads the sales, keeps the confirmed ones for
 * every report but "eliminadas", and hands them to one builder per report. The builders add up in
 * Decimal and Dinero and turn the sums into text only when a row is made. Two sources go beyond
 * the sales: the audit log for lines removed during the shift, and the promotion records that tell
 * automatic discounts from manual ones. The sources held as pointers may be null and are tested
 * before use.
 */
#include "services/informes_cierre.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "domain/etiquetas.h"
#include "domain/exceptions/errores.h"
#include "domain/value_objects/cantidad.h"
#include "services/cierre_caja.h"
#include "services/motor_promociones_service.h"
#include "services/reporte_service.h"

namespace varnel {

namespace {

constexpr const char* ACCION_ELIMINAR_ITEM = "eliminar_item_venta";
constexpr const char* VINETA = "   · ";

// Unicode case folding, so letters such as "Ñ" and "ñ" compare equal too. The result serves as a
// sort key and is not shown.
std::string plegado(const std::string& texto) {
    std::string r;
    icu::UnicodeString::fromUTF8(texto).foldCase().toUTF8String(r);
    return r;
}

// A type without a label is shown as its raw value, so its amount still appears in the report.
std::string etiqueta_tipo(const std::string& tipo) {
    for (const EntradaEtiqueta& e : detalle_etiquetas::TIPO_FORMA_PAGO)
        if (e.valor == tipo) return std::string(e.etiqueta);
    return tipo;
}

FilaInforme fila(std::string nombre, std::string cantidad, const Dinero& total) {
    return {std::move(nombre), std::move(cantidad), total.to_string()};
}

// Without a caja, or with one that has no id yet, the reports are built from no sales and do not
// fail. The list is not filtered by state here, because "eliminadas" needs the cancelled sales.
std::vector<Venta> ventas_de(const std::optional<Caja>& caja, const FuentesInformesCierre& f) {
    if (!caja || !caja->id()) return {};
    return f.venta_repo.listar_por_caja(*caja->id());
}

std::vector<Venta> confirmadas(std::vector<Venta> ventas) {
    std::erase_if(ventas, [](const Venta& v) { return v.estado != EstadoVenta::CONFIRMADA; });
    return ventas;
}

// The first row holds the number of sales and their sum; one row per payment type follows, in the
// order `totales_por_medio_de_pago` gives them.
std::vector<FilaInforme> financiero(const std::vector<Venta>& ventas, const FuentesInformesCierre& f) {
    Dinero total;
    for (const Venta& v : ventas) total = total + v.calcular_total();
    std::vector<FilaInforme> filas{fila("Ventas", std::to_string(ventas.size()), total)};
    for (const auto& [tipo, monto] : ReporteService::totales_por_medio_de_pago(ventas, f.forma_pago_repo.listar()))
        filas.push_back(fila(etiqueta_tipo(tipo), "", monto));
    return filas;
}

struct Grupo {
    std::string nombre;
    Decimal cantidad;
    Dinero total;
};

std::vector<FilaInforme> filas_de(const std::vector<Grupo>& grupos) {
    std::vector<FilaInforme> filas;
    for (const Grupo& g : grupos) filas.push_back(fila(g.nombre, g.cantidad.to_string(), g.total));
    return filas;
}

// Adds the line to the group of `clave`, created with `nombre` when first met.
template <class Clave>
void acumular(std::vector<std::pair<Clave, Grupo>>& grupos, const Clave& clave, const std::string& nombre,
              const VentaDetalle& linea) {
    // A linear search over a vector keeps the groups in the order first met, which the stable
    // sorts below preserve for ties. Two empty keys compare equal, so lines without an id share
    // one group.
    auto it = std::find_if(grupos.begin(), grupos.end(), [&](const auto& g) { return g.first == clave; });
    if (it == grupos.end()) {
        grupos.push_back({clave, Grupo{nombre, linea.cantidad, linea.subtotal()}});
        return;
    }
    it->second.cantidad += linea.cantidad;
    it->second.total = it->second.total + linea.subtotal();
}

// Groups by the rubro set on the product itself, without climbing to its parent. With no rubro
// repository every line falls under "Sin familia".
std::vector<FilaInforme> familia(const std::vector<Venta>& ventas, const FuentesInformesCierre& f) {
    std::map<int64_t, std::string> rubros;
    if (f.rubro_repo)
        for (const Rubro& r : f.rubro_repo->listar_todos())
            if (r.id) rubros.emplace(*r.id, r.nombre);
    std::vector<std::pair<std::optional<int64_t>, Grupo>> grupos;
    for (const Venta& v : ventas) {
        for (const VentaDetalle& linea : v.items) {
            std::optional<int64_t> rubro = linea.producto->rubro_id;
            // Clearing the key, and not just the label, makes these lines join the ones without a
            // rubro in a single row.
            if (rubro && !rubros.count(*rubro)) rubro.reset();  // a rubro not found is "Sin familia" too
            acumular(grupos, rubro, rubro ? rubros.at(*rubro) : std::string("Sin familia"), linea);
        }
    }
    std::vector<Grupo> orden;
    for (auto& [clave, g] : grupos) orden.push_back(std::move(g));
    std::stable_sort(orden.begin(), orden.end(), [](const Grupo& a, const Grupo& b) { return a.nombre < b.nombre; });
    return filas_de(orden);
}

// Largest quantity first, ties by name without regard to case: 5 of "agua", 8 of "Pan" and 5 of
// "Aceite" come out as Pan, Aceite, agua.
std::vector<FilaInforme> producto(const std::vector<Venta>& ventas) {
    std::vector<std::pair<std::optional<int64_t>, Grupo>> grupos;
    for (const Venta& v : ventas)
        for (const VentaDetalle& linea : v.items) acumular(grupos, linea.producto->id, linea.producto->nombre, linea);
    std::vector<std::pair<std::string, Grupo>> orden;
    // The folded name is worked out once per group and not at each comparison. `g` is moved from
    // only inside `emplace_back`, after `plegado` has read its name.
    for (auto& [clave, g] : grupos) orden.emplace_back(plegado(g.nombre), std::move(g));
    std::stable_sort(orden.begin(), orden.end(), [](const auto& a, const auto& b) {
        if (a.second.cantidad != b.second.cantidad) return a.second.cantidad > b.second.cantidad;
        return a.first < b.first;
    });
    std::vector<Grupo> r;
    for (auto& [clave, g] : orden) r.push_back(std::move(g));
    return filas_de(r);
}

// Gives two rows per rate, one with the gross amount and one with the tax, rates ascending because
// the map is ordered by them. Two sales with one breakdown line each at 21, gross 121.00 and tax
// 21.00, give a count of 2 with 242.00 and 42.00.
std::vector<FilaInforme> alicuota(const std::vector<Venta>& ventas) {
    struct PorTasa {
        // Counts breakdown lines, not sale items; both rows of the rate show it.
        int64_t lineas = 0;
        Dinero bruto;
        Dinero iva;
    };
    std::map<Decimal, PorTasa> tasas;
    for (const Venta& v : ventas) {
        std::vector<LineaDesgloseIva> desglose;
        // Only the breakdown is inside the try, and the totals are touched after it succeeds, so a
        // refused sale leaves no partial amounts. Errors other than DomainError pass through.
        try {
            desglose = v.desglose_impuestos();
        } catch (const DomainError&) {
            continue;  // a sale the breakdown refuses is left out of this report
        }
        for (const LineaDesgloseIva& l : desglose) {
            PorTasa& t = tasas[l.alicuota];
            ++t.lineas;
            t.bruto = t.bruto + l.bruto;
            t.iva = t.iva + l.iva;
        }
    }
    std::vector<FilaInforme> filas;
    for (const auto& [tasa, t] : tasas) {
        const std::string texto = texto_cantidad(tasa);
        filas.push_back(fila("Ventas IVA " + texto + "%", std::to_string(t.lineas), t.bruto));
        filas.push_back(fila("IVA " + texto + "%", std::to_string(t.lineas), t.iva));
    }
    return filas;
}

// Needs the unfiltered sales, since cancelled ones are part of it. A cancelled credit note counts
// as cancelled and not as a return, because that state is tested first.
std::vector<FilaInforme> eliminadas(const std::vector<Venta>& ventas, const std::optional<Caja>& caja,
                                    const FuentesInformesCierre& f) {
    int64_t anuladas = 0;
    int64_t notas = 0;
    Dinero total_anuladas;
    Dinero total_notas;
    std::vector<FilaInforme> lineas_anuladas;
    for (const Venta& v : ventas) {
        if (v.estado == EstadoVenta::ANULADA) {
            ++anuladas;
            total_anuladas = total_anuladas + v.calcular_total();
            // Held apart because the "Anulados" row, whose totals are known only after the loop,
            // has to come before its lines.
            for (const VentaDetalle& l : v.items)
                lineas_anuladas.push_back(fila(VINETA + l.producto->nombre, l.cantidad.to_string(), l.subtotal()));
        } else if (v.estado == EstadoVenta::CONFIRMADA && v.tipo_comprobante == TipoComprobante::NOTA_CREDITO) {
            ++notas;
            total_notas = total_notas + v.calcular_total();
        }
    }
    // Stands in when no clock was given. It is a local so that the reference passed on stays valid
    // during the call.
    const RelojSistema sistema;
    const auto quitadas = lineas_eliminadas_del_turno(caja, f.auditoria_repo, f.reloj ? *f.reloj : sistema);
    Dinero total_quitadas;
    for (const LineaEliminada& q : quitadas) total_quitadas = total_quitadas + q.monto;

    std::vector<FilaInforme> filas{fila("Anulados", std::to_string(anuladas), total_anuladas)};
    filas.insert(filas.end(), lineas_anuladas.begin(), lineas_anuladas.end());
    filas.push_back(fila("Devoluciones (notas de crédito)", std::to_string(notas), total_notas));
    filas.push_back(fila("Líneas eliminadas", std::to_string(quitadas.size()), total_quitadas));
    for (const LineaEliminada& q : quitadas) filas.push_back(fila(VINETA + q.descripcion, q.cantidad, q.monto));
    return filas;
}

Decimal cantidad_de(const std::vector<VentaDetalle>& lineas) {
    Decimal suma(0);
    for (const VentaDetalle& l : lineas) suma += l.cantidad;
    return suma;
}

// A discount on a line is manual; one on the whole sale is automatic when promotions account for
// it and manual otherwise. Units are counted per discount, so a line reached by both kinds adds
// its quantity twice to the total row.
std::vector<FilaInforme> descuentos(const std::vector<Venta>& ventas, const FuentesInformesCierre& f) {
    Decimal unidades_manual(0), unidades_auto(0);
    Dinero manual, automatico;
    for (const Venta& v : ventas) {
        for (const VentaDetalle& l : v.items) {
            if (l.descuento_pct.signo() <= 0) continue;
            unidades_manual += l.cantidad;
            // What the line discount took off: the reference subtotal minus the one charged. At
            // 10% on a reference of 200.00, with 180.00 charged, that is 20.00.
            manual = manual + (l.subtotal_referencia() - l.subtotal());
        }
        if (v.descuento.monto().signo() <= 0) continue;
        // An engaged optional is the sign of a promotion; its lines only decide how many units are
        // counted.
        if (const auto alcanzadas = items_de_promocion_aplicada(v, f)) {
            unidades_auto += cantidad_de(*alcanzadas);
            automatico = automatico + v.descuento;
        } else {
            unidades_manual += cantidad_de(v.items);
            manual = manual + v.descuento;
        }
    }
    return {fila("Descuentos manuales", unidades_manual.to_string(), manual),
            fila("Descuentos automáticos", unidades_auto.to_string(), automatico),
            fila("Total descuentos", (unidades_manual + unidades_auto).to_string(), manual + automatico)};
}

// Keeps two kinds of money apart: the included items are valued at reference prices for
// information, while the income comes from the menu lines themselves, already part of the sales.
std::vector<FilaInforme> menus(const std::vector<Venta>& ventas) {
    std::vector<FilaInforme> filas;
    Dinero referencia;
    for (const ConsumoIncluido& c : consumos_incluidos_de_ventas(ventas)) {
        filas.push_back(fila(c.nombre + " (ref. " + c.precio_unitario_referencia.to_string() + " c/u)",
                             texto_cantidad(c.cantidad), c.total));
        referencia = referencia + c.total;
    }
    Decimal cantidad_menus(0);
    Dinero ingreso_menus;
    for (const Venta& v : ventas) {
        for (const VentaDetalle& l : v.menus_vendidos()) {
            cantidad_menus += l.cantidad;
            ingreso_menus = ingreso_menus + l.subtotal();
        }
    }
    filas.push_back(fila("TOTAL DE REFERENCIA (informativo, no suma a caja)", "", referencia));
    // Fixed at zero: the included items bring no amount of their own, and the row says so
    // explicitly.
    filas.push_back(fila("Importe facturado por consumos incluidos", "", Dinero()));
    filas.push_back(fila("Ingreso por menús (ya incluido en ventas)", texto_cantidad(cantidad_menus), ingreso_menus));
    return filas;
}

// The text of a JSON value as recorded: a string as it is, a number in its JSON form.
std::optional<std::string> texto_json(const nlohmann::json& objeto, const char* clave) {
    const auto it = objeto.find(clave);
    if (it == objeto.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    // Lets a recorded 12.5 and a recorded "12.5" reach the decimal parser as the same text.
    if (it->is_number()) return it->dump();
    return std::nullopt;
}

// The lines of `items` that `alcanzadas` (copies, in list order) stand for, by position.
std::vector<std::size_t> posiciones(const std::vector<VentaDetalle>& items, const std::vector<VentaDetalle>& alcanzadas) {
    // Ids decide when both lines have one. Lines not yet saved are matched by product, quantity
    // and unit price.
    const auto misma = [](const VentaDetalle& a, const VentaDetalle& b) {
        if (a.id && b.id) return *a.id == *b.id;
        return a.producto->id == b.producto->id && a.cantidad == b.cantidad && a.precio_unitario == b.precio_unitario;
    };
    std::vector<std::size_t> r;
    std::size_t desde = 0;
    for (const VentaDetalle& a : alcanzadas) {
        for (std::size_t i = desde; i < items.size(); ++i) {
            if (!misma(items[i], a)) continue;
            r.push_back(i);
            // Moving past each match gives equal lines different positions: with items A, A, B,
            // the copies A, A give 0 and 1, and A, B give 0 and 2. This is why the copies must
            // come in list order. A copy that is not found is skipped.
            desde = i + 1;
            break;
        }
    }
    return r;
}

}  // namespace

// Reads the removals audited between opening and closing, or up to now while the caja is open. A
// record that cannot be read is passed over, so one bad entry does not stop the report.
std::vector<LineaEliminada> lineas_eliminadas_del_turno(const std::optional<Caja>& caja,
                                                     IAuditoriaRepository* auditoria_repo,
                                                     const IReloj& reloj) {
    if (!caja || !auditoria_repo || !caja->fecha_apertura()) return {};
    const InstanteUtc hasta = caja->fecha_cierre().value_or(reloj.ahora_utc());
    std::vector<LineaEliminada> filas;
    for (const RegistroAuditoria& r : auditoria_repo->listar_por_accion(ACCION_ELIMINAR_ITEM, *caja->fecha_apertura(), hasta)) {
        if (!r.detalle_json) continue;
        // With the last argument false a parse error gives a discarded value and no exception,
        // hence the test that follows.
        const nlohmann::json detalle = nlohmann::json::parse(*r.detalle_json, nullptr, false);
        if (detalle.is_discarded() || !detalle.is_object()) continue;
        const auto monto_texto = texto_json(detalle, "monto");
        const auto monto = monto_texto ? Decimal::try_parse(*monto_texto) : std::nullopt;
        // The amount is the one required field, because it enters the total; description and
        // quantity have fallbacks.
        if (!monto) continue;
        std::string descripcion = texto_json(detalle, "producto_nombre").value_or("");
        if (descripcion.empty()) descripcion = "Producto";
        const auto mesa = detalle.find("mesa_numero");
        // Table 0 is shown as the counter and 4 as " (Mesa 4)". A missing or non-integer number
        // adds nothing.
        if (mesa != detalle.end() && mesa->is_number_integer()) {
            const int64_t numero = mesa->get<int64_t>();
            descripcion += numero == 0 ? std::string(" (Mostrador)") : " (Mesa " + std::to_string(numero) + ")";
        }
        filas.push_back({descripcion, texto_json(detalle, "cantidad").value_or(""), Dinero(*monto)});
    }
    return filas;
}

// Tells whether promotions explain the sale's discount and which lines they reach. Empty means
// they do not, and `descuentos` then counts it as manual. When they do but their reach cannot be
// worked out, all the lines of the sale are returned.
std::optional<std::vector<VentaDetalle>> items_de_promocion_aplicada(const Venta& venta,
                                                                     const FuentesInformesCierre& f) {
    if (!f.promocion_aplicacion_repo || !venta.id) return std::nullopt;
    std::vector<PromocionAplicacion> aplicaciones = f.promocion_aplicacion_repo->listar_por_venta(*venta.id);
    // Excluded applications go first, so they can neither match the discount nor add to the sum
    // below.
    std::erase_if(aplicaciones, [](const PromocionAplicacion& a) { return a.excluida; });

    // The lines a promotion reaches, by position; none when it cannot be read.
    const auto alcance = [&](int64_t promocion_id) -> std::optional<std::vector<std::size_t>> {
        const auto promocion = f.promocion_repo ? f.promocion_repo->obtener_por_id(promocion_id) : std::nullopt;
        if (!promocion || !f.zona) return std::nullopt;
        return posiciones(venta.items, MotorPromocionesService::items_alcanzados(*promocion, venta.items, *f.zona));
    };
    const auto lineas = [&](const std::vector<std::size_t>& indices) {
        // No line reached is read as the whole sale, so a discount known to be automatic is not
        // reported with zero units.
        if (indices.empty()) return venta.items;
        std::vector<VentaDetalle> r;
        for (std::size_t i : indices) r.push_back(venta.items[i]);
        return r;
    };

    const Decimal& descuento = venta.descuento.monto();
    for (const PromocionAplicacion& a : aplicaciones) {
        // One application with exactly the sale's discount explains it alone, and the first such
        // one wins.
        if (a.monto_descuento != descuento) continue;
        const auto indices = alcance(a.promocion_id);
        return indices ? lineas(*indices) : venta.items;
    }
    Decimal suma(0);
    for (const PromocionAplicacion& a : aplicaciones) suma += a.monto_descuento;
    // With a discount of 150, applications of 100 and 80 add up to 180 and count as stacked; 100
    // and 30 reach only 130 and do not explain it. A single application that did not match above
    // is not enough either.
    if (aplicaciones.size() < 2 || suma < descuento) return std::nullopt;
    // Stacked promotions: the union of what each reaches, each line once, in line order met.
    std::vector<std::size_t> union_indices;
    for (const PromocionAplicacion& a : aplicaciones) {
        const auto indices = alcance(a.promocion_id);
        // One promotion that cannot be read makes the union incomplete, so the whole sale is taken
        // instead.
        if (!indices) return venta.items;
        for (std::size_t i : *indices)
            if (std::find(union_indices.begin(), union_indices.end(), i) == union_indices.end()) union_indices.push_back(i);
    }
    return lineas(union_indices);
}

std::string prefijo_comprobante(const Venta& venta, const std::optional<Cliente>& cliente) {
    std::string prefijo = "FCB";
    // The document is tested before the tax condition, so a RESPONSABLE_INSCRIPTO without a number
    // still gets "PSP". Sale 15 without a client reads "PSP Nº 15".
    if (!cliente || !cliente->nro_doc || cliente->nro_doc->empty()) prefijo = "PSP";
    else if (cliente->condicion_iva == CondicionIva::RESPONSABLE_INSCRIPTO) prefijo = "FCA";
    return prefijo + " Nº " + std::to_string(venta.numero);
}

InformeArmado filas_informe_cierre(const std::string& id, const std::optional<Caja>& caja,
                                   const FuentesInformesCierre& f) {
    const auto informe = std::find_if(INFORMES_CIERRE.begin(), INFORMES_CIERRE.end(),
                                      [&](const InformeCierre& i) { return i.id == id; });
    // An unknown id is not an error: it comes back as the title, with no rows.
    if (informe == INFORMES_CIERRE.end()) return {id, {}};
    InformeArmado r{std::string(informe->titulo), {}};
    // Handled before the filter below, which would remove the cancelled sales this report is
    // about.
    if (id == "eliminadas") {
        r.filas = eliminadas(ventas_de(caja, f), caja, f);
        return r;
    }
    const std::vector<Venta> ventas = confirmadas(ventas_de(caja, f));
    // The ids must match those in INFORMES_CIERRE. One listed there without a branch here gives
    // its title and no rows.
    if (id == "financiero") r.filas = financiero(ventas, f);
    else if (id == "familia") r.filas = familia(ventas, f);
    else if (id == "producto") r.filas = producto(ventas);
    else if (id == "alicuota") r.filas = alicuota(ventas);
    else if (id == "descuentos") r.filas = descuentos(ventas, f);
    else if (id == "menus") r.filas = menus(ventas);
    return r;
}

}  // namespace varnel
