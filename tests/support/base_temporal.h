#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/session_factory.h"
#include "support/carpeta_temporal.h"
#include "support/reloj_controlable.h"

namespace varnel::pruebas {

struct OpcionesBaseTemporal {
    bool migrar = true;
    std::chrono::milliseconds busy_timeout{30000};
    OpcionesCheckpoint checkpoint{};
    std::filesystem::path migraciones = VARNEL_SOURCE_DIR "/migrations";
};

// A data base file in a temporary folder, migrated by the real runner, with an engine, a
// session factory on a controllable clock, and contexts from it:
//   BaseTemporal base;
//   auto ctx = base.contexto();
class BaseTemporal {
public:
    BaseTemporal() : BaseTemporal(OpcionesBaseTemporal{}) {}
    explicit BaseTemporal(OpcionesBaseTemporal opciones);

    std::string ruta() const { return (carpeta_ / "varnel.db").string(); }
    const CarpetaTemporal& carpeta() const { return carpeta_; }
    const std::shared_ptr<Engine>& engine() const { return engine_; }
    const SessionFactory& factory() const { return *factory_; }
    std::unique_ptr<Contexto> contexto() const { return factory_->crear(); }
    RelojControlable& reloj() { return *reloj_; }

private:
    CarpetaTemporal carpeta_;
    std::shared_ptr<RelojControlable> reloj_;
    std::shared_ptr<Engine> engine_;
    std::unique_ptr<SessionFactory> factory_;
};

}  // namespace varnel::pruebas
