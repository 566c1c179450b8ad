/*
 * Checks the administration of waiters against a fixture whose service, session service and hasher
 * work on the same waiters. A test creates waiters as an administrator, keeps the returned
 * records, and compares later results and exact error messages with them. The session service
 * shows the effect from the waiter's side: which code signs in after an edit, and which tokens
 * survive a deactivation.
 */
#include "services/mozo_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "support/mozos_fixture.h"

namespace varnel {
namespace {

using MozoServiceTest = pruebas::MozosFixture;

// Flattens a list to names, tagging deactivated waiters, so one comparison covers order, content
// and state: an inactive Beto becomes "Beto (baja)".
std::vector<std::string> nombres(const std::vector<Mozo>& mozos) {
    std::vector<std::string> r;
    for (const Mozo& m : mozos) r.push_back(m.nombre + (m.activo ? "" : " (baja)"));
    return r;
}

TEST_F(MozoServiceTest, CadaOperacionPideElPermisoDeConfigurarLasMesas) {
    // Ana really exists, so the calls below that use her id cannot be refused for a missing row in
    // place of the permission.
    const Mozo ana = servicio.crear(admin, "Ana", "1");
    const std::vector<std::function<void()>> operaciones{
        [&] { servicio.listar(cajero); },
        [&] { servicio.proximo_codigo(cajero); },
        [&] { servicio.crear(cajero, "Beto", "2"); },
        [&] { servicio.actualizar(cajero, *ana.id, "Ana María", ""); },
        [&] { servicio.dar_de_baja(cajero, *ana.id); },
        [&] { servicio.reactivar(cajero, *ana.id); },
    };
    for (const auto& operacion : operaciones) {
        EXPECT_EQ(rechazo<PermisoDenegadoError>(operacion),
                  "Tu usuario no tiene permiso para configurar el modo salón (mesas) y administrar mozos.");
    }
}

TEST_F(MozoServiceTest, ElCodigoSeGuardaSoloComoVerificadorYEsUnicoEntreTodosLosMozos) {
    EXPECT_EQ(servicio.proximo_codigo(admin), "1");
    // Name and code are both trimmed before use: " 1 " is hashed as "1", which is why the plain
    // "1" verifies below.
    const Mozo ana = servicio.crear(admin, "  Ana ", " 1 ");
    EXPECT_EQ(ana.nombre, "Ana");
    EXPECT_TRUE(ana.activo);
    EXPECT_NE(ana.codigo_hash, "1");
    EXPECT_TRUE(hasher.verificar("1", ana.codigo_hash));
    const Mozo beto = servicio.crear(admin, "Beto", "2");
    servicio.crear(admin, "Dora", "4");
    // Codes 1, 2 and 4 are taken, so the suggestion is the first gap, 3, and not the highest code
    // plus one.
    EXPECT_EQ(servicio.proximo_codigo(admin), "3");
    // A deactivated waiter's code stays taken.
    servicio.dar_de_baja(admin, *beto.id);
    EXPECT_EQ(servicio.proximo_codigo(admin), "3");
    EXPECT_EQ(rechazo<RegistroDuplicadoError>([&] { servicio.crear(admin, "Carla", "2"); }),
              "Ya existe un mozo con el código '2'");
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio.crear(admin, "  ", "5"); }), "El nombre es obligatorio");
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio.crear(admin, "Carla", " "); }), "El código es obligatorio");
    // The three refused creations left no row, and the listing keeps deactivated waiters.
    EXPECT_EQ(nombres(servicio.listar(admin)), (std::vector<std::string>{"Ana", "Beto (baja)", "Dora"}));
}

TEST_F(MozoServiceTest, EditarConservaOCambiaElCodigoYRechazaElDeOtroMozo) {
    const Mozo ana = servicio.crear(admin, "Ana", "11");
    servicio.crear(admin, "Beto", "22");

    // An empty code keeps the stored verifier: Ana still signs in with 11.
    const Mozo renombrada = servicio.actualizar(admin, *ana.id, " Ana María ", "  ");
    EXPECT_EQ(renombrada.nombre, "Ana María");
    EXPECT_EQ(renombrada.codigo_hash, ana.codigo_hash);
    EXPECT_EQ(sesion.ingresar("11", "Tel").mozo.id, ana.id);
    // Her own code is not a duplicate; another waiter's is, and changes nothing.
    EXPECT_TRUE(hasher.verificar("11", servicio.actualizar(admin, *ana.id, "Ana", "11").codigo_hash));
    EXPECT_EQ(rechazo<RegistroDuplicadoError>([&] { servicio.actualizar(admin, *ana.id, "Ana", "22"); }),
              "Ya existe un mozo con el código '22'");
    // Code 33 is free here, so the refusal comes from the name alone. The next edit can still take
    // 33, which shows that the failed one did not claim it.
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio.actualizar(admin, *ana.id, "", "33"); }),
              "El nombre es obligatorio");
    EXPECT_TRUE(hasher.verificar("33", servicio.actualizar(admin, *ana.id, "Ana", "33").codigo_hash));
    EXPECT_EQ(sesion.ingresar("33", "Tel").mozo.id, ana.id);

    // Just two waiters exist, so id 99 matches none. The three operations must report that in the
    // same words.
    for (const auto& operacion : std::vector<std::function<void()>>{
             [&] { servicio.actualizar(admin, 99, "X", "5"); },
             [&] { servicio.dar_de_baja(admin, 99); },
             [&] { servicio.reactivar(admin, 99); },
         }) {
        EXPECT_EQ(rechazo<RegistroNoEncontradoError>(operacion), "El mozo 99 no existe");
    }
}

TEST_F(MozoServiceTest, DarDeBajaRevocaSusSesionesYReactivarNoLasRevive) {
    const Mozo ana = servicio.crear(admin, "Ana", "11");
    const Mozo beto = servicio.crear(admin, "Beto", "22");
    const IngresoMozo telefono = sesion.ingresar("11", "Tel de Ana");
    const IngresoMozo tablet = sesion.ingresar("11", "Tablet");
    const IngresoMozo de_beto = sesion.ingresar("22", "Tel de Beto");

    // Deactivating keeps the code's verifier. That is what lets Ana sign in with 11 again once she
    // is reactivated.
    const Mozo baja = servicio.dar_de_baja(admin, *ana.id);
    EXPECT_FALSE(baja.activo);
    EXPECT_EQ(baja.codigo_hash, ana.codigo_hash);
    for (const IngresoMozo* i : {&telefono, &tablet}) {
        EXPECT_EQ(test::mensaje_de<CredencialesInvalidasError>([&] { sesion.resolver(i->token); }),
                  "Sesión inválida o expirada");
    }
    // Revocation is limited to the deactivated waiter: Beto's session, opened before it, still
    // resolves.
    EXPECT_EQ(sesion.resolver(de_beto.token).mozo_id, beto.id);

    EXPECT_TRUE(servicio.reactivar(admin, *ana.id).activo);
    EXPECT_EQ(test::mensaje_de<CredencialesInvalidasError>([&] { sesion.resolver(telefono.token); }),
              "Sesión inválida o expirada");
    // She signs in again.
    EXPECT_EQ(sesion.resolver(sesion.ingresar("11", "Tel de Ana").token).mozo_id, ana.id);
}

}  // namespace
}  // namespace varnel
