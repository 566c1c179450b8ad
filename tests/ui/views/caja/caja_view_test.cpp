/*
 * Checks the cash register view: opening with an initial amount, counting cash by denomination,
 * comparing the count with the expected amount, and browsing past registers and their reports. The
 * tests feed the view through its own calls, act on its fields and read labels, signals or focus.
 * The fixture replaces ejecutar_dialogo, so no dialog blocks: its title is recorded and an
 * optional hook runs while it would be open. Denominations have to be loaded before a test asks
 * for their count fields.
 */
#include "ui/views/caja/caja_view.h"

#include "ui/resources/tema.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

namespace varnel {
namespace {

Denominacion billete(int64_t id, int valor, const char* tipo = "billete") {
    return Denominacion{.id = id, .valor = Decimal(valor), .tipo = tipo};
}

// The text is derived from the amount, so the two cannot disagree. Fields not set here keep their
// defaults.
ResumenCaja resumen(const char* esperado) {
    ResumenCaja r;
    r.fecha_pill_texto = QStringLiteral("Hoy, 5 de marzo de 2025");
    r.monto_esperado = Dinero(esperado);
    r.total_teorico_texto = QString::fromStdString(r.monto_esperado.to_string());
    return r;
}

class CajaViewTest : public ::testing::Test {
protected:
    CajaViewTest() {
        // The dialog is not executed, so control returns to the view as soon as the hook ends, as
        // if the user had closed it at once.
        vista.ejecutar_dialogo = [this](QDialog& d) {
            dialogos << d.windowTitle();
            if (en_dialogo) en_dialogo(d);
        };
    }

    // Keyboard focus exists only in an active window, so a test that reads
    // QApplication::focusWidget has to call this before it moves the focus.
    void activar() {
        vista.resize(1200, 800);
        vista.show();
        QApplication::setActiveWindow(&vista);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&vista));
    }

    QString texto(const char* nombre) const { return vista.etiqueta(nombre)->text(); }

    CajaView vista;
    QStringList dialogos;
    std::function<void(QDialog&)> en_dialogo;
};

TEST_F(CajaViewTest, EmpiezaCerradaYUnMontoEnBlancoSeEmiteComoCero) {
    EXPECT_EQ(vista.subtitulo()->text(), "Resumen de la jornada");
    EXPECT_EQ(vista.boton_pildora()->text(), "Hoy");
    EXPECT_EQ(vista.panel()->currentWidget(), vista.panel_cerrada());
    EXPECT_FALSE(vista.boton_cerrar()->isEnabled());
    QSignalSpy abrir(&vista, &CajaView::solicitar_abrir);
    // The field is still blank at this click, which gives the first emission, "0". The Return
    // signal below gives the second.
    vista.boton_abrir()->click();
    vista.monto_inicial_input->setText("150.5");
    emit vista.monto_inicial_input->returnPressed();
    ASSERT_EQ(abrir.size(), 2);
    EXPECT_EQ(abrir[0][0].toString(), "0");
    EXPECT_EQ(abrir[1][0].toString(), "150.5");
    // The field takes two decimals at most.
    vista.monto_inicial_input->clear();
    // The text is typed key by key so that the field can refuse a single key: after "12.34" the 5
    // has no effect.
    QTest::keyClicks(vista.monto_inicial_input, "12.345");
    EXPECT_EQ(vista.monto_inicial_input->text(), "12.34");
}

TEST_F(CajaViewTest, ConTodasLasDenominacionesLaPaginaCabeEnUnaPantallaDe768) {
    // The style sheet changes fonts and paddings and with them the size hints, so without it the
    // page would be measured at another height.
    qApp->setStyleSheet(generar_stylesheet(QStringLiteral("verde")));
    std::vector<Denominacion> todas;
    const int valores[] = {20000, 10000, 2000, 1000, 500, 200, 100, 50, 20, 10, 10, 5, 2, 1};
    // The first ten values are notes and the last four coins. The value 10 occurs as both, so a
    // row is identified by its id and not by its value.
    for (int i = 0; i < 14; ++i) todas.push_back(billete(i + 1, valores[i], i < 10 ? "billete" : "moneda"));
    vista.poblar_denominaciones(todas);
    vista.mostrar_abierta(resumen("0"));
    // 768 pixels less a task bar, a title bar and the main window's header and shortcut bar.
    EXPECT_LE(vista.minimumSizeHint().height(), 768 - 40 - 30 - 72 - 40);
    vista.resize(1100, 560);
    vista.show();
    QCoreApplication::processEvents();
    // The count scrolls instead, and keeps a few rows in sight.
    EXPECT_EQ(vista.tabla_arqueo()->rowCount(), 14);
    EXPECT_GE(vista.tabla_arqueo()->height(), 4 * vista.tabla_arqueo()->verticalHeader()->defaultSectionSize());
    // The sheet belongs to the whole application, so it is cleared for the tests that follow.
    qApp->setStyleSheet(QString());
}

TEST_F(CajaViewTest, LaCantidadEsEnteraHasta99999SinFlechasNiRueda) {
    vista.poblar_denominaciones({billete(1, 20000), billete(2, 1000)});
    QSpinBox* campo = vista.campo_cantidad(1);
    EXPECT_EQ(campo->maximum(), 99999);
    EXPECT_EQ(campo->buttonSymbols(), QAbstractSpinBox::NoButtons);
    campo->setValue(7);
    // A plain QSpinBox steps on these keys and on the wheel, so a stray key or scroll could change
    // a count without being noticed.
    for (Qt::Key tecla : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown}) QTest::keyClick(campo, tecla);
    // An angle delta of 120 is one notch of an ordinary wheel, enough to step a plain spin box.
    QWheelEvent rueda(QPointF(5, 5), campo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(campo, &rueda);
    EXPECT_EQ(campo->value(), 7);
    // With everything selected, the first digit typed replaces the 7.
    campo->selectAll();
    QTest::keyClicks(campo, "123456");
    EXPECT_EQ(campo->value(), 12345);  // the sixth digit is refused
}

TEST_F(CajaViewTest, TabYEnterPasanALaFilaSiguienteYShiftTabALaAnterior) {
    vista.poblar_denominaciones({billete(1, 20000), billete(2, 10000), billete(3, 1000)});
    vista.mostrar_abierta(resumen("0"));
    activar();
    QSpinBox* primero = vista.campo_cantidad(1);
    QSpinBox* segundo = vista.campo_cantidad(2);
    QSpinBox* tercero = vista.campo_cantidad(3);
    primero->setFocus();
    QTest::keyClick(primero, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), segundo);
    // The keypad sends Key_Enter and the main keyboard Key_Return. They are different key codes,
    // so each one needs its own check.
    QTest::keyClick(segundo, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(QApplication::focusWidget(), tercero);
    // Qt reports Shift+Tab as Key_Backtab, so the test sends that key.
    QTest::keyClick(tercero, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), segundo);
    QTest::keyClick(segundo, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), tercero);
}

TEST_F(CajaViewTest, LaDiferenciaYElAvisoSiguenAlConteo) {
    // The third denomination is worth 1, which lets a count miss the expected amount by exactly 1
    // in either direction.
    vista.poblar_denominaciones({billete(1, 20000), billete(2, 1000), billete(3, 1)});
    vista.mostrar_abierta(resumen("21000"));
    QSignalSpy cerrar(&vista, &CajaView::solicitar_cerrar);
    struct Caso {
        int billetes_20000, billetes_1000, billetes_1;
        const char* diferencia;
        const char* aviso;  // nullptr: hidden
    };
    // Against 21000 expected, 20000 + 1000 is exact, one more gives 21001, and 20000 + 999 = 20999
    // falls 1 short. With nothing counted the whole amount is missing.
    const Caso casos[] = {
        {1, 1, 0, "$ 0,00", nullptr},
        {1, 1, 1, "+ $ 1,00", "⚠ SOBRANTE EN CAJA"},
        {1, 0, 999, "- $ 1,00", "⚠ FALTANTE EN CAJA"},
        {0, 0, 0, "- $ 21.000,00", "⚠ FALTANTE EN CAJA"},
    };
    for (const Caso& caso : casos) {
        vista.campo_cantidad(1)->setValue(caso.billetes_20000);
        vista.campo_cantidad(2)->setValue(caso.billetes_1000);
        vista.campo_cantidad(3)->setValue(caso.billetes_1);
        EXPECT_EQ(texto("diferencia"), caso.diferencia);
        // The view is not shown in this test, so isHidden is used: it reads the banner's own flag.
        EXPECT_EQ(vista.etiqueta("banner")->isHidden(), caso.aviso == nullptr) << caso.diferencia;
        if (caso.aviso) {
            EXPECT_EQ(texto("banner"), caso.aviso);
        }
    }
    // The last case left every count at zero. That equals no count at all: nothing is unsaved, and
    // closing emits an empty one.
    EXPECT_EQ(texto("total_efectivo"), "$ 0,00");
    EXPECT_FALSE(vista.hay_conteo_arqueo_sin_guardar());
    vista.boton_cerrar()->click();
    ASSERT_EQ(cerrar.size(), 1);
    EXPECT_TRUE(cerrar[0][0].value<ConteoArqueo>().empty());

    vista.campo_cantidad(3)->setValue(4);
    vista.campo_cantidad(1)->setValue(2);
    EXPECT_EQ(vista.tabla_arqueo()->item(0, 2)->text(), "$ 40.000,00");
    EXPECT_EQ(vista.tabla_arqueo()->item(0, 0)->text(), "$ 20.000,00");
    // The count pairs each id with its quantity. Denomination 2 stands at zero and is left out.
    EXPECT_EQ(vista.conteo_arqueo(), (ConteoArqueo{{1, 2}, {3, 4}}));
    // A refresh on the open panel keeps the count; coming from another panel clears it.
    vista.mostrar_abierta(resumen("40000"));
    // 2 * 20000 + 4 * 1 = 40004 counted against 40000 expected.
    EXPECT_EQ(texto("diferencia"), "+ $ 4,00");
    vista.mostrar_pendiente_aprobacion("a", "b", "c");
    vista.mostrar_abierta(resumen("0"));
    EXPECT_TRUE(vista.conteo_arqueo().empty());
}

TEST_F(CajaViewTest, SinDenominacionesElTotalEsCeroYLaDiferenciaEsElEsperadoEnContra) {
    // No denominations are loaded, so the count is 0 and the difference 0 - 500 appears as a
    // shortage.
    vista.mostrar_abierta(resumen("500"));
    EXPECT_EQ(texto("total_efectivo"), "$ 0,00");
    EXPECT_EQ(texto("diferencia"), "- $ 500,00");
}

TEST_F(CajaViewTest, ElFocoInicialVaAlBilleteDe20000OALaPrimeraFila) {
    // In the first case a 20000 coin comes before the 20000 note, so value and type must both
    // match and id 9 gets the focus. The second case has no such note and falls back to the first
    // row, id 7.
    const struct {
        std::vector<Denominacion> denominaciones;
        int64_t enfocado;
    } casos[] = {
        {{billete(7, 1000), billete(8, 20000, "moneda"), billete(9, 20000)}, 9},
        {{billete(7, 1000), billete(8, 500)}, 7},
    };
    for (const auto& caso : casos) {
        // A new view for each case keeps the focus of the previous one from deciding the result.
        CajaView v;
        v.poblar_denominaciones(caso.denominaciones);
        v.mostrar_abierta(resumen("0"));
        v.show();
        QApplication::setActiveWindow(&v);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
        // Runs events still in the queue, so that a focus change waiting there has taken effect
        // before the check.
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), v.campo_cantidad(caso.enfocado));
    }
}

TEST_F(CajaViewTest, HistorialVacioYElDialogoDeInformesVuelveALaCajaMasNueva) {
    QSignalSpy seleccion(&vista, &CajaView::historial_caja_seleccionada);
    QSignalSpy informe(&vista, &CajaView::solicitar_informe_cierre);
    QSignalSpy reimprimir(&vista, &CajaView::solicitar_reimprimir_cierre);
    vista.poblar_informes_cierre({{"productos", "Productos vendidos"}, {"descuentos", "Descuentos"}});
    vista.cargar_historial({});
    EXPECT_EQ(vista.historial_resumen()->text(), "Todavía no hay cajas registradas.");
    EXPECT_FALSE(vista.caja_informe_actual());
    // With an empty history there is no register to act on, so reprinting emits nothing and the
    // reports button opens no dialog.
    vista.boton_reimprimir()->click();
    vista.boton_informes_de_caja()->click();
    EXPECT_EQ(reimprimir.size(), 0);
    EXPECT_TRUE(dialogos.isEmpty());

    vista.cargar_historial({{3, "Caja #3"}, {2, "Caja #2"}, {1, "Caja #1"}});
    // The list comes newest first. Loading it selects the first entry and announces register 3
    // exactly once.
    ASSERT_EQ(seleccion.size(), 1);
    EXPECT_EQ(seleccion[0][0].toLongLong(), 3);
    // Selecting a register does not ask for a report yet. That waits for the reports dialog.
    EXPECT_EQ(informe.size(), 0);

    // From the history, for an older register: the reports dialog shows that one.
    vista.historial_cajas()->setCurrentIndex(2);
    EXPECT_EQ(seleccion.back()[0].toLongLong(), 1);
    std::optional<int64_t> visto;
    // The hook reads the current register at the moment the dialog would be open, since its value
    // may change once the dialog closes.
    en_dialogo = [&](QDialog&) { visto = vista.caja_informe_actual(); };
    vista.boton_historial()->click();
    vista.boton_informes_de_caja()->click();
    EXPECT_EQ(dialogos, (QStringList{"Historial de cierres", "Informes de cierre"}));
    EXPECT_EQ(visto, 1);
    EXPECT_GE(informe.size(), 1);
    // The first report type loaded above is the one requested.
    EXPECT_EQ(informe.back()[0].toString(), "productos");
    // Opened again from the header it starts from the newest register.
    const auto emitidos = informe.size();
    vista.boton_informes()->click();
    EXPECT_EQ(visto, 3);
    // Reopening also moves from register 1 to register 3, yet the report is requested only once.
    EXPECT_EQ(informe.size(), emitidos + 1);
    vista.boton_pildora()->click();
    EXPECT_EQ(dialogos.back(), "Historial de cierres");
}

}  // namespace
}  // namespace varnel
