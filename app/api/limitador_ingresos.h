#pragma once

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "domain/tiempo/tiempo.h"

namespace varnel {

// Failed sign-ins per client address: the fifth failure within a minute blocks that address for
// 30 seconds, during which no sign-in of it is even verified. A successful sign-in forgets the
// address's failures. Thread-safe.
class LimitadorIngresos {
public:
    static constexpr int MAX_FALLOS = 5;
    static constexpr std::chrono::seconds VENTANA{60};
    static constexpr std::chrono::seconds BLOQUEO{30};

    explicit LimitadorIngresos(const IReloj& reloj) : reloj_(reloj) {}

    bool bloqueada(const std::string& direccion);
    void registrar_fallo(const std::string& direccion);
    void registrar_exito(const std::string& direccion);

private:
    struct Estado {
        std::deque<InstanteUtc> fallos;
        InstanteUtc bloqueada_hasta{};
    };
    // Drops the addresses that neither failed recently nor are blocked.
    void podar(InstanteUtc ahora);

    const IReloj& reloj_;
    std::mutex mutex_;
    std::unordered_map<std::string, Estado> por_direccion_;
};

}  // namespace varnel
