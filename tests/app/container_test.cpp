#include "container.h"

#include <gtest/gtest.h>

#include "arranque.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/session_factory.h"
#include "support/carpeta_temporal.h"

namespace varnel {
namespace {

TEST(Container, SeConstruyeSobreUnaBaseMigradaYCerrarDosVecesNoHaceNada) {
    pruebas::CarpetaTemporal carpeta;
    const auto actual = std::filesystem::current_path();
    std::filesystem::current_path(VARNEL_SOURCE_DIR);  // the "migrations" folder
    auto config = std::make_shared<AppConfig>();
    config->database->ruta = (carpeta / "tolvek.db").string();
    migrar_base(config->database->ruta);
    std::filesystem::current_path(actual);

    Container c(config, carpeta / "config.yaml");
    ASSERT_TRUE(c.session);
    EXPECT_EQ(c.engine->contextos_abiertos(), 1);
    EXPECT_TRUE(c.usuario_repo->listar_activos().empty());
    EXPECT_FALSE(c.cuenta_portal->token_actual());

    c.cerrar();
    EXPECT_TRUE(c.cerrado());
    EXPECT_EQ(c.engine->contextos_abiertos(), 0);
    EXPECT_THROW(c.session_factory->crear(), std::exception);
    EXPECT_NO_THROW(c.cerrar());
}

}  // namespace
}  // namespace varnel
