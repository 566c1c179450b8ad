#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>

#include "domain/config/app_config.h"

namespace varnel {

class Container;
struct BaseMigrada;
class Pantallas;

// The parts of the start-up that tests replace.
struct DependenciasArranque {
    // Brings the schema of the data base file to the newest version; throws on failure.
    std::function<void(const std::filesystem::path& ruta_db)> migrar;
    // The critical box of a failed start (no parent).
    std::function<void(const QString& titulo, const QString& texto)> mostrar_error;
    std::function<std::unique_ptr<Container>(std::shared_ptr<AppConfig>, const std::filesystem::path&)>
        crear_container;
    // Shows the first screen and runs the event loop; answers the loop's exit code.
    std::function<int(Container&)> ejecutar_interfaz;
    // Runs after the first screen is shown, before the event loop (tests script the user here).
    std::function<void(Pantallas&)> al_mostrar_primera_pantalla;
};

inline constexpr const char* TITULO_ERROR_ARRANQUE = "No se pudo iniciar Varnel";

// The configuration path: VARNEL_CONFIG, or "config/config.yaml" when unset or empty.
std::filesystem::path ruta_configuracion();

// Text of the box shown when the schema migration fails.
QString texto_error_migracion(const QString& detalle);

// In the installed program (a "migrations" folder beside the executable) the working directory
// becomes the executable's folder; a development run keeps its own.
void fijar_directorio_de_trabajo(const std::filesystem::path& ejecutable);

// The default schema migration: the "migrations" folder with the registered code steps.
void migrar_base(const std::filesystem::path& ruta_db);

// The same migration, answering the open engine and the connection it ran on.
BaseMigrada abrir_base_migrada(const std::filesystem::path& ruta_db);
// Closes what abrir_base_migrada answered (the connection, then the engine).
void cerrar_base(BaseMigrada& base);

// The whole life of the desktop process; answers its exit code.
int ejecutar_varnel(int argc, char** argv, DependenciasArranque dependencias = {});

}  // namespace varnel
