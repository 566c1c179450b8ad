#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "domain/hardware/comandera_impresora.h"

namespace varnel::pruebas {

// A kitchen printer that prints nothing, keeps every call in order and fails on the stations
// named in `fallan`. `al_imprimir` runs inside each ticket's print (to hold it, say). Thread-safe.
class ComanderaGrabadora final : public IComanderaImpresora {
public:
    struct Impresion {
        Comanda comanda;
        Comandera comandera;
        std::optional<std::string> mozo;
        bool impresa = false;
    };

    bool probar(const Comandera& comandera) noexcept override {
        const std::lock_guard lock(mutex_);
        pruebas_.push_back(comandera);
        return !fallan.contains(comandera.nombre);
    }

    bool imprimir(const Comanda& comanda, const Comandera& comandera,
                  const std::optional<std::string>& mozo_nombre) noexcept override {
        if (al_imprimir) al_imprimir(comanda, comandera);
        const std::lock_guard lock(mutex_);
        const bool impresa = !fallan.contains(comandera.nombre);
        impresiones_.push_back({comanda, comandera, mozo_nombre, impresa});
        return impresa;
    }

    std::vector<Impresion> impresiones() const {
        const std::lock_guard lock(mutex_);
        return impresiones_;
    }
    std::vector<Comandera> pruebas() const {
        const std::lock_guard lock(mutex_);
        return pruebas_;
    }
    void olvidar() {
        const std::lock_guard lock(mutex_);
        impresiones_.clear();
        pruebas_.clear();
    }

    // Names of the stations whose prints fail; set between calls only.
    std::set<std::string> fallan;
    std::function<void(const Comanda&, const Comandera&)> al_imprimir;

private:
    mutable std::mutex mutex_;
    std::vector<Impresion> impresiones_;
    std::vector<Comandera> pruebas_;
};

}  // namespace varnel::pruebas
