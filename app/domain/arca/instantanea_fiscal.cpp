/*
 * Freezes what a voucher shows into a snapshot and converts the pieces that need a stored form.
 * datos_emisor turns the issuer's configuration into a keyed map, which the caller hands to
 * capturar_instantanea together with the sale and the customer; empresa_de_emisor and texto_emisor
 * read that map back. instantanea_de_nota starts from a finished invoice snapshot instead of a
 * sale. iso_sin_zona and instante_de_iso are a matching pair for the sale's moment. The functions
 * keep no state between calls.
 */
#include "domain/arca/instantanea_fiscal.h"

#include <chrono>
#include <cctype>
#include <cstdio>

#include "domain/arca/solicitud_cae.h"
#include "domain/texto.h"

namespace varnel {

namespace {

// Every key of the `empresa` section, as a member pointer of its type.
template <class F>
void por_cada_campo(F&& f) {
    // Both conversions walk this one list, so a field added here is written and read back
    // together. A field left out never reaches the snapshot and returns as its default. The key
    // texts are the map's keys: after renaming one, a map holding the old key yields the default
    // for that field.
    f("razon_social", &EmpresaConfig::razon_social);
    f("nombre_fantasia", &EmpresaConfig::nombre_fantasia);
    f("cuit", &EmpresaConfig::cuit);
    f("punto_venta_default", &EmpresaConfig::punto_venta_default);
    f("condicion_iva", &EmpresaConfig::condicion_iva);
    f("domicilio", &EmpresaConfig::domicilio);
    f("inicio_actividades", &EmpresaConfig::inicio_actividades);
    f("ingresos_brutos", &EmpresaConfig::ingresos_brutos);
    f("pais", &EmpresaConfig::pais);
    f("provincia", &EmpresaConfig::provincia);
    f("localidad", &EmpresaConfig::localidad);
    f("cantidad_listas_precios", &EmpresaConfig::cantidad_listas_precios);
    f("logo_path", &EmpresaConfig::logo_path);
    f("exigir_codigo_admin_eliminar_item", &EmpresaConfig::exigir_codigo_admin_eliminar_item);
}

}  // namespace

DatosEmisor datos_emisor(const EmpresaConfig& empresa) {
    DatosEmisor datos;
    // The lambda is generic because each member pointer has its own type; it is instantiated per
    // field type and the branch is chosen at compile time.
    por_cada_campo([&](const char* clave, auto campo) {
        const auto& valor = empresa.*campo;
        using T = std::decay_t<decltype(valor)>;
        if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool>) {
            datos[clave] = valor;
        } else {
            // Remaining field types are widened to int64_t, the variant's one integer alternative
            // and the one empresa_de_emisor looks for.
            datos[clave] = static_cast<int64_t>(valor);
        }
    });
    return datos;
}

EmpresaConfig empresa_de_emisor(const DatosEmisor& emisor) {
    EmpresaConfig empresa;
    por_cada_campo([&](const char* clave, auto campo) {
        const auto it = emisor.find(clave);
        if (it == emisor.end()) return;
        auto& destino = empresa.*campo;
        using T = std::decay_t<decltype(destino)>;
        if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool>) {
            // get_if answers null for another alternative instead of throwing, so a key stored
            // with the wrong type leaves the default in place.
            if (const T* valor = std::get_if<T>(&it->second)) destino = *valor;
        } else {
            if (const int64_t* valor = std::get_if<int64_t>(&it->second)) {
                destino = static_cast<T>(*valor);
            }
        }
    });
    return empresa;
}

std::string texto_emisor(const DatosEmisor& emisor, const std::string& clave) {
    const auto it = emisor.find(clave);
    if (it == emisor.end()) return {};
    return std::visit(
        [](const auto& valor) -> std::string {
            using T = std::decay_t<decltype(valor)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return valor;
            } else if constexpr (std::is_same_v<T, bool>) {
                // Flags need their own branch: std::to_string would accept a bool and give "1" or
                // "0".
                return valor ? "true" : "false";
            } else {
                return std::to_string(valor);
            }
        },
        it->second);
}

std::string iso_sin_zona(InstanteUtc momento) {
    using namespace std::chrono;
    // floor, not a truncating cast, keeps the time of day non-negative before 1970: one second
    // before the epoch gives 1969-12-31 and 23:59:59.
    const auto dia = floor<days>(momento);
    const year_month_day ymd{dia};
    const hh_mm_ss hora{momento - dia};
    char texto[48];
    std::snprintf(texto, sizeof texto, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hora.hours().count()), static_cast<int>(hora.minutes().count()),
                  static_cast<int>(hora.seconds().count()));
    std::string iso = texto;
    // The fraction is padded to six digits because the reader takes digits from the left: 5
    // microseconds become ".000005". A whole second gets no fraction at all.
    if (const auto micros = hora.subseconds().count(); micros != 0) {
        std::snprintf(texto, sizeof texto, ".%06lld", static_cast<long long>(micros));
        iso += texto;
    }
    return iso;
}

std::optional<InstanteUtc> instante_de_iso(std::string_view texto) {
    using namespace std::chrono;
    // The length is tested first, so the fixed positions read here and below exist. The dashes of
    // the date are left to leer_fecha_iso.
    if (texto.size() < 19 || texto[10] != 'T' || texto[13] != ':' || texto[16] != ':') {
        return std::nullopt;
    }
    const std::optional<year_month_day> dia = leer_fecha_iso(texto.substr(0, 10));
    int partes[3] = {};
    for (int k = 0; k < 3; ++k) {
        // Hours, minutes and seconds start at positions 11, 14 and 17. Both characters must be
        // digits, so a sign or a space is refused.
        const std::string_view dos = texto.substr(static_cast<std::size_t>(11 + 3 * k), 2);
        if (!std::isdigit(static_cast<unsigned char>(dos[0])) ||
            !std::isdigit(static_cast<unsigned char>(dos[1]))) {
            return std::nullopt;
        }
        partes[k] = (dos[0] - '0') * 10 + (dos[1] - '0');
    }
    // The date is judged here together with the ranges. Second 60 is refused, so a leap second
    // does not parse.
    if (!dia || partes[0] > 23 || partes[1] > 59 || partes[2] > 59) return std::nullopt;
    int64_t micros = 0;
    // Whatever follows the seconds must be a point and one to six digits; a trailing "Z" or an
    // offset gives none.
    if (texto.size() > 19) {
        const std::string_view fraccion = texto.substr(20);
        if (texto[19] != '.' || fraccion.empty() || fraccion.size() > 6) return std::nullopt;
        for (std::size_t k = 0; k < 6; ++k) {
            // Missing digits count as zeros on the right, which scales the fraction to
            // microseconds: ".5" becomes 500000 and ".000005" becomes 5.
            const char c = k < fraccion.size() ? fraccion[k] : '0';
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            micros = micros * 10 + (c - '0');
        }
    }
    return sys_days{*dia} + hours(partes[0]) + minutes(partes[1]) + seconds(partes[2]) +
           microseconds(micros);
}

InstantaneaFiscal capturar_instantanea(const Venta& venta, const Cliente& cliente,
                                       DatosEmisor emisor,
                                       const std::optional<ContextoInstantanea>& contexto) {
    // Computed before anything is filled in, so a failing breakdown leaves no partial snapshot.
    // Its entries are read below by the sale's line index.
    const std::vector<LineaDesgloseIva> desglose = venta.desglose_impuestos();

    InstantaneaFiscal instantanea;
    instantanea.emisor = std::move(emisor);
    instantanea.receptor = ReceptorInstantanea{
        .razon_social = cliente.razon_social,
        .direccion = cliente.direccion,
        .condicion_iva = to_string(cliente.condicion_iva),
        .tipo_doc = cliente.tipo_doc,
        .nro_doc = cliente.nro_doc,
    };
    instantanea.venta_id = venta.id;
    instantanea.usuario_id = venta.usuario_id;
    // A sale without a date leaves fecha_venta unset; the current time is not used in its place.
    if (venta.fecha) instantanea.fecha_venta = iso_sin_zona(*venta.fecha);
    if (contexto) instantanea.cajero_nombre = contexto->cajero_nombre;
    for (const Pago& pago : venta.pagos) {
        // The generic name stays when there is no context or when the context does not know the
        // payment method's id.
        std::string nombre = "Pago";
        if (contexto) {
            const auto it = contexto->nombres_formas_pago.find(pago.forma_pago_id);
            if (it != contexto->nombres_formas_pago.end()) nombre = it->second;
        }
        instantanea.pagos.push_back({std::move(nombre), pago.monto.monto().to_string()});
    }
    instantanea.condicion_venta = to_string(venta.condicion_venta);
    instantanea.descuento = venta.descuento.monto().to_string();

    for (std::size_t i = 0; i < venta.items.size(); ++i) {
        const VentaDetalle& linea = venta.items[i];
        if (linea.incluido_en_menu) continue;
        const LineaDesgloseIva& parte = desglose[i];
        // Total, net, VAT and rate come from the breakdown rather than being recalculated from
        // price and quantity. A charged line must have its producto, which is dereferenced here.
        instantanea.items.push_back(ItemInstantaneaFiscal{
            .producto_id = linea.producto->id,
            .descripcion = linea.producto->nombre,
            .cantidad = linea.cantidad.to_string(),
            .precio_unitario = linea.precio_unitario.monto().to_string(),
            .descuento_pct = linea.descuento_pct.to_string(),
            .tasa_iva = parte.alicuota.to_string(),
            .total = parte.bruto.monto().to_string(),
            .renglon = static_cast<int>(i),
            .detalle_id = linea.id,
            .codigo = linea.producto->codigo_interno,
            .neto = parte.neto.monto().to_string(),
            .iva = parte.iva.monto().to_string(),
        });
    }
    return instantanea;
}

InstantaneaFiscal instantanea_de_nota(const InstantaneaFiscal& factura, const std::string& motivo,
                                      const Decimal& importe, int64_t usuario_id,
                                      const std::string& original_clave) {
    // The copy keeps the invoice's issuer, receiver, version and sale id; what follows replaces
    // only what differs in a note.
    InstantaneaFiscal nota = factura;
    const std::string monto = importe.to_string();
    // With quantity 1, unit price and total are the same text. Product id, rate, net and VAT stay
    // at their empty defaults, so this item does not show how the amount splits into taxes.
    nota.items = {ItemInstantaneaFiscal{
        .descripcion = motivo,
        .cantidad = "1",
        .precio_unitario = monto,
        .total = monto,
    }};
    nota.descuento = "0";
    nota.condicion_venta = "Ajuste fiscal monetario";
    // Payments, cashier and sale date describe the original sale and would otherwise be carried
    // over by the copy.
    nota.pagos.clear();
    nota.cajero_nombre.clear();
    nota.fecha_venta.reset();
    nota.usuario_id = usuario_id;
    // The item's description keeps the reason as received, while this field holds the result of
    // recortar.
    nota.motivo = recortar(motivo);
    nota.original_clave = original_clave;
    return nota;
}

}  // namespace varnel
