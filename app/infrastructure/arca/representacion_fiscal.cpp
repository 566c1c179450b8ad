/*
 * Turns an authorised voucher into printable lines, a QR address and a title, and into a small
 * HTML text made from them. Each public function goes through validar, which compares the snapshot
 * with its request before any text is built and hands on the parsed dates, title and tax id.
 * payload writes the QR JSON from that result, datos_representacion adds the lines and encodes the
 * payload into the address, and html_documento only formats what datos_representacion returns. The
 * checks here fail with the one exception thrown by inconsistente.
 */
#include "infrastructure/arca/representacion_fiscal.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "domain/exceptions/errores.h"
#include "infrastructure/hardware/utf8.h"
#include "infrastructure/security/base64.h"

namespace varnel {

namespace {

// Marked noreturn so that callers can dereference an optional right after their check.
[[noreturn]] void inconsistente() {
    throw ComprobanteInvalidoError("La instantánea fiscal está incompleta o es inconsistente");
}

// Exactly `cantidad` ASCII digits. payload relies on this: once validar has passed, std::stoll
// cannot fail on the CAE or the tax id, as 14 digits fit in 64 bits.
bool solo_digitos(const std::string& texto, std::size_t cantidad) {
    return texto.size() == cantidad &&
           std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A decimal text, or the document is inconsistent; `vacio_es_cero` reads "" as 0.
Decimal decimal_de(const std::string& texto, bool vacio_es_cero = false) {
    if (vacio_es_cero && texto.empty()) return Decimal(0);
    const std::optional<Decimal> valor = Decimal::try_parse(texto);
    if (!valor) inconsistente();
    return *valor;
}

// A date of the document, or the document is inconsistent.
std::chrono::year_month_day fecha_de(const std::optional<std::chrono::year_month_day>& fecha) {
    if (!fecha) inconsistente();
    return *fecha;
}

std::string iso(std::chrono::year_month_day fecha) {
    return fmt::format("{:04d}-{:02d}-{:02d}", static_cast<int>(fecha.year()),
                       static_cast<unsigned>(fecha.month()), static_cast<unsigned>(fecha.day()));
}

std::string limpiar(const std::string& texto) { return utf8::quitar_no_imprimibles(texto); }

// "_" as a blank; in capitals when asked.
std::string etiqueta(const std::string& valor, bool capitales) {
    // With `capitales`, "responsable_inscripto" gives "RESPONSABLE INSCRIPTO".
    std::string texto = limpiar(valor);
    std::replace(texto.begin(), texto.end(), '_', ' ');
    return capitales ? utf8::mayusculas(texto) : texto;
}

// Everything the representation reads, checked once.
struct Validado {
    // Points into the request of the validated document, so a Validado must not outlive that
    // DocumentoFiscal.
    const FECAEDetRequest* det = nullptr;
    std::string titulo;
    std::string cuit;
    std::chrono::year_month_day fecha{};
    std::chrono::year_month_day vencimiento{};
};

Validado validar(const DocumentoFiscal& documento) {
    const InstantaneaFiscal& inst = documento.instantanea;
    const SolicitudCae& solicitud = documento.solicitud;
    // Must come first: front() on an empty vector is undefined behaviour. Only the first detail is
    // checked and represented.
    if (solicitud.FeDetReq.empty()) inconsistente();
    Validado v;
    v.det = &solicitud.FeDetReq.front();
    const FECAEDetRequest& det = *v.det;

    v.cuit = texto_emisor(inst.emisor, "cuit");
    if (!solo_digitos(documento.autorizacion.cae, 14) || !solo_digitos(v.cuit, 11)) inconsistente();
    if (texto_emisor(inst.emisor, "razon_social").empty() || inst.items.empty()) inconsistente();
    // The authorised number must be the requested one, because CbteDesde is what the lines and the
    // QR show.
    if (documento.autorizacion.numero != det.CbteDesde) inconsistente();
    if (det.ImpTotal.es_negativo()) inconsistente();
    // The item totals must add up to the voucher total with no tolerance: 100.10 + 50.05 agrees
    // with 150.15, while a total of 150.16 is rejected.
    Decimal suma(0);
    for (const ItemInstantaneaFiscal& item : inst.items) suma += decimal_de(item.total);
    if (suma != det.ImpTotal) inconsistente();
    // A rate of zero is rejected as well as a negative one, whereas a voucher total of zero is
    // accepted above.
    if (det.MonCotiz.signo() <= 0) inconsistente();
    v.fecha = fecha_de(leer_aaaammdd(det.CbteFch));
    v.vencimiento = fecha_de(leer_fecha_iso(documento.autorizacion.vencimiento));
    // A voucher type that has no title cannot be represented, so it is rejected here.
    const std::optional<std::string> titulo = titulo_tipo(solicitud.FeCabReq.CbteTipo);
    if (!titulo) inconsistente();
    v.titulo = *titulo;
    return v;
}

std::string payload(const DocumentoFiscal& documento, const Validado& v) {
    const FECAEDetRequest& det = *v.det;
    const CabeceraCae& cab = documento.solicitud.FeCabReq;
    // Written by hand because nlohmann::json sorts the keys of an object and would hold the
    // decimals as doubles. Doubled braces are literal ones for fmt. Texts still go through
    // json().dump(), which adds the quotes and escapes them; the tax id and the CAE become
    // numbers, so a leading zero is not kept.
    return fmt::format(
        "{{\"ver\":1,\"fecha\":{},\"cuit\":{},\"ptoVta\":{},\"tipoCmp\":{},\"nroCmp\":{},"
        "\"importe\":{},\"moneda\":{},\"ctz\":{},\"tipoDocRec\":{},\"nroDocRec\":{},"
        "\"tipoCodAut\":\"E\",\"codAut\":{}}}",
        nlohmann::json(iso(v.fecha)).dump(), std::stoll(v.cuit), cab.PtoVta, cab.CbteTipo,
        det.CbteDesde, det.ImpTotal.to_string(), nlohmann::json(det.MonId).dump(),
        det.MonCotiz.to_string(), det.DocTipo, det.DocNro, std::stoll(documento.autorizacion.cae));
}

// Letters and digits as they are, every other byte as %XX.
std::string codificar_porcentaje(const std::string& texto) {
    std::string r;
    for (const char c : texto) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            r.push_back(c);
        } else {
            // '+' becomes %2B and '=' becomes %3D; a bare '+' in a query is often read as a blank.
            // The cast keeps bytes above 0x7F from being formatted as negative numbers where char
            // is signed.
            r += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        }
    }
    return r;
}

std::string escapar_html(const std::string& texto) {
    // A single pass over the source, so the '&' of an entity just written is not escaped again.
    // The bytes of multibyte UTF-8 characters match no case and pass unchanged.
    std::string r;
    for (const char c : texto) {
        switch (c) {
            case '&': r += "&amp;"; break;
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            case '"': r += "&quot;"; break;
            case '\'': r += "&#x27;"; break;
            default: r.push_back(c);
        }
    }
    return r;
}

}  // namespace

std::string payload_qr(const DocumentoFiscal& documento) {
    return payload(documento, validar(documento));
}

DatosRepresentacion datos_representacion(const DocumentoFiscal& documento) {
    const Validado v = validar(documento);
    const InstantaneaFiscal& inst = documento.instantanea;
    const FECAEDetRequest& det = *v.det;
    const CabeceraCae& cab = documento.solicitud.FeCabReq;
    const auto emisor = [&](const char* clave) { return texto_emisor(inst.emisor, clave); };

    std::vector<std::string> lineas;
    // Any value other than exactly "produccion" puts this notice on top of the voucher.
    if (documento.ambiente != "produccion") lineas.push_back("HOMOLOGACIÓN — SIN VALIDEZ FISCAL");
    // Fields may be empty here: the loop at the end drops lines that hold nothing. Lines with a
    // label, such as "IIBB: ", stay even when their value is empty.
    lineas.push_back(limpiar(emisor("razon_social")));
    lineas.push_back(limpiar(emisor("nombre_fantasia")));
    lineas.push_back("CUIT: " + v.cuit);
    lineas.push_back(limpiar(emisor("domicilio")));
    lineas.push_back(etiqueta(emisor("condicion_iva"), true));
    lineas.push_back("IIBB: " + emisor("ingresos_brutos"));
    lineas.push_back("Inicio actividades: " + emisor("inicio_actividades"));
    lineas.push_back(v.titulo);
    // Type 6, point of sale 3 and number 125 give "Código 006 · 00003-00000125". The widths are
    // minimums, so a longer number is printed whole.
    lineas.push_back(fmt::format("Código {:03d} · {:05d}-{:08d}", cab.CbteTipo, cab.PtoVta,
                                 det.CbteDesde));
    lineas.push_back("Fecha: " + iso(v.fecha));
    lineas.push_back("Receptor: " + inst.receptor.razon_social);
    lineas.push_back(inst.receptor.direccion.value_or(""));
    lineas.push_back(etiqueta(inst.receptor.condicion_iva, true));
    lineas.push_back(fmt::format("Documento {}: {}", det.DocTipo, det.DocNro));
    lineas.push_back("Condición: " + etiqueta(inst.condicion_venta, false));
    for (const ItemInstantaneaFiscal& item : inst.items) {
        lineas.push_back(item.descripcion);
        lineas.push_back(item.cantidad + " x " + item.precio_unitario + " = " + item.total);
        // An empty or zero discount prints no line. validar does not read discounts, so one that
        // is not a decimal is first rejected here, before anything is returned.
        if (!decimal_de(item.descuento_pct, true).es_cero()) {
            lineas.push_back("Descuento ítem: " + item.descuento_pct + "%");
        }
    }
    if (!decimal_de(inst.descuento, true).es_cero()) {
        lineas.push_back("Descuento general aplicado: " + inst.descuento);
    }
    for (const CbteAsoc& asociado : det.CbtesAsoc) {
        lineas.push_back(fmt::format("Asociado: tipo {} {:05d}-{:08d}", asociado.Tipo,
                                     asociado.PtoVta, asociado.Nro));
    }
    lineas.push_back("Neto: " + det.ImpNeto.to_string());
    for (const AlicIva& grupo : det.Iva) {
        lineas.push_back(fmt::format("IVA {}%: {}", tasa_de_alicuota(grupo.Id),
                                     grupo.Importe.to_string()));
    }
    // Pointers avoid copying the optionals. An amount that is absent or zero gets no line, unlike
    // the net amount above, which is printed even when zero.
    const std::pair<const char*, const std::optional<Decimal>*> otros[] = {
        {"No gravado", &det.ImpTotConc}, {"Exento", &det.ImpOpEx}, {"Tributos", &det.ImpTrib}};
    for (const auto& [nombre, valor] : otros) {
        if (*valor && !(*valor)->es_cero()) {
            lineas.push_back(std::string(nombre) + ": " + (*valor)->to_string());
        }
    }
    // Only the printed total goes through cuantizar; payload writes ImpTotal as it came.
    lineas.push_back(fmt::format("TOTAL {}: {}", det.MonId, det.ImpTotal.cuantizar(2).to_string()));
    lineas.push_back("CAE: " + documento.autorizacion.cae);
    lineas.push_back("Vencimiento CAE: " + iso(v.vencimiento));

    DatosRepresentacion datos;
    // Cleans every line again, since the receiver's data and the item texts were added raw, and
    // then drops the empty ones, so a missing address leaves no gap.
    for (const std::string& linea : lineas) {
        std::string limpia = limpiar(linea);
        if (!limpia.empty()) datos.lineas.push_back(std::move(limpia));
    }
    // The order matters: base64 makes the JSON plain ASCII, and percent encoding then protects the
    // base64 signs that have a meaning in a query.
    datos.qr = std::string(DIRECCION_QR_ARCA) + "?p=" + codificar_porcentaje(base64(payload(documento, v)));
    datos.titulo = v.titulo;
    return datos;
}

std::string html_documento(const DocumentoFiscal& documento) {
    const DatosRepresentacion datos = datos_representacion(documento);
    std::string html = "<html><body style=\"font-family: Arial; font-size: 10pt;\">";
    for (const std::string& linea : datos.lineas) {
        // The shared lines are plain text, so they are escaped here; a description such as "A < B"
        // would otherwise be read as markup.
        html += "<p style=\"margin-top: 3px; margin-bottom: 3px;\">" + escapar_html(linea) + "</p>";
    }
    html += "<p><img src=\"fiscal:qr\" width=\"150\" height=\"150\"></p></body></html>";
    return html;
}

}  // namespace varnel
