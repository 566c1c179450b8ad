#pragma once

#include <SQLiteCpp/Database.h>

#include "domain/ports/password_hasher.h"

namespace varnel {

// Upgrade of a data base of the earlier schema that keeps supervisor codes in clear in
// `usuarios.codigo_supervisor`: every non-blank code becomes the verifier of its trimmed
// text in `codigo_supervisor_hash`, blank ones stay empty, and the clear column is dropped.
// Runs inside the caller's transaction with secure delete on, so the freed bytes are zeroed.
// Returns whether there was anything to convert. A current schema is left untouched.
bool convertir_codigos_supervisor(SQLite::Database& db, const IPasswordHasher& hasher);

// After the conversion has been committed: moves the write-ahead log into the file and
// truncates it, so no page image holding a clear code stays readable on disk. False when
// another connection kept the checkpoint from completing.
bool depurar_archivo_tras_conversion(SQLite::Database& db);

}  // namespace varnel
