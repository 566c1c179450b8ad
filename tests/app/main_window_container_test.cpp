/*
 * Migrates a data base by hand, builds a container on it and checks that the window dependencies
 * install the elevation hook on request and suspend it only during the call given to
 * sin_elevacion.
 */
#include "ui/main_window_container.h"

#include <gtest/gtest.h>

#include "arranque.h"
#include "support/carpeta_temporal.h"

namespace varnel {
namespace {

TEST(DependenciasVentana, DelContainerInstalanLaElevacionYLaSuspenden) {
    pruebas::CarpetaTemporal carpeta;
    const auto actual = std::filesystem::current_path();
    // The migration runs from the source tree, which holds the migrations folder; the previous
    // directory is restored before the container is built.
    std::filesystem::current_path(VARNEL_SOURCE_DIR);
    auto config = std::make_shared<AppConfig>();
    config->database->ruta = (carpeta / "tolvek.db").string();
    migrar_base(config->database->ruta);
    std::filesystem::current_path(actual);
    Container c(config, carpeta / "config.yaml");

    auto d = dependencias_ventana(c);
    EXPECT_EQ(d.config, c.config);
    EXPECT_EQ(d.autorizacion_repo, c.autorizacion_repo.get());
    EXPECT_FALSE(c.autorizador->elevador);
    d.instalar_elevacion();
    EXPECT_TRUE(c.autorizador->elevador);
    bool suspendida = false;
    d.sin_elevacion([&] { suspendida = c.autorizador->elevacion_suspendida(); });
    EXPECT_TRUE(suspendida);
    EXPECT_FALSE(c.autorizador->elevacion_suspendida());
    c.cerrar();
}

}  // namespace
}  // namespace varnel
