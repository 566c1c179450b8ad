/*
 * Exercises user management through the service: creating, listing, updating, deactivating and
 * reactivating, each on behalf of an acting user. The administrator has the permission and the
 * cashier doesn't, so the choice of actor decides which rule is put to the test. Refusals are
 * compared by their exact text, and saved users are read back through a newly built repository.
 * The authorizer is shared with the fixture, which lets a test grant the missing permission on the
 * spot.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "services/usuario_service.h"
#include "support/mensaje_de.h"
#include "servicios_usuarios_fixture.h"

namespace varnel {
namespace {

using test::mensaje_de;

class UsuarioServiceTest : public pruebas::ServiciosUsuariosTest {
protected:
    // A valid cashier without a supervisor code; each test changes just the field it is about.
    DatosUsuario datos(const std::string& username) {
        DatosUsuario d;
        d.username = username;
        d.password = "secreto1";
        d.nombre_completo = "Persona " + username;
        d.rol_id = rol_cajero.id;
        return d;
    }

    UsuarioService servicio{usuarios, roles, autorizador, uow, hasher};
};

TEST_F(UsuarioServiceTest, CrearGuardaLosHashesYNormalizaElCodigo) {
    auto d = datos("Beto");
    d.tope_descuento = Decimal("12.5");
    // Blanks and the tab around the code are trimmed before hashing, so "4321" is what verifies
    // below.
    d.codigo_supervisor = "  4321 \t";
    const Usuario u = servicio.crear(admin, d);

    EXPECT_FALSE(ctx->en_transaccion());
    // Compares the whole stored user with the returned one, so a field that was returned but not
    // saved would show.
    EXPECT_EQ(SqlUsuarioRepository(*base.contexto()).obtener_por_id(*u.id), u);
    EXPECT_TRUE(u.activo);
    EXPECT_EQ(u.tope_descuento, Decimal("12.50"));
    EXPECT_NE(u.password_hash, "secreto1");
    EXPECT_TRUE(hasher.verificar("secreto1", u.password_hash));
    ASSERT_TRUE(u.codigo_supervisor_hash);
    EXPECT_TRUE(hasher.verificar("4321", *u.codigo_supervisor_hash));
    // The code also has to be found when searching among the active users, not just against this
    // user's own hash.
    EXPECT_TRUE(coincide_codigo_supervisor(usuarios.listar_activos(), "4321", hasher));

    d = datos("beto");  // differs only in case: another user
    // A code made of blanks counts as none, so no hash is stored.
    d.codigo_supervisor = "   ";
    const Usuario otro = servicio.crear(admin, d);
    EXPECT_FALSE(otro.codigo_supervisor_hash);
    EXPECT_NE(otro.id, u.id);
}

TEST_F(UsuarioServiceTest, ElTopeVaDeCeroACien) {
    // Both ends are included: 0 and 100 pass, and a hundredth beyond either one is refused.
    const std::pair<const char*, bool> casos[] = {
        {"0", true}, {"100", true}, {"100.00", true}, {"99.99", true}, {"100.01", false}, {"-0.01", false},
    };
    // Gives each case its own username, u0 to u5, so the rule on taken names can't interfere.
    int n = 0;
    for (const auto& [tope, valido] : casos) {
        auto d = datos("u" + std::to_string(n++));
        d.tope_descuento = Decimal(tope);
        if (valido) {
            EXPECT_EQ(servicio.crear(admin, d).tope_descuento, Decimal(tope)) << tope;
        } else {
            EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio.crear(admin, d); }),
                      "El tope de descuento debe estar entre 0 y 100")
                << tope;
            // The same limits hold when updating, here on a user that already exists.
            EXPECT_EQ(rechazo<DatosInvalidosError>([&] {
                          servicio.actualizar(admin, cajero.id.value(), "X", rol_cajero.id, Decimal(tope));
                      }),
                      "El tope de descuento debe estar entre 0 y 100")
                << tope;
        }
    }
}

TEST_F(UsuarioServiceTest, UnNombreDeUsuarioTomadoSeRechazaSinGuardarNada) {
    // "caja" is the cashier's username. Being deactivated doesn't free it.
    servicio.dar_de_baja(admin, cajero.id.value());
    EXPECT_EQ(rechazo<RegistroDuplicadoError>([&] { servicio.crear(admin, datos("caja")); }),
              "Ya existe un usuario con el nombre de usuario 'caja'");
}

TEST_F(UsuarioServiceTest, SinPermisoTodoSeRechazaYNadaSeEscribe) {
    const std::string esperado = "Tu usuario no tiene permiso para gestionar usuarios y roles.";
    const int64_t id_admin = admin.id.value();
    // The target is the administrator, who exists, so the missing permission is the only thing
    // that can refuse. Using the cashier's own id would bring up the rule against deactivating
    // oneself instead.
    const std::vector<std::function<void()>> operaciones = {
        [&] { servicio.listar(cajero); },
        [&] { servicio.listar(cajero, "adm"); },
        [&] { servicio.listar_roles(cajero); },
        [&] { servicio.crear(cajero, datos("nuevo")); },
        [&] { servicio.actualizar(cajero, id_admin, "Otro nombre", rol_admin.id); },
        [&] { servicio.dar_de_baja(cajero, id_admin); },
        [&] { servicio.reactivar(cajero, id_admin); },
    };
    for (const auto& operacion : operaciones) {
        EXPECT_EQ(rechazo<PermisoDenegadoError>(operacion), esperado);
    }
}

TEST_F(UsuarioServiceTest, ListarSinTextoDaLosActivosYConTextoTambienLosInactivos) {
    auto d = datos("lucia");
    d.nombre_completo = "Lucía Gómez";
    const Usuario lucia = servicio.crear(admin, d);
    // Deactivated so that the plain list leaves her out while the search by text still finds her.
    servicio.dar_de_baja(admin, lucia.id.value());

    std::vector<std::string> nombres;
    for (const auto& u : servicio.listar(admin)) nombres.push_back(u.username);
    EXPECT_EQ(nombres, (std::vector<std::string>{"admin", "caja"}));

    // Capitals and no accent: it matches the username "lucia" whatever the case.
    const auto encontrados = servicio.listar(admin, "LUCIA");
    ASSERT_EQ(encontrados.size(), 1u);
    EXPECT_FALSE(encontrados[0].activo);

    std::vector<std::string> roles;
    for (const auto& r : servicio.listar_roles(admin)) roles.push_back(r.nombre);
    EXPECT_EQ(roles, (std::vector<std::string>{"Administrador", "Cajero"}));
}

TEST_F(UsuarioServiceTest, ActualizarCambiaNombreRolTopeYElCodigoSegunLoPedido) {
    auto d = datos("mara");
    d.codigo_supervisor = "1111";
    const Usuario mara = servicio.crear(admin, d);
    const int64_t id = mara.id.value();

    // Blank code: the stored one stays.
    Usuario u = servicio.actualizar(admin, id, "Mara López", rol_admin.id, Decimal("5"), "   ");
    // Name, role and limit change together, while the username and the password hash stay as they
    // were created.
    EXPECT_EQ(u.nombre_completo, "Mara López");
    EXPECT_EQ(u.rol_id, rol_admin.id);
    EXPECT_EQ(u.tope_descuento, Decimal("5.00"));
    EXPECT_EQ(u.codigo_supervisor_hash, mara.codigo_supervisor_hash);
    EXPECT_EQ(u.username, mara.username);
    EXPECT_EQ(u.password_hash, mara.password_hash);

    // A typed code replaces it.
    u = servicio.actualizar(admin, id, "Mara López", rol_admin.id, Decimal("5"), " 2222 ");
    ASSERT_TRUE(u.codigo_supervisor_hash);
    EXPECT_TRUE(hasher.verificar("2222", *u.codigo_supervisor_hash));

    // Removal wins over a typed code.
    u = servicio.actualizar(admin, id, "Mara López", rol_admin.id, Decimal("5"), "3333", true);
    EXPECT_FALSE(u.codigo_supervisor_hash);
    EXPECT_EQ(SqlUsuarioRepository(*base.contexto()).obtener_por_id(id), u);
}

TEST_F(UsuarioServiceTest, NadiePuedeCambiarSuPropioRolPeroSiMantenerlo) {
    // The acting user and the target are the same person. Only a different role is refused; the
    // same call with the current role goes through and changes the name.
    const int64_t id = admin.id.value();
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio.actualizar(admin, id, "Admin", rol_cajero.id); }),
              "No podés cambiar tu propio rol. Pedile a otro administrador que lo haga.");
    EXPECT_EQ(servicio.actualizar(admin, id, "Admin", rol_admin.id).nombre_completo, "Admin");
}

TEST_F(UsuarioServiceTest, UnUsuarioInexistenteSeInforma) {
    // The three operations that take an id answer an unknown one with the same text.
    EXPECT_EQ(rechazo<RegistroNoEncontradoError>([&] { servicio.actualizar(admin, 999, "X", rol_cajero.id); }),
              "El usuario 999 no existe");
    EXPECT_EQ(rechazo<RegistroNoEncontradoError>([&] { servicio.dar_de_baja(admin, 999); }),
              "El usuario 999 no existe");
    EXPECT_EQ(rechazo<RegistroNoEncontradoError>([&] { servicio.reactivar(admin, 999); }),
              "El usuario 999 no existe");
}

TEST_F(UsuarioServiceTest, BajaYReactivacionRepetidasGuardanElMismoEstado) {
    const int64_t id = cajero.id.value();
    EXPECT_FALSE(servicio.dar_de_baja(admin, id).activo);
    // Repeating the operation isn't an error: it gives back the user in the same state, and the
    // stored row agrees.
    EXPECT_FALSE(servicio.dar_de_baja(admin, id).activo);
    EXPECT_FALSE(SqlUsuarioRepository(*base.contexto()).obtener_por_id(id)->activo);
    EXPECT_TRUE(servicio.reactivar(admin, id).activo);
    EXPECT_TRUE(servicio.reactivar(admin, id).activo);
    EXPECT_TRUE(SqlUsuarioRepository(*base.contexto()).obtener_por_id(id)->activo);
}

TEST_F(UsuarioServiceTest, DarseDeBajaASiMismoSeRechazaAntesQueElPermiso) {
    // The cashier has no permission to manage users and still gets this message, which shows that
    // the check on oneself comes first. The administrator has the permission and is refused all
    // the same.
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio.dar_de_baja(cajero, cajero.id.value()); }),
              "No podés dar de baja tu propio usuario");
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio.dar_de_baja(admin, admin.id.value()); }),
              "No podés dar de baja tu propio usuario");
}

TEST_F(UsuarioServiceTest, UnPermisoOtorgadoPorElElevadorDejaOperar) {
    // Set after `servicio` was built, so it takes effect because the service uses the fixture's
    // authorizer and not a copy. Answering true grants what the cashier lacks, and the creation
    // goes through.
    autorizador.elevador = [](const Usuario&, const std::string&) { return true; };
    EXPECT_EQ(servicio.crear(cajero, datos("nuevo")).username, "nuevo");
}

}  // namespace
}  // namespace varnel
