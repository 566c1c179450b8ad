/*
 * Drives the customers screen through its real view, services and database, with the edit form and
 * the message boxes replaced by hooks so that nothing waits for a person. A test stores customers,
 * builds a controller for one user, then clicks buttons or emits the view's signals. The outcome
 * is read from three places: the table, the warnings recorded in the message script, and the
 * committed customer. Customers have to be stored before the controller is built if they are to
 * appear in its first load. Steps for the form have to be queued before the click that opens it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include "domain/permisos/permisos.h"
#include "ui/controllers/clientes/cliente_controller.h"
#include "ui/views/clientes/cliente_form_dialog.h"
#include "ui/views/clientes/clientes_fixture.h"
#include "ui/views/clientes/clientes_view.h"

namespace varnel {
namespace {

using Tipo = MensajesGuionados::Tipo;

// The base fixture supplies the services, the users and the message script m; this class adds the
// view and the queue of form steps. The controller is built inside each test because its
// constructor already fills the table for the given user, so both the stored customers and the
// user's permissions matter at that moment.
class ClienteControllerTest : public pruebas::ClientesUiTest {
protected:
    // Each run of the form calls the next step; a step answers whether to save (else the run
    // is cancelled).
    std::unique_ptr<ClienteController> controlador(const Usuario& usuario) {
        // The controller works on the fixture's own view, so a test acts on vista and checks
        // vista, and keeps the returned pointer alive for as long as the view has to respond.
        auto c = std::make_unique<ClienteController>(vista, servicio, clientes, caja_service, usuario);
        c->ejecutar_formulario = [this](ClienteFormDialog& form) {
            form.show();
            // With no step left the run counts as cancelled, so a controller that reopens the form
            // once too often ends there and does not loop.
            if (pasos.empty()) return false;
            // The step is copied out before erase destroys the stored function, and removed before
            // it runs, so a reopened form meets the next step.
            auto paso = pasos.front();
            pasos.erase(pasos.begin());
            if (!paso(form)) return false;
            QTest::mouseClick(form.boton_guardar(), Qt::LeftButton);
            // The click on save may be turned down by the form itself; the dialog's result, not
            // the click, decides what the controller is told.
            return form.result() == QDialog::Accepted;
        };
        return c;
    }

    // Matches the end of the name column because the default customer carries a star in front of
    // its name: "★  Consumidor Final" is still found by "Consumidor Final". The first match wins
    // and -1 means that no row ends with the text. Rows are looked up again after an action, since
    // a reload may move them.
    int fila_de(const QString& texto) const {
        for (int f = 0; f < vista.tabla()->rowCount(); ++f) {
            if (vista.tabla()->item(f, 1)->text().endsWith(texto)) return f;
        }
        return -1;
    }
    void seleccionar(const QString& texto) { vista.tabla()->selectRow(fila_de(texto)); }
    // Keeps the warnings alone, as "title | text", so information messages do not disturb a
    // comparison.
    QStringList advertencias() const {
        QStringList r;
        for (const auto& m : m.guion.mostrados) {
            if (m.tipo == Tipo::ADVERTENCIA) r << m.titulo + " | " + m.texto;
        }
        return r;
    }

    ClientesView vista;
    // Consumed from the front, one per opening of the form; an empty queue after the action shows
    // that every expected opening took place.
    std::vector<std::function<bool(ClienteFormDialog&)>> pasos;
};

TEST_F(ClienteControllerTest, FilaPredeterminadaPintadaYLeida) {
    agregar_cliente("Inactivo SA", "10", false);
    auto c = controlador(encargado);
    // The view needs a real size and has to be shown, as pixels of the painted table are read
    // further down.
    vista.resize(900, 500);
    vista.show();
    ASSERT_EQ(vista.tabla()->rowCount(), 3);
    QStringList columnas;
    for (int i = 0; i < 5; ++i) columnas << vista.tabla()->horizontalHeaderItem(i)->text();
    EXPECT_EQ(columnas, (QStringList{"Código", "Razón social", "Condición IVA", "Email", "Estado"}));
    EXPECT_EQ(vista.busqueda_input->placeholderText(), "Buscar por razón social...");

    const int cf = fila_de("Consumidor Final");
    EXPECT_EQ(vista.tabla()->item(cf, 1)->text(), "★  Consumidor Final");
    EXPECT_EQ(vista.tabla()->item(cf, 2)->text(), "Consumidor Final");
    EXPECT_EQ(vista.tabla()->item(cf, 0)->text(), "1");
    EXPECT_EQ(vista.tabla()->item(cf, 4)->text(), "Activo");
    EXPECT_EQ(vista.tabla()->item(cf, 1)->font().weight(), QFont::DemiBold);
    const int eventual = fila_de("Eventual (No fiscal)");
    // A customer without a code shows a dash and not an empty cell.
    EXPECT_EQ(vista.tabla()->item(eventual, 0)->text(), "-");
    const int inactivo = fila_de("Inactivo SA");
    EXPECT_EQ(vista.tabla()->item(inactivo, 4)->text(), "Inactivo");
    for (int col = 0; col < 5; ++col) {
        EXPECT_EQ(vista.tabla()->item(inactivo, col)->foreground().color(), QColor("#94a3b8"));
    }

    // The delegate paints the yellow under the default row while it is not selected.
    vista.tabla()->clearSelection();
    // The item's rectangle is in viewport coordinates, so the viewport is what gets grabbed. The
    // sample lies 3 pixels inside the right edge of the last column, halfway down, to stay off the
    // text and the cell border. The picture is taken anew on each call, which lets the same lambda
    // check before and after a selection.
    const auto fondo = [&](int fila) {
        const QRect celda = vista.tabla()->visualItemRect(vista.tabla()->item(fila, 4));
        const QImage imagen = vista.tabla()->viewport()->grab().toImage();
        return imagen.pixelColor(celda.right() - 3, celda.center().y());
    };
    EXPECT_EQ(fondo(cf), QColor("#fde68a"));
    EXPECT_NE(fondo(eventual), QColor("#fde68a"));
    // The selection colour has to win over the yellow, or the user could not see that the default
    // row is selected.
    seleccionar("Consumidor Final");
    EXPECT_NE(fondo(cf), QColor("#fde68a"));

    // Marking another customer moves the star.
    seleccionar("Eventual (No fiscal)");
    QTest::mouseClick(vista.boton_predeterminado(), Qt::LeftButton);
    EXPECT_EQ(vista.tabla()->item(fila_de("Eventual (No fiscal)"), 1)->text(), "★  Eventual (No fiscal)");
    // The old default loses its star as the new one gains it, so there is one default at a time.
    EXPECT_EQ(vista.tabla()->item(fila_de("Consumidor Final"), 1)->text(), "Consumidor Final");
    vista.tabla()->clearSelection();
    EXPECT_EQ(fondo(fila_de("Eventual (No fiscal)")), QColor("#fde68a"));
    EXPECT_TRUE(advertencias().isEmpty());
}

TEST_F(ClienteControllerTest, ProtegidosYDobleClic) {
    const int64_t inactivo = agregar_cliente("Inactivo SA", "10", false).id.value();
    auto c = controlador(encargado);
    // The spy has to exist before the double clicks, as it records only what is emitted from then
    // on.
    QSignalSpy cargar(&vista, &ClientesView::solicitar_cargar_en_venta);
    seleccionar("Consumidor Final");
    EXPECT_FALSE(vista.boton_baja()->isEnabled());
    EXPECT_FALSE(vista.boton_reactivar()->isEnabled());
    EXPECT_TRUE(vista.boton_editar()->isEnabled());
    seleccionar("Inactivo SA");
    // Baja is enabled even though this customer is already inactive, so the button cannot be read
    // as a sign of the customer's state.
    EXPECT_TRUE(vista.boton_baja()->isEnabled());
    EXPECT_TRUE(vista.boton_reactivar()->isEnabled());

    // Emitting the table's signal stands for the double click and needs no cell position on
    // screen. An inactive customer must not be loaded into a sale; once reactivated, the same
    // gesture sends its id.
    emit vista.tabla()->cellDoubleClicked(fila_de("Inactivo SA"), 1);
    EXPECT_EQ(cargar.size(), 0);
    QTest::mouseClick(vista.boton_reactivar(), Qt::LeftButton);
    EXPECT_TRUE(confirmado_cliente(inactivo).activo);
    emit vista.tabla()->cellDoubleClicked(fila_de("Inactivo SA"), 1);
    ASSERT_EQ(cargar.size(), 1);
    EXPECT_EQ(cargar[0][0].toLongLong(), inactivo);

    // The system consumer's refusal reaches the screen as it is, should the button be used.
    emit vista.solicitar_baja(id_de("Consumidor Final"));
    EXPECT_EQ(advertencias(), QStringList{"No se pudo dar de baja | Consumidor Final es un cliente del sistema y no "
                                          "se puede dar de baja."});
}

TEST_F(ClienteControllerTest, BusquedaEnCadaEdicionYEscape) {
    agregar_cliente("Ferreteria Lopez", "10");
    auto c = controlador(encargado);
    vista.show();
    QTest::keyClicks(vista.busqueda_input, "lopez");
    EXPECT_EQ(vista.tabla()->rowCount(), 1);
    // "lope" still matches the one customer; Escape then empties the field and brings back the two
    // base customers and the added one.
    QTest::keyClick(vista.busqueda_input, Qt::Key_Backspace);
    EXPECT_EQ(vista.tabla()->rowCount(), 1);
    QTest::keyClick(vista.busqueda_input, Qt::Key_Escape);
    EXPECT_TRUE(vista.busqueda_input->text().isEmpty());
    EXPECT_EQ(vista.tabla()->rowCount(), 3);
}

TEST_F(ClienteControllerTest, SinPermisoSalvoEnElPrimerLlenado) {
    // The role holds a sales permission and none for customers. Building the controller then
    // leaves the table empty without a message, while an explicit reload explains the refusal.
    const Usuario ajeno = agregar_usuario("ajeno", agregar_rol("Sin clientes", {permisos::VENTAS_COBRAR}).id);
    auto c = controlador(ajeno);
    EXPECT_EQ(vista.tabla()->rowCount(), 0);
    EXPECT_TRUE(m.guion.mostrados.empty());
    c->recargar();
    EXPECT_EQ(advertencias(), QStringList{"Sin permiso | " + QString::fromStdString(Autorizador::mensaje_rechazo(
                                                                 permisos::CLIENTES_VER))});
}

TEST_F(ClienteControllerTest, AltaReabreElMismoFormularioTrasUnCodigoRepetido) {
    auto c = controlador(encargado);
    std::vector<ClienteFormDialog*> vistos;
    pasos.push_back([&](ClienteFormDialog& f) {
        vistos.push_back(&f);
        EXPECT_EQ(f.codigo_input()->text(), "2");  // the next free code
        // Code 1 belongs to Consumidor Final, so the save is refused as a duplicate. The step
        // still answers true, because the refusal comes after the form has accepted the data.
        escribir(f.codigo_input(), "1");
        escribir(f.razon_social_input(), "Nueva SA");
        // The check digit is valid: the weighted sum of the first ten digits is 148, 148 mod 11 is
        // 5, and 11 - 5 gives 6.
        escribir(f.documento_input(), "20-12345678-6");
        escribir(f.telefono_input(), "3794 111111");
        f.condicion_iva_combo()->setCurrentIndex(1);
        return true;
    });
    pasos.push_back([&](ClienteFormDialog& f) {
        vistos.push_back(&f);
        EXPECT_EQ(f.codigo_input()->text(), "1");
        EXPECT_EQ(f.razon_social_input()->text(), "Nueva SA");
        EXPECT_EQ(f.documento_input()->text(), "20-12345678-6");
        EXPECT_EQ(f.telefono_input()->text(), "3794 111111");
        EXPECT_EQ(f.condicion_iva_combo()->currentText(), "Monotributista");
        escribir(f.codigo_input(), "50");
        return true;
    });
    QTest::mouseClick(vista.boton_nuevo(), Qt::LeftButton);
    ASSERT_EQ(vistos.size(), 2u);
    // One form serves both runs, which is how the typed values survive the refusal.
    EXPECT_EQ(vistos[0], vistos[1]);
    EXPECT_EQ(advertencias(), QStringList{"Revisá los datos del cliente | Ya existe un cliente con el código '1'"});
    const Cliente nuevo = confirmado_cliente(id_de("Nueva SA"));
    EXPECT_EQ(nuevo.codigo, "50");
    EXPECT_EQ(nuevo.tipo_doc, "CUIT");
    // The hyphens typed in the form are dropped before storing.
    EXPECT_EQ(nuevo.nro_doc, "20123456786");
    EXPECT_EQ(vista.tabla()->rowCount(), 3);
}

// An edit that also changes the active flag is two operations with separate permissions. The
// cashier may do the first but not the second, so the data is saved, the refusal is shown and the
// form opens again with what was typed.
TEST_F(ClienteControllerTest, EdicionConCambioDeEstadoSinPermisoDeBaja) {
    const int64_t id = agregar_cliente("Alfa", "10").id.value();
    auto c = controlador(cajero);
    pasos.push_back([&](ClienteFormDialog& f) {
        escribir(f.razon_social_input(), "Alfa editado");
        f.activo_check()->setChecked(false);
        return true;
    });
    pasos.push_back([&](ClienteFormDialog& f) {
        EXPECT_EQ(f.razon_social_input()->text(), "Alfa editado");
        EXPECT_FALSE(f.activo_check()->isChecked());
        // Cancelling the second run does not undo the update already committed by the first.
        return false;
    });
    seleccionar("Alfa");
    QTest::mouseClick(vista.boton_editar(), Qt::LeftButton);
    EXPECT_TRUE(pasos.empty());
    EXPECT_EQ(advertencias(), QStringList{"Revisá los datos del cliente | " +
                                          QString::fromStdString(Autorizador::mensaje_rechazo(
                                              permisos::CLIENTES_DAR_BAJA))});
    // The update stays saved and shows; the customer stays active.
    EXPECT_EQ(confirmado_cliente(id).razon_social, "Alfa editado");
    EXPECT_TRUE(confirmado_cliente(id).activo);
    EXPECT_GE(fila_de("Alfa editado"), 0);

    // The new controller replaces the cashier's on the same view, and this user's role allows the
    // deactivation.
    c = controlador(encargado);
    pasos.push_back([&](ClienteFormDialog& f) {
        f.activo_check()->setChecked(false);
        return true;
    });
    seleccionar("Alfa editado");
    QTest::mouseClick(vista.boton_editar(), Qt::LeftButton);
    EXPECT_FALSE(confirmado_cliente(id).activo);
}

TEST_F(ClienteControllerTest, NoEncontradoYAbridoresDeCuenta) {
    auto c = controlador(encargado);
    emit vista.solicitar_editar(999);
    EXPECT_EQ(advertencias(), QStringList{"No encontrado | El cliente 999 no existe"});

    std::vector<std::pair<std::string, QWidget*>> abiertos;
    c->abrir_cuenta_corriente = [&](const Cliente& cliente, const std::optional<Caja>& caja, QWidget* padre) {
        // No register is opened in this test, so the opener receives an empty value and the
        // account can still be viewed.
        EXPECT_FALSE(caja.has_value());
        abiertos.emplace_back("cuenta " + cliente.razon_social, padre);
    };
    c->abrir_cobranza = [&](const Cliente& cliente, const std::optional<Caja>&, QWidget* padre) {
        abiertos.emplace_back("cobranza " + cliente.razon_social, padre);
    };
    seleccionar("Eventual (No fiscal)");
    QTest::mouseClick(vista.boton_cuenta_corriente(), Qt::LeftButton);
    ClienteFormDialog* formulario = nullptr;
    pasos.push_back([&](ClienteFormDialog& f) {
        // The form's address is kept to check later that windows opened from the form have it as
        // parent, while those opened from the list have the view.
        formulario = &f;
        QTest::mouseClick(f.boton_ver_cuenta_corriente(), Qt::LeftButton);
        QTest::mouseClick(f.boton_registrar_cobranza(), Qt::LeftButton);
        // Both openers have already run by now, so they do not depend on the form being saved.
        return false;
    });
    QTest::mouseClick(vista.boton_editar(), Qt::LeftButton);
    ASSERT_EQ(abiertos.size(), 3u);
    EXPECT_EQ(abiertos[0], std::make_pair(std::string("cuenta Eventual (No fiscal)"), static_cast<QWidget*>(&vista)));
    EXPECT_EQ(abiertos[1].first, "cuenta Eventual (No fiscal)");
    EXPECT_EQ(abiertos[1].second, formulario);
    EXPECT_EQ(abiertos[2].first, "cobranza Eventual (No fiscal)");
}

}  // namespace
}  // namespace varnel
