/*
 * Checks that an exception escaping an event handler is caught by the application object, which
 * logs it and shows one critical message while the program goes on. The exceptions come from a
 * plain test object, by sent and posted events, and from a real users screen whose table has been
 * renamed. Messages land in m.guion.mostrados, where the tests count them.
 */
#include "aplicacion_varnel.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <stdexcept>

#include "con_aplicacion_qt.h"
#include "domain/permisos/permisos.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "services/autorizacion.h"
#include "services/usuario_service.h"
#include "support/base_usuarios.h"
#include "support/log_capturado.h"
#include "support/mensajes_guionados.h"
#include "ui/controllers/usuarios/usuario_controller.h"
#include "ui/views/usuarios/usuarios_view.h"

namespace varnel {
namespace {

class AplicacionVarnelTest : public pruebas::ConAplicacionDe<AplicacionVarnel> {
protected:
    // Qt allows one application object per process, and the guard belongs to AplicacionVarnel, so
    // with another type in place there is nothing to test.
    void SetUp() override {
        if (!dynamic_cast<AplicacionVarnel*>(QCoreApplication::instance()))
            GTEST_SKIP() << "another application object is in place";
    }

    MensajesGuionadosInstalados m;
    pruebas::LogCapturado log;
};

class Lanzador : public QObject {
public:
    std::function<void()> al_recibir;
    // An exception from al_recibir leaves through here, inside Qt's delivery. al_recibir must be
    // set before a User event arrives, since calling an empty std::function throws by itself.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) al_recibir();
        return QObject::event(e);
    }
};

TEST_F(AplicacionVarnelTest, UnaExcepcionDeUnEventoSeRegistraYSeAvisaSinTerminar) {
    Lanzador objeto;
    // 42 isn't a std::exception, so it has no what() and is logged as an unknown exception.
    for (auto lanzar : std::vector<std::function<void()>>{[] { throw std::runtime_error("se rompió algo"); },
                                                          [] { throw 42; }}) {
        objeto.al_recibir = lanzar;
        QEvent evento(QEvent::User);
        EXPECT_FALSE(QCoreApplication::sendEvent(&objeto, &evento));
    }
    ASSERT_EQ(m.guion.mostrados.size(), 2u);
    for (const auto& aviso : m.guion.mostrados) {
        EXPECT_EQ(aviso.tipo, MensajesGuionados::Tipo::CRITICO);
        EXPECT_EQ(aviso.texto, "Ocurrió un error inesperado");
    }
    const auto lineas = log.lineas();
    ASSERT_EQ(lineas.size(), 2u);
    EXPECT_NE(lineas[0].find("error Error inesperado"), std::string::npos) << lineas[0];
    EXPECT_NE(lineas[0].find("se rompió algo"), std::string::npos) << lineas[0];
    EXPECT_NE(lineas[1].find("excepción desconocida"), std::string::npos) << lineas[1];

    // Posted events go through the same guard.
    objeto.al_recibir = [] { throw std::logic_error("en cola"); };
    // Qt deletes a posted event after delivery, so this one is on the heap, unlike the one passed
    // to sendEvent.
    QCoreApplication::postEvent(&objeto, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(m.guion.mostrados.size(), 3u);
}

class PantallaUsuariosTest : public AplicacionVarnelTest, public pruebas::BaseUsuarios {
protected:
    PantallaUsuariosTest() {
        admin = agregar_usuario("admin", agregar_rol("Administrador", {permisos::USUARIOS_GESTIONAR}).id);
    }

    void buscar(const QString& texto) {
        vista.busqueda_input->setText(texto);
        QTest::keyClick(vista.busqueda_input, Qt::Key_Return);
    }

    // Members are built in order of declaration, so servicio comes after the autorizador and
    // hasher it is given.
    Autorizador autorizador{autorizacion};
    Argon2PasswordHasher hasher{ParametrosArgon2{1, 64, 1}};
    UsuarioService servicio{usuarios, roles, autorizador, uow, hasher};
    UsuariosView vista;
    Usuario admin;
};

TEST_F(PantallaUsuariosTest, LaBusquedaLargaContestaYElProgramaSigue) {
    UsuarioController controlador(vista, servicio, usuarios, admin);
    buscar(QString("admin ").repeated(1000));
    EXPECT_EQ(vista.tabla()->rowCount(), 1);
    buscar(QString(60000, QChar('x')));
    EXPECT_EQ(vista.tabla()->rowCount(), 0);
    EXPECT_TRUE(m.guion.mostrados.empty());

    // A data base failure that escapes the controller is caught by the application object.
    ctx->ejecutar_script("ALTER TABLE usuarios RENAME TO usuarios_aparte");
    buscar("admin");
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].texto, "Ocurrió un error inesperado");
    // Renaming keeps the rows, so finding admin again shows that the same screen works after the
    // failure.
    ctx->ejecutar_script("ALTER TABLE usuarios_aparte RENAME TO usuarios");
    buscar("admin");
    EXPECT_EQ(vista.tabla()->rowCount(), 1);
}

}  // namespace
}  // namespace varnel
