/*
 * Checks the users screen from the list to the form: search, creation, edition, deactivation,
 * reactivation and keyboard movement. Signals or clicks on the view reach the controller, which
 * calls the service and loads the table again, and the tests compare whole columns or recorded
 * messages. The form is filled by the `llenar` function of the test and accepted through its
 * button. Two users exist from the start, one allowed to manage users and one not, and the
 * controller is built for either of them.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "domain/permisos/permisos.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "services/autorizacion.h"
#include "services/usuario_service.h"
#include "support/base_usuarios.h"
#include "support/mensajes_guionados.h"
#include "ui/controllers/usuarios/usuario_controller.h"
#include "ui/views/usuarios/usuario_form_dialog.h"
#include "ui/views/usuarios/usuarios_view.h"

namespace varnel {
namespace {

class UsuarioControllerTest : public ::testing::Test, public pruebas::BaseUsuarios {
protected:
    UsuarioControllerTest() {
        rol_admin = agregar_rol("Administrador", {permisos::USUARIOS_GESTIONAR}).id;
        // This role gets no permissions, so its user stands for someone who may not manage users.
        rol_cajero = agregar_rol("Cajero").id;
        admin = agregar_usuario("admin", rol_admin);
        cajero = agregar_usuario("caja", rol_cajero);
    }

    std::unique_ptr<UsuarioController> controlador(const Usuario& actual) {
        auto c = std::make_unique<UsuarioController>(vista, servicio, usuarios, actual);
        c->ejecutar_formulario = [this](UsuarioFormDialog& form) {
            // Noted before the form is filled or cancelled, so a test can tell whether the role
            // could be changed in the last form opened.
            visto_rol_editable = form.rol_combo()->isEnabled();
            if (!llenar) return false;
            llenar(form);
            // Goes through the button, so a form that refuses its data returns false, as a
            // cancelled one does.
            form.boton_ok()->click();
            return form.result() == QDialog::Accepted;
        };
        return c;
    }

    QStringList columna(int c) const {
        QStringList r;
        for (int f = 0; f < vista.tabla()->rowCount(); ++f) r << vista.tabla()->item(f, c)->text();
        return r;
    }

    // Selects by name because positions change whenever the list is loaded again. A name that is
    // not listed leaves the selection as it was.
    void seleccionar(const QString& username) {
        for (int f = 0; f < vista.tabla()->rowCount(); ++f) {
            if (vista.tabla()->item(f, 0)->text() == username) vista.tabla()->selectRow(f);
        }
    }

    MensajesGuionadosInstalados m;
    Autorizador autorizador{autorizacion};
    // Low cost parameters keep hashing quick when users are created.
    Argon2PasswordHasher hasher{ParametrosArgon2{1, 64, 1}};
    UsuarioService servicio{usuarios, roles, autorizador, uow, hasher};
    UsuariosView vista;
    std::function<void(UsuarioFormDialog&)> llenar;
    // Starts as true, so reading false proves that a form was opened with the role locked.
    bool visto_rol_editable = true;
    int64_t rol_admin = 0;
    int64_t rol_cajero = 0;
    Usuario admin;
    Usuario cajero;
};

TEST_F(UsuarioControllerTest, SinPermisoLaListaQuedaVaciaYRecargarLoInforma) {
    auto c = controlador(cajero);
    EXPECT_EQ(vista.tabla()->rowCount(), 0);
    // The first load, made on construction, keeps quiet about the refusal; the one asked for with
    // `recargar` reports it.
    EXPECT_TRUE(m.guion.mostrados.empty());
    c->recargar();
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Sin permiso");
    EXPECT_EQ(m.guion.mostrados[0].texto, "Tu usuario no tiene permiso para gestionar usuarios y roles.");
}

TEST_F(UsuarioControllerTest, ListaActivosConRolYEstadoYLaBusquedaTraeInactivos) {
    auto c = controlador(admin);
    EXPECT_EQ(columna(0), (QStringList{"admin", "caja"}));
    EXPECT_EQ(columna(2), (QStringList{"Administrador", "Cajero"}));
    EXPECT_EQ(columna(3), (QStringList{"Activo", "Activo"}));

    seleccionar("caja");
    // Deactivating asks for no confirmation, and the user leaves the list at once because it shows
    // active users by default.
    vista.boton_baja()->click();
    EXPECT_TRUE(m.guion.mostrados.empty());
    EXPECT_EQ(columna(0), (QStringList{"admin"}));

    // The spaces are ignored and part of the name is enough: "  caj " finds "caja", now inactive.
    vista.busqueda_input->setText("  caj ");
    // Typing alone does not search; Enter does.
    emit vista.busqueda_input->returnPressed();
    EXPECT_EQ(columna(0), (QStringList{"caja"}));
    EXPECT_EQ(columna(3), (QStringList{"Inactivo"}));

    // The table was filled again by the search, so the row has to be selected once more.
    seleccionar("caja");
    vista.boton_reactivar()->click();
    EXPECT_EQ(columna(0), (QStringList{"admin", "caja"}));  // active users again
    EXPECT_EQ(vista.busqueda_input->text(), "  caj ");      // the field keeps its text
}

TEST_F(UsuarioControllerTest, AltaDesdeElFormularioYRechazoDeNombreRepetido) {
    auto c = controlador(admin);
    llenar = [](UsuarioFormDialog& f) {
        f.username_input()->setText("beto");
        f.password_input()->setText("secreto");
        f.nombre_input()->setText("Beto Paz");
        f.rol_combo()->setCurrentIndex(f.rol_combo()->findText("Cajero"));
        // The code is trimmed before hashing, so "777" without spaces is the one that verifies
        // below.
        f.codigo_input()->setText(" 777 ");
    };
    vista.solicitar_nuevo();
    EXPECT_TRUE(m.guion.mostrados.empty());
    // The new user goes last, after "caja": the list is not in alphabetical order.
    EXPECT_EQ(columna(0), (QStringList{"admin", "caja", "beto"}));
    const auto beto = usuarios.obtener_por_username("beto");
    ASSERT_TRUE(beto && beto->codigo_supervisor_hash);
    EXPECT_TRUE(hasher.verificar("777", *beto->codigo_supervisor_hash));

    // A snapshot of the committed data. The second attempt runs the same `llenar` with the same
    // username, and after its rejection nothing may have changed.
    const std::string antes = confirmado();
    vista.solicitar_nuevo();
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "No se pudo crear el usuario");
    EXPECT_EQ(m.guion.mostrados[0].texto, "Ya existe un usuario con el nombre de usuario 'beto'");
    EXPECT_EQ(confirmado(), antes);
}

TEST_F(UsuarioControllerTest, EdicionPropiaConRolBloqueadoYErroresConSuTitulo) {
    auto c = controlador(admin);
    llenar = [](UsuarioFormDialog& f) { f.nombre_input()->setText("Administradora"); };
    // The user being edited is the one logged in, so the role is locked; the other fields can
    // still be saved.
    vista.solicitar_editar(*admin.id);
    EXPECT_FALSE(visto_rol_editable);
    EXPECT_EQ(columna(1).first(), "Administradora");

    // The same `llenar` gives the cashier the same full name, which is accepted: it is the
    // username that may not be repeated.
    vista.solicitar_editar(*cajero.id);
    EXPECT_TRUE(visto_rol_editable);

    // Two failures in a row, each with its own title: an id with no user, and an attempt to
    // deactivate oneself.
    vista.solicitar_editar(999);
    vista.solicitar_baja(*admin.id);
    ASSERT_EQ(m.guion.mostrados.size(), 2u);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "No encontrado");
    EXPECT_EQ(m.guion.mostrados[0].texto, "El usuario 999 no existe");
    EXPECT_EQ(m.guion.mostrados[1].titulo, "No se pudo dar de baja");
    EXPECT_EQ(m.guion.mostrados[1].texto, "No podés dar de baja tu propio usuario");
}

TEST_F(UsuarioControllerTest, LasTeclasDeListaMuevenLaSeleccionYEscLimpia) {
    auto c = controlador(admin);
    vista.busqueda_input->setText("caja");
    emit vista.busqueda_input->returnPressed();
    ASSERT_EQ(vista.tabla()->rowCount(), 1);
    // The keys are sent to the search field, not to the table, so that the list can be moved
    // through without leaving the field.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(vista.busqueda_input, &esc);
    EXPECT_EQ(vista.busqueda_input->text(), "");
    // Escape empties the field and also brings back the full list, with no Enter needed.
    EXPECT_EQ(vista.tabla()->rowCount(), 2);

    QKeyEvent abajo(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(vista.busqueda_input, &abajo);
    QCoreApplication::sendEvent(vista.busqueda_input, &abajo);
    // Three steps down in a list of two rows: the selection stops at the last one, row 1, and does
    // not wrap round to the first.
    QCoreApplication::sendEvent(vista.busqueda_input, &abajo);
    EXPECT_EQ(vista.tabla()->currentRow(), 1);
    QKeyEvent arriba(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(vista.busqueda_input, &arriba);
    EXPECT_EQ(vista.tabla()->currentRow(), 0);
}

}  // namespace
}  // namespace varnel
