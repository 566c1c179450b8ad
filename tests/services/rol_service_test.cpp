/*
 * Exercises RolService through a fixture that supplies an administrator, a cashier, repositories
 * and a unit of work. Tests create, update or delete roles through the service, then check the
 * result either by asking the service again or by reading committed data, so both the returned
 * value and what was stored are covered. Refusals are compared by exact message, so rewording an
 * error in the service means changing it here too. GoogleTest builds a new fixture for each test,
 * so roles added in one test are not carried over by the fixture object.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "services/rol_service.h"
#include "support/mensaje_de.h"
#include "servicios_usuarios_fixture.h"

namespace varnel {
namespace {

using test::mensaje_de;

class RolServiceTest : public pruebas::ServiciosUsuariosTest {
protected:
    // Built from base class members, which C++ constructs before this one.
    RolService servicio{roles, autorizador, uow};
};

// Covers how input is normalised: "  Mozo " is trimmed, a description of only spaces becomes
// nullopt, and the unknown code "no.existe" is dropped. "ventas.crear" is both granted and hidden,
// and the grant wins, leaving only "reportes.ver" hidden.
TEST_F(RolServiceTest, CrearLimpiaNombreYDescripcionYNoOcultaLoOtorgado) {
    const Rol rol = servicio.crear(admin, DatosRol{"  Mozo ", std::string("   "),
                                                   {"ventas.crear", "no.existe"},
                                                   {"ventas.crear", "reportes.ver"}});
    EXPECT_FALSE(ctx->en_transaccion());
    EXPECT_EQ(rol.nombre, "Mozo");
    EXPECT_EQ(rol.descripcion, std::nullopt);
    EXPECT_EQ(servicio.permisos_de(admin, rol.id), (std::set<std::string>{"ventas.crear"}));
    EXPECT_EQ(servicio.permisos_ocultos_de(admin, rol.id), (std::set<std::string>{"reportes.ver"}));

    // Role names need not be unique: a second "Mozo" gets its own id.
    const Rol otro = servicio.crear(admin, DatosRol{"Mozo", std::string(" Salón "), {}, {}});
    EXPECT_EQ(otro.descripcion, "Salón");
    EXPECT_NE(otro.id, rol.id);
    EXPECT_TRUE(servicio.permisos_de(admin, otro.id).empty());
    int mozos = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& r : servicio.listar(admin)) mozos += r.nombre == "Mozo";
    EXPECT_EQ(mozos, 2);
}

TEST_F(RolServiceTest, ActualizarReemplazaLosDosConjuntos) {
    const Rol rol = servicio.crear(admin, DatosRol{"Mozo", std::nullopt, {"ventas.crear"}, {"caja.abrir"}});
    const Rol cambiado = servicio.actualizar(admin, rol.id, DatosRol{"Mozo de salón", std::string("Turno noche"),
                                                                     {"ventas.cobrar"}, {"reportes.ver"}});
    EXPECT_EQ(cambiado, (Rol{rol.id, "Mozo de salón", std::string("Turno noche")}));
    // Reading through a second context shows the changes only if actualizar committed them.
    const auto otro = base.contexto();
    SqlRolRepository confirmados(*otro);
    EXPECT_EQ(confirmados.permisos_de(rol.id), (std::set<std::string>{"ventas.cobrar"}));
    EXPECT_EQ(confirmados.permisos_ocultos_de(rol.id), (std::set<std::string>{"reportes.ver"}));
    EXPECT_EQ(confirmados.listar().back(), cambiado);
}

TEST_F(RolServiceTest, LasReglasRechazanSinEscribir) {
    const Rol vacio = servicio.crear(admin, DatosRol{"Vacío", std::nullopt, {}, {}});
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio.crear(admin, DatosRol{" \t", std::nullopt, {}, {}}); }),
              "El nombre del rol no puede estar vacío");
    // The valid permission does not rescue the call: a blank name rejects the whole update.
    EXPECT_EQ(rechazo<DatosInvalidosError>(
                  [&] { servicio.actualizar(admin, vacio.id, DatosRol{"", std::nullopt, {"ventas.ver"}, {}}); }),
              "El nombre del rol no puede estar vacío");
    EXPECT_EQ(rechazo<RegistroNoEncontradoError>(
                  [&] { servicio.actualizar(admin, 999, DatosRol{"X", std::nullopt, {"ventas.ver"}, {}}); }),
              "El rol 999 no existe");
    EXPECT_EQ(rechazo<RegistroNoEncontradoError>([&] { servicio.eliminar(admin, 999); }), "El rol 999 no existe");
}

TEST_F(RolServiceTest, UnRolConUsuariosAunInactivosNoSeElimina) {
    // The role's only user is inactive, which is still enough to block deletion.
    const int64_t temporal = agregar_rol("Temporal").id;
    agregar_usuario("inactivo", temporal, std::nullopt, false);
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio.eliminar(admin, temporal); }),
              "No se puede eliminar un rol con usuarios asignados. Reasigná esos usuarios a otro rol primero.");

    // One granted and one hidden permission give the deletion rows to remove in both sets, checked
    // below by the "g" and "o" prefixes plus the role id.
    const Rol libre = servicio.crear(admin, DatosRol{"Libre", std::nullopt, {"ventas.ver"}, {"caja.abrir"}});
    servicio.eliminar(admin, libre.id);
    EXPECT_FALSE(ctx->en_transaccion());
    EXPECT_EQ(confirmado().find("|Libre|"), std::string::npos);
    EXPECT_EQ(confirmado().find("g" + std::to_string(libre.id) + "|"), std::string::npos);
    EXPECT_EQ(confirmado().find("o" + std::to_string(libre.id) + "|"), std::string::npos);
}

TEST_F(RolServiceTest, SinPermisoTodoSeRechaza) {
    const std::string esperado = "Tu usuario no tiene permiso para gestionar usuarios y roles.";
    // The data is valid and the target roles exist, so the missing permission is what causes each
    // refusal.
    const DatosRol datos{"Nuevo", std::nullopt, {}, {}};
    const std::vector<std::function<void()>> operaciones = {
        [&] { servicio.listar(cajero); },
        [&] { servicio.listar_catalogo_permisos(cajero); },
        [&] { servicio.permisos_de(cajero, rol_admin.id); },
        [&] { servicio.permisos_ocultos_de(cajero, rol_admin.id); },
        [&] { servicio.crear(cajero, datos); },
        [&] { servicio.actualizar(cajero, rol_cajero.id, datos); },
        [&] { servicio.eliminar(cajero, rol_cajero.id); },
    };
    for (const auto& operacion : operaciones) {
        EXPECT_EQ(rechazo<PermisoDenegadoError>(operacion), esperado);
    }
}

// The update passes its own check, then takes effect at once: the same admin object is refused on
// the next call, so permissions must be looked up per check, not remembered from before.
TEST_F(RolServiceTest, QuitarseGestionarUsuariosAUnoMismoValeDesdeElChequeoSiguiente) {
    servicio.actualizar(admin, rol_admin.id, DatosRol{"Administrador", std::nullopt, {"ventas.cobrar"}, {}});
    EXPECT_EQ(mensaje_de<PermisoDenegadoError>([&] { servicio.listar(admin); }),
              "Tu usuario no tiene permiso para gestionar usuarios y roles.");
}

TEST_F(RolServiceTest, ElCatalogoVieneOrdenadoPorCodigo) {
    const auto catalogo = servicio.listar_catalogo_permisos(admin);
    // Adding or removing a catalogue permission requires updating this count.
    ASSERT_EQ(catalogo.size(), 48u);
    EXPECT_TRUE(std::is_sorted(catalogo.begin(), catalogo.end(),
                               [](const PermisoInfo& a, const PermisoInfo& b) { return a.codigo < b.codigo; }));
}

}  // namespace
}  // namespace varnel
