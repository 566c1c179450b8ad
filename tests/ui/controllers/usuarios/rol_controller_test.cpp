/*
 * Checks how roles are listed, created, edited and deleted from the screen, using the role service
 * and stored roles. A test raises a signal of the view, the controller answers it, and the result
 * is read from the table, the repository or the recorded messages. The form does not block: the
 * `llenar` function set by the test fills it and the accept button is then clicked. The controller
 * has to stay alive during the test, because the signals do nothing without it.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "domain/permisos/permisos.h"
#include "services/autorizacion.h"
#include "services/rol_service.h"
#include "support/base_usuarios.h"
#include "support/mensajes_guionados.h"
#include "ui/controllers/usuarios/rol_controller.h"
#include "ui/views/usuarios/rol_form_dialog.h"
#include "ui/views/usuarios/roles_view.h"

namespace varnel {
namespace {

using Tipo = MensajesGuionados::Tipo;

class RolControllerTest : public ::testing::Test, public pruebas::BaseUsuarios {
protected:
    RolControllerTest() {
        // Two permissions, hence the "2" in the first row. The user created next makes this a role
        // in use, which the deletion test relies on.
        rol_admin = agregar_rol("Administrador", {permisos::USUARIOS_GESTIONAR, permisos::VENTAS_VER}).id;
        admin = agregar_usuario("admin", rol_admin);
    }

    std::unique_ptr<RolController> controlador() {
        auto c = std::make_unique<RolController>(vista, servicio, admin);
        // Without `llenar` the form counts as cancelled. Otherwise the real button is clicked, so
        // the form's own checks still decide whether it ends up accepted.
        c->ejecutar_formulario = [this](RolFormDialog& form) {
            if (!llenar) return false;
            llenar(form);
            form.boton_ok()->click();
            return form.result() == QDialog::Accepted;
        };
        return c;
    }

    // Reads name, description and number of permissions; the row has to exist.
    QStringList fila(int f) const {
        QStringList r;
        for (int c = 0; c < 3; ++c) r << vista.tabla()->item(f, c)->text();
        return r;
    }

    MensajesGuionadosInstalados m;
    // Declared before the service, which is built from it.
    Autorizador autorizador{autorizacion};
    RolService servicio{roles, autorizador, uow};
    RolesView vista;
    std::function<void(RolFormDialog&)> llenar;
    int64_t rol_admin = 0;
    Usuario admin;
};

TEST_F(RolControllerTest, AltaEdicionYConteoDePermisos) {
    auto c = controlador();
    EXPECT_EQ(fila(0), (QStringList{"Administrador", "", "2"}));

    // The spaces around both texts must be gone in the stored role.
    llenar = [](RolFormDialog& f) {
        f.nombre_input()->setText(" Mozo ");
        f.descripcion_input()->setText(" Salón ");
        f.casilla_permiso(permisos::VENTAS_CREAR)->setChecked(true);
        // Unticking "visible" adds the permission to the role's hidden set. This is separate from
        // granting, so the count below is 1.
        f.casilla_visible(permisos::CAJA_ABRIR)->setChecked(false);
    };
    vista.solicitar_nuevo();
    ASSERT_EQ(vista.tabla()->rowCount(), 2);
    EXPECT_EQ(fila(1), (QStringList{"Mozo", "Salón", "1"}));
    // The first cell carries the role's id, needed to ask for the edit.
    const int64_t mozo = vista.tabla()->item(1, 0)->data(Qt::UserRole).toLongLong();
    EXPECT_EQ(roles.permisos_ocultos_de(mozo), (std::set<std::string>{permisos::CAJA_ABRIR}));

    // The edit form opens with the stored sets.
    bool visto_oculto = true;
    llenar = [&](RolFormDialog& f) {
        visto_oculto = !f.casilla_visible(permisos::CAJA_ABRIR)->isChecked();
        // Takes away the one permission granted, so the count drops to 0; name and description,
        // untouched in the form, must survive the save.
        f.casilla_permiso(permisos::VENTAS_CREAR)->setChecked(false);
    };
    vista.solicitar_editar(mozo);
    EXPECT_TRUE(visto_oculto);
    EXPECT_EQ(fila(1), (QStringList{"Mozo", "Salón", "0"}));
    EXPECT_TRUE(m.guion.mostrados.empty());
}

TEST_F(RolControllerTest, EliminarPreguntaYRespetaLaRegla) {
    auto c = controlador();
    // Answering no leaves the question as the single message, and the role stays.
    m.guion.responder_pregunta(false);
    vista.solicitar_eliminar(rol_admin);
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].tipo, Tipo::PREGUNTA);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Eliminar rol");
    EXPECT_EQ(m.guion.mostrados[0].texto, "¿Seguro que querés eliminar este rol? Esta acción no se puede deshacer.");
    EXPECT_EQ(m.guion.mostrados[0].extra, "no");  // No is the default

    m.guion.responder_pregunta(true);
    vista.solicitar_eliminar(rol_admin);
    // One earlier question, plus this question and the refusal: three messages.
    ASSERT_EQ(m.guion.mostrados.size(), 3u);
    EXPECT_EQ(m.guion.mostrados[2].titulo, "No se pudo eliminar el rol");
    EXPECT_EQ(m.guion.mostrados[2].texto,
              "No se puede eliminar un rol con usuarios asignados. Reasigná esos usuarios a otro rol primero.");

    // Added through the repository, so the table has not been told about it; the deletion goes by
    // id and works all the same.
    const int64_t libre = agregar_rol("Libre").id;
    m.guion.responder_pregunta(true);
    vista.solicitar_eliminar(libre);
    c->recargar();
    EXPECT_EQ(vista.tabla()->rowCount(), 1);
    // A successful deletion adds its question and no notice: 3 + 1 = 4.
    EXPECT_EQ(m.guion.mostrados.size(), 4u);
}

TEST_F(RolControllerTest, UnRolInexistenteSeInformaYSinPermisoNadaSeMuestra) {
    auto c = controlador();
    vista.solicitar_editar(999);
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "No encontrado");
    EXPECT_EQ(m.guion.mostrados[0].texto, "El rol 999 no existe");

    // `admin` itself does not change, so the refusal below shows that permissions are looked up in
    // the stored role.
    roles.asignar_permisos(rol_admin, {});
    ctx->commit();
    // A fresh view, since the first one still holds the rows loaded earlier.
    RolesView otra;
    RolController sin_permiso(otra, servicio, admin);
    EXPECT_EQ(otra.tabla()->rowCount(), 0);
    sin_permiso.recargar();
    // Construction was silent: the second message comes from the explicit `recargar`.
    ASSERT_EQ(m.guion.mostrados.size(), 2u);
    EXPECT_EQ(m.guion.mostrados[1].titulo, "Sin permiso");
}

}  // namespace
}  // namespace varnel
