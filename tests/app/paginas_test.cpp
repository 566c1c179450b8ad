#include "paginas.h"

#include <gtest/gtest.h>

#include <QTableWidget>

#include "base_migrada.h"
#include "con_aplicacion_qt.h"
#include "container.h"
#include "dependencias_ventana.h"
#include "services/primer_ingreso_service.h"
#include "services/rol_service.h"
#include "support/carpeta_temporal.h"
#include "ui/main_window/main_window.h"
#include "ui/views/usuarios/roles_view.h"
#include "ui/views/usuarios/usuarios_view.h"

namespace varnel {
namespace {

class PaginasTest : public pruebas::ConAplicacionQt {
protected:
    PaginasTest() : container(pruebas::config_con_base_migrada(carpeta.ruta()), carpeta / "config.yaml") {
        admin = container.primer_ingreso_service->completar("admin@negocio.com.ar", "clave-segura");
    }
    ~PaginasTest() override { container.cerrar(); }

    std::unique_ptr<MainWindow> ventana() {
        DependenciasVentana d = dependencias_ventana(container);
        d.hay_conexion = [] { return true; };
        d.lanzar_en_hilo = [](std::function<void()> f) { f(); };
        return std::make_unique<MainWindow>(std::move(d), admin);
    }

    pruebas::CarpetaTemporal carpeta;
    Container container;
    Usuario admin;
};

TEST_F(PaginasTest, LasPestanasDeUsuariosYRolesCarganSusListasYSeRecarganPorSuTitulo) {
    auto v = ventana();
    PaginasVentana paginas;
    ContextoPaginas ctx{container, *v, admin, paginas};
    UsuariosView usuarios;
    RolesView roles;
    enlazar_pestanas_usuarios_y_roles(ctx, usuarios, roles);

    EXPECT_EQ(usuarios.tabla()->rowCount(), 1);
    const int roles_al_abrir = roles.tabla()->rowCount();
    EXPECT_GT(roles_al_abrir, 0);
    ASSERT_EQ(paginas.enlaces.recargar_pestana.size(), 2u);

    container.rol_service->crear(admin, DatosRol{"Cajero", std::nullopt, {}, {}});
    EXPECT_EQ(roles.tabla()->rowCount(), roles_al_abrir);
    paginas.enlaces.recargar_pestana.at(QStringLiteral("Roles"))();
    EXPECT_EQ(roles.tabla()->rowCount(), roles_al_abrir + 1);
    paginas.enlaces.recargar_pestana.at(QStringLiteral("Usuarios"))();
    EXPECT_EQ(usuarios.tabla()->rowCount(), 1);
}

}  // namespace
}  // namespace varnel
