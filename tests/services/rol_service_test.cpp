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
    template <class Error>
    std::string refusal(const std::function<void()>& operacion) {
        const auto antes = repo.confirmados;
        const std::string mensaje = mensaje_de<Error>(operacion);
        EXPECT_EQ(repo.datos.roles, antes.roles);
        EXPECT_EQ(repo.datos.otorgados, antes.otorgados);
        EXPECT_EQ(repo.datos.ocultos, antes.ocultos);
        EXPECT_EQ(repo.confirmados.roles, antes.roles);
        return mensaje;
    }

    RolService servicio{repo, autorizador, repo};
};

TEST_F(RolServiceTest, CrearLimpiaNombreYDescripcionYNoOcultaLoOtorgado) {
    const int commits = repo.commits;
    const Rol rol = servicio.crear(admin, DatosRol{"  Mozo ", std::string("   "),
                                                   {"ventas.crear", "no.existe"},
                                                   {"ventas.crear", "reportes.ver"}});
    EXPECT_EQ(repo.commits, commits + 1);
    EXPECT_EQ(rol.nombre, "Mozo");
    EXPECT_EQ(rol.descripcion, std::nullopt);
    EXPECT_EQ(repo.confirmados.roles.at(rol.id), rol);
    EXPECT_EQ(servicio.permisos_de(admin, rol.id), (std::set<std::string>{"ventas.crear"}));
    EXPECT_EQ(servicio.permisos_ocultos_de(admin, rol.id), (std::set<std::string>{"reportes.ver"}));

    const Rol otro = servicio.crear(admin, DatosRol{"Mozo", std::string(" Salón "), {}, {}});
    EXPECT_EQ(otro.descripcion, "Salón");
    EXPECT_NE(otro.id, rol.id);
    EXPECT_TRUE(servicio.permisos_de(admin, otro.id).empty());
    int mozos = 0;
    for (const auto& r : servicio.listar(admin)) mozos += r.nombre == "Mozo";
    EXPECT_EQ(mozos, 2);
}

TEST_F(RolServiceTest, ActualizarReemplazaLosDosConjuntos) {
    const Rol rol = servicio.crear(admin, DatosRol{"Mozo", std::nullopt, {"ventas.crear"}, {"caja.abrir"}});
    const Rol cambiado = servicio.actualizar(admin, rol.id, DatosRol{"Mozo de salón", std::string("Turno noche"),
                                                                     {"ventas.cobrar"}, {"reportes.ver"}});
    EXPECT_EQ(cambiado, (Rol{rol.id, "Mozo de salón", std::string("Turno noche")}));
    EXPECT_EQ(repo.confirmados.otorgados.at(rol.id), (std::set<std::string>{"ventas.cobrar"}));
    EXPECT_EQ(repo.confirmados.ocultos.at(rol.id), (std::set<std::string>{"reportes.ver"}));
}

TEST_F(RolServiceTest, LasReglasRechazanSinEscribir) {
    const Rol vacio = servicio.crear(admin, DatosRol{"Vacío", std::nullopt, {}, {}});
    EXPECT_EQ(refusal<DatosInvalidosError>([&] { servicio.crear(admin, DatosRol{" \t", std::nullopt, {}, {}}); }),
              "El nombre del rol no puede estar vacío");
    EXPECT_EQ(refusal<DatosInvalidosError>(
                  [&] { servicio.actualizar(admin, vacio.id, DatosRol{"", std::nullopt, {"ventas.ver"}, {}}); }),
              "El nombre del rol no puede estar vacío");
    EXPECT_EQ(refusal<RegistroNoEncontradoError>(
                  [&] { servicio.actualizar(admin, 999, DatosRol{"X", std::nullopt, {"ventas.ver"}, {}}); }),
              "El rol 999 no existe");
    EXPECT_EQ(refusal<RegistroNoEncontradoError>([&] { servicio.eliminar(admin, 999); }), "El rol 999 no existe");
}

TEST_F(RolServiceTest, UnRolConUsuariosAunInactivosNoSeElimina) {
    repo.agregar_usuario("inactivo", repo.agregar_rol("Temporal").id, std::nullopt, false);
    const int64_t temporal = repo.datos.usuarios.rbegin()->second.rol_id;
    EXPECT_EQ(refusal<DatosInvalidosError>([&] { servicio.eliminar(admin, temporal); }),
              "No se puede eliminar un rol con usuarios asignados. Reasigná esos usuarios a otro rol primero.");

    const Rol libre = servicio.crear(admin, DatosRol{"Libre", std::nullopt, {"ventas.ver"}, {"caja.abrir"}});
    servicio.eliminar(admin, libre.id);
    EXPECT_FALSE(repo.confirmados.roles.contains(libre.id));
    EXPECT_FALSE(repo.confirmados.otorgados.contains(libre.id));
    EXPECT_FALSE(repo.confirmados.ocultos.contains(libre.id));
}

TEST_F(RolServiceTest, SinPermisoTodoSeRechaza) {
    const std::string esperado = "Tu usuario no tiene permiso para gestionar usuarios y roles.";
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
        EXPECT_EQ(refusal<PermisoDenegadoError>(operacion), esperado);
    }
}

TEST_F(RolServiceTest, QuitarseGestionarUsuariosAUnoMismoValeDesdeElChequeoSiguiente) {
    servicio.actualizar(admin, rol_admin.id, DatosRol{"Administrador", std::nullopt, {"ventas.cobrar"}, {}});
    EXPECT_EQ(mensaje_de<PermisoDenegadoError>([&] { servicio.listar(admin); }),
              "Tu usuario no tiene permiso para gestionar usuarios y roles.");
}

TEST_F(RolServiceTest, ElCatalogoVieneOrdenadoPorCodigo) {
    const auto catalogo = servicio.listar_catalogo_permisos(admin);
    ASSERT_EQ(catalogo.size(), 48u);
    EXPECT_TRUE(std::is_sorted(catalogo.begin(), catalogo.end(),
                               [](const PermisoInfo& a, const PermisoInfo& b) { return a.codigo < b.codigo; }));
}

}  // namespace
}  // namespace varnel
