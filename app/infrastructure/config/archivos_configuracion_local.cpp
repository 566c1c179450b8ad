/*
 * Puts the file operations of configuration and logos behind the domain port, so callers see only
 * DomainError. Three of the methods forward to the free functions of the same name through
 * como_error_de_dominio, which translates what they throw. borrar works with an error code instead
 * and throws by itself.
 */
#include "infrastructure/config/archivos_configuracion_local.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "domain/exceptions/errores.h"
#include "infrastructure/config/archivo_config.h"
#include "infrastructure/hardware/archivos_logo.h"

namespace varnel {

namespace {

// Runs a file operation; a failure becomes a DomainError with its Spanish text (a folder that
// cannot be created gets one of ours), the original kept as the cause.
template <class Operacion>
void como_error_de_dominio(const std::string& destino, Operacion operacion) {
    try {
        operacion();
    } catch (const DomainError&) {
        // Caught first so that an error already in domain terms passes through unchanged instead
        // of being wrapped again.
        throw;
    } catch (const std::filesystem::filesystem_error& e) {
        // This handler must stand before the std::exception one, its base class, which would
        // otherwise take these errors too.
        throw DomainError("No se pudo crear la carpeta de " + destino + ": " + e.code().message(),
                          std::current_exception());
    } catch (const std::exception& e) {
        throw DomainError(e.what(), std::current_exception());
    }
}

}  // namespace

void ArchivosConfiguracionLocal::guardar_config(const std::filesystem::path& ruta, const AppConfig& config) {
    // The varnel:: qualifier is needed: unqualified, the name would find this method and call
    // itself without end.
    como_error_de_dominio(ruta.string(), [&] { varnel::guardar_config(ruta, config); });
}

void ArchivosConfiguracionLocal::guardar_logo_color(const std::string& origen, const std::string& destino) {
    como_error_de_dominio(destino, [&] { varnel::guardar_logo_color(origen, destino); });
}

void ArchivosConfiguracionLocal::convertir_logo_a_bn(const std::string& origen, const std::string& destino) {
    como_error_de_dominio(destino, [&] { varnel::convertir_logo_a_bn(origen, destino); });
}

void ArchivosConfiguracionLocal::borrar(const std::string& ruta) {
    std::error_code ec;
    std::filesystem::remove(ruta, ec);
    // A file that is already gone counts as deleted.
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw DomainError("No se pudo borrar " + ruta + ": " + ec.message());
}

}  // namespace varnel
