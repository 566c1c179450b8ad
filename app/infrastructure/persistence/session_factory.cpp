/*
 * Builds contexts that share one engine and one clock, both fixed at construction; the caller of
 * crear owns each context.
 */
#include "infrastructure/persistence/session_factory.h"

namespace varnel {

SessionFactory::SessionFactory(std::shared_ptr<Engine> engine, std::shared_ptr<const IReloj> reloj)
    : engine_(std::move(engine)),
      reloj_(reloj ? std::move(reloj) : std::make_shared<const RelojSistema>()) {}

std::unique_ptr<Contexto> SessionFactory::crear() const {
    return std::make_unique<Contexto>(engine_, reloj_);
}

}  // namespace varnel
