#pragma once

#include <filesystem>
#include <memory>

#include "arranque.h"
#include "domain/config/app_config.h"

namespace varnel::pruebas {

// A default configuration whose data base is a freshly migrated file inside `carpeta`.
inline std::shared_ptr<AppConfig> config_con_base_migrada(const std::filesystem::path& carpeta) {
    const auto actual = std::filesystem::current_path();
    std::filesystem::current_path(VARNEL_SOURCE_DIR);  // the "migrations" folder
    auto config = std::make_shared<AppConfig>();
    config->database->ruta = (carpeta / "tolvek.db").string();
    migrar_base(config->database->ruta);
    std::filesystem::current_path(actual);
    return config;
}

}  // namespace varnel::pruebas
