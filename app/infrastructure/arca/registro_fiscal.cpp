/*
 * Keeps the life of each fiscal authorisation request in `fiscal_operaciones`, with a trail of
 * what happened to it in `fiscal_eventos`. A reservation inserts the request as `ENVIANDO` and
 * fills `serie_activa`; an answer or an error then moves its state, and authorising or releasing
 * it clears `serie_activa` so the series can be used again. Writers on an existing request call
 * `bloquear`, read the row with `leer_fila`, check its state, update it, add their events and
 * commit once, so a state and its event are stored together. Reconciliation can turn a released
 * request into an authorised one, or record a voucher that has no request. The listings and
 * summaries only read.
 */
#include "infrastructure/arca/registro_fiscal.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "domain/arca/nota_fiscal.h"
#include "domain/exceptions/errores.h"
#include "domain/texto.h"
#include "infrastructure/arca/json_fiscal.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/security/generador_uuid.h"

namespace varnel {

namespace sql_registro_fiscal {
// Only the four fields a row shows are read out of the stored request. The prefix is compared
// as a bound substring, never as a pattern; the empty prefix matches every row.
const char* const LISTAR =
    "SELECT clave, serie, estado, fecha, json_extract(solicitud, '$.FeCabReq.CbteTipo'),"
    " json_extract(solicitud, '$.FeDetReq.FECAEDetRequest[0].CbteDesde'),"
    " json_extract(solicitud, '$.FeDetReq.FECAEDetRequest[0].ImpTotal'),"
    " json_extract(solicitud, '$.FeCabReq.PtoVta') FROM fiscal_operaciones"
    " WHERE substr(serie, 1, ?) = ? ORDER BY fecha DESC, rowid DESC LIMIT ?";
// `pendientes` binds the three states and then the prefix. Rows with the same `fecha` are ordered
// by `rowid`, which keeps the result stable.
const char* const PENDIENTES =
    "SELECT clave FROM fiscal_operaciones WHERE estado IN (?, ?, ?)"
    " AND substr(serie, 1, ?) = ? ORDER BY fecha, rowid";
}  // namespace sql_registro_fiscal

namespace {

using nlohmann::json;
using namespace estado_fiscal;

constexpr const char* SERIE_PENDIENTE =
    "Existe una operación fiscal pendiente en esta serie: consultala o resolvela en el monitor "
    "fiscal antes de volver a emitir.";
constexpr int LIMITE_MAXIMO = 500;
// Counted in characters after trimming, not in bytes, so accented letters do not shorten the
// reason a user may give.
constexpr size_t MOTIVO_MAXIMO = 500;

// Characters of a UTF-8 text, as SQLite's substr counts them.
int64_t caracteres(std::string_view texto) {
    // Bytes of the form 10xxxxxx continue a character, so counting the others counts characters:
    // "ñ1" has three bytes, but only 0xC3 and '1' are counted, which gives 2.
    return std::count_if(texto.begin(), texto.end(),
                         [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

std::string fecha_iso(std::chrono::year_month_day fecha) {
    // "2024-03-05" needs 11 bytes with its terminator. The date is formatted as given, without
    // checking that it exists in the calendar.
    char texto[16];
    std::snprintf(texto, sizeof texto, "%04d-%02u-%02u", static_cast<int>(fecha.year()),
                  static_cast<unsigned>(fecha.month()), static_cast<unsigned>(fecha.day()));
    return texto;
}

// The reference points into `solicitud`, so a caller passing a temporary must copy what it needs
// within the same expression, as the callers here do. Only the first detail is used; a request
// without one throws `std::invalid_argument`, not `ComprobanteInvalidoError`.
const FECAEDetRequest& detalle_unico(const SolicitudCae& solicitud) {
    if (solicitud.FeDetReq.empty())
        throw std::invalid_argument("La solicitud fiscal no tiene detalle");
    return solicitud.FeDetReq.front();
}

// Text that is not JSON throws the library's `parse_error`; valid JSON of the wrong shape is
// refused by `solicitud_de_json` with its own error.
SolicitudCae leer_solicitud(const std::string& texto) {
    return solicitud_de_json(json::parse(texto));
}

// One row of `fiscal_operaciones` as it was when read. It is a copy: decisions that lead to a
// write rely on it only because `bloquear` ran earlier in the same context.
struct Fila {
    std::string id;
    std::string serie;
    // "serie:numero" while the request holds its number, "rechazado:id" once released, and
    // "arca:serie:numero" for a voucher recorded without a request.
    std::string identidad;
    std::string estado;
    std::string solicitud;
    std::optional<std::string> resultado;
    int64_t numero = 0;
    InstanteUtc fecha{};
    // Both send times are optional because `registrar_no_conciliado` inserts rows without them.
    // `exigir_plazos` falls back to `fecha` when the start is missing.
    std::optional<InstanteUtc> envio_inicio;
    std::optional<InstanteUtc> envio_hasta;
};

std::optional<Fila> leer_fila(Contexto& ctx, const std::string& clave) {
    auto s = ctx.preparar(
        "SELECT id, serie, identidad, estado, solicitud, resultado, numero, fecha, envio_inicio,"
        " envio_hasta FROM fiscal_operaciones WHERE clave = ?");
    s.vincular(1, clave);
    if (!s.siguiente()) return std::nullopt;
    Fila fila{.id = s.texto(0),
              .serie = s.texto(1),
              .identidad = s.texto(2),
              .estado = s.texto(3),
              .solicitud = s.texto(4),
              .resultado = s.texto_opcional(5),
              .fecha = s.instante(7),
              .envio_inicio = s.instante_opcional(8),
              .envio_hasta = s.instante_opcional(9)};
    // A row whose `numero` column is NULL gets it from the stored request, so callers can rely on
    // `numero` without knowing which kind of row they have.
    fila.numero =
        s.es_nulo(6) ? detalle_unico(leer_solicitud(fila.solicitud)).CbteDesde : s.entero(6);
    return fila;
}

// A request whose outcome is unknown is released only when no process may still be waiting for
// its answer and the agency's processing window has passed since its send began. A refusal was
// an answer: nothing more comes for it.
void exigir_plazos(const Fila& fila, InstanteUtc ahora, std::chrono::minutes ventana) {
    // `RECHAZADO` passes at once, since a refusal is itself an answer; only the two states with an
    // unknown outcome have to wait.
    if (fila.estado != ENVIANDO && fila.estado != RESULTADO_INCIERTO) return;
    // While the sender may still be waiting, the refusal carries the fixed `ENVIO_EN_CURSO` text
    // instead of a number of minutes.
    if (fila.estado == ENVIANDO && fila.envio_hasta && ahora < *fila.envio_hasta)
        throw ComprobanteInvalidoError(RegistroFiscal::ENVIO_EN_CURSO);
    // With a send begun at 10:00, a sender waiting until 10:02 and a window of 10 minutes, an
    // `ENVIANDO` request is refused as in flight at 10:01, refused with "5 minutos" at 10:05 and
    // let through at 10:10.
    InstanteUtc libre = fila.envio_inicio.value_or(fila.fecha) + ventana;
    // A sender allowed to wait longer than the window pushes the release back to the end of its
    // own wait, for `RESULTADO_INCIERTO` too.
    if (fila.envio_hasta && *fila.envio_hasta > libre) libre = *fila.envio_hasta;
    if (ahora >= libre) return;
    // Rounded up so that the user is never told to come back too early: 61 seconds left gives 2
    // minutes and 20 seconds gives 1. It cannot be 0, because `ahora` is before `libre` here.
    const auto minutos = std::chrono::ceil<std::chrono::minutes>(libre - ahora).count();
    throw ComprobanteInvalidoError(
        "ARCA todavía puede autorizar este envío: volvé a verificar en " + std::to_string(minutos) +
        (minutos == 1 ? " minuto" : " minutos") + ". La serie sigue reservada.");
}

// The stored result; `numero` stands in for a result without its number.
json resultado_json(const ResultadoAutorizacion& resultado, int64_t numero) {
    // `autorizar` and `adoptar` compare this object with the stored one to recognise a repeated
    // answer. Changing a key or a format here would make a repeat of an older authorisation look
    // like a different one.
    return {{"cae", resultado.cae},
            {"vencimiento", fecha_iso(resultado.cae_vencimiento)},
            {"numero", resultado.numero_comprobante.value_or(numero)}};
}

// Takes the write lock on the request's row before anything is read: the state read next
// cannot change under this transaction. False when no request has that key.
bool bloquear(Contexto& ctx, const std::string& clave) {
    // Setting `estado` to itself changes nothing, but SQLite still takes the write lock and counts
    // the matched row, so a count of 1 also proves that the key exists.
    return ctx.preparar("UPDATE fiscal_operaciones SET estado = estado WHERE clave = ?")
               .vincular_todos(clave)
               .ejecutar() == 1;
}

// The earliest snapshot event is the one used. A request reserved without a snapshot gives
// `nullopt`, which is a normal result and not an error.
std::optional<InstantaneaFiscal> leer_instantanea(Contexto& ctx, const std::string& id) {
    auto s = ctx.preparar(
        "SELECT detalle FROM fiscal_eventos WHERE operacion_id = ? AND tipo = ?"
        " ORDER BY fecha, rowid LIMIT 1");
    s.vincular_todos(id, "INSTANTANEA_DOCUMENTO");
    if (!s.siguiente()) return std::nullopt;
    return instantanea_de_json(json::parse(s.texto(0)));
}

}  // namespace

// `sesiones` is kept by reference and must outlive this object. Without a generator of its own the
// register creates a `GeneradorUuid`.
RegistroFiscal::RegistroFiscal(const SessionFactory& sesiones,
                               std::shared_ptr<IGeneradorUuid> uuids)
    : sesiones_(sesiones), uuids_(uuids ? std::move(uuids) : std::make_shared<GeneradorUuid>()) {}

namespace {

// Writes through the caller's context and does not commit, so the event stands or falls with the
// change of state it describes.
void insertar_evento(Contexto& ctx, IGeneradorUuid& uuids, const std::string& operacion_id,
                     const char* tipo, const json& detalle) {
    ctx.preparar(
           "INSERT INTO fiscal_eventos (id, operacion_id, tipo, detalle, fecha)"
           " VALUES (?, ?, ?, ?, ?)")
        .vincular_todos(uuids.uuid_v4(), operacion_id, tipo, detalle.dump(), ctx.ahora_utc())
        .ejecutar();
}

// A request in "enviando" whose send begins now; its sender waits at most `plazo_envio`.
std::string insertar_operacion(Contexto& ctx, IGeneradorUuid& uuids, const std::string& clave,
                               const std::string& serie, const SolicitudCae& solicitud,
                               std::chrono::seconds plazo_envio) {
    std::string id = uuids.uuid_v4();
    // The number comes from the request itself, so `CbteDesde` must be final before this call;
    // `reservar_nota` sets it just before.
    const int64_t numero = detalle_unico(solicitud).CbteDesde;
    // For series "S" and number 42 this is "S:42". `cerrar_rechazo` later replaces it, which lets
    // another request take the same number.
    const std::string identidad = serie + ":" + std::to_string(numero);
    // Read once, so that `fecha`, `envio_inicio` and the base of `envio_hasta` are the same
    // instant. With a `plazo_envio` of 0 the send's start and end coincide, and only the
    // processing window delays a release.
    const InstanteUtc ahora = ctx.ahora_utc();
    ctx.preparar(
           "INSERT INTO fiscal_operaciones (id, clave, serie, identidad, serie_activa, estado,"
           " solicitud, resultado, fecha, numero, envio_inicio, envio_hasta)"
           " VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, ?)")
        .vincular_todos(id, clave, serie, identidad, serie, ENVIANDO,
                        solicitud_a_json(solicitud).dump(), ahora, numero, ahora,
                        ahora + plazo_envio)
        .ejecutar();
    return id;
}

}  // namespace

std::optional<OperacionFiscal> RegistroFiscal::obtener(const std::string& clave) const {
    auto ctx = sesiones_.crear();
    auto fila = leer_fila(*ctx, clave);
    if (!fila) return std::nullopt;
    return OperacionFiscal{.id = fila->id,
                           .clave = clave,
                           .serie = fila->serie,
                           .estado = fila->estado,
                           .solicitud = fila->solicitud,
                           .resultado = fila->resultado,
                           .instantanea = leer_instantanea(*ctx, fila->id),
                           .numero = fila->numero};
}

// Each later attempt has the sale's key plus the id of the attempt before it: if "V1" has id "a"
// and was released, the next is "V1:intento:a", and if that one has id "b", the next is
// "V1:intento:b". The suffix is always added to the first key, not to the previous one. When the
// last attempt is released and has no successor, that released attempt is returned, so callers
// must still look at its state.
std::optional<OperacionFiscal> RegistroFiscal::obtener_intento_venta(
    const std::string& clave) const {
    auto actual = obtener(clave);
    while (actual && actual->estado == RECHAZO_RESUELTO) {
        auto siguiente = obtener(clave + ":intento:" + actual->id);
        if (!siguiente) break;
        actual = std::move(siguiente);
    }
    return actual;
}

// The request and its events are committed together, before the caller learns that the reservation
// succeeded. Any uniqueness conflict in these inserts is rolled back and reported as a pending
// operation in the series.
void RegistroFiscal::reservar(const std::string& clave, const std::string& serie,
                              const SolicitudCae& solicitud,
                              const std::optional<InstantaneaFiscal>& instantanea,
                              std::chrono::seconds plazo_envio) {
    auto ctx = sesiones_.crear();
    try {
        const std::string id =
            insertar_operacion(*ctx, *uuids_, clave, serie, solicitud, plazo_envio);
        insertar_evento(*ctx, *uuids_, id, "SOLICITUD_CAE", json::object());
        if (instantanea)
            insertar_evento(*ctx, *uuids_, id, "INSTANTANEA_DOCUMENTO",
                            instantanea_a_json(*instantanea));
        ctx->commit();
    } catch (const ErrorUnicidad&) {
        ctx->rollback();
        throw ComprobanteInvalidoError(SERIE_PENDIENTE);
    }
}

void RegistroFiscal::autorizar(const std::string& clave, const ResultadoAutorizacion& resultado) {
    auto ctx = sesiones_.crear();
    if (!bloquear(*ctx, clave)) throw ComprobanteInvalidoError("No existe la operación fiscal");
    // Dereferencing is sound here because `bloquear` found the row and its lock keeps it from
    // being removed before this read.
    const Fila fila = *leer_fila(*ctx, clave);
    if (fila.estado == RECHAZO_RESUELTO)
        throw ComprobanteInvalidoError("El intento rechazado ya está cerrado");
    const json nuevo = resultado_json(resultado, fila.numero);
    if (fila.estado == AUTORIZADO) {
        // The same answer recorded twice is accepted without a second event, so a caller may
        // repeat the call. A different answer is refused, since an authorisation already stored
        // must not change. Nothing needs a commit, as the locking UPDATE altered no value.
        if (fila.resultado && json::parse(*fila.resultado) == nuevo) return;
        throw ComprobanteInvalidoError("La autorización fiscal es inmutable");
    }
    // The state, the result and the freeing of the series change in one statement. `RECHAZADO` and
    // `RESULTADO_INCIERTO` are accepted too, because an authorisation can become known after an
    // error was recorded.
    ctx->preparar(
           "UPDATE fiscal_operaciones SET estado = ?, resultado = ?, serie_activa = NULL"
           " WHERE id = ?")
        .vincular_todos(AUTORIZADO, nuevo.dump(), fila.id)
        .ejecutar();
    insertar_evento(*ctx, *uuids_, fila.id, "CAE_AUTORIZADO", nuevo);
    ctx->commit();
}

void RegistroFiscal::registrar_error(const std::string& clave, bool rechazado, bool definitivo) {
    auto ctx = sesiones_.crear();
    if (!bloquear(*ctx, clave)) return;
    const Fila fila = *leer_fila(*ctx, clave);
    // A late error must not undo a stored authorisation or reopen a released attempt, so it is
    // dropped silently, as is an error for an unknown key.
    if (fila.estado == AUTORIZADO || fila.estado == RECHAZO_RESUELTO) return;
    // `serie_activa` is left as it is: the series stays reserved after an error until the request
    // is authorised or released.
    ctx->preparar("UPDATE fiscal_operaciones SET estado = ? WHERE id = ?")
        .vincular_todos(rechazado ? RECHAZADO : RESULTADO_INCIERTO, fila.id)
        .ejecutar();
    insertar_evento(*ctx, *uuids_, fila.id, rechazado ? "CAE_RECHAZADO" : "RESULTADO_INCIERTO",
                    json::object());
    // `definitivo` counts only together with `rechazado`; an uncertain outcome never gets this
    // event.
    if (rechazado && definitivo)
        insertar_evento(*ctx, *uuids_, fila.id, "RECHAZO_DEFINITIVO", {{"resultado", "R"}});
    ctx->commit();
}

// The user and the state are checked first, then the waiting times, then the number. The times are
// checked under the lock, so an answer recorded meanwhile by another process cannot be overlooked.
void RegistroFiscal::cerrar_rechazo(const std::string& clave, std::optional<int64_t> usuario_id,
                                    int64_t ultimo, std::chrono::minutes ventana) {
    if (!usuario_id) throw ComprobanteInvalidoError("Falta el usuario que resuelve el rechazo");
    auto ctx = sesiones_.crear();
    const bool existe = bloquear(*ctx, clave);
    const auto fila = existe ? leer_fila(*ctx, clave) : std::nullopt;
    if (!fila || (fila->estado != RECHAZADO && fila->estado != RESULTADO_INCIERTO &&
                  fila->estado != ENVIANDO))
        throw ComprobanteInvalidoError("La operación ya no está rechazada ni pendiente");
    exigir_plazos(*fila, ctx->ahora_utc(), ventana);
    // The last authorised number must be exactly the one before this request's. For request 42,
    // `ultimo` = 41 shows that 42 was not used; 42 would mean it may have been authorised, and 40
    // leaves a gap, so both are refused.
    if (ultimo != fila->numero - 1)
        throw ComprobanteInvalidoError("No hay evidencia suficiente para liberar la serie");
    // The new `identidad` is built from the row's own id, so it is unique to this row and
    // "serie:numero" becomes free for the next request with that number.
    ctx->preparar(
           "UPDATE fiscal_operaciones SET estado = ?, serie_activa = NULL, identidad = ?"
           " WHERE id = ?")
        .vincular_todos(RECHAZO_RESUELTO, "rechazado:" + fila->id, fila->id)
        .ejecutar();
    // The event keeps the previous state and identity, which the UPDATE has just overwritten in
    // the row.
    insertar_evento(*ctx, *uuids_, fila->id, "RECHAZO_RESUELTO",
                    {{"usuario_id", *usuario_id},
                     {"estado_previo", fila->estado},
                     {"identidad_solicitada", fila->identidad},
                     {"consulta_codigo", 602},
                     {"ultimo_autorizado", ultimo}});
    ctx->commit();
}

SolicitudCae RegistroFiscal::reservar_nota(
    const std::string& clave, const std::string& serie, const std::string& original_clave,
    const std::string& clase, const Decimal& importe, std::chrono::year_month_day fecha,
    const std::string& cuit, int64_t numero, const std::string& motivo,
    std::optional<int64_t> usuario_id, bool anulacion_total, std::chrono::seconds plazo_envio) {
    const std::string razon = recortar(motivo);
    if (razon.empty() || static_cast<size_t>(caracteres(razon)) > MOTIVO_MAXIMO || !usuario_id)
        throw ComprobanteInvalidoError("Indicá el motivo y el usuario del ajuste");
    auto ctx = sesiones_.crear();
    // Locking the invoice before reading its notes makes concurrent notes take turns: the second
    // one sees the credit reserved by the first, instead of both using the same balance.
    const bool existe = bloquear(*ctx, original_clave);
    const auto factura = existe ? leer_fila(*ctx, original_clave) : std::nullopt;
    if (!factura || factura->estado != AUTORIZADO)
        throw ComprobanteInvalidoError("La factura original debe estar autorizada");
    const SolicitudCae original = leer_solicitud(factura->solicitud);

    // Every credit note not yet released counts, including those still being sent, uncertain or
    // rejected, because any of them still holds its part of the invoice's amount. Debit notes are
    // left out.
    std::vector<FECAEDetRequest> creditos;
    {
        auto s = ctx->preparar(
            "SELECT o.solicitud FROM fiscal_relaciones r JOIN fiscal_operaciones o"
            " ON o.id = r.nota_id WHERE r.original_id = ? AND r.clase = 'credito'"
            " AND o.estado <> ? ORDER BY o.fecha, o.rowid");
        s.vincular_todos(factura->id, RECHAZO_RESUELTO);
        while (s.siguiente()) creditos.push_back(detalle_unico(leer_solicitud(s.texto(0))));
    }
    // A total cancellation must credit exactly what is left. With an invoice of 1210.00 and an
    // earlier credit of 210.00, `importe` has to be 1000.00; any other amount means that the
    // caller worked from an outdated balance.
    if (anulacion_total) {
        Decimal saldo = detalle_unico(original).ImpTotal;
        for (const auto& c : creditos) saldo = saldo - c.ImpTotal;
        if (clase != "credito" || importe != saldo)
            throw ComprobanteInvalidoError(
                "El saldo cambió. Actualizá la venta antes de anular la factura.");
    }
    SolicitudCae nota = construir_nota(original, clase, importe, fecha, cuit, creditos);
    // `insertar_operacion` takes the number from `CbteDesde`, and the request is stored and
    // returned with it, so both ends are set before the insert.
    nota.FeDetReq.front().CbteDesde = numero;
    nota.FeDetReq.front().CbteHasta = numero;

    try {
        const std::string id = insertar_operacion(*ctx, *uuids_, clave, serie, nota, plazo_envio);
        // The note's snapshot is derived from the invoice's, with the reason, amount and user
        // added. An invoice without a snapshot gives a note without one.
        if (auto instantanea = leer_instantanea(*ctx, factura->id))
            insertar_evento(*ctx, *uuids_, id, "INSTANTANEA_DOCUMENTO",
                            instantanea_a_json(instantanea_de_nota(*instantanea, razon, importe,
                                                                   *usuario_id, original_clave)));
        // This link is what later lets the note count against the invoice, here and in
        // `resumen_ajustes`. It is committed with the note, so no note is left without its
        // invoice.
        ctx->preparar(
               "INSERT INTO fiscal_relaciones (nota_id, original_id, clase, motivo, usuario_id)"
               " VALUES (?, ?, ?, ?, ?)")
            .vincular_todos(id, factura->id, clase, razon, *usuario_id)
            .ejecutar();
        insertar_evento(*ctx, *uuids_, id, "NOTA_CREADA",
                        {{"original_id", factura->id},
                         {"clase", clase},
                         {"usuario_id", *usuario_id},
                         {"motivo", razon}});
        insertar_evento(*ctx, *uuids_, id, "SOLICITUD_CAE", json::object());
        ctx->commit();
    } catch (const ErrorUnicidad&) {
        ctx->rollback();
        throw ComprobanteInvalidoError(
            "Ya existe la operación o una solicitud pendiente en esa serie");
    }
    // The same request that was stored, for the caller to send; the commit has already happened by
    // then.
    return nota;
}

// Takes no lock and lets an unknown key pass, so success is only an early answer. `cerrar_rechazo`
// repeats the check under the lock before it releases anything.
void RegistroFiscal::exigir_plazo_cumplido(const std::string& clave,
                                           std::chrono::minutes ventana) const {
    auto ctx = sesiones_.crear();
    if (const auto fila = leer_fila(*ctx, clave)) exigir_plazos(*fila, ctx->ahora_utc(), ventana);
}

std::optional<int64_t> RegistroFiscal::ultimo_conocido(const std::string& serie) const {
    auto ctx = sesiones_.crear();
    auto autorizado = ctx->preparar(
        "SELECT numero FROM fiscal_operaciones WHERE serie = ? AND numero IS NOT NULL"
        " AND estado IN (?, ?) ORDER BY numero DESC LIMIT 1");
    // Both states stand for vouchers authorised at the agency, whether they came from a request
    // here or were recorded during reconciliation.
    autorizado.vincular_todos(serie, AUTORIZADO, NO_CONCILIADO);
    if (autorizado.siguiente()) return autorizado.entero(0);
    auto primero = ctx->preparar(
        "SELECT numero FROM fiscal_operaciones WHERE serie = ? AND numero IS NOT NULL"
        " ORDER BY numero LIMIT 1");
    primero.vincular(1, serie);
    // If the requests of the series start at 42 and none is authorised, the result is 41, so a
    // search after that number begins with the first request. Rows without a number are skipped.
    if (primero.siguiente()) return primero.entero(0) - 1;
    return std::nullopt;
}

std::vector<OperacionFiscal> RegistroFiscal::por_conciliar(const std::string& serie, int64_t desde,
                                                           int64_t hasta) const {
    auto ctx = sesiones_.crear();
    auto s = ctx->preparar(
        "SELECT id, clave, estado, solicitud, resultado, numero FROM fiscal_operaciones"
        " WHERE serie = ? AND numero > ? AND numero <= ? AND estado IN (?, ?, ?)"
        " ORDER BY fecha, rowid");
    // The lower bound is excluded and the upper one included: `desde` 41 and `hasta` 43 select
    // numbers 42 and 43.
    s.vincular_todos(serie, desde, hasta, ENVIANDO, RESULTADO_INCIERTO, RECHAZO_RESUELTO);
    std::vector<OperacionFiscal> operaciones;
    while (s.siguiente())
        operaciones.push_back({.id = s.texto(0),
                               .clave = s.texto(1),
                               .serie = serie,
                               .estado = s.texto(2),
                               .solicitud = s.texto(3),
                               .resultado = s.texto_opcional(4),
                               .numero = s.entero(5)});
    return operaciones;
}

bool RegistroFiscal::adoptar(const std::string& clave, const ResultadoAutorizacion& resultado) {
    auto ctx = sesiones_.crear();
    if (!bloquear(*ctx, clave)) throw ComprobanteInvalidoError("No existe la operación fiscal");
    const Fila fila = *leer_fila(*ctx, clave);
    const json nuevo = resultado_json(resultado, fila.numero);
    if (fila.estado == AUTORIZADO) {
        if (fila.resultado && json::parse(*fila.resultado) == nuevo) return true;
        throw ComprobanteInvalidoError("La autorización fiscal es inmutable");
    }
    // Only a released request is adopted. One that is still unsettled goes through `autorizar`,
    // which also clears its hold on the series.
    if (fila.estado != RECHAZO_RESUELTO)
        throw ComprobanteInvalidoError("La operación no fue liberada");
    // The sale's later attempts: adopting this one is sound only while all of them are released.
    const std::string venta = clave.substr(0, clave.find(":intento:"));
    std::string anterior = fila.id;
    // Follows the same chain of keys as `obtener_intento_venta`, starting after this attempt: from
    // "V1:intento:a" with id "b" it looks for "V1:intento:b". A later attempt that is not released
    // may hold or obtain an authorisation for the same sale, so nothing is written.
    while (const auto siguiente = leer_fila(*ctx, venta + ":intento:" + anterior)) {
        if (siguiente->estado != RECHAZO_RESUELTO) return false;
        anterior = siguiente->id;
    }
    // It holds its number again, unless a later request of the series took it meanwhile.
    std::string identidad = fila.serie + ":" + std::to_string(fila.numero);
    {
        auto s = ctx->preparar("SELECT 1 FROM fiscal_operaciones WHERE identidad = ?");
        s.vincular(1, identidad);
        // When the number is taken, the row keeps its "rechazado:" identity, and the UPDATE does
        // not collide with the other request.
        if (s.siguiente()) identidad = fila.identidad;
    }
    // `serie_activa` needs no change, since the release already cleared it; a newer request of the
    // series keeps its reservation.
    ctx->preparar(
           "UPDATE fiscal_operaciones SET estado = ?, resultado = ?, identidad = ? WHERE id = ?")
        .vincular_todos(AUTORIZADO, nuevo.dump(), identidad, fila.id)
        .ejecutar();
    insertar_evento(*ctx, *uuids_, fila.id, "CAE_AUTORIZADO", nuevo);
    insertar_evento(*ctx, *uuids_, fila.id, "AUTORIZACION_CONCILIADA",
                    {{"estado_previo", fila.estado}, {"numero", fila.numero}});
    ctx->commit();
    return true;
}

void RegistroFiscal::registrar_no_conciliado(
    const std::string& serie, const SolicitudCae& comprobante,
    const std::optional<ResultadoAutorizacion>& autorizacion, const std::string& motivo) {
    const int64_t numero = detalle_unico(comprobante).CbteDesde;
    // Key and identity depend only on the series and the number, so recording a voucher again hits
    // the uniqueness conflict that is caught below. The "arca:" identity keeps it apart from a
    // request's "serie:numero", and the NULL `serie_activa` keeps it from blocking new requests.
    const std::string clave = serie + ":arca:" + std::to_string(numero);
    std::optional<std::string> resultado;
    if (autorizacion) resultado = resultado_json(*autorizacion, numero).dump();
    auto ctx = sesiones_.crear();
    try {
        const std::string id = uuids_->uuid_v4();
        ctx->preparar(
               "INSERT INTO fiscal_operaciones (id, clave, serie, identidad, serie_activa, estado,"
               " solicitud, resultado, fecha, numero) VALUES (?, ?, ?, ?, NULL, ?, ?, ?, ?, ?)")
            .vincular_todos(id, clave, serie, "arca:" + serie + ":" + std::to_string(numero),
                            NO_CONCILIADO, solicitud_a_json(comprobante).dump(), resultado,
                            ctx->ahora_utc(), numero)
            .ejecutar();
        insertar_evento(*ctx, *uuids_, id, "COMPROBANTE_NO_CONCILIADO",
                        {{"numero", numero}, {"motivo", motivo}});
        ctx->commit();
    } catch (const ErrorUnicidad&) {
        ctx->rollback();  // already recorded
    }
}

std::vector<FilaOperacionFiscal> RegistroFiscal::listar(
    int limite, const std::optional<std::string>& prefijo) const {
    // A limit of 0 or less becomes 1, and 9999 becomes 500.
    const int filas = std::clamp(limite, 1, LIMITE_MAXIMO);
    auto ctx = sesiones_.crear();
    const std::string inicio = prefijo.value_or("");
    auto s = ctx->preparar(sql_registro_fiscal::LISTAR);
    // The length must be in characters, as SQLite's `substr` counts them. A byte count would cut a
    // longer piece of `serie` than a prefix with accented letters, and the two would not match.
    s.vincular_todos(caracteres(inicio), inicio, filas);
    std::vector<FilaOperacionFiscal> resultado;
    while (s.siguiente()) {
        resultado.push_back({.clave = s.texto(0),
                             .serie = s.texto(1),
                             .estado = s.texto(2),
                             .fecha = s.instante(3),
                             .tipo = static_cast<int>(s.entero(4)),
                             .numero = s.entero(5),
                             .total = Decimal(s.texto(6)),
                             .punto_venta = static_cast<int>(s.entero(7))});
    }
    return resultado;
}

std::vector<std::string> RegistroFiscal::pendientes(const std::string& prefijo) const {
    auto ctx = sesiones_.crear();
    auto s = ctx->preparar(sql_registro_fiscal::PENDIENTES);
    // `RECHAZADO` is included because a rejected request still reserves its series until someone
    // releases it.
    s.vincular_todos(ENVIANDO, RESULTADO_INCIERTO, RECHAZADO, caracteres(prefijo), prefijo);
    std::vector<std::string> claves;
    while (s.siguiente()) claves.push_back(s.texto(0));
    return claves;
}

ResumenAjustes RegistroFiscal::resumen_ajustes(const std::string& original_clave) const {
    auto ctx = sesiones_.crear();
    const auto factura = leer_fila(*ctx, original_clave);
    if (!factura || factura->estado != AUTORIZADO)
        throw ComprobanteInvalidoError("La factura debe estar autorizada en el registro fiscal");
    const SolicitudCae original = leer_solicitud(factura->solicitud);
    ResumenAjustes resumen{.clave = original_clave,
                           .tipo = original.FeCabReq.CbteTipo,
                           .punto_venta = original.FeCabReq.PtoVta,
                           .numero = detalle_unico(original).CbteDesde,
                           .total = detalle_unico(original).ImpTotal};
    // Sum of the credit notes that are not released; `acreditado` is the part of it already
    // authorised.
    Decimal reservado;
    auto s = ctx->preparar(
        "SELECT o.clave, o.estado, o.solicitud, r.clase, r.motivo FROM fiscal_relaciones r"
        " JOIN fiscal_operaciones o ON o.id = r.nota_id WHERE r.original_id = ?"
        " ORDER BY o.fecha, o.rowid");
    s.vincular(1, factura->id);
    while (s.siguiente()) {
        const SolicitudCae nota = leer_solicitud(s.texto(2));
        NotaAjuste fila{.clave = s.texto(0),
                        .tipo = nota.FeCabReq.CbteTipo,
                        .numero = detalle_unico(nota).CbteDesde,
                        .estado = s.texto(1),
                        .importe = detalle_unico(nota).ImpTotal,
                        .motivo = s.texto(4)};
        // Debit notes and released credits are still listed in `notas`, but do not affect the
        // amounts.
        if (s.texto(3) == "credito" && fila.estado != RECHAZO_RESUELTO) {
            reservado = reservado + fila.importe;
            if (fila.estado == AUTORIZADO) resumen.acreditado = resumen.acreditado + fila.importe;
        }
        resumen.notas.push_back(std::move(fila));
    }
    // With a total of 1000.00, an authorised credit of 200.00 and an uncertain one of 300.00,
    // `reservado` is 500.00, so `saldo` is 500.00 and `pendiente` 300.00.
    resumen.saldo = resumen.total - reservado;
    resumen.pendiente = reservado - resumen.acreditado;
    return resumen;
}

}  // namespace varnel
