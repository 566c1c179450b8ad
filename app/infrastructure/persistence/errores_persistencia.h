#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace varnel {

// A failure of the data base itself (not a business rule). Carries SQLite's extended code.
class ErrorBaseDatos : public std::runtime_error {
public:
    explicit ErrorBaseDatos(const std::string& mensaje, int codigo_extendido = 0)
        : std::runtime_error(mensaje), codigo_extendido_(codigo_extendido) {}
    int codigo_extendido() const { return codigo_extendido_; }

private:
    int codigo_extendido_;
};

// A constraint failed: foreign key, NOT NULL, CHECK...
class ErrorIntegridad : public ErrorBaseDatos {
public:
    using ErrorBaseDatos::ErrorBaseDatos;
};

// A UNIQUE or PRIMARY KEY constraint failed. Repositories turn it into RegistroDuplicadoError.
class ErrorUnicidad : public ErrorIntegridad {
public:
    using ErrorIntegridad::ErrorIntegridad;
};

// The data base stayed locked by another connection past the busy time-out. The context that
// got it has been rolled back.
class BaseBloqueadaError : public ErrorBaseDatos {
public:
    using ErrorBaseDatos::ErrorBaseDatos;
};

// An update named an id that is not stored: "<Entidad> <id> no existe".
class RegistroInexistente : public std::runtime_error {
public:
    RegistroInexistente(std::string_view entidad, int64_t id)
        : std::runtime_error(std::string(entidad) + " " + std::to_string(id) + " no existe") {}
    explicit RegistroInexistente(const std::string& mensaje) : std::runtime_error(mensaje) {}
};

// A migration script or step failed; the message names it. The data base is as it was before it.
class MigracionError : public std::runtime_error {
public:
    MigracionError(const std::string& migracion, const std::string& causa)
        : std::runtime_error("La migración '" + migracion + "' falló: " + causa),
          migracion_(migracion) {}
    const std::string& migracion() const { return migracion_; }

private:
    std::string migracion_;
};

}  // namespace varnel
