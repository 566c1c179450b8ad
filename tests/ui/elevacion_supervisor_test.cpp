/*
 * Tests how a supervisor's code grants a user a permission that their role lacks. A request goes
 * through the authorizer to the elevation object, which asks for the code through the scripted
 * message layer, checks it against the stored hashes and stages an audit row. Grants and refusals
 * are remembered for a limited time, measured by a clock that the tests move by hand. Answers must
 * be queued before the call that will ask for them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "support/log_capturado.h"

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "services/autorizacion.h"
#include "support/mensaje_de.h"
#include "support/mensajes_guionados.h"
#include "support/base_usuarios.h"
#include "ui/elevacion_supervisor.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;
using Tipo = MensajesGuionados::Tipo;

// The label shows the permission's description from the catalogue, "Ver reportes", and not its
// code "reportes.ver".
const QString ETIQUETA_REPORTES =
    QStringLiteral("Tu usuario no tiene permiso para:\nVer reportes\n\nCódigo de supervisor:");

using pruebas::LogCapturado;

// Starts with two cashiers who lack the reports permission and one supervisor with a hashed code.
// Members are initialised in declaration order, so the hasher and the clock value must stay above
// the elevation object that uses them.
class ElevacionSupervisorTest : public ::testing::Test, public pruebas::BaseUsuarios {
protected:
    ElevacionSupervisorTest() {
        // The second set holds the hidden permissions: opening the till is hidden from cashiers,
        // while viewing reports is merely not granted and so can be elevated.
        rol_cajero = agregar_rol("Cajero", {permisos::VENTAS_COBRAR}, {permisos::CAJA_ABRIR}).id;
        rol_admin = agregar_rol("Administrador", {permisos::REPORTES_VER}).id;
        cajero = agregar_usuario("caja", rol_cajero);
        otro_cajero = agregar_usuario("caja2", rol_cajero);
        supervisor = agregar_usuario("jefa", rol_admin, hasher.hashear("1234"));
        // Passed by reference, so calls through the authorizer and direct calls to elevacion share
        // the same remembered grants and refusals.
        autorizador.elevador = std::ref(elevacion);
    }

    size_t dialogos() const { return m.guion.mostrados.size(); }
    // Rows staged in the context (committed or not).
    std::vector<RegistroAuditoria> auditoria_pendiente() {
        // The window of one hour on each side takes in rows stamped by the database fixture's
        // clock, which is separate from the steady value in ahora.
        const auto ahora_utc = base.reloj().ahora_utc();
        return auditoria.listar_por_accion("autorizacion_supervisor", ahora_utc - 1h, ahora_utc + 1h);
    }

    MensajesGuionadosInstalados m;
    Argon2PasswordHasher hasher{ParametrosArgon2{1, 64, 1}};
    ElevacionSupervisor::Instante ahora{};
    ElevacionSupervisor elevacion{usuarios, roles, auditoria, hasher, [this] { return ahora; }};
    Autorizador autorizador{autorizacion};
    int64_t rol_cajero = 0;
    int64_t rol_admin = 0;
    Usuario cajero;
    Usuario otro_cajero;
    Usuario supervisor;
};

TEST_F(ElevacionSupervisorTest, UnCodigoValidoConcedeUnaVezConAuditoriaPendienteYLinea) {
    LogCapturado log;
    // The blanks around the code are ignored when it is checked.
    m.guion.responder_texto(QStringLiteral(" 1234 "));
    autorizador.requiere(cajero, permisos::REPORTES_VER);

    ASSERT_EQ(dialogos(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].tipo, Tipo::TEXTO);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Autorización de supervisor");
    EXPECT_EQ(m.guion.mostrados[0].texto, ETIQUETA_REPORTES);
    EXPECT_EQ(m.guion.mostrados[0].extra, "");

    const auto filas = auditoria_pendiente();
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0].usuario_id, cajero.id);
    EXPECT_EQ(filas[0].accion, "autorizacion_supervisor");
    EXPECT_EQ(filas[0].entidad, "usuario");
    EXPECT_EQ(filas[0].entidad_id, cajero.id);
    EXPECT_EQ(filas[0].detalle_json, R"({"permiso": "reportes.ver"})");
    // A second context on the same database sees committed rows alone, so 0 here against 1 in the
    // staging context shows that elevation leaves the commit to its caller.
    EXPECT_EQ(filas_autorizacion(*base.contexto()), 0);  // staged, not committed
    // The log line carries the permission and the username, not the code that was typed.
    EXPECT_EQ(log.lineas(),
              (std::vector<std::string>{"info Permiso reportes.ver autorizado con código de supervisor a caja"}));

    // Within 30 s: no dialog, no second row.
    ahora += 29s;
    autorizador.requiere(cajero, permisos::REPORTES_VER);
    EXPECT_EQ(dialogos(), 1u);
    EXPECT_EQ(auditoria_pendiente().size(), 1u);

    // The next commit of the context stores the row; a rollback that came first would drop it.
    ctx->commit();
    EXPECT_EQ(filas_autorizacion(*base.contexto()), 1);
}

// Grants are stored per pair of user and permission. The earlier test reuses one at 29 s; here, at
// exactly 30 s, it has expired and the dialog returns.
TEST_F(ElevacionSupervisorTest, LaConcesionValePorUsuarioYPermisoYVenceALos30Segundos) {
    m.guion.responder_texto(QStringLiteral("1234"));
    EXPECT_TRUE(elevacion(cajero, permisos::REPORTES_VER));
    // Another permission, or another user, is asked again.
    m.guion.responder_texto(std::nullopt);
    EXPECT_FALSE(elevacion(cajero, permisos::VENTAS_ANULAR));
    m.guion.responder_texto(std::nullopt);
    EXPECT_FALSE(elevacion(otro_cajero, permisos::REPORTES_VER));
    EXPECT_EQ(dialogos(), 3u);

    ahora += 30s;
    m.guion.responder_texto(std::nullopt);
    EXPECT_FALSE(elevacion(cajero, permisos::REPORTES_VER));
    EXPECT_EQ(dialogos(), 4u);
    EXPECT_TRUE(m.guion.guion_agotado());
}

TEST_F(ElevacionSupervisorTest, UnCodigoIncorrectoOBlancoSeAvisaYSePideOtraVez) {
    m.guion.responder_texto(QStringLiteral("9999"));
    m.guion.responder_texto(QStringLiteral("   "));
    // A null QString is still an answer, unlike nullopt: it counts as a wrong code and the loop
    // goes on instead of cancelling.
    m.guion.responder_texto(QString());
    m.guion.responder_texto(QStringLiteral("1234"));
    EXPECT_TRUE(elevacion(cajero, permisos::REPORTES_VER));

    const auto& vistos = m.guion.mostrados;
    // Four prompts with a warning after each of the three wrong answers give seven boxes, prompts
    // at even positions and warnings at odd ones.
    ASSERT_EQ(vistos.size(), 7u);
    for (size_t i = 0; i < vistos.size(); ++i) {
        if (i % 2 == 0) {
            EXPECT_EQ(vistos[i].tipo, Tipo::TEXTO);
            EXPECT_EQ(vistos[i].texto, ETIQUETA_REPORTES);
        } else {
            EXPECT_EQ(vistos[i].tipo, Tipo::ADVERTENCIA);
            EXPECT_EQ(vistos[i].titulo, "Código inválido");
            EXPECT_EQ(vistos[i].texto, "Código de supervisor incorrecto");
        }
    }
    EXPECT_EQ(auditoria_pendiente().size(), 1u);
}

TEST_F(ElevacionSupervisorTest, UnaCancelacionSeRecuerdaTresSegundos) {
    m.guion.responder_texto(std::nullopt);
    EXPECT_EQ(test::mensaje_de<PermisoDenegadoError>([&] { autorizador.requiere(cajero, permisos::REPORTES_VER); }),
              "Tu usuario no tiene permiso para ver reportes.");
    // At 2999 ms the refusal still holds and no dialog opens. One more millisecond completes the 3
    // s and the user is asked again, so the silent refusal in between did not restart the count.
    ahora += 2999ms;
    EXPECT_FALSE(elevacion(cajero, permisos::REPORTES_VER));
    EXPECT_EQ(dialogos(), 1u);

    ahora += 1ms;
    m.guion.responder_texto(QStringLiteral("1234"));
    EXPECT_TRUE(elevacion(cajero, permisos::REPORTES_VER));
    EXPECT_EQ(dialogos(), 2u);
    EXPECT_EQ(auditoria_pendiente().size(), 1u);
}

TEST_F(ElevacionSupervisorTest, SinNingunCodigoActivoSeAvisaYSeRechaza) {
    Usuario jefa = supervisor;
    jefa.activo = false;
    // The supervisor is the sole user with a code, so deactivating her leaves nobody who could
    // authorise, and a warning replaces the prompt.
    usuarios.guardar(jefa);  // an inactive user's code does not count
    EXPECT_FALSE(elevacion(cajero, permisos::REPORTES_VER));
    ASSERT_EQ(dialogos(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].tipo, Tipo::ADVERTENCIA);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Sin permiso");
    EXPECT_EQ(m.guion.mostrados[0].texto,
              "Tu usuario no tiene permiso para: Ver reportes.\n\nNo hay ningún usuario con código de supervisor "
              "configurado — cargá uno en Configuración → Usuarios para poder autorizarlo.");
    // The clock has not moved, so the second attempt is refused without repeating the warning.
    EXPECT_FALSE(elevacion(cajero, permisos::REPORTES_VER));
    EXPECT_EQ(dialogos(), 1u);
    EXPECT_TRUE(auditoria_pendiente().empty());
}

TEST_F(ElevacionSupervisorTest, QuienTieneCodigoSeAutorizaASiMismo) {
    Usuario jefa = supervisor;
    // Empties the role so that the supervisor needs elevation herself; her own code is accepted
    // and the audit row names her as the requesting user.
    roles.asignar_permisos(rol_admin, {});
    m.guion.responder_texto(QStringLiteral("1234"));
    autorizador.requiere(jefa, permisos::REPORTES_VER);
    const auto filas = auditoria_pendiente();
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0].usuario_id, jefa.id);
}

TEST_F(ElevacionSupervisorTest, OcultosYSinElevacionNoMuestranNada) {
    // A hidden permission is refused outright, since no supervisor code may grant it.
    EXPECT_THROW(autorizador.requiere(cajero, permisos::CAJA_ABRIR), PermisoDenegadoError);
    {
        // Elevation is suspended while this guard lives, so a permission that could be elevated is
        // refused without a prompt.
        auto sin = autorizador.sin_elevacion();
        EXPECT_THROW(autorizador.requiere(cajero, permisos::REPORTES_VER), PermisoDenegadoError);
    }
    EXPECT_EQ(dialogos(), 0u);
}

TEST_F(ElevacionSupervisorTest, LaDescripcionSaleDelCatalogoGuardado) {
    fijar_descripcion(permisos::REPORTES_VER, "Ver Reportes (texto viejo)");
    // Without a stored description the prompt falls back to the code, as it does for
    // "modulo.nuevo", which the catalogue does not have.
    fijar_descripcion(permisos::VENTAS_ANULAR, std::nullopt);
    for (const char* codigo : {permisos::REPORTES_VER, permisos::VENTAS_ANULAR, "modulo.nuevo"}) {
        m.guion.responder_texto(std::nullopt);
        elevacion(cajero, codigo);
    }
    ASSERT_EQ(dialogos(), 3u);
    EXPECT_EQ(m.guion.mostrados[0].texto,
              "Tu usuario no tiene permiso para:\nVer Reportes (texto viejo)\n\nCódigo de supervisor:");
    EXPECT_EQ(m.guion.mostrados[1].texto, "Tu usuario no tiene permiso para:\nventas.anular\n\nCódigo de supervisor:");
    EXPECT_EQ(m.guion.mostrados[2].texto, "Tu usuario no tiene permiso para:\nmodulo.nuevo\n\nCódigo de supervisor:");
}

TEST_F(ElevacionSupervisorTest, FueraDelHiloDeInterfazRechazaSinPreguntarNiRecordar) {
    bool rechazado = false;
    // Dialogs may be opened from the interface thread alone, so a request from a worker must fail
    // at once. The join makes it sound to read the flag afterwards.
    std::thread([&] {
        try {
            autorizador.requiere(cajero, permisos::REPORTES_VER);
        } catch (const PermisoDenegadoError&) {
            rechazado = true;
        }
    }).join();
    EXPECT_TRUE(rechazado);
    EXPECT_EQ(dialogos(), 0u);

    // The clock stands still, so a remembered refusal would have blocked this call for 3 s; the
    // prompt shows that the worker's refusal was not stored.
    m.guion.responder_texto(QStringLiteral("1234"));
    EXPECT_TRUE(elevacion(cajero, permisos::REPORTES_VER));
    EXPECT_EQ(dialogos(), 1u);
}

}  // namespace
}  // namespace varnel
