/*
 * Tests the permission check made before a protected action. A permission of the user's role
 * passes at once; a missing one may be put to the elevador, a callback that can grant it for that
 * occasion, unless the permission is hidden for the role or elevation is suspended. The fixture
 * records the questions asked and counts the reads of hidden permissions, so the tests also pin
 * down which steps are skipped.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "services/autorizacion.h"
#include "support/mensaje_de.h"
#include "support/base_usuarios.h"

namespace varnel {
namespace {

class AutorizadorTest : public ::testing::Test, public pruebas::BaseUsuarios {
protected:
    AutorizadorTest() {
        // The role holds ventas.cobrar and has caja.abrir as hidden; other permissions are simply
        // missing, which is the case that leads to a question.
        rol_id = agregar_rol("Cajero", {permisos::VENTAS_COBRAR}, {permisos::CAJA_ABRIR}).id;
        usuario = agregar_usuario("ana", rol_id);
        // Answers with respuesta, which a test can change between checks, and keeps user and
        // permission in the order asked.
        autorizador.elevador = [this](const Usuario& u, const std::string& permiso) {
            preguntas.push_back(u.username + " " + permiso);
            return respuesta;
        };
    }

    // Gives the refusal's message, or "(sin error)" when the check passes.
    std::string rechazo(std::string_view permiso) {
        return test::mensaje_de<PermisoDenegadoError>([&] { autorizador.requiere(usuario, permiso); });
    }

    Autorizador autorizador{autorizacion};
    int64_t rol_id = 0;
    Usuario usuario;
    bool respuesta = false;
    std::vector<std::string> preguntas;
};

TEST_F(AutorizadorTest, UnPermisoDelRolPasaSinLeerLosOcultosNiPreguntar) {
    autorizador.requiere(usuario, permisos::VENTAS_COBRAR);
    {
        auto sin = autorizador.sin_elevacion();
        autorizador.requiere(usuario, permisos::VENTAS_COBRAR);
    }
    // The role alone settles it, inside a suspended scope too, so the second lookup is spared.
    EXPECT_EQ(autorizacion.lecturas_ocultos, 0);
    EXPECT_TRUE(preguntas.empty());
}

TEST_F(AutorizadorTest, UnPermisoVisibleFaltantePreguntaAlElevadorYRespetaSuRespuesta) {
    EXPECT_EQ(rechazo(permisos::USUARIOS_GESTIONAR),
              "Tu usuario no tiene permiso para gestionar usuarios y roles.");
    respuesta = true;
    EXPECT_EQ(rechazo(permisos::USUARIOS_GESTIONAR), "(sin error)");
    // Two entries for the same permission: a refusal is not remembered, and the next check asks
    // again.
    EXPECT_EQ(preguntas, (std::vector<std::string>{"ana usuarios.gestionar", "ana usuarios.gestionar"}));
}

TEST_F(AutorizadorTest, UnPermisoOcultoSeRechazaSinPreguntar) {
    // The elevador would say yes, so the refusal can only come from the permission being hidden.
    respuesta = true;
    EXPECT_EQ(rechazo(permisos::CAJA_ABRIR), "Tu usuario no tiene permiso para abrir caja.");
    EXPECT_TRUE(preguntas.empty());
}

// With nobody to ask, whether the permission is hidden makes no difference, so it is not looked
// up.
TEST_F(AutorizadorTest, SinElevadorNoLeeLosOcultos) {
    autorizador.elevador = nullptr;
    EXPECT_EQ(rechazo(permisos::REPORTES_VER), "Tu usuario no tiene permiso para ver reportes.");
    EXPECT_EQ(autorizacion.lecturas_ocultos, 0);
}

TEST_F(AutorizadorTest, LosAlcancesSinElevacionAnidanYTerminanAunqueSalgaUnError) {
    respuesta = true;
    {
        auto externo = autorizador.sin_elevacion();
        {
            auto interno = autorizador.sin_elevacion();
            EXPECT_NE(rechazo(permisos::REPORTES_VER), "(sin error)");
        }
        // The inner scope has ended but the outer one is alive. A flag simply cleared at the end
        // of a scope would fail here.
        EXPECT_TRUE(autorizador.elevacion_suspendida());
        EXPECT_NE(rechazo(permisos::REPORTES_VER), "(sin error)");
    }
    EXPECT_TRUE(preguntas.empty());
    EXPECT_EQ(autorizacion.lecturas_ocultos, 0);

    // The scope must end while the exception unwinds, or elevation would stay off for later
    // checks.
    EXPECT_THROW(
        {
            auto alcance = autorizador.sin_elevacion();
            throw std::runtime_error("falla");
        },
        std::runtime_error);
    EXPECT_FALSE(autorizador.elevacion_suspendida());
    EXPECT_EQ(rechazo(permisos::REPORTES_VER), "(sin error)");
    // Just the check on the line above asked; the two made inside the scopes did not.
    EXPECT_EQ(preguntas.size(), 1u);
}

// The usuario object stays the same while its role changes, so permissions have to be read at each
// check and not kept from an earlier one.
TEST_F(AutorizadorTest, UnCambioDelRolValeEnElChequeoSiguiente) {
    autorizador.elevador = nullptr;
    roles.asignar_permisos(rol_id, {permisos::VENTAS_COBRAR, permisos::REPORTES_VER});
    autorizador.requiere(usuario, permisos::REPORTES_VER);
    roles.asignar_permisos(rol_id, {});
    EXPECT_NE(rechazo(permisos::VENTAS_COBRAR), "(sin error)");
}

TEST(AutorizadorMensaje, DescripcionEnMinusculaInicialOElCodigoSiNoEstaEnElCatalogo) {
    // The first letter is lowered and the rest kept, as in modulo.Inexistente. The Ñ case matters
    // because it takes two bytes in UTF-8, so lowering a single byte would not work.
    const std::pair<const char*, const char*> casos[] = {
        {"ventas.cobrar", "Tu usuario no tiene permiso para cobrar y confirmar ventas."},
        {"promociones.autorizar_excepcion",
         "Tu usuario no tiene permiso para autorizar el cambio manual o la exclusión de una promoción "
         "durante una venta."},
        {"Modulo.Inexistente", "Tu usuario no tiene permiso para modulo.Inexistente."},
        {"Ñandú.ver", "Tu usuario no tiene permiso para ñandú.ver."},
    };
    for (const auto& [codigo, esperado] : casos) {
        EXPECT_EQ(Autorizador::mensaje_rechazo(codigo), esperado) << codigo;
    }
}

}  // namespace
}  // namespace varnel
