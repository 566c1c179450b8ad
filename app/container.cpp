#include "container.h"

#include <spdlog/spdlog.h>

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/repositories/sql_forma_pago_repository.h"

namespace varnel {

Container::Container(std::shared_ptr<AppConfig> config_, std::filesystem::path config_path_)
    : config(std::move(config_)), config_path(std::move(config_path_)) {
    engine = crear_engine(config->copia(&AppConfig::database).ruta);
    session_factory = std::make_unique<SessionFactory>(engine);
    session = session_factory->crear();

    forma_pago_repo = std::make_unique<SqlFormaPagoRepository>(*session);

    unit_of_work = std::make_unique<SqlUnitOfWork>(*session);
}

Container::~Container() { cerrar(); }

void Container::cerrar() {
    if (cerrado_) return;
    cerrado_ = true;
    unit_of_work.reset();
    forma_pago_repo.reset();
    if (session) {
        session->rollback();
        session.reset();
    }
    if (engine) engine->disponer();
}

}  // namespace varnel
