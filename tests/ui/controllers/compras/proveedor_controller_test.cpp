/*
 * Drives the supplier screen through its own buttons over the real service and SQL repository,
 * then checks the table, the captured message boxes and the stored rows. The fixture replaces the
 * controller's modal form run with a loop that takes lambdas from `pasos`, lets each one edit the
 * form and clicks OK after it. Suppliers stored before `controlador()` is called are in the table
 * right after it, so each test saves its rows first. Steps must be queued before the click that
 * opens the form, because the whole form run happens inside that click.
 */
#include "ui/controllers/compras/proveedor_controller.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "domain/permisos/permisos.h"
#include "infrastructure/repositories/sql_proveedor_repository.h"
#include "services/autorizacion.h"
#include "services/proveedor_service.h"
#include "support/base_usuarios.h"
#include "support/mensajes_guionados.h"
#include "ui/views/compras/proveedor_form_dialog.h"
#include "ui/views/compras/proveedores_view.h"

namespace varnel {
namespace {

class ProveedorControllerTest : public ::testing::Test, public pruebas::BaseUsuarios {
protected:
    // The tests create, edit and reactivate as this user, so they also pin that these two
    // permissions are enough for all three.
    ProveedorControllerTest() {
        admin = agregar_usuario("admin",
                                agregar_rol("Admin", {permisos::PRODUCTOS_VER, permisos::PRODUCTOS_CREAR}).id);
    }

    Proveedor guardado(const std::string& nombre, const char* codigo, bool activo = true) {
        Proveedor p;
        p.razon_social = nombre;
        p.codigo = codigo;
        p.activo = activo;
        Proveedor r = repo.guardar(p);
        // The repository is called directly, without the service and its `uow`, so nothing else
        // here commits the row.
        ctx->commit();
        return r;
    }

    std::unique_ptr<ProveedorController> controlador() {
        auto c = std::make_unique<ProveedorController>(vista, servicio, repo, admin);
        c->ejecutar_formulario = [this](ProveedorFormDialog& form) {
            // One modal run: the steps go on in it until OK is accepted; none left cancels.
            form.setResult(QDialog::Rejected);
            // `show` returns at once, so the steps can run in this thread. The reset above matters
            // when the same form comes back after an accepted run: the old result would make a
            // refused OK look accepted.
            form.show();
            while (!pasos.empty()) {
                // Copied before the erase, which would leave a reference to the front element
                // dangling.
                auto paso = pasos.front();
                pasos.erase(pasos.begin());
                paso(form);
                QTest::mouseClick(form.boton_ok(), Qt::LeftButton);
                if (form.result() == QDialog::Accepted) return true;
            }
            return false;
        };
        return c;
    }

    QStringList fila(int f) const {
        QStringList r;
        for (int c = 0; c < 6; ++c) r << vista.tabla()->item(f, c)->text();
        return r;
    }

    // Members are built in this order: `servicio` takes `repo` and `autorizador`, so both must
    // stay above it.
    MensajesGuionadosInstalados m;
    SqlProveedorRepository repo{*ctx};
    Autorizador autorizador{autorizacion};
    ProveedorService servicio{repo, autorizador, uow};
    ProveedoresView vista;
    Usuario admin;
    std::vector<std::function<void(ProveedorFormDialog&)>> pasos;
};

TEST_F(ProveedorControllerTest, InactivosEnGrisYReactivar) {
    guardado("Lácteos del Sur", "1", false);
    guardado("Panadería Norte", "2");
    auto c = controlador();
    EXPECT_EQ(fila(0), (QStringList{"1", "Lácteos del Sur", "", "Responsable Inscripto", "", "Inactivo"}));
    EXPECT_EQ(vista.tabla()->item(0, 1)->foreground().color(), QColor("#94a3b8"));
    vista.tabla()->selectRow(0);
    vista.boton_reactivar()->click();
    EXPECT_EQ(fila(0).back(), "Activo");
    EXPECT_NE(vista.tabla()->item(0, 1)->foreground().color(), QColor("#94a3b8"));

    // Words match in any order and case: "norte PAN" finds "Panadería Norte".
    QTest::keyClicks(vista.busqueda_input, "norte PAN");
    ASSERT_EQ(vista.tabla()->rowCount(), 1);
    EXPECT_EQ(fila(0)[1], "Panadería Norte");
    QTest::keyClick(vista.busqueda_input, Qt::Key_Escape);
    EXPECT_EQ(vista.tabla()->rowCount(), 2);
    EXPECT_TRUE(m.guion.mostrados.empty());
}

TEST_F(ProveedorControllerTest, GuardadoRechazadoReabreElMismoFormularioConLoEscrito) {
    guardado("Uno", "1");
    guardado("Dos", "2");
    guardado("Cuatro", "4");
    auto c = controlador();
    QString codigo_propuesto;
    // Codes 1, 2 and 4 are taken, so the proposal is the first gap, 3, and not 5.
    pasos.push_back([&](ProveedorFormDialog& f) {
        codigo_propuesto = f.codigo_input()->text();
        QTest::keyClicks(f.codigo_input(), "a");  // letters are refused
        QTest::keyClicks(f.razon_social_input(), "   ");
    });
    pasos.push_back([&](ProveedorFormDialog& f) {
        EXPECT_TRUE(f.isVisible());
        f.razon_social_input()->setText(" Distribuidora ");
        f.cuit_input()->setText("20-12345678-5");
        f.telefono_input()->setText("555-1234");
        f.tipo_combo()->setCurrentIndex(1);
    });
    pasos.push_back([&](ProveedorFormDialog& f) {
        EXPECT_EQ(f.razon_social_input()->text(), " Distribuidora ");
        EXPECT_EQ(f.cuit_input()->text(), "20-12345678-5");
        EXPECT_EQ(f.telefono_input()->text(), "555-1234");
        EXPECT_EQ(f.tipo_combo()->currentText(), "Servicios (conceptos)");
        // An emptied code is filled in on saving: the supplier is stored with 3 again.
        f.codigo_input()->clear();
        // The check digit decides: the weights 5,4,3,2,7,6,5,4,3,2 over 2012345678 add up to 148,
        // 148 mod 11 is 5 and 11 - 5 is 6, so the earlier 5 is refused.
        f.cuit_input()->setText("20-12345678-6");
    });
    vista.boton_nuevo()->click();
    EXPECT_EQ(codigo_propuesto, "3");
    ASSERT_EQ(m.guion.mostrados.size(), 2u);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Datos incompletos");
    EXPECT_EQ(m.guion.mostrados[0].texto, "La razón social es obligatoria");
    EXPECT_EQ(m.guion.mostrados[1].titulo, "Revisá los datos del proveedor");
    EXPECT_TRUE(m.guion.mostrados[1].texto.startsWith("CUIT inválido: "));
    // The new supplier is last although its code 3 is below 4, so the list is not ordered by code.
    // Selecting table row 3 further down relies on the same position.
    const Proveedor nuevo = repo.listar_todos().back();
    EXPECT_EQ(nuevo.razon_social, "Distribuidora");
    EXPECT_EQ(nuevo.codigo, "3");
    EXPECT_EQ(nuevo.cuit, "20123456786");
    EXPECT_EQ(nuevo.tipo, "servicios");
    EXPECT_EQ(vista.tabla()->rowCount(), 4);

    // Editing to a code already used is refused and the form comes back.
    m.guion.mostrados.clear();
    vista.tabla()->selectRow(3);
    pasos.push_back([](ProveedorFormDialog& f) { f.codigo_input()->setText("1"); });
    pasos.push_back([](ProveedorFormDialog& f) {
        EXPECT_EQ(f.codigo_input()->text(), "1");
        f.codigo_input()->setText("9");
    });
    vista.boton_editar()->click();
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].texto, "Ya existe un proveedor con el código '1'");
    EXPECT_EQ(repo.obtener_por_id(*nuevo.id)->codigo, "9");
}

}  // namespace
}  // namespace varnel
