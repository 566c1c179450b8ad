#pragma once

#include <chrono>
#include <mutex>

#include "domain/tiempo/tiempo.h"

namespace varnel::pruebas {

// A clock that moves only when told. Thread-safe. Starts at 2024-03-15 12:00:00 UTC.
class RelojControlable : public IReloj {
public:
    RelojControlable();
    explicit RelojControlable(InstanteUtc inicio) : ahora_(inicio) {}

    InstanteUtc ahora_utc() const override;
    void fijar(InstanteUtc instante);
    void avanzar(std::chrono::microseconds cuanto);

private:
    mutable std::mutex mutex_;
    InstanteUtc ahora_;
};

}  // namespace varnel::pruebas
