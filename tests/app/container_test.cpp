#include "container.h"

#include <gtest/gtest.h>

#include "arranque.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/session_factory.h"
#include "base_migrada.h"
#include "support/carpeta_temporal.h"

namespace varnel {
namespace {

TEST(Container, SeConstruyeSobreUnaBaseMigradaYCerrarDosVecesNoHaceNada) {
    pruebas::CarpetaTemporal carpeta;
    auto config = pruebas::config_con_base_migrada(carpeta.ruta());

    Container c(config, carpeta / "config.yaml");
    ASSERT_TRUE(c.session);
    EXPECT_EQ(c.engine->contextos_abiertos(), 1);
    EXPECT_TRUE(c.usuario_repo->listar_activos().empty());
    // Seeded at construction, and only once.
    EXPECT_EQ(c.rol_repo->listar().size(), 3u);
    EXPECT_EQ(c.forma_pago_repo->listar().size(), 6u);
    EXPECT_EQ(c.denominacion_repo->listar_activas().size(), 14u);
    {
        Container otra(config, carpeta / "config.yaml");
        EXPECT_EQ(otra.rol_repo->listar().size(), 3u);
        EXPECT_EQ(otra.forma_pago_repo->listar().size(), 6u);
    }
    EXPECT_FALSE(c.cuenta_portal->token_actual());

    c.cerrar();
    EXPECT_TRUE(c.cerrado());
    EXPECT_EQ(c.engine->contextos_abiertos(), 0);
    EXPECT_THROW(c.session_factory->crear(), std::exception);
    EXPECT_NO_THROW(c.cerrar());
}

}  // namespace
}  // namespace varnel
