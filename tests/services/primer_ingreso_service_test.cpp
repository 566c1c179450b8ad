/*
 * Checks how the first administrator of an installation is created and how access is recovered
 * later, with and without a portal to confirm the credentials. Completing the first sign-in
 * creates the user or takes over the one with the same email; recovery does that and deactivates
 * the other users as well. The fixture supplies a local data base, a configuration and a test
 * portal whose answers can be forced to fail. Failure tests compare the users before and after,
 * since neither operation may leave partial changes.
 */
#include "services/primer_ingreso_service.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "domain/exceptions/errores.h"
#include "support/mensaje_de.h"
#include "support/primer_ingreso_de_prueba.h"

namespace varnel {
namespace {

constexpr const char* EMAIL = pruebas::PrimerIngresoDePrueba::EMAIL;

// Starts with just the role "Cajero". A test that needs the administrator role has to create it
// and keep its id in admin_rol before calling verificar_administrador, which compares against it.
class PrimerIngresoServiceTest : public ::testing::Test, protected pruebas::PrimerIngresoDePrueba {
protected:
    PrimerIngresoServiceTest() { otro_rol = base.crear_rol("Cajero"); }

    // Changes a copy and then swaps the pointer, so whoever still holds the previous configuration
    // keeps it intact.
    void fijar_razon_social(const std::string& nombre) {
        EmpresaConfig empresa = config.copia(&AppConfig::empresa);
        empresa.razon_social = nombre;
        config.empresa = std::make_shared<EmpresaConfig>(empresa);
    }

    // A real data base failure whenever the administrator's row is written.
    void hacer_fallar_escritura_de(const std::string& username) {
        // Both events are covered because the service may insert the administrator or update an
        // existing row. The condition on the name lets writes to other users go through.
        for (const char* evento : {"INSERT", "UPDATE"}) {
            base.ctx->ejecutar_script(std::string("CREATE TRIGGER falla_") + evento + " BEFORE " + evento +
                                      " ON usuarios WHEN NEW.username = '" + username +
                                      "' BEGIN SELECT RAISE(ABORT, 'disco lleno'); END;");
        }
        base.ctx->commit();
    }

    void verificar_administrador(const Usuario& u, const std::string& nombre) {
        EXPECT_EQ(u.username, EMAIL);
        EXPECT_EQ(u.nombre_completo, nombre);
        EXPECT_EQ(u.rol_id, admin_rol);
        EXPECT_TRUE(u.activo);
        EXPECT_TRUE(verificar_password("secreta", u.password_hash));
        // Looks for the whole record among the stored users, so a returned object that differs
        // from its row in a compared field fails too.
        const auto guardados = base.todos();
        ASSERT_FALSE(guardados.empty());
        EXPECT_NE(std::find(guardados.begin(), guardados.end(), u), guardados.end()) << "not committed";
    }

    int64_t otro_rol = 0;
    int64_t admin_rol = 0;
};

TEST_F(PrimerIngresoServiceTest, HaceFaltaSoloSinUsuariosActivos) {
    EXPECT_TRUE(servicio.hace_falta());
    base.crear_usuario("inactivo", "x", otro_rol, false);
    EXPECT_TRUE(servicio.hace_falta());
    base.crear_usuario("activo", "x", otro_rol);
    EXPECT_FALSE(servicio.hace_falta());
}

TEST_F(PrimerIngresoServiceTest, SinPortalElNombreEsLaRazonSocialOElEmail) {
    admin_rol = base.crear_rol("Administrador");
    con_portal(false);
    verificar_administrador(servicio.completar(EMAIL, "secreta"), EMAIL);

    // The second call finds the user made by the first. It updates the name on the same row, so
    // there is still one user, and no request reached the portal.
    fijar_razon_social("Kiosco Lo de Tito");
    verificar_administrador(servicio.completar(EMAIL, "secreta"), "Kiosco Lo de Tito");
    EXPECT_EQ(base.todos().size(), 1u);
    EXPECT_TRUE(portal.servidor.peticiones().empty());
}

TEST_F(PrimerIngresoServiceTest, ConPortalIniciaSesionYUsaSuRazonSocial) {
    admin_rol = base.crear_rol("Administrador");
    con_portal(true);
    // The local name is set to something else to show that the portal's name wins when there is
    // one.
    fijar_razon_social("Otro nombre");
    verificar_administrador(servicio.completar(EMAIL, "secreta"), "Almacén Peñarol SRL");
    EXPECT_EQ(cuenta.token_actual(), std::string("tok-") + EMAIL + "-1");
}

TEST_F(PrimerIngresoServiceTest, FallosDelPortalNoEscribenNada) {
    admin_rol = base.crear_rol("Administrador");
    con_portal(true);
    EXPECT_EQ(test::mensaje_de<CredencialesInvalidasError>([&] { servicio.completar(EMAIL, "mal"); }),
              "Usuario o contraseña incorrectos");
    // A rejected password and a failing server are different errors: the first blames the
    // credentials, the second says the service is unavailable.
    portal.forzar_estado(500);
    EXPECT_THROW(servicio.completar(EMAIL, "secreta"), SyncNoDisponibleError);
    EXPECT_TRUE(base.todos().empty());
}

TEST_F(PrimerIngresoServiceTest, ReactivaAlUsuarioExistenteConservandoTopeYCodigo) {
    admin_rol = base.crear_rol("Administrador");
    con_portal(false);
    // Inactive, with another role and another password: the three things that completing must
    // replace, while the id, discount limit and supervisor code stay.
    Usuario viejo = base.crear_usuario(EMAIL, "vieja", otro_rol, false);
    viejo.tope_descuento = Decimal("15.00");
    viejo.codigo_supervisor_hash = base.hasher.hashear("4321");
    viejo = base.usuarios.guardar(viejo);
    base.ctx->commit();

    const Usuario u = servicio.completar(EMAIL, "secreta");
    verificar_administrador(u, EMAIL);
    EXPECT_EQ(u.id, viejo.id);
    EXPECT_EQ(u.tope_descuento, viejo.tope_descuento);
    EXPECT_EQ(u.codigo_supervisor_hash, viejo.codigo_supervisor_hash);
    EXPECT_FALSE(verificar_password("vieja", u.password_hash));
}

TEST_F(PrimerIngresoServiceTest, SinRolAdministradorNoEscribeNada) {
    base.crear_rol("administrador");  // the name must match exactly
    for (bool portal_configurado : {false, true}) {
        con_portal(portal_configurado);
        EXPECT_EQ(test::mensaje_de<DatosInvalidosError>([&] { servicio.completar(EMAIL, "secreta"); }),
                  "No se encontró el rol 'Administrador' en la base local — reinstalá Varnel.");
    }
    // The portal is still configured from the last round of the loop, so recovery fails for the
    // missing role and not for the missing portal.
    EXPECT_EQ(test::mensaje_de<DatosInvalidosError>([&] { servicio.reiniciar_instalacion(EMAIL, "secreta"); }),
              "No se encontró el rol 'Administrador' en la base local — reinstalá Varnel.");
    EXPECT_TRUE(base.todos().empty());
}

// Three active users in a fixed order, with the one to recover in the middle, so tests can pick
// them by index. The last has the administrator role, which shows that recovery deactivates other
// administrators as well.
class RecuperacionAccesoTest : public PrimerIngresoServiceTest {
protected:
    RecuperacionAccesoTest() {
        admin_rol = base.crear_rol("Administrador");
        con_portal(true);
        base.crear_usuario("cajero1", "x", otro_rol);
        base.crear_usuario(EMAIL, "olvidada", otro_rol);
        base.crear_usuario("cajero2", "x", admin_rol);
        antes = base.todos();
    }
    std::vector<Usuario> antes;
};

TEST_F(RecuperacionAccesoTest, DesactivaALosDemasYDejaAlAdministrador) {
    const Usuario u = servicio.reiniciar_instalacion(EMAIL, "secreta");
    verificar_administrador(u, "Almacén Peñarol SRL");
    const auto despues = base.todos();
    ASSERT_EQ(despues.size(), 3u);
    EXPECT_FALSE(despues[0].activo);
    EXPECT_EQ(despues[1].id, u.id);
    EXPECT_FALSE(despues[2].activo);
    // Deactivation leaves the password as it was.
    EXPECT_EQ(despues[2].password_hash, antes[2].password_hash);
}

TEST_F(RecuperacionAccesoTest, UnIngresoFallidoDejaTodoComoEstaba) {
    EXPECT_THROW(servicio.reiniciar_instalacion(EMAIL, "mal"), CredencialesInvalidasError);
    portal.forzar_estado(503);
    EXPECT_THROW(servicio.reiniciar_instalacion(EMAIL, "secreta"), SyncNoDisponibleError);
    // Recovery needs the portal to confirm who is asking, so without one it is refused, whereas
    // completing the first sign-in works locally.
    con_portal(false);
    EXPECT_THROW(servicio.reiniciar_instalacion(EMAIL, "secreta"), SyncNoDisponibleError);
    EXPECT_EQ(base.todos(), antes);
}

TEST_F(RecuperacionAccesoTest, UnaFallaDeLaBaseAMitadDeCaminoNoDesactivaANadie) {
    // The trigger hits the administrator's row alone. Deactivations of the others, if already
    // written, must be undone with it, or nobody could sign in.
    hacer_fallar_escritura_de(EMAIL);
    EXPECT_ANY_THROW(servicio.reiniciar_instalacion(EMAIL, "secreta"));
    EXPECT_EQ(base.todos(), antes);
    EXPECT_FALSE(base.ctx->en_transaccion());
}

TEST_F(PrimerIngresoServiceTest, UnaFallaDeLaBaseAlCrearNoDejaNada) {
    admin_rol = base.crear_rol("Administrador");
    con_portal(false);
    // No user exists yet, so here the failure falls on the insert, while in the recovery test it
    // falls on the update.
    hacer_fallar_escritura_de(EMAIL);
    EXPECT_ANY_THROW(servicio.completar(EMAIL, "secreta"));
    EXPECT_TRUE(base.todos().empty());
    EXPECT_FALSE(base.ctx->en_transaccion());
}

}  // namespace
}  // namespace varnel
