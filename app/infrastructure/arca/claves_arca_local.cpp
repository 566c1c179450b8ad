/*
 * Creates a private key in a local file and builds a certificate request from a stored one. A new
 * key is plain PEM only in memory: it is protected first and then written atomically with
 * private-file permissions. The request goes the other way, reading the PEM back through the same
 * protection object. Both paths wipe their PEM string when its scope ends.
 */
#include "infrastructure/arca/claves_arca_local.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "domain/exceptions/errores.h"
#include "infrastructure/archivos/archivos_privados.h"
#include "infrastructure/archivos/escritura_atomica.h"
#include "infrastructure/arca/arca_wsaa_client.h"
#include "infrastructure/arca/solicitud_certificado.h"
#include "infrastructure/security/api_openssl.h"

namespace varnel {

namespace {

// Wipes a secret's text when it goes out of scope, whatever happens.
struct Borrado {
    // A reference, so the wipe reaches the caller's own buffer. Declare the string before its
    // guard: destruction runs in reverse, and the text must still exist when it is wiped.
    std::string& texto;
    ~Borrado() { openssl_api().openssl_cleanse(texto.data(), texto.size()); }
};

}  // namespace

ClavesArcaLocal::ClavesArcaLocal(ProteccionDatos proteccion) : proteccion_(std::move(proteccion)) {}

// The error_code overload makes a failed lookup count as "does not exist" instead of throwing.
bool ClavesArcaLocal::existe(const std::string& ruta) const {
    std::error_code ec;
    return !ruta.empty() && std::filesystem::exists(ruta, ec);
}

void ClavesArcaLocal::generar_clave_privada(const std::string& ruta) {
    const std::filesystem::path destino(ruta);
    std::error_code error;
    // A bare file name has no parent folder, so nothing is created and `error` stays clear.
    if (destino.has_parent_path()) crear_carpeta_privada(destino.parent_path(), error);
    if (error)
        throw DomainError("No se pudo crear la carpeta de la clave privada " + destino.parent_path().string() + ": " +
                          error.message());
    std::string protegida;
    try {
        std::string pem = varnel::generar_clave_privada();
        Borrado borrado{pem};
        // The result is declared outside the try block because it outlives the PEM, which is
        // already wiped when the file is written.
        protegida = proteccion_.proteger(pem);
    } catch (const std::exception& e) {
        throw DomainError(std::string("No se pudo proteger la clave privada: ") + e.what(), std::current_exception());
    }
    escribir_archivo_atomico(destino, protegida, PERMISOS_ARCHIVO_PRIVADO, error);
    if (error) throw DomainError("No se pudo guardar la clave privada en " + ruta + ": " + error.message());
}

std::string ClavesArcaLocal::generar_csr(const std::string& ruta, const std::string& cuit,
                                         const std::string& razon_social, const std::string& alias) const {
    try {
        std::string pem = leer_clave_pem(ruta, proteccion_);
        Borrado borrado{pem};
        return varnel::generar_csr(pem, cuit, razon_social, alias);
    } catch (const DomainError&) {
        // Passed on unchanged, so that its message does not get the CSR prefix added below.
        throw;
    } catch (const std::exception& e) {
        throw DomainError(std::string("No se pudo generar el CSR: ") + e.what(), std::current_exception());
    }
}

}  // namespace varnel
