#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/entities/usuario.h"
#include "domain/tiempo/tiempo.h"

namespace varnel {

class SessionFactory;
class Contexto;

// The salon map's answer as text, one entry per table, with the minutes since the table's last
// activity left out: they are filled in for each request from its own clock.
struct SalonGuardado {
    struct Mesa {
        std::string antes;                    // the entry's text up to its minutes' value
        std::string despues;                  // and from the value on
        std::optional<InstanteUtc> desde{};   // none: the value is null
    };
    std::vector<Mesa> mesas;

    std::string texto(InstanteUtc ahora) const;
};

// A table's answer as text, with what the same-waiter check needs.
struct MesaGuardada {
    bool abierta = false;
    std::optional<int64_t> mozo_id{};
    std::string cuerpo;
};

// The read routes' answers kept as text while the data base does not change. The data base's
// version is SQLite's data_version read on a connection of its own that never writes: it moves
// with every commit of any other connection, of this process or another, so an answer kept under
// the version read before its data is never served after a later commit. The number of tables
// (a setting) is part of each key, the configured operator user's name of the operator's.
// Several such connections serve the requests, so that none waits long behind another; each
// counts on its own, so each keeps its own answers, and a version names its connection.
class LecturasGuardadas {
public:
    explicit LecturasGuardadas(const SessionFactory& fabrica);
    ~LecturasGuardadas();
    LecturasGuardadas(const LecturasGuardadas&) = delete;
    LecturasGuardadas& operator=(const LecturasGuardadas&) = delete;

    // The data base's version now, or none when it cannot be read (nothing is then kept or
    // served). Read it before reading the data of an answer to keep.
    std::optional<int64_t> version();

    // The operator user resolved under `version` for the configured name (empty: the first able).
    std::optional<Usuario> operador(int64_t version, const std::string& configurado) const;
    void guardar_operador(int64_t version, const std::string& configurado, const Usuario& operador);

    std::shared_ptr<const SalonGuardado> salon(int64_t version, int cantidad_mesas) const;
    void guardar_salon(int64_t version, int cantidad_mesas, std::shared_ptr<const SalonGuardado> salon);

    std::shared_ptr<const MesaGuardada> mesa(int numero, int64_t version, int cantidad_mesas) const;
    void guardar_mesa(int numero, int64_t version, int cantidad_mesas, std::shared_ptr<const MesaGuardada> mesa);

private:
    template <class T>
    struct Entrada {
        int64_t version = 0;
        int cantidad_mesas = 0;
        std::shared_ptr<const T> valor;
    };

    static constexpr int SONDAS = 4;

    struct Sonda {
        std::mutex mutex;
        std::unique_ptr<Contexto> contexto;
    };
    struct Guardadas {
        Entrada<SalonGuardado> salon;
        std::optional<int64_t> version_operador;
        std::string configurado;
        Usuario operador;
        std::unordered_map<int, Entrada<MesaGuardada>> mesas;
    };

    std::optional<int64_t> leer(int indice);
    static std::size_t de(int64_t version) { return static_cast<std::size_t>(version % SONDAS); }

    const SessionFactory& fabrica_;
    std::array<Sonda, SONDAS> sondas_;
    std::atomic<unsigned> siguiente_{0};

    mutable std::mutex mutex_;
    std::array<Guardadas, SONDAS> guardadas_;
};

}  // namespace varnel
