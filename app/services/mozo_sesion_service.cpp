/*
 * Turns a waiter's code or id into a session token, and a token presented later back into its
 * session. Both sign-ins differ just in how they find the waiter and then meet in crear_sesion,
 * which stores the token's hash with a fixed expiry. resolver and salir go the opposite way: they
 * hash what they receive and look the session up by that hash. resolver also reads the waiter
 * again, so his current state counts and not the one he had at sign-in.
 */
#include "services/mozo_sesion_service.h"

#include <algorithm>
#include <utility>

#include "domain/exceptions/errores.h"
#include "domain/texto.h"

namespace varnel {

namespace {

constexpr const char* SESION_INVALIDA = "Sesión inválida o expirada";

// The first `maximo` characters (code points) of UTF-8 text.
std::string primeros_caracteres(const std::string& texto, std::size_t maximo) {
    std::size_t vistos = 0;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if ((static_cast<unsigned char>(texto[i]) & 0xC0) == 0x80) continue;
        // Continuation bytes were skipped above, so the cut falls on the first byte of a character
        // and never splits one. For "añb" and a maximum of 2, `vistos` is 2 on reaching "b", and
        // the three bytes of "añ" are returned.
        if (vistos++ == maximo) return texto.substr(0, i);
    }
    return texto;
}

}  // namespace

// Without a clock in `d`, reloj_ refers to this object's own reloj_sistema_. A clock that is
// passed in must outlive the service.
MozoSesionService::MozoSesionService(const DependenciasMozoSesionService& d)
    : sesiones_(d.mozo_sesion_repo), mozos_(d.mozo_repo), uow_(d.unit_of_work), config_(d.config),
      tokens_(d.tokens), reloj_(d.reloj ? *d.reloj : reloj_sistema_) {}

std::string MozoSesionService::hash_de(std::optional<std::string_view> token) const {
    // Trimming happens here so that resolver and salir reach the same hash for the same token.
    return tokens_.hash(token ? recortar(*token) : std::string());
}

IngresoMozo MozoSesionService::ingresar(std::string_view codigo, std::string_view dispositivo) {
    std::optional<Mozo> mozo = mozos_.obtener_por_codigo(codigo);
    if (!mozo) throw CredencialesInvalidasError("Código de mozo incorrecto");
    return crear_sesion(std::move(*mozo), dispositivo);
}

IngresoMozo MozoSesionService::ingresar_por_id(int64_t mozo_id, std::string_view dispositivo) {
    std::optional<Mozo> mozo = mozos_.obtener_por_id(mozo_id);
    if (!mozo || !mozo->activo) throw CredencialesInvalidasError("Mozo inválido");
    return crear_sesion(std::move(*mozo), dispositivo);
}

IngresoMozo MozoSesionService::crear_sesion(Mozo mozo, std::string_view dispositivo) {
    // Trimmed before the cut, so leading blanks do not use up the 60 characters.
    std::string etiqueta = primeros_caracteres(recortar(dispositivo), MAX_DISPOSITIVO);
    if (etiqueta.empty()) etiqueta = DISPOSITIVO_POR_DEFECTO;
    std::string token = tokens_.nuevo_token();
    // A configured value of 0 or less gives one hour. The expiry is fixed here and stored, so a
    // later change of the setting affects new sessions only.
    const int horas = std::max(1, config_.seccion(&AppConfig::mozos)->horas_sesion);
    const InstanteUtc expira_en = reloj_.ahora_utc() + std::chrono::hours(horas);
    // The token must be hashed before the return below moves it away.
    en_transaccion(uow_, [&] { sesiones_.crear(*mozo.id, etiqueta, tokens_.hash(token), expira_en); });
    return IngresoMozo{.token = std::move(token), .mozo = std::move(mozo), .expira_en = expira_en};
}

MozoSesion MozoSesionService::resolver(std::optional<std::string_view> token) {
    std::optional<MozoSesion> sesion = sesiones_.obtener_por_token_hash(hash_de(token));
    if (!sesion) throw CredencialesInvalidasError(SESION_INVALIDA);
    const std::optional<Mozo> mozo = mozos_.obtener_por_id(sesion->mozo_id);
    if (!mozo || !mozo->activo) throw CredencialesInvalidasError(SESION_INVALIDA);
    // Written at most every few minutes, so that the phones' requests seldom compete with the
    // desktop for the data base's write lock.
    const InstanteUtc ahora = reloj_.ahora_utc();
    // With a last use at 10:00, a request at 10:04 writes nothing and one at 10:05 does. The
    // stored time can therefore lag almost five minutes behind the real last use.
    if (ahora - sesion->ultimo_uso_en >= INTERVALO_ULTIMO_USO) {
        en_transaccion(uow_, [&] { sesiones_.tocar_ultimo_uso(*sesion->id, ahora); });
        sesion->ultimo_uso_en = ahora;
    }
    return std::move(*sesion);
}

void MozoSesionService::salir(std::optional<std::string_view> token) {
    const std::optional<MozoSesion> sesion = sesiones_.obtener_por_token_hash(hash_de(token));
    if (!sesion) return;
    en_transaccion(uow_, [&] { sesiones_.revocar(*sesion->id); });
}

}  // namespace varnel
