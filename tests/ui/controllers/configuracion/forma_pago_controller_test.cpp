/*
 * Drives the payment-method settings screen from simulated clicks, keystrokes and view signals,
 * through the controller and service, down to a SQL repository. Each test builds the controller
 * for one user, leaves a callback that fills in the dialog when it opens, and then triggers an
 * action on the view. Results are checked in the visible table, in the scripted message log and,
 * where persistence matters, in a record read back through a separate database context. The last
 * test adds supervisor elevation with a clock that the test moves by hand.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "infrastructure/repositories/sql_forma_pago_repository.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "services/autorizacion.h"
#include "services/forma_pago_service.h"
#include "support/base_formas_pago.h"
#include "support/mensajes_guionados.h"
#include "ui/controllers/configuracion/forma_pago_controller.h"
#include "ui/elevacion_supervisor.h"
#include "ui/views/configuracion/forma_pago_form_dialog.h"
#include "ui/views/configuracion/formas_pago_view.h"
#include "ui/widgets/spin_decimal.h"

namespace varnel {
namespace {

using Tipo = MensajesGuionados::Tipo;

// Expected warning text when authorization ends in refusal; the supervisor test compares it whole,
// for both creating and editing.
const QString SIN_PERMISO = "Tu usuario no tiene permiso para configurar el color principal de la interfaz.";

// Ctrl+A selects what the field already holds, so the typed text replaces it. Without that step,
// keystrokes would mix with a loaded name or a spin box's current value.
void escribir(QWidget* campo, const QString& texto) {
    QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(campo, texto);
}

// Reaches the entry with arrow keys, as a user would, instead of setting the index. The label must
// match an entry exactly: findText returns -1 for an unknown one, and the second loop can't bring
// the index down to that.
void elegir_tipo(FormaPagoFormDialog& form, const QString& etiqueta) {
    QComboBox* combo = form.tipo_combo();
    const int indice = combo->findText(etiqueta);
    while (combo->currentIndex() < indice) QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > indice) QTest::keyClick(combo, Qt::Key_Up);
}

// Both inputs are overwritten through escribir, so calls can follow one another whatever the
// previous one left in the fields. The coefficient is typed as text, which lets callers try a
// comma or a point as decimal separator.
void agregar_cuota(FormaPagoFormDialog& form, const QString& cantidad, const QString& coeficiente) {
    escribir(form.cantidad_input(), cantidad);
    escribir(form.coeficiente_input(), coeficiente);
    QTest::mouseClick(form.boton_agregar(), Qt::LeftButton);
}

class FormaPagoControllerTest : public ::testing::Test, public pruebas::BaseFormasPago {
protected:
    // The dialog runner is replaced right after construction, so it is in place before a test
    // clicks anything. The lambda holds the fixture through this; tests keep the returned pointer
    // in a local, which is destroyed before the fixture's members.
    std::unique_ptr<FormaPagoController> controlador(const Usuario& usuario) {
        auto c = std::make_unique<FormaPagoController>(vista, servicio, usuario);
        // Stands in for a modal run: the form is shown, filled and confirmed synchronously, so the
        // click that opened it returns only when the whole flow is over.
        c->ejecutar_formulario = [this](FormaPagoFormDialog& form) {
            form.show();
            // An empty callback plays the user cancelling: the form is shown but OK is never
            // pressed.
            if (!llenar) return false;
            llenar(form);
            QTest::mouseClick(form.boton_ok(), Qt::LeftButton);
            // Clicking OK is not enough to report success; the dialog itself must have accepted
            // the input.
            return form.result() == QDialog::Accepted;
        };
        return c;
    }

    // Reads the four text columns only; the fifth, "Acciones", is checked through its buttons.
    QStringList fila(int f) const {
        QStringList r;
        for (int c = 0; c < 4; ++c) r << vista.tabla()->item(f, c)->text();
        return r;
    }
    int fila_de(const QString& nombre) const {
        for (int f = 0; f < vista.tabla()->rowCount(); ++f) {
            if (vista.tabla()->item(f, 0)->text() == nombre) return f;
        }
        return -1;
    }
    // Reads through a new context rather than the fixture's ctx, so the check rests on what
    // reached the database. The name must exist, since id_de throws std::logic_error for an
    // unknown one.
    FormaPago guardada(const std::string& nombre) const {
        auto otro = base.contexto();
        return *SqlFormaPagoRepository(*otro).obtener_por_id(id_de(nombre));
    }

    MensajesGuionadosInstalados m;
    // Declaration order matters from here: the service is built from the repository and the
    // authorizer, so both must come before it.
    Autorizador autorizador{autorizacion};
    SqlFormaPagoRepository repo{*ctx};
    FormaPagoService servicio{repo, autorizador, uow};
    FormasPagoView vista;
    // Looked up each time a form opens, so a test can assign a new callback between two clicks on
    // the same controller.
    std::function<void(FormaPagoFormDialog&)> llenar;
};

TEST_F(FormaPagoControllerTest, LaTarjetaMuestraLasAdministradas) {
    auto c = controlador(encargado);
    QStringList textos;
    // Collects every label under the view, so adding or rewording one changes this expectation.
    for (auto* l : vista.findChildren<QLabel*>()) textos << l->text();
    EXPECT_EQ(textos, (QStringList{
                          "Formas de pago",
                          "Condiciones de pago que se ofrecen al cobrar una venta. Las de tipo Crédito pueden tener "
                          "un plan de cuotas con recargo.\nMercado Pago se configura en Configuración > Mercado "
                          "Pago y Cuenta Corriente es fija por cliente — ninguna de las dos se gestiona acá."}));
    EXPECT_EQ(vista.boton_nueva()->text(), "Nueva forma de pago");
    EXPECT_EQ(vista.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    QStringList columnas;
    for (int i = 0; i < vista.tabla()->columnCount(); ++i) columnas << vista.tabla()->horizontalHeaderItem(i)->text();
    EXPECT_EQ(columnas, (QStringList{"Nombre", "Tipo de aplicación", "Cuotas configuradas", "Estado", "Acciones"}));
    EXPECT_EQ(vista.tabla()->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    // No column title is cut.
    vista.resize(900, 400);
    vista.show();
    // Lets pending show and layout events run, so the widths measured next are the real ones.
    QCoreApplication::processEvents();
    // Starts at 1 because column 0 stretches over the remaining space.
    for (int i = 1; i < vista.tabla()->columnCount(); ++i) {
        EXPECT_GE(vista.tabla()->columnWidth(i), vista.tabla()->horizontalHeader()->sectionSizeHint(i)) << i;
    }
    EXPECT_EQ(vista.tabla()->verticalHeader()->defaultSectionSize(), 38);
    EXPECT_GE(vista.tabla()->minimumHeight(), 160);

    // Only three rows appear: "Cuenta Corriente" and "Mercado Pago" also exist in the database, as
    // the rejection test shows, but are not listed.
    ASSERT_EQ(vista.tabla()->rowCount(), 3);
    EXPECT_EQ(fila(0), (QStringList{"Efectivo", "Efectivo", "—", "Activa"}));
    EXPECT_EQ(fila(2)[0], "Transferencia");
    EXPECT_EQ(vista.boton_editar(1)->accessibleName(), "Editar: Tarjeta");
    EXPECT_EQ(vista.boton_editar(1)->toolTip(), "Editar: Tarjeta");
    EXPECT_EQ(vista.boton_estado(1)->accessibleName(), "Dar de baja: Tarjeta");
    EXPECT_EQ(vista.boton_estado(1)->size(), QSize(30, 30));
}

TEST_F(FormaPagoControllerTest, AltaYEdicionDeUnPlanDeCuotas) {
    auto c = controlador(encargado);
    llenar = [](FormaPagoFormDialog& f) {
        // The surrounding spaces are deliberate; the row and the lookup below expect plain "Visa".
        QTest::keyClicks(f.nombre_input(), " Visa ");
        elegir_tipo(f, "Crédito");
        // Entered as 12, 3, 6 with mixed decimal separators; the stored plan must come back
        // ordered by number of instalments, so index 0 is 3 and index 2 is 12.
        agregar_cuota(f, "12", "1,6");
        agregar_cuota(f, "3", "1.17");
        agregar_cuota(f, "6", "1.3");
    };
    QTest::mouseClick(vista.boton_nueva(), Qt::LeftButton);
    ASSERT_EQ(vista.tabla()->rowCount(), 4);
    EXPECT_EQ(fila(3), (QStringList{"Visa", "Crédito", "3", "Activa"}));
    FormaPago visa = guardada("Visa");
    EXPECT_EQ(visa.tipo, "credito");
    ASSERT_EQ(visa.cuotas.size(), 3u);
    EXPECT_EQ(visa.cuotas[0].cantidad_cuotas, 3);
    EXPECT_EQ(visa.cuotas[2].cantidad_cuotas, 12);

    // Away to "Débito" and back keeps the rows; the stored order is loaded; one is removed.
    llenar = [](FormaPagoFormDialog& f) {
        EXPECT_EQ(f.tabla_cuotas()->item(0, 0)->text(), "3");
        elegir_tipo(f, "Débito");
        elegir_tipo(f, "Crédito");
        // Row 1 of 3, 6, 12 is the 6-instalment entry, which leaves 3 and 12.
        f.tabla_cuotas()->selectRow(1);
        QTest::mouseClick(f.boton_quitar(), Qt::LeftButton);
    };
    QTest::mouseClick(vista.boton_editar(3), Qt::LeftButton);
    EXPECT_EQ(fila(3), (QStringList{"Visa", "Crédito", "2", "Activa"}));
    visa = guardada("Visa");
    // Index 1 is now the 12-instalment entry, whose "1,6" reads back with four decimals.
    EXPECT_EQ(visa.cuotas[1].coeficiente.to_string(), "1.6000");

    llenar = [](FormaPagoFormDialog& f) { elegir_tipo(f, "Débito"); };
    QTest::mouseClick(vista.boton_editar(3), Qt::LeftButton);
    EXPECT_EQ(fila(3), (QStringList{"Visa", "Débito", "—", "Activa"}));
    // Saving under a type other than "Crédito" discards the instalment plan.
    EXPECT_TRUE(guardada("Visa").cuotas.empty());
    EXPECT_EQ(guardada("Visa").tipo, "credito");
    EXPECT_TRUE(m.guion.mostrados.empty());
}

TEST_F(FormaPagoControllerTest, LosRechazosSeMuestranConSuTitulo) {
    auto c = controlador(encargado);
    // Differs from the existing "Efectivo" only in case, so this covers case-insensitive
    // uniqueness; the message quotes the name as typed.
    llenar = [](FormaPagoFormDialog& f) { QTest::keyClicks(f.nombre_input(), "EFECTIVO"); };
    QTest::mouseClick(vista.boton_nueva(), Qt::LeftButton);
    llenar = [](FormaPagoFormDialog& f) { escribir(f.nombre_input(), "transferencia"); };
    QTest::mouseClick(vista.boton_editar(1), Qt::LeftButton);
    // These three signals are emitted directly because no table row, and so no button, exists for
    // those ids.
    emit vista.solicitar_editar(id_de("Cuenta Corriente"));
    emit vista.solicitar_baja(999);
    emit vista.solicitar_reactivar(id_de("Mercado Pago"));

    ASSERT_EQ(m.guion.mostrados.size(), 5u);
    const std::pair<QString, QString> esperados[] = {
        {"No se pudo agregar", "Ya existe una forma de pago llamada \"EFECTIVO\"."},
        {"No se pudo actualizar", "Ya existe una forma de pago llamada \"transferencia\"."},
        {"No encontrada", "La forma de pago ya no existe"},
        {"No se pudo dar de baja", "La forma de pago 999 no existe"},
        {"No se pudo reactivar",
         "Esta forma de pago no se gestiona desde acá — Mercado Pago se configura en Configuración > Mercado Pago "
         "y Cuenta Corriente es fija por cliente."},
    };
    // Messages are compared by position, so the expected list must follow the order of the actions
    // above.
    for (size_t i = 0; i < m.guion.mostrados.size(); ++i) {
        EXPECT_EQ(m.guion.mostrados[i].tipo, Tipo::ADVERTENCIA);
        EXPECT_EQ(m.guion.mostrados[i].titulo, esperados[i].first);
        EXPECT_EQ(m.guion.mostrados[i].texto, esperados[i].second);
    }
    EXPECT_EQ(vista.tabla()->rowCount(), 3);
    EXPECT_EQ(fila(1)[0], "Tarjeta");

    // Cancel ends the flow without a call.
    llenar = nullptr;
    QTest::mouseClick(vista.boton_nueva(), Qt::LeftButton);
    EXPECT_EQ(m.guion.mostrados.size(), 5u);
}

TEST_F(FormaPagoControllerTest, BajaYReactivacionCambianLaFila) {
    auto c = controlador(encargado);
    // Deactivating keeps the row in place with its state changed, so the same button index serves
    // to reactivate it.
    QTest::mouseClick(vista.boton_estado(0), Qt::LeftButton);
    EXPECT_EQ(fila(0), (QStringList{"Efectivo", "Efectivo", "—", "Inactiva"}));
    for (int col = 0; col < 4; ++col) {
        EXPECT_EQ(vista.tabla()->item(0, col)->foreground().color(), QColor("#94a3b8"));
    }
    EXPECT_EQ(vista.boton_estado(0)->accessibleName(), "Reactivar: Efectivo");
    EXPECT_FALSE(guardada("Efectivo").activa);

    QTest::mouseClick(vista.boton_estado(0), Qt::LeftButton);
    EXPECT_EQ(fila(0)[3], "Activa");
    EXPECT_EQ(vista.boton_estado(0)->accessibleName(), "Dar de baja: Efectivo");
    EXPECT_TRUE(guardada("Efectivo").activa);
    EXPECT_TRUE(m.guion.mostrados.empty());
}

TEST_F(FormaPagoControllerTest, UnCodigoDeSupervisorRechazadoDejaLaListaVacia) {
    Argon2PasswordHasher hasher{ParametrosArgon2{1, 64, 1}};
    // Gives the encargado's role a user whose code is "1234"; the "9999" typed later does not
    // match it.
    agregar_usuario("jefa", encargado.rol_id, hasher.hashear("1234"));
    // The clock lambda captures this variable by reference, so adding to it moves time forward
    // without waiting.
    ElevacionSupervisor::Instante ahora{};
    ElevacionSupervisor elevacion{usuarios, roles, auditoria, hasher, [&] { return ahora; }};
    // Only a reference is stored, so elevacion must outlive each authorized call; the controller,
    // declared later, is destroyed first.
    autorizador.elevador = std::ref(elevacion);

    // Queued before the controller exists because constructing it loads the list, which already
    // asks the cajero for a supervisor code.
    m.guion.responder_texto(std::nullopt);
    auto c = controlador(cajero);
    EXPECT_EQ(vista.tabla()->rowCount(), 0);

    ahora += std::chrono::seconds(5);  // past the remembered refusal
    // A wrong code leads to a second prompt, so two answers are needed: the bad code, then none.
    m.guion.responder_texto(QStringLiteral("9999"));
    m.guion.responder_texto(std::nullopt);
    llenar = [](FormaPagoFormDialog& f) { QTest::keyClicks(f.nombre_input(), "Cheque"); };
    QTest::mouseClick(vista.boton_nueva(), Qt::LeftButton);

    // One prompt from loading the list, then prompt, invalid-code notice, prompt and final warning
    // from the attempt to create.
    ASSERT_EQ(m.guion.mostrados.size(), 5u);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Autorización de supervisor");
    EXPECT_EQ(m.guion.mostrados[1].titulo, "Autorización de supervisor");
    EXPECT_EQ(m.guion.mostrados[2].titulo, "Código inválido");
    EXPECT_EQ(m.guion.mostrados[3].titulo, "Autorización de supervisor");
    EXPECT_EQ(m.guion.mostrados[4].tipo, Tipo::ADVERTENCIA);
    EXPECT_EQ(m.guion.mostrados[4].titulo, "No se pudo agregar");
    EXPECT_EQ(m.guion.mostrados[4].texto, SIN_PERMISO);
    // The lookup throws because the refused record was never stored.
    EXPECT_THROW(id_de("Cheque"), std::logic_error);
    EXPECT_EQ(vista.tabla()->rowCount(), 0);

    // Editing asks too; refused, nothing opens.
    ahora += std::chrono::seconds(5);
    m.guion.responder_texto(std::nullopt);
    // Must not be empty: the runner calls it if a form opens, which turns an unexpected dialog
    // into a test failure.
    llenar = [](FormaPagoFormDialog&) { ADD_FAILURE() << "the form opened"; };
    emit vista.solicitar_editar(id_de("Efectivo"));
    // Two more than before: one prompt and the warning.
    ASSERT_EQ(m.guion.mostrados.size(), 7u);
    EXPECT_EQ(m.guion.mostrados[6].titulo, "No se pudo actualizar");
    EXPECT_EQ(m.guion.mostrados[6].texto, SIN_PERMISO);
    // All four queued answers were used, matching the four prompts shown.
    EXPECT_TRUE(m.guion.guion_agotado());
}

}  // namespace
}  // namespace varnel
