#pragma once

#include <memory>

#include "domain/tiempo/tiempo.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"

namespace varnel {

// Hands out data base contexts on one engine. Thread-safe: each thread of work takes its own.
class SessionFactory {
public:
    // Without a clock, contexts take the system clock.
    explicit SessionFactory(std::shared_ptr<Engine> engine,
                            std::shared_ptr<const IReloj> reloj = nullptr);

    // Throws ErrorBaseDatos once the engine was disposed.
    std::unique_ptr<Contexto> crear() const;

    const std::shared_ptr<Engine>& engine() const { return engine_; }

private:
    std::shared_ptr<Engine> engine_;
    std::shared_ptr<const IReloj> reloj_;
};

}  // namespace varnel
