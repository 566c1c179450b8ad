/*
 * Checks the window dependencies drawn from a container: the authoriser has no elevation hook
 * until instalar_elevacion runs, and sin_elevacion suspends elevation just while the function
 * given to it runs.
 */
#include "dependencias_ventana.h"

#include <gtest/gtest.h>

#include "arranque.h"
#include "base_migrada.h"
#include "support/carpeta_temporal.h"

namespace varnel {
namespace {

TEST(DependenciasVentana, DelContainerInstalanLaElevacionYLaSuspenden) {
    pruebas::CarpetaTemporal carpeta;
    auto config = pruebas::config_con_base_migrada(carpeta.ruta());
    Container c(config, carpeta / "config.yaml");

    auto d = dependencias_ventana(c);
    EXPECT_EQ(d.config, c.config);
    EXPECT_EQ(d.autorizacion_repo, c.autorizacion_repo.get());
    EXPECT_FALSE(c.autorizador->elevador);
    d.instalar_elevacion();
    EXPECT_TRUE(c.autorizador->elevador);
    bool suspendida = false;
    // The flag is read inside the callback, since the suspension is already over when
    // sin_elevacion returns.
    d.sin_elevacion([&] { suspendida = c.autorizador->elevacion_suspendida(); });
    EXPECT_TRUE(suspendida);
    EXPECT_FALSE(c.autorizador->elevacion_suspendida());
    c.cerrar();
}

}  // namespace
}  // namespace varnel
