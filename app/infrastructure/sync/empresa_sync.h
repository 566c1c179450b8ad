#pragma once

#include <optional>
#include <string>

#include "domain/config/secciones.h"

namespace varnel {

class Contexto;
class ISyncClient;

// The push of the company data to the cloud service: only the fields whose value changed since
// this terminal last sent them to this server, each remembered by a fingerprint among the sync
// checkpoints ("empresa_" + identity + "_" + field number).
namespace empresa_sync {

// The text `sub` of a JSON Web Token, read without verifying it; none when it is not one (no
// second part, bad base64url, not a JSON object, no text `sub`).
std::optional<std::string> sub_del_token(const std::string& token);

// The terminal that a bearer token names: its `sub`, or the whole token when it has none.
std::string terminal_del_token(const std::string& token);

// 16 lower-case hex digits naming the pair (server address, terminal): the SHA-256 of `destino`
// without trailing "/", "|" and the token's `sub` (the whole token when it is not a JSON Web
// Token with a text `sub`). A new server or terminal account starts a fresh set of fingerprints.
std::string identidad(const std::string& destino, const std::string& token);

// Sends the changed fields of `empresa` (nombre_fantasia, domicilio, condicion_iva as the
// portal's label, inicio_actividades, ingresos_brutos, pais, provincia, localidad; a field
// blanked here travels as null) with PATCH, then stores their fingerprints and commits `ctx`.
// An installation with neither trade name nor address that never sent them sends nothing. Lets
// SyncNoDisponibleError through with nothing stored.
void sincronizar_empresa(Contexto& ctx, ISyncClient& client, const std::string& token,
                         const EmpresaConfig& empresa, const std::string& destino);

}  // namespace empresa_sync
}  // namespace varnel
