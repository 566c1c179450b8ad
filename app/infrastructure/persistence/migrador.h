#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace varnel {

class Contexto;

// Brings the schema to the newest version: applies the scripts NNNN_description.sql of a folder
// in number order and the registered code steps (a code step runs right after the script of its
// number, if any). Each runs in its own transaction and is recorded in `esquema_migraciones`;
// what is recorded is never run again. A failure rolls back that script or step only and throws
// MigracionError naming it.
class Migrador {
public:
    static constexpr const char* TABLA = "esquema_migraciones";

    explicit Migrador(std::filesystem::path carpeta = "migrations");

    // Throws std::invalid_argument when a step with that version is already registered.
    void registrar_paso(int version, std::string nombre, std::function<void(Contexto&)> paso);

    // Applies what is missing; returns the names applied by this run, in order.
    // The context must have no open transaction.
    std::vector<std::string> migrar(Contexto& ctx) const;

private:
    struct Paso {
        int version;
        std::string nombre;
        std::function<void(Contexto&)> aplicar;
    };
    std::filesystem::path carpeta_;
    std::vector<Paso> pasos_;
};

}  // namespace varnel
