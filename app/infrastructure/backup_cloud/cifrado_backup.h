#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "infrastructure/security/proteccion_datos.h"

namespace varnel {

// The encrypted form of the cloud backups: one Fernet token over the whole data base file, made
// and read in a few MiB of memory whatever the file's size, and the key files that open it.

inline constexpr const char* MENSAJE_NO_ES_SQLITE = "El archivo no contiene una base SQLite válida.";

// The key held in the key file `archivo`: in plain form (an exported recovery key) or protected
// by `proteccion` (a terminal's own key file, opened on its machine). DomainError when it cannot
// be read, does not open here or is not a key of the format.
std::string leer_clave_backup(const std::filesystem::path& archivo, const ProteccionDatos* proteccion);

// Writes a new key, protected by `proteccion`, into `archivo`, unless one is there already
// (another writer's key is kept). Never replaces an existing file, and a writer killed midway
// leaves no key file: it is written beside and linked into place. DomainError on failure.
void crear_clave_backup(const std::filesystem::path& archivo, const ProteccionDatos& proteccion);

// Encrypts the file `origen` with the key into `destino`, written as "<destino>.parcial",
// synced and renamed, so `destino` is always whole; ".parcial" files a killed run left in that
// folder are removed first. Answers the SHA-256 of the bytes written (64 lower-case hex
// digits). DomainError on failure, with nothing left behind.
std::string cifrar_backup(const std::filesystem::path& origen, const std::filesystem::path& destino,
                          const std::string& clave);

// The plain data base of the encrypted backup `archivo`, opened with the key file `clave`.
// DomainError when the key does not open it ("La clave de recuperación no corresponde ...": a
// key of another installation or an altered file), when it is cut short or is not an encrypted
// backup, and MENSAJE_NO_ES_SQLITE when what it holds does not begin with SQLite's header. The
// whole data base is held in memory: the restore's form.
std::vector<unsigned char> descifrar_y_verificar(const std::filesystem::path& archivo, const std::filesystem::path& clave,
                                                 const ProteccionDatos* proteccion = nullptr);

// Decrypts the backup `archivo` with the key file `clave` into the new file `destino`, streaming
// it to disk in bounded memory, and checks it with PRAGMA integrity_check ("La copia no superó la
// comprobación de integridad."). The data is written and checked under a temporary name beside
// `destino` and linked into place only at the end: an existing file is never touched
// (DomainError), and a failure, or a kill, leaves nothing under `destino`. With
// `comprobar_integridad` false only the SQLite header is checked.
void recuperar_backup(const std::filesystem::path& archivo, const std::filesystem::path& clave,
                      const std::filesystem::path& destino, const ProteccionDatos* proteccion = nullptr,
                      bool comprobar_integridad = true);

}  // namespace varnel
