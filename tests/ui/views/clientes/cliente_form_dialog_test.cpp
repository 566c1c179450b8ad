/*
 * Drives the customer form through its widgets: initial values, the registry lookup, checks on
 * saving, cancelling and the locked fields of the system customer. The lookup runs on a worker
 * thread, so a test first waits for the workers to end and then lets the event loop deliver the
 * answer to the form. The registry fake decides what comes back and can hold a query halfway,
 * while the scripted message layer answers questions and records what was shown. Values are read
 * back through the widgets or through datos(), which is what a save would use.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ui/relevo_hilo.h"
#include "ui/views/clientes/cliente_form_dialog.h"
#include "ui/widgets/campo_monto.h"
#include "ui/views/clientes/clientes_fixture.h"

namespace varnel {
namespace {

using Tipo = MensajesGuionados::Tipo;

class ClienteFormDialogTest : public pruebas::ClientesUiTest {
protected:
    // Sends the focus loss straight to the field, so the check that runs on leaving it does not
    // depend on which window the desktop has made active.
    static void salir_del_campo(QWidget* campo) {
        QFocusEvent salida(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(campo, &salida);
    }

    // Processes events until `listo` holds, the workers having ended first.
    static void esperar(const std::function<bool()>& listo) {
        // The order matters: once the workers have ended, their results can only be waiting in the
        // event queue, so a bounded number of rounds is enough. A failed ASSERT here leaves only
        // this helper, and the calling test goes on.
        ASSERT_TRUE(esperar_hilos_desprendidos(std::chrono::seconds(10)));
        for (int i = 0; i < 100 && !listo(); ++i) QApplication::processEvents();
        ASSERT_TRUE(listo());
    }
};

TEST_F(ClienteFormDialogTest, TextosYValoresInicialesDeUnClienteNuevo) {
    ClienteFormDialog form(std::nullopt, nullptr, &servicio, "7");
    EXPECT_EQ(form.windowTitle(), "Nuevo cliente");
    EXPECT_GE(form.width(), 900);
    QStringList etiquetas;
    // The labels are gathered by type and compared by text, so the test does not depend on their
    // place in the layout.
    for (auto* l : form.findChildren<QLabel*>()) etiquetas << l->text();
    for (const char* t : {"DATOS PRINCIPALES", "DATOS COMERCIALES", "Código *", "CUIT / DNI", "Razón social *",
                          "Nombre de fantasía", "Domicilio", "Localidad", "Provincia", "Código Postal", "Teléfono",
                          "Email", "Condición frente al IVA", "Tope de descuento (%)", "Monto máximo habilitado ($)",
                          "Si este cliente está desactivado, no podrá realizar compras."}) {
        EXPECT_TRUE(etiquetas.contains(QString::fromUtf8(t))) << t;
    }
    const std::pair<QLineEdit*, const char*> placeholders[] = {
        {form.documento_input(), "CUIT (11 díg.) o DNI"},
        {form.razon_social_input(), "Ingrese la razón social"},
        {form.nombre_fantasia_input(), "Ingrese el nombre de fantasía"},
        {form.domicilio_input(), "Calle, número, piso, departamento, etc."},
        {form.localidad_input(), "Localidad"},
        {form.codigo_postal_input(), "Ej: 3400"},
        {form.telefono_input(), "Ej: 3794 123456"},
        {form.limite_input(), "Vacío = sin límite"},
    };
    for (const auto& [campo, texto] : placeholders) EXPECT_EQ(campo->placeholderText(), QString::fromUtf8(texto));
    EXPECT_TRUE(form.email_input()->placeholderText().contains('@'));

    EXPECT_EQ(form.codigo_input()->text(), "7");
    EXPECT_EQ(form.tope_input()->text(), "0.00");
    EXPECT_EQ(form.condicion_iva_combo()->currentText(), "Responsable Inscripto");
    QStringList condiciones;
    for (int i = 0; i < form.condicion_iva_combo()->count(); ++i) condiciones << form.condicion_iva_combo()->itemText(i);
    EXPECT_EQ(condiciones, (QStringList{"Responsable Inscripto", "Monotributista", "Exento", "Consumidor Final"}));
    // The 25 entries are the prompt at index 0 and 24 provinces, which puts Tucumán at index 24.
    // The lookup test below relies on this count to see that a province was added.
    EXPECT_EQ(form.provincia_combo()->count(), 25);
    EXPECT_EQ(form.provincia_combo()->currentText(), "— Seleccionar provincia —");
    EXPECT_EQ(form.provincia_combo()->itemText(24), "Tucumán");
    // A new customer is active and that cannot be changed until it is edited. The limit stays
    // locked until credit is ticked, and the account button is not built at all, so its getter
    // gives null and callers must check it.
    EXPECT_TRUE(form.activo_check()->isChecked());
    EXPECT_FALSE(form.activo_check()->isEnabled());
    EXPECT_FALSE(form.limite_input()->isEnabled());
    EXPECT_EQ(form.boton_ver_cuenta_corriente(), nullptr);
    EXPECT_TRUE(form.estado_padron()->isHidden());
    EXPECT_EQ(form.boton_guardar()->text(), "Guardar cliente");
    EXPECT_TRUE(form.boton_guardar()->isDefault());

    // "Buscar" needs a service and exactly 11 digits.
    EXPECT_FALSE(form.boton_buscar()->isEnabled());
    // Hyphens do not count: this text has 11 digits, while the next one has 10 and switches the
    // button off again.
    escribir(form.documento_input(), "20-12345678-6");
    EXPECT_TRUE(form.boton_buscar()->isEnabled());
    escribir(form.documento_input(), "20-1234567-6");
    EXPECT_FALSE(form.boton_buscar()->isEnabled());
    // With no service the same 11 digits leave the button off, and with no suggested code the code
    // field starts empty.
    ClienteFormDialog sin_servicio(std::nullopt);
    EXPECT_TRUE(sin_servicio.codigo_input()->text().isEmpty());
    escribir(sin_servicio.documento_input(), "20123456786");
    EXPECT_FALSE(sin_servicio.boton_buscar()->isEnabled());
}

TEST_F(ClienteFormDialogTest, ElPadronLlenaSoloLoQueTrae) {
    ClienteFormDialog form(std::nullopt, nullptr, &servicio, "7");
    // These hand-made entries show the merge rule: a field present in the answer replaces what was
    // typed, and a field missing from it is left alone. The name is replaced by the answer below,
    // while the address and the phone survive.
    escribir(form.razon_social_input(), "Escrito a mano");
    form.domicilio_input()->setText("Junín 1200");
    escribir(form.telefono_input(), "3794 000000");
    escribir(form.documento_input(), "20-12345678-6");
    padron->responder(DatosPadron{.cuit = "20123456786",
                                  .razon_social = "PÉREZ JUAN",
                                  .condicion_iva = CondicionIva::MONOTRIBUTISTA,
                                  .localidad = "Goya",
                                  .provincia = "PROVINCIA DESCONOCIDA",
                                  .codigo_postal = "3450"});
    // The fake must be blocked before the click; otherwise the worker could finish before the busy
    // text and the disabled button are checked.
    padron->bloquear();
    QTest::mouseClick(form.boton_buscar(), Qt::LeftButton);
    EXPECT_EQ(form.boton_buscar()->text(), "Consultando…");
    EXPECT_FALSE(form.boton_buscar()->isEnabled());
    // Waiting until the query has reached the fake makes sure that releasing it frees this query
    // and not a later one.
    padron->esperar_consulta_en_curso();
    padron->soltar();
    esperar([&] { return !form.estado_padron()->isHidden(); });

    // The query carries bare digits, although the field keeps its hyphens, as checked further
    // down.
    EXPECT_EQ(padron->consultas(), std::vector<std::string>{"20123456786"});
    EXPECT_EQ(form.estado_padron()->text(), "✓ Datos traídos del padrón de AFIP.");
    EXPECT_EQ(form.boton_buscar()->text(), "Buscar");
    EXPECT_TRUE(form.boton_buscar()->isEnabled());
    EXPECT_EQ(form.razon_social_input()->text(), "PÉREZ JUAN");
    EXPECT_EQ(form.condicion_iva_combo()->currentText(), "Monotributista");
    EXPECT_EQ(form.domicilio_input()->text(), "Junín 1200");
    EXPECT_EQ(form.localidad_input()->text(), "Goya");
    // A province outside the list is appended and selected, taking the count from 25 to 26, so the
    // registry's value is not lost on saving.
    EXPECT_EQ(form.provincia_combo()->currentText(), "PROVINCIA DESCONOCIDA");
    EXPECT_EQ(form.provincia_combo()->count(), 26);
    EXPECT_EQ(form.codigo_postal_input()->text(), "3450");
    EXPECT_EQ(form.telefono_input()->text(), "3794 000000");
    EXPECT_EQ(form.documento_input()->text(), "20-12345678-6");

    padron->responder(std::nullopt);
    QTest::mouseClick(form.boton_buscar(), Qt::LeftButton);
    // The status label is already visible from the first lookup, so waiting for it would prove
    // nothing; the button going back to its normal text marks the end of this second one. An empty
    // answer changes the message and keeps the fields as they were.
    esperar([&] { return form.boton_buscar()->text() == "Buscar"; });
    EXPECT_EQ(form.estado_padron()->text(),
              "No se encontró el CUIT en el padrón, o el servicio no está disponible. Podés cargar los datos a mano.");
    EXPECT_EQ(form.razon_social_input()->text(), "PÉREZ JUAN");
}

TEST_F(ClienteFormDialogTest, CerrarElFormularioDuranteLaConsultaNoRompeNada) {
    // The raw pointer is taken before the move gives the shared one away, because the fake still
    // has to be released at the end.
    auto* crudo = padron.get();
    crudo->bloquear();
    auto propio = std::make_unique<ClienteService>(clientes, uow, std::move(padron), autorizador);
    auto form = std::make_unique<ClienteFormDialog>(std::nullopt, nullptr, propio.get(), "7");
    // The text has to reach 11 digits first, or the lookup button stays disabled and the click
    // starts no query.
    escribir(form->documento_input(), "20123456786");
    QTest::mouseClick(form->boton_buscar(), Qt::LeftButton);
    crudo->esperar_consulta_en_curso();
    // The form and the service go first; the worker still holds the port.
    form.reset();
    propio.reset();
    // Released only after both owners are gone, so the answer arrives for a form that no longer
    // exists. The event round at the end then runs whatever the worker posted, which must not
    // touch the destroyed form.
    crudo->soltar();
    ASSERT_TRUE(esperar_hilos_desprendidos(std::chrono::seconds(10)));
    QApplication::processEvents();
}

TEST_F(ClienteFormDialogTest, MarcaDelCuitAlSalirDelCampo) {
    ClienteFormDialog form(std::nullopt, nullptr, &servicio, "7");
    form.show();
    // The check digit for 20-12345678 is 6: the weights 5,4,3,2,7,6,5,4,3,2 add up to 148, the
    // remainder by 11 is 5, and 11 - 5 = 6. A final 5 is therefore wrong and marks the field.
    escribir(form.documento_input(), "20-12345678-5");
    salir_del_campo(form.documento_input());
    EXPECT_EQ(form.documento_input()->property("error").toString(), "true");
    EXPECT_EQ(form.documento_input()->toolTip(), "El CUIT tiene un dígito verificador inválido");
    // Eight digits are a DNI, which has no check digit, so leaving the field must remove both the
    // mark and the tooltip set before.
    escribir(form.documento_input(), "30.111.222");
    salir_del_campo(form.documento_input());
    EXPECT_NE(form.documento_input()->property("error").toString(), "true");
    EXPECT_TRUE(form.documento_input()->toolTip().isEmpty());
}

TEST_F(ClienteFormDialogTest, AvisosDeGuardarYLosDatosLeidos) {
    ClienteFormDialog form(std::nullopt, nullptr, &servicio, "");
    form.show();
    struct Caso {
        const char* razon;
        const char* codigo;
        const char* tope;
        const char* titulo;
        const char* texto;
    };
    // Each row breaks one rule and keeps the other fields valid, so the message can be tied to one
    // cause. Blanks count as empty, 100.5 is just over the upper bound, and a lone point, which is
    // no number, gets the same message as a value out of range.
    const Caso casos[] = {
        {"  ", "5", "1", "Datos incompletos", "La razón social es obligatoria"},
        {"Ana", " ", "1", "Datos incompletos", "El código es obligatorio"},
        {"Ana", "5", "100.5", "Datos inválidos", "El tope de descuento debe estar entre 0 y 100"},
        {"Ana", "5", ".", "Datos inválidos", "El tope de descuento debe estar entre 0 y 100"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        // setText bypasses the validators, so values that could not be typed still reach the
        // checks made on saving.
        form.razon_social_input()->setText(QString::fromUtf8(c.razon));
        form.codigo_input()->setText(QString::fromUtf8(c.codigo));
        form.tope_input()->setText(QString::fromUtf8(c.tope));
        // Cleared on each round so that the single recorded message belongs to this click.
        m.guion.mostrados.clear();
        QTest::mouseClick(form.boton_guardar(), Qt::LeftButton);
        ASSERT_EQ(m.guion.mostrados.size(), 1u);
        EXPECT_EQ(m.guion.mostrados[0].titulo, QString::fromUtf8(c.titulo));
        EXPECT_EQ(m.guion.mostrados[0].texto, QString::fromUtf8(c.texto));
        EXPECT_TRUE(form.isVisible());
    }

    // Now the values go in as keystrokes. Outer spaces are dropped from the name and the document,
    // 5a is read as 5, the comma stays on screen but is read as a decimal point, and a blank email
    // becomes no email instead of an empty string.
    escribir(form.razon_social_input(), " Ana ");
    escribir(form.codigo_input(), "5a");
    escribir(form.tope_input(), "12,5");
    EXPECT_EQ(form.tope_input()->text(), "12,5");
    escribir(form.documento_input(), " 20-12345678-6 ");
    escribir(form.email_input(), "   ");
    // The prompt takes index 0, so index 7 is the seventh province, Corrientes. In the tax combo,
    // which has no prompt, index 2 is the third entry, Exento.
    form.provincia_combo()->setCurrentIndex(7);
    form.condicion_iva_combo()->setCurrentIndex(2);
    form.credito_check()->click();
    EXPECT_TRUE(form.limite_input()->isEnabled());
    escribir(form.limite_input(), "1500.5");
    DatosCliente d = form.datos();
    EXPECT_EQ(d.razon_social, "Ana");
    EXPECT_EQ(d.codigo, "5");
    EXPECT_EQ(d.tope_descuento, Decimal("12.5"));
    EXPECT_EQ(d.nro_doc, "20-12345678-6");
    EXPECT_EQ(d.email, std::nullopt);
    EXPECT_EQ(d.provincia, "Corrientes");
    EXPECT_EQ(d.condicion_iva, CondicionIva::EXENTO);
    EXPECT_TRUE(d.vende_a_cuenta_corriente);
    EXPECT_EQ(d.limite_credito, Decimal("1500.5"));

    // Unticked: no limit, whatever the disabled field shows.
    form.credito_check()->click();
    EXPECT_FALSE(form.limite_input()->isEnabled());
    d = form.datos();
    EXPECT_FALSE(d.vende_a_cuenta_corriente);
    EXPECT_EQ(d.limite_credito, std::nullopt);
    EXPECT_EQ(form.datos(), d);  // read again, unchanged

    // The same form that refused four times now closes without a message, since its fields were
    // corrected in place.
    m.guion.mostrados.clear();
    QTest::mouseClick(form.boton_guardar(), Qt::LeftButton);
    EXPECT_TRUE(m.guion.mostrados.empty());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(ClienteFormDialogTest, CancelarPregunta) {
    ClienteFormDialog form(std::nullopt, nullptr, &servicio, "7");
    form.show();
    // Answering no must leave the form open with its data; the same form is then closed with
    // Escape and a yes, so both ways out end in a rejected result.
    m.guion.responder_pregunta(false);
    QTest::mouseClick(form.boton_cancelar(), Qt::LeftButton);
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].tipo, Tipo::PREGUNTA);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Cancelar");
    EXPECT_EQ(m.guion.mostrados[0].texto, "Se van a perder los datos cargados en el formulario. ¿Continuar?");
    EXPECT_TRUE(form.isVisible());
    m.guion.responder_pregunta(true);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(ClienteFormDialogTest, EdicionYConsumidorFinalDelSistema) {
    Cliente eventual = confirmado_cliente(id_de("Eventual (No fiscal)"));
    // A province outside the list and a stored limit of 0 stand for old data that the form must
    // show without changing its look.
    eventual.provincia = "Otra provincia";
    eventual.limite_credito = Decimal(0);
    ClienteFormDialog form(eventual, nullptr, &servicio);
    EXPECT_EQ(form.windowTitle(), "Editar cliente");
    EXPECT_EQ(form.provincia_combo()->currentText(), "Otra provincia");
    // Zero is not the same as empty here: an empty field means no limit, while 0 is a real amount.
    // It is shown, but as credit is not ticked, datos() gives no limit.
    EXPECT_EQ(form.limite_input()->valor(), Decimal(0));
    EXPECT_FALSE(form.limite_input()->isEnabled());
    EXPECT_EQ(form.datos().limite_credito, std::nullopt);  // a save clears the stored 0
    EXPECT_TRUE(form.activo_check()->isEnabled());
    QSignalSpy cuenta(&form, &ClienteFormDialog::solicitar_ver_cuenta_corriente);
    QSignalSpy cobranza(&form, &ClienteFormDialog::solicitar_registrar_cobranza);
    QTest::mouseClick(form.boton_ver_cuenta_corriente(), Qt::LeftButton);
    QTest::mouseClick(form.boton_registrar_cobranza(), Qt::LeftButton);
    // The size is asserted before indexing, because reading the arguments of a signal that was not
    // sent would go out of bounds. The account signal carries the customer's id.
    ASSERT_EQ(cuenta.size(), 1);
    EXPECT_EQ(cuenta[0][0].toLongLong(), *eventual.id);
    ASSERT_EQ(cobranza.size(), 1);

    ClienteFormDialog cf(confirmado_cliente(id_de("Consumidor Final")), nullptr, &servicio);
    // The explicit list type brings the different widget classes to their common base, and the
    // class name printed on failure helps to find the field that was left open.
    for (QWidget* w : std::initializer_list<QWidget*>{
             cf.codigo_input(), cf.documento_input(), cf.boton_buscar(), cf.razon_social_input(),
             cf.nombre_fantasia_input(), cf.domicilio_input(), cf.localidad_input(), cf.provincia_combo(),
             cf.codigo_postal_input(), cf.telefono_input(), cf.email_input(), cf.condicion_iva_combo(),
             cf.credito_check(), cf.limite_input(), cf.activo_check()}) {
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    }
    // For the system's final consumer only the discount cap stays editable; the account,
    // collection, save and cancel buttons keep working.
    for (QWidget* w : std::initializer_list<QWidget*>{cf.tope_input(), cf.boton_ver_cuenta_corriente(),
                                                      cf.boton_registrar_cobranza(), cf.boton_guardar(),
                                                      cf.boton_cancelar()}) {
        EXPECT_TRUE(w->isEnabled());
    }
}

}  // namespace
}  // namespace varnel
