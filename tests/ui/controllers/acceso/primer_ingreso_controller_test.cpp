/*
 * These tests drive the first-login controller through its view: they fill in the email and
 * password, press Return, then look at the error line, the users announced by the signal and the
 * rows in the local database. The portal and the database come from a shared support class, so a
 * test can make either one fail. A test calls abrir first to build the view and controller for one
 * mode, then ingresar once or more. Messages and users are read straight after the key press, with
 * no waiting in between.
 */
#include "ui/controllers/acceso/primer_ingreso_controller.h"

#include <gtest/gtest.h>

#include <QTest>

#include "support/primer_ingreso_de_prueba.h"

namespace varnel {
namespace {

const QString CORREO = QString::fromUtf8(pruebas::PrimerIngresoDePrueba::EMAIL);

class PrimerIngresoControllerTest : public ::testing::Test, protected pruebas::PrimerIngresoDePrueba {
protected:
    // The administrator role has to exist before a login, because the new user is given this role
    // id. The last test removes it on purpose.
    PrimerIngresoControllerTest() { admin_rol = base.crear_rol("Administrador"); }

    void abrir(ModoPrimerIngreso modo) {
        // The old controller goes first because it was built on a raw pointer to the view that the
        // next line replaces.
        controller.reset();
        view = std::make_unique<PrimerIngresoView>(nullptr, QString(), true);
        controller = std::make_unique<PrimerIngresoController>(view.get(), servicio, modo);
        QObject::connect(controller.get(), &PrimerIngresoController::autenticado,
                         [this](const Usuario& u) { autenticados.push_back(u); });
        view->show();
    }

    void ingresar(const QString& email, const QString& password) {
        view->campo_email()->setText(email);
        view->campo_password()->setText(password);
        QTest::keyClick(view->campo_password(), Qt::Key_Return);
    }

    QString error() const { return view->linea_error()->text(); }

    int64_t admin_rol = 0;
    std::unique_ptr<PrimerIngresoView> view;
    // Declared after the view so that it is destroyed before it.
    std::unique_ptr<PrimerIngresoController> controller;
    std::vector<Usuario> autenticados;
};

TEST_F(PrimerIngresoControllerTest, DatosIncompletosNoLlamanANada) {
    abrir(ModoPrimerIngreso::PRIMER_INGRESO);
    const QString sin_datos = QStringLiteral("Ingresá tu email y contraseña");
    const QString sin_arroba = QStringLiteral(
        "Ingresá un email, no un nombre de usuario. Los demás usuarios se crean después, en Configuración > "
        "Usuarios.");
    struct Caso {
        QString email, password, mensaje;
    } casos[] = {{"", "secreta", sin_datos}, {CORREO, "", sin_datos}, {"   ", "secreta", sin_datos},
                 {"admin", "secreta", sin_arroba}};
    for (const auto& c : casos) {
        ingresar(c.email, c.password);
        EXPECT_EQ(error(), c.mensaje) << c.email.toStdString();
        // A rejected attempt also empties the password field, so ingresar has to fill both fields
        // again on the next round.
        EXPECT_TRUE(view->campo_password()->text().isEmpty());
    }
    EXPECT_TRUE(portal.servidor.peticiones().empty());
    EXPECT_TRUE(base.todos().empty());
    EXPECT_TRUE(autenticados.empty());
}

TEST_F(PrimerIngresoControllerTest, FallosDelPortalSeMuestranYNoCreanUsuarios) {
    abrir(ModoPrimerIngreso::PRIMER_INGRESO);
    ingresar(CORREO, QStringLiteral("mal"));
    EXPECT_EQ(error(), QStringLiteral("Usuario o contraseña incorrectos"));

    // The wrong password above gets its own message, while a server error is reported as a
    // connection problem.
    portal.forzar_estado(500);
    ingresar(CORREO, QStringLiteral("secreta"));
    EXPECT_TRUE(error().startsWith(QStringLiteral("No se pudo conectar con el portal: ")));
    // Being longer than the prefix proves that some detail follows it, without tying the test to
    // its wording.
    EXPECT_GT(error().size(), QStringLiteral("No se pudo conectar con el portal: ").size());
    EXPECT_TRUE(view->boton_ingresar()->isEnabled());
    EXPECT_TRUE(base.todos().empty());
    EXPECT_TRUE(autenticados.empty());
}

TEST_F(PrimerIngresoControllerTest, PrimerIngresoExitosoAutentica) {
    abrir(ModoPrimerIngreso::PRIMER_INGRESO);
    // The spaces around the email must be dropped, since the stored username is compared with the
    // bare address.
    ingresar(QStringLiteral("  ") + CORREO + QStringLiteral(" "), QStringLiteral("secreta"));
    ASSERT_EQ(autenticados.size(), 1u);
    EXPECT_EQ(autenticados[0].username, CORREO.toStdString());
    EXPECT_EQ(autenticados[0].nombre_completo, "Almacén Peñarol SRL");
    EXPECT_EQ(autenticados[0].rol_id, admin_rol);
    EXPECT_EQ(base.todos(), autenticados);
    EXPECT_TRUE(error().isEmpty());
}

TEST_F(PrimerIngresoControllerTest, RecuperacionDeAccesoDesactivaALosDemas) {
    const int64_t cajero = base.crear_rol("Cajero");
    base.crear_usuario("cajero", "x", cajero);
    abrir(ModoPrimerIngreso::RECUPERACION_ACCESO);
    ingresar(CORREO, QStringLiteral("secreta"));
    ASSERT_EQ(autenticados.size(), 1u);
    const auto todos = base.todos();
    ASSERT_EQ(todos.size(), 2u);
    // The older cashier comes first in the list and stays stored, only deactivated; the recovered
    // administrator is added after it.
    EXPECT_FALSE(todos[0].activo);
    EXPECT_EQ(todos[1], autenticados[0]);
}

TEST_F(PrimerIngresoControllerTest, ErroresDeLaBaseLocalSeMuestranEnLaLinea) {
    abrir(ModoPrimerIngreso::PRIMER_INGRESO);
    // The trigger aborts the insert into usuarios, which makes saving fail after the portal has
    // accepted the login.
    base.ctx->ejecutar_script(
        "CREATE TRIGGER falla BEFORE INSERT ON usuarios BEGIN SELECT RAISE(ABORT, 'disco lleno'); END;");
    // Committed now so that a rollback during the failed login cannot remove the trigger along
    // with it.
    base.ctx->commit();
    ingresar(CORREO, QStringLiteral("secreta"));
    EXPECT_TRUE(error().startsWith(QStringLiteral("No se pudo guardar el usuario: "))) << error().toStdString();
    EXPECT_TRUE(view->boton_ingresar()->isEnabled());
    EXPECT_TRUE(autenticados.empty());

    // The trigger is still in place, so getting the missing-role message instead of the save error
    // shows that the role is looked up before the insert.
    base.roles.eliminar(admin_rol);
    base.ctx->commit();
    ingresar(CORREO, QStringLiteral("secreta"));
    EXPECT_EQ(error(), QStringLiteral("No se encontró el rol 'Administrador' en la base local — reinstalá Varnel."));
    EXPECT_TRUE(base.todos().empty());
}

}  // namespace
}  // namespace varnel
