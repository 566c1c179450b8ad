/*
 * Sends company fields to the cloud service when their value differs from the one last recorded
 * for this server and terminal. Each field becomes a JSON value or null, that value becomes a
 * fingerprint, and the fingerprint is compared with the checkpoint whose key joins identidad and
 * the field's number. New fingerprints are stored and committed after the client call returns, so
 * a failed call leaves the fields to be sent again.
 */
#include "infrastructure/sync/empresa_sync.h"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "domain/sync/sync_client.h"
#include "domain/texto.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/security/base64.h"
#include "infrastructure/security/sha256.h"
#include "infrastructure/sync/checkpoint_store.h"

namespace varnel::empresa_sync {

namespace {

using Json = ISyncClient::Json;

// Pairs the field's JSON name with a pointer to its member, so one loop serves every field.
struct Campo {
    const char* nombre;
    std::string EmpresaConfig::*miembro;
};

// In this order: the field's number is its position.
constexpr std::array<Campo, 8> CAMPOS{{
    {"nombre_fantasia", &EmpresaConfig::nombre_fantasia},
    {"domicilio", &EmpresaConfig::domicilio},
    {"condicion_iva", &EmpresaConfig::condicion_iva},
    {"inicio_actividades", &EmpresaConfig::inicio_actividades},
    {"ingresos_brutos", &EmpresaConfig::ingresos_brutos},
    {"pais", &EmpresaConfig::pais},
    {"provincia", &EmpresaConfig::provincia},
    {"localidad", &EmpresaConfig::localidad},
}};

// The label the cloud service uses for a stored VAT condition; none for an unknown code.
std::optional<std::string> etiqueta_condicion_iva(const std::string& codigo) {
    static const std::array<std::pair<const char*, const char*>, 4> ETIQUETAS{{
        {"responsable_inscripto", "Responsable Inscripto"},
        {"monotributista", "Monotributo"},
        {"exento", "Exento"},
        {"consumidor_final", "Consumidor Final"},
    }};
    for (const auto& [c, etiqueta] : ETIQUETAS)
        if (codigo == c) return etiqueta;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> sub_del_token(const std::string& token) {
    const auto punto = token.find('.');
    if (punto == std::string::npos) return std::nullopt;
    const auto fin = token.find('.', punto + 1);
    // Takes the text between the first two dots, or up to the end when there is no second one. In
    // "a.bc.d" the dots are at 1 and 4, which gives 2 characters, "bc", and then "bc==" once
    // padded to a multiple of 4 for the decoder.
    std::string carga = token.substr(punto + 1, fin == std::string::npos ? std::string::npos : fin - punto - 1);
    while (carga.size() % 4 != 0) carga += '=';
    const auto bytes = de_base64_url(carga);
    if (!bytes) return std::nullopt;
    const Json json = Json::parse(*bytes, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    const auto sub = json.find("sub");
    if (sub == json.end() || !sub->is_string()) return std::nullopt;
    return sub->get<std::string>();
}

std::string terminal_del_token(const std::string& token) { return sub_del_token(token).value_or(token); }

namespace {

Json valor_de(const Campo& campo, const EmpresaConfig& empresa) {
    const std::string texto = recortar(empresa.*campo.miembro);
    if (texto.empty()) return nullptr;
    // The VAT condition is stored as a code but sent as the portal's label. A code without a label
    // becomes null, just like a blank field.
    if (campo.miembro == &EmpresaConfig::condicion_iva) {
        const auto etiqueta = etiqueta_condicion_iva(texto);
        return etiqueta ? Json(*etiqueta) : Json(nullptr);
    }
    return texto;
}

// First 15 hex digits of the SHA-256 of the value's JSON text (non-ASCII as \u escapes); never 0,
// which stands for "never sent".
int64_t huella(const Json& valor) {
    const std::string texto = valor.dump(-1, ' ', true, Json::error_handler_t::replace);
    // 15 hex digits are 60 bits, so the number fits in int64_t and is never negative; 16 digits
    // could overflow it.
    const auto n = static_cast<int64_t>(std::stoull(sha256_hex(texto).substr(0, 15), nullptr, 16));
    return n == 0 ? 1 : n;
}

std::string clave(const std::string& ident, std::size_t n) {
    return "empresa_" + ident + "_" + std::to_string(n);
}

}  // namespace

// Changing how this text is built changes the checkpoint keys, and every field would then count as
// never sent. Trailing slashes are dropped so that the same address written with or without one
// keeps its keys.
std::string identidad(const std::string& destino, const std::string& token) {
    std::string base = destino;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return sha256_hex(base + "|" + terminal_del_token(token)).substr(0, 16);
}

void sincronizar_empresa(Contexto& ctx, ISyncClient& client, const std::string& token,
                         const EmpresaConfig& empresa, const std::string& destino) {
    const std::string ident = identidad(destino, token);
    // Field 0 tells whether a sync was ever completed: its fingerprint is stored even when the
    // trade name is null, and it is never 0. After that first time, blanked fields do get through.
    if (es_blanco(empresa.nombre_fantasia) && es_blanco(empresa.domicilio) &&
        checkpoint_store::leer(ctx, clave(ident, 0)) == 0) {
        return;  // no company data here yet: never blank what the cloud holds
    }

    Json cambios = Json::object();
    std::vector<std::pair<std::string, int64_t>> notadas;
    for (std::size_t n = 0; n < CAMPOS.size(); ++n) {
        const Json valor = valor_de(CAMPOS[n], empresa);
        const int64_t nueva = huella(valor);
        const std::string k = clave(ident, n);
        const int64_t guardada = checkpoint_store::leer(ctx, k);
        if (guardada == nueva) continue;
        // A null never sent before is left out of the request but its fingerprint is still noted.
        // A null that replaces a recorded value is sent, so that the cloud clears the field.
        if (guardada != 0 || !valor.is_null()) cambios[CAMPOS[n].nombre] = valor;
        notadas.emplace_back(k, nueva);
    }

    // The request has to come before the checkpoints: if it throws, no fingerprint is written and
    // the next run finds the same changes. When there are only first-time nulls to note, no
    // request is made.
    if (!cambios.empty()) client.enviar_empresa(token, cambios);
    for (const auto& [k, valor] : notadas) checkpoint_store::avanzar(ctx, k, valor);
    // Commits the whole context, including anything the caller had already written on it.
    ctx.commit();
}

}  // namespace varnel::empresa_sync
