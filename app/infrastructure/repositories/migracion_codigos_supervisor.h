#pragma once

#include <memory>

#include "domain/ports/password_hasher.h"

namespace varnel {

class Contexto;
class Migrador;

// Version of the code step that follows the script creating the users table.
inline constexpr int VERSION_CONVERSION_CODIGOS_SUPERVISOR = 2;

// Upgrade of a data base of the earlier schema that keeps supervisor codes in clear in
// `usuarios.codigo_supervisor`: every non-blank code becomes the verifier of its trimmed
// text in `codigo_supervisor_hash`, blank ones stay empty, and the clear column is dropped.
// Runs in the context's transaction with secure delete on, so the freed bytes are zeroed.
// Returns whether there was anything to convert; a current schema is left untouched.
bool convertir_codigos_supervisor(Contexto& ctx, const IPasswordHasher& hasher);

// Once the conversion is committed: copies the write-ahead log into the file and truncates
// it, so no old page image holding a clear code stays on disk. False when another connection
// kept the checkpoint from completing.
bool depurar_archivo_tras_conversion(Contexto& ctx);

// Registers the conversion as a code step of the runner. When it converts something it commits
// the conversion itself and checkpoints the file (the step is idempotent, so a stop between that
// commit and the runner's record only repeats a step with nothing left to do).
void registrar_conversion_codigos_supervisor(Migrador& migrador,
                                             std::shared_ptr<const IPasswordHasher> hasher);

}  // namespace varnel
