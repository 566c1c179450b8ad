/*
 * Turns provider operations into HTTP requests and reads the JSON answers defensively. An
 * operation builds a path and passes it to pedir, which checks the base address, adds the token
 * and turns transport failures and statuses from 400 up into exceptions. Operations that need the
 * answer then use leer_objeto and the small readers, which yield empty values for missing or
 * mistyped members. Creating an order sends its external reference and the later state query
 * searches by that same reference, so no order is remembered between calls.
 */
#include "infrastructure/mercado_pago/mercado_pago_http_client.h"

#include <spdlog/spdlog.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "domain/exceptions/errores.h"

namespace varnel {

namespace {

using nlohmann::json;

std::string sin_barra_final(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// A successful GET answer as a JSON object.
json leer_objeto(const RespuestaHttp& r) {
    // With exceptions off, bad JSON yields a discarded value instead of a library exception, so
    // callers see just the provider's error type.
    json cuerpo = json::parse(r.cuerpo, nullptr, false);
    if (cuerpo.is_discarded() || !cuerpo.is_object()) {
        throw MercadoPagoNoDisponibleError("Mercado Pago respondió algo que no se pudo leer.");
    }
    return cuerpo;
}

// A list member; missing or of another kind reads as empty.
const json& lista(const json& objeto, const char* clave) {
    // Static because a reference is returned. The other result points into `objeto`, so callers
    // must keep the parsed answer in a named variable while they iterate.
    static const json vacia = json::array();
    if (!objeto.is_object()) return vacia;
    auto it = objeto.find(clave);
    return it != objeto.end() && it->is_array() ? *it : vacia;
}

// A member object; missing, null or of another kind reads as empty.
const json& miembro(const json& objeto, const char* clave) {
    static const json vacio = json::object();
    if (!objeto.is_object()) return vacio;
    auto it = objeto.find(clave);
    return it != objeto.end() && it->is_object() ? *it : vacio;
}

std::optional<std::string> texto(const json& objeto, const char* clave) {
    if (!objeto.is_object()) return std::nullopt;
    auto it = objeto.find(clave);
    if (it == objeto.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::string> texto_no_vacio(const json& objeto, const char* clave) {
    auto t = texto(objeto, clave);
    if (t && t->empty()) return std::nullopt;
    return t;
}

// An id given as a whole number or as text.
std::optional<std::string> id_como_texto(const json& objeto, const char* clave) {
    if (!objeto.is_object()) return std::nullopt;
    auto it = objeto.find(clave);
    if (it == objeto.end()) return std::nullopt;
    // Tested before the signed case, because nlohmann counts unsigned numbers as integers too and
    // an id above the int64 range would change value.
    if (it->is_number_unsigned()) return std::to_string(it->get<std::uint64_t>());
    if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
    if (it->is_string() && !it->get_ref<const std::string&>().empty()) return it->get<std::string>();
    return std::nullopt;
}

// An amount read from its text form (1500.0 is exactly 1500.0); none when unreadable.
std::optional<Decimal> decimal_de(const json& valor) {
    if (valor.is_number_unsigned()) return Decimal(valor.get<std::uint64_t>());
    if (valor.is_number_integer()) return Decimal(valor.get<std::int64_t>());
    if (valor.is_number_float()) {
        // 400 characters hold any finite double in fixed form, whose largest values have 309
        // digits before the point. to_chars gives the shortest digits that read back as the same
        // double, so 99.9 stays "99.9" without a tail of binary rounding digits.
        char buffer[400];
        const auto [fin, error] = std::to_chars(buffer, buffer + sizeof buffer, valor.get<double>(),
                                                std::chars_format::fixed);
        if (error != std::errc()) return std::nullopt;
        return Decimal::try_parse(std::string_view(buffer, static_cast<size_t>(fin - buffer)));
    }
    if (valor.is_string()) return Decimal::try_parse(valor.get_ref<const std::string&>());
    return std::nullopt;
}

// Amount as a JSON number in its shortest form with a decimal point: 1500.0, 99.9.
std::string numero_json(const Dinero& monto) {
    // 1500.00 normalises to 1500 and gets ".0"; 99.90 becomes 99.9 and is left alone.
    std::string t = monto.monto().normalizado().to_string();
    if (t.find('.') == std::string::npos) t += ".0";
    return t;
}

std::string cuerpo_orden(const Dinero& monto, const std::string& referencia, const std::string& descripcion) {
    // nlohmann writes doubles in their shortest form; the amount goes in its exact decimal text.
    const std::string importe = numero_json(monto);
    // dump quotes and escapes the text; `replace` puts U+FFFD in place of invalid UTF-8, where the
    // default handler would throw.
    const auto cadena = [](const std::string& t) { return json(t).dump(-1, ' ', false, json::error_handler_t::replace); };
    // Quantity is fixed at 1, so the unit price and both totals must be the same number.
    return "{\"external_reference\":" + cadena(referencia) + ",\"title\":" + cadena(descripcion) +
           ",\"description\":" + cadena(descripcion) + ",\"total_amount\":" + importe +
           ",\"items\":[{\"title\":" + cadena(descripcion) + ",\"unit_price\":" + importe +
           ",\"quantity\":1,\"unit_measure\":\"unit\",\"total_amount\":" + importe + "}]}";
}

std::optional<std::string> nombre_pagador(const json& pagador) {
    const auto nombre = texto_no_vacio(pagador, "first_name");
    const auto apellido = texto_no_vacio(pagador, "last_name");
    if (nombre && apellido) return *nombre + " " + *apellido;
    if (nombre) return nombre;
    return apellido;
}

std::chrono::seconds espera(const MercadoPagoConfig& c) {
    // Never an unbounded wait: the calls block the user-interface thread.
    return std::chrono::seconds(c.timeout_segundos > 0 ? c.timeout_segundos : 1);
}

OpcionesHttp opciones_de(const MercadoPagoConfig& c, std::string ca_archivo) {
    OpcionesHttp o;
    o.timeout_conexion = espera(c);
    o.timeout_total = espera(c);
    o.tls.ca_archivo = std::move(ca_archivo);
    return o;
}

}  // namespace

std::string _formatear_fecha_mp(InstanteUtc momento) {
    using namespace std::chrono;
    // Rounding down, not toward zero, keeps the time of day from going negative for moments before
    // 1970. The remainder then splits into hours down to microseconds, and 999999 µs prints as
    // .999.
    const auto dia = floor<days>(momento);
    const year_month_day fecha{dia};
    const hh_mm_ss<microseconds> hora{momento - dia};
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%03d+00:00", static_cast<int>(fecha.year()),
                  static_cast<unsigned>(fecha.month()), static_cast<unsigned>(fecha.day()),
                  static_cast<int>(hora.hours().count()), static_cast<int>(hora.minutes().count()),
                  static_cast<int>(hora.seconds().count()), static_cast<int>(hora.subseconds().count() / 1000));
    return buffer;
}

// Members are initialised in their declaration order, so config_ is already set when sesion_ takes
// its timeouts from it. A null section becomes a default one, so the methods can dereference
// config_ unchecked.
MercadoPagoHttpClient::MercadoPagoHttpClient(std::shared_ptr<const MercadoPagoConfig> config, std::string url_base,
                                             std::string ca_archivo, std::shared_ptr<const IReloj> reloj)
    : config_(config ? std::move(config) : std::make_shared<const MercadoPagoConfig>()),
      url_base_(sin_barra_final(std::move(url_base))),
      reloj_(reloj ? std::move(reloj) : std::make_shared<const RelojSistema>()),
      sesion_(opciones_de(*config_, std::move(ca_archivo))) {}

RespuestaHttp MercadoPagoHttpClient::pedir(const std::string& metodo, const std::string& ruta,
                                           const std::string& cuerpo) {
    // Comes before the token is put in the request, so the token cannot go out to an address that
    // fails the check.
    if (!es_url_segura(url_base_)) {
        throw MercadoPagoNoDisponibleError("La dirección de Mercado Pago debe empezar con https://");
    }
    PeticionHttp p;
    p.metodo = metodo;
    p.url = url_base_ + ruta;
    p.bearer = config_->access_token;
    p.cabeceras.emplace_back("Accept", "application/json");
    if (metodo != "GET") {
        p.cuerpo = cuerpo;
        p.tipo_contenido = "application/json";
    }
    RespuestaHttp r;
    try {
        r = sesion_.enviar(p);
    } catch (const ErrorHttp& e) {
        // A request without an answer gets its own error type, so callers can tell it from a
        // refusal: after a timeout, an order may or may not exist at the provider.
        spdlog::warn("Mercado Pago sin respuesta ({} {}): {}", metodo, ruta, e.what());
        throw MercadoPagoSinRespuestaError(std::string("No se pudo conectar con Mercado Pago: ") + e.what(),
                                           std::current_exception());
    }
    // Statuses below 400 are returned to the caller as they are. A refusal's body goes into the
    // exception text and not into the log.
    if (r.estado >= 400) {
        spdlog::warn("Mercado Pago respondió {} a {} {}", r.estado, metodo, ruta);
        const char* que = metodo == "GET" ? "la consulta" : "la orden";
        throw MercadoPagoNoDisponibleError("Mercado Pago rechazó " + std::string(que) + " (" +
                                           std::to_string(r.estado) + "): " + r.cuerpo);
    }
    return r;
}

OrdenPagoQr MercadoPagoHttpClient::crear_orden_qr(const Dinero& monto, const std::string& external_reference,
                                                  const std::string& descripcion) {
    const std::string ruta = "/instore/orders/qr/seller/collectors/" + codificar_url(config_->user_id) + "/pos/" +
                             codificar_url(config_->external_pos_id) + "/qrs";
    // The answer's body is not read: a return from pedir means acceptance, and the caller's own
    // reference is the handle for later queries.
    pedir("PUT", ruta, cuerpo_orden(monto, external_reference, descripcion));
    spdlog::info("Orden QR de Mercado Pago creada: {} por {}", external_reference, monto.to_string());
    return OrdenPagoQr{external_reference};
}

std::pair<EstadoPagoMercadoPago, std::optional<std::string>> MercadoPagoHttpClient::consultar_estado(
    const std::string& external_reference) {
    const json respuesta =
        leer_objeto(pedir("GET", "/merchant_orders/search?external_reference=" + codificar_url(external_reference)));
    // An order without payments gives nothing to visit, and a search without orders gives an empty
    // list; both fall through to PENDIENTE.
    for (const auto& orden : lista(respuesta, "elements")) {
        for (const auto& pago : lista(orden, "payments")) {
            const auto estado = texto(pago, "status");
            if (estado == "approved") {
                auto id = id_como_texto(pago, "id");
                if (!id) throw MercadoPagoNoDisponibleError("Mercado Pago informó un pago aprobado sin su id.");
                return {EstadoPagoMercadoPago::APROBADO, std::move(id)};
            }
            if (estado == "rejected" || estado == "cancelled") return {EstadoPagoMercadoPago::RECHAZADO, std::nullopt};
        }
    }
    return {EstadoPagoMercadoPago::PENDIENTE, std::nullopt};
}

bool MercadoPagoHttpClient::probar_conexion() noexcept {
    try {
        // An answer below 400 counts as success, whatever its body; refusals and timeouts alike
        // end as false, since noexcept lets no exception out.
        pedir("GET", "/users/" + codificar_url(config_->user_id));
        return true;
    } catch (...) {
        return false;
    }
}

std::string MercadoPagoHttpClient::obtener_user_id() {
    const json respuesta = leer_objeto(pedir("GET", "/users/me"));
    auto id = id_como_texto(respuesta, "id");
    if (!id) throw MercadoPagoNoDisponibleError("Mercado Pago no devolvió un id de usuario para este Access Token");
    return *id;
}

std::vector<PuntoDeVentaMercadoPago> MercadoPagoHttpClient::listar_puntos_de_venta() {
    const json respuesta = leer_objeto(pedir("GET", "/pos"));
    std::vector<PuntoDeVentaMercadoPago> puntos;
    for (const auto& entrada : lista(respuesta, "results")) {
        // An entry without an external id is left out, as there is nothing to identify it by; a
        // missing name falls back to that id.
        auto externo = texto_no_vacio(entrada, "external_id");
        if (!externo) continue;
        auto nombre = texto(entrada, "name");
        puntos.push_back({*externo, nombre ? *nombre : *externo});
    }
    return puntos;
}

std::optional<TransferenciaRecibida> MercadoPagoHttpClient::buscar_transferencia_aprobada(
    const Dinero& monto, InstanteUtc desde, const Decimal& tolerancia_pct, const PagoYaRegistrado& ya_registrado) {
    // The window runs from `desde` to the clock's present and asks for the newest first, so the
    // first entry to pass the filters below is the most recent match.
    const std::string consulta = "/v1/payments/search?range=date_created&begin_date=" +
                                 codificar_url(_formatear_fecha_mp(desde)) +
                                 "&end_date=" + codificar_url(_formatear_fecha_mp(reloj_->ahora_utc())) +
                                 "&sort=date_created&criteria=desc";
    const json respuesta = leer_objeto(pedir("GET", consulta));

    Decimal minimo, maximo;
    try {
        // The tolerance is a percentage: 1000 at 2 gives a band of 20 and accepts 980 to 1020,
        // both ends included. At 0 the amount must match exactly.
        const Decimal banda = monto.monto() * tolerancia_pct * Decimal::desde_coeficiente(1, 2);
        minimo = monto.monto() - banda;
        maximo = monto.monto() + banda;
    } catch (const std::exception&) {
        throw MercadoPagoNoDisponibleError("La tolerancia de la transferencia no se puede aplicar a este monto.");
    }

    for (const auto& entrada : lista(respuesta, "results")) {
        // A missing status compares unequal too and is skipped; past this line the entry is known
        // to be an object.
        if (texto(entrada, "status") != "approved") continue;
        const auto tipo = texto(entrada, "payment_type_id");
        if (tipo != "bank_transfer" && tipo != "account_money") continue;
        auto it = entrada.find("transaction_amount");
        if (it == entrada.end()) continue;
        const auto recibido = decimal_de(*it);
        if (!recibido || *recibido < minimo || *recibido > maximo) continue;
        auto id = id_como_texto(entrada, "id");
        if (!id) continue;
        // Moving on instead of stopping lets an older transfer within the band be found when the
        // newest is already tied to a payment.
        if (ya_registrado && ya_registrado(*id)) {
            spdlog::info("Transferencia {} de Mercado Pago ya registrada en un pago: se omite", *id);
            continue;
        }

        const json& pagador = miembro(entrada, "payer");
        const json& identificacion = miembro(pagador, "identification");

        TransferenciaRecibida t;
        t.payment_id = *id;
        // The band was checked on the amount as received; what is returned is that amount rounded
        // to two decimals, not the one asked for.
        t.monto = Dinero(recibido->cuantizar(2, Redondeo::MitadArriba));
        t.pagador_email = texto_no_vacio(pagador, "email");
        t.pagador_identificacion = id_como_texto(identificacion, "number");
        t.pagador_nombre = nombre_pagador(pagador);
        return t;
    }
    return std::nullopt;
}

}  // namespace varnel
