/*
 * Works the payment dialog through its own fields and buttons and reads back the payment lines,
 * the balance text and whether the sale can be confirmed. A payment goes through choosing a
 * method, then its instalments, then the amount, then adding the line; the tests keep that order
 * because choosing a method refills what follows. Promotions come from a callback that records
 * which methods it was asked about. The Mercado Pago tests queue the answer to a modal dialog
 * before the click that opens it. The last test compares a reused dialog with a new one.
 */
#include "ui/views/ventas/cobro_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QPushButton>

#include "infrastructure/mercado_pago/fake_mercado_pago_client.h"
#include "infrastructure/security/generador_uuid.h"
#include "services/mercado_pago_service.h"
#include "support/log_capturado.h"
#include "support/mensajes_guionados.h"
#include "ui/views/ventas/escuchar_transferencia_dialog.h"
#include "ui/views/ventas/mercado_pago_qr_dialog.h"

namespace varnel {
namespace {

FormaPago forma(int64_t id, const char* nombre, const char* tipo, TipoAplicacionPago aplicacion,
                std::vector<CuotaFormaPago> cuotas = {}) {
    FormaPago f;
    f.id = id;
    f.nombre = nombre;
    f.tipo = tipo;
    f.tipo_aplicacion = aplicacion;
    f.cuotas = std::move(cuotas);
    return f;
}

// The coefficient comes in as text so that it keeps its four decimals, which the tests later
// compare digit by digit.
CuotaFormaPago cuota(int n, const char* coeficiente) {
    CuotaFormaPago c;
    c.cantidad_cuotas = n;
    c.coeficiente = Decimal(coeficiente);
    return c;
}

// These are method ids, not positions in the combo: DEBITO is 2 but sits at index 1. Use indice_de
// to go from one to the other.
enum Id : int64_t { EFECTIVO = 1, DEBITO = 2, VISA = 3, TRANSFERENCIA = 4, QR = 5, TRANSF_MP = 6 };

// Cash first, as the sale passes them (by id); the credit plan is given out of order on purpose.
const std::vector<FormaPago> FORMAS = {
    forma(EFECTIVO, "Efectivo", "efectivo", TipoAplicacionPago::EFECTIVO),
    forma(DEBITO, "Débito", "tarjeta", TipoAplicacionPago::DEBITO),
    forma(VISA, "Visa crédito", "credito", TipoAplicacionPago::CREDITO, {cuota(3, "1.1700"), cuota(1, "1.0000")}),
    forma(TRANSFERENCIA, "Transferencia", "transferencia", TipoAplicacionPago::DEBITO),
    forma(QR, "Mercado Pago QR", "mercado_pago", TipoAplicacionPago::DEBITO),
    forma(TRANSF_MP, "Transferencia MP", "transferencia_mp", TipoAplicacionPago::DEBITO),
};

// Gives a combo index only for a dialog built with FORMAS, whose combo keeps the same order. An id
// not in the list gives -1, which leaves a combo with nothing selected.
int indice_de(Id id) {
    for (size_t i = 0; i < FORMAS.size(); ++i)
        if (FORMAS[i].id == id) return static_cast<int>(i);
    return -1;
}

class CobroDialogTest : public ::testing::Test {
protected:
    void elegir(CobroDialog& d, Id id) { d.combo_forma()->setCurrentIndex(indice_de(id)); }
    // Sends real key presses over the selected text, so the new amount replaces the old one and
    // counts as typed by the user. Setting the text from code would not emit textEdited. A limit
    // can act in the middle of the word: of "900" against 850, only the third key goes over.
    void teclear_monto(CobroDialog& d, const QString& texto) {
        d.campo_monto()->setFocus();
        d.campo_monto()->selectAll();
        QTest::keyClicks(d.campo_monto(), texto);
    }
    // The button sits inside a container in column 3. Look it up again after each removal, as the
    // rows below move up.
    QPushButton* quitar(CobroDialog& d, int fila) {
        return d.tabla()->cellWidget(fila, 3)->findChild<QPushButton*>();
    }
    static Dinero pesos(const char* texto) { return Dinero(texto); }

    MensajesGuionadosInstalados m;
};

TEST_F(CobroDialogTest, EfectivoTarjetaMixtoYCuotas) {
    struct Agregado {
        Id forma;
        const char* tecleado;  // nullptr: the amount suggested
        int cuotas = -1;       // entry of the instalment combo
    };
    // The line expected in the result. Without instalments both optionals stay empty, so cash or
    // debit must carry neither a count nor a coefficient.
    struct Linea {
        Id forma;
        const char* monto;
        std::optional<int> cuotas = std::nullopt;
        std::optional<const char*> coeficiente = std::nullopt;
    };
    struct Caso {
        const char* nombre;
        const char* total;
        std::vector<Agregado> agregados;
        std::vector<Linea> lineas;
        const char* saldo;
        bool confirmable;
    };
    // Only cash may go over what is pending. For 850, cash of 1000 is kept whole and gives 150 of
    // change, while a debit of 900 is cut to 850. In "mixto topado" 1000 - 400 leaves 600, so 999
    // becomes 600. In the last case cash already covers the 500, so the card adds no line and the
    // change stays at 100. Entry 1 of the instalment combo is the plan of 3, and the line keeps
    // the 1000 without interest.
    const Caso casos[] = {
        {"efectivo con vuelto", "850", {{EFECTIVO, "1000"}}, {{EFECTIVO, "1000.00"}}, "Vuelto: $ 150,00", true},
        {"efectivo parcial", "850", {{EFECTIVO, "500"}}, {{EFECTIVO, "500.00"}}, "Falta: $ 350,00", false},
        {"tarjeta topada", "850", {{DEBITO, "900"}}, {{DEBITO, "850.00"}}, "Listo para confirmar", true},
        {"mixto", "1000", {{EFECTIVO, "400"}, {DEBITO, nullptr}}, {{EFECTIVO, "400.00"}, {DEBITO, "600.00"}},
         "Listo para confirmar", true},
        {"mixto topado", "1000", {{EFECTIVO, "400"}, {DEBITO, "999"}}, {{EFECTIVO, "400.00"}, {DEBITO, "600.00"}},
         "Listo para confirmar", true},
        {"cuotas", "1000", {{VISA, "1000", 1}}, {{VISA, "1000.00", 3, "1.1700"}}, "Listo para confirmar", true},
        {"una cuota", "1000", {{VISA, "1000", 0}}, {{VISA, "1000.00", 1, "1.0000"}}, "Listo para confirmar", true},
        {"tarjeta sobre lo ya cubierto", "500", {{EFECTIVO, "600"}, {DEBITO, "100"}}, {{EFECTIVO, "600.00"}},
         "Vuelto: $ 100,00", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        CobroDialog d(pesos(c.total), FORMAS, std::nullopt);
        for (const Agregado& a : c.agregados) {
            elegir(d, a.forma);
            // Comes after the method, because choosing the method is what fills this combo.
            if (a.cuotas >= 0) d.combo_cuotas()->setCurrentIndex(a.cuotas);
            if (a.tecleado) teclear_monto(d, QString::fromUtf8(a.tecleado));
            d.boton_agregar()->click();
        }
        const auto pagos = d.pagos();
        // Stops here on a mismatch, since the loop indexes both lists with one counter.
        ASSERT_EQ(pagos.size(), c.lineas.size());
        for (size_t i = 0; i < pagos.size(); ++i) {
            EXPECT_EQ(pagos[i].forma_pago_id, c.lineas[i].forma);
            EXPECT_EQ(pagos[i].monto, pesos(c.lineas[i].monto));
            EXPECT_EQ(pagos[i].cuotas, c.lineas[i].cuotas);
            EXPECT_EQ(pagos[i].coeficiente_aplicado.has_value(), c.lineas[i].coeficiente.has_value());
            if (c.lineas[i].coeficiente) {
                // Compared as text, so 1.17 would not pass for 1.1700.
                EXPECT_EQ(pagos[i].coeficiente_aplicado->to_string(), *c.lineas[i].coeficiente);
            }
            EXPECT_EQ(pagos[i].referencia, std::nullopt);
        }
        EXPECT_EQ(d.etiqueta_saldo()->text(), QString::fromUtf8(c.saldo));
        EXPECT_EQ(d.boton_confirmar()->isEnabled(), c.confirmable);
    }
}

TEST_F(CobroDialogTest, LaTarjetaSeTopaAlTeclearConElAvisoAmbar) {
    CobroDialog d(pesos("850"), FORMAS, std::nullopt);
    // A child of a window that was never shown is never visible, so without this the checks on the
    // notice would prove nothing.
    d.show();
    elegir(d, DEBITO);
    EXPECT_EQ(d.etiqueta_monto()->text(), QStringLiteral("Monto a cobrar"));
    EXPECT_FALSE(d.aviso_tope()->isVisible());
    teclear_monto(d, QStringLiteral("900"));
    EXPECT_EQ(d.campo_monto()->text(), QStringLiteral("850.00"));
    EXPECT_TRUE(d.aviso_tope()->isVisible());
    EXPECT_EQ(d.aviso_tope()->text(),
              QStringLiteral("⚠ El importe a pagar no puede ser mayor al del comprobante — se ajustó al saldo pendiente ($ 850,00)."));
    EXPECT_TRUE(d.aviso_tope()->styleSheet().contains(QStringLiteral("#fef3c7")));
    // An amount within the balance takes the notice away again; it does not stay from the earlier
    // excess.
    teclear_monto(d, QStringLiteral("100"));
    EXPECT_FALSE(d.aviso_tope()->isVisible());
    elegir(d, EFECTIVO);
    teclear_monto(d, QStringLiteral("5000"));
    // Cash is left exactly as typed, without the two decimals that the capped amount gets.
    EXPECT_EQ(d.campo_monto()->text(), QStringLiteral("5000"));
    EXPECT_FALSE(d.aviso_tope()->isVisible());
    EXPECT_EQ(d.etiqueta_monto()->text(), QStringLiteral("Paga con (para calcular el vuelto)"));
    EXPECT_FALSE(d.campo_referencia()->isEnabled());
}

TEST_F(CobroDialogTest, PanelDeCuotasConRecargoYLaLineaAgregada) {
    CobroDialog d(pesos("1000"), FORMAS, std::nullopt);
    d.show();
    // hasFocus is true only in the active window, and the steps with Enter below depend on it.
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    elegir(d, VISA);
    EXPECT_TRUE(d.columna_cuotas()->isVisible());
    EXPECT_EQ(d.etiqueta_monto()->text(), QStringLiteral("Monto a cobrar (sin interés)"));
    // The plan was given as 3 and then 1, and the combo shows it by rising count.
    ASSERT_EQ(d.combo_cuotas()->count(), 2);
    EXPECT_EQ(d.combo_cuotas()->itemText(0), QStringLiteral("1 cuota"));
    EXPECT_EQ(d.combo_cuotas()->itemText(1), QStringLiteral("3 cuotas"));
    EXPECT_EQ(d.etiqueta_recargo()->text(), QStringLiteral("Recargo 0%"));
    d.combo_cuotas()->setCurrentIndex(1);
    // The surcharge is the coefficient less one: 1.1700 gives 17%, and 1.0000 gave 0% above. On
    // 1000 that makes 170 of interest and 1170 to enter in the terminal.
    EXPECT_EQ(d.etiqueta_recargo()->text(), QStringLiteral("Recargo 17%"));
    EXPECT_EQ(d.titulo_panel()->text(), QStringLiteral("INGRESAR EN EL POSNET"));
    EXPECT_EQ(d.monto_panel()->text(), QStringLiteral("$ 1.170,00"));
    EXPECT_EQ(d.venta_panel()->text(), QStringLiteral("Venta\n$ 1.000,00"));
    EXPECT_EQ(d.interes_panel()->text(), QStringLiteral("Interés\n$ 170,00"));
    EXPECT_EQ(d.ayuda_panel()->text(), QStringLiteral("Monto final con interés"));
    EXPECT_EQ(d.cuotas_panel()->text(), QStringLiteral("3 cuotas · Total a ingresar: $ 1.170,00"));

    // Enter in the amount field goes to "Agregar" first; a second Enter adds.
    d.campo_monto()->setFocus();
    QTest::keyClick(d.campo_monto(), Qt::Key_Return);
    EXPECT_TRUE(d.boton_agregar()->hasFocus());
    EXPECT_TRUE(d.pagos().empty());
    QTest::keyClick(d.boton_agregar(), Qt::Key_Return);
    ASSERT_EQ(d.pagos().size(), 1u);
    EXPECT_EQ(d.tabla()->item(0, 0)->text(), QStringLiteral("Visa crédito (3 cuotas)"));
    // The table and the balance count the amount without interest. The 1170 appears only in the
    // panel.
    EXPECT_EQ(d.tabla()->item(0, 1)->text(), QStringLiteral("$ 1.000,00"));
    // Nothing is pending, so the field drops to zero, yet the panel goes on showing the payment
    // just added: whoever works the terminal still needs that figure.
    EXPECT_EQ(d.campo_monto()->text(), QStringLiteral("0.00"));
    EXPECT_EQ(d.cuotas_panel()->text(), QStringLiteral("Pago agregado · 3 cuotas · Total a ingresar: $ 1.170,00"));
    EXPECT_EQ(d.monto_panel()->text(), QStringLiteral("$ 1.170,00"));
    EXPECT_TRUE(d.boton_confirmar()->hasFocus());

    // Other methods: no instalments; debit is still a card terminal amount.
    elegir(d, TRANSFERENCIA);
    EXPECT_FALSE(d.columna_cuotas()->isVisible());
    EXPECT_EQ(d.combo_cuotas()->count(), 0);
    teclear_monto(d, QStringLiteral("50"));
    EXPECT_EQ(d.campo_monto()->text(), QStringLiteral("0.00")) << "nothing pending";
    // Set from code, so no cap or correction steps in and the panel has to cope with text that is
    // not a number.
    d.campo_monto()->setText(QStringLiteral("abc"));
    EXPECT_EQ(d.monto_panel()->text(), QStringLiteral("—"));
    EXPECT_EQ(d.ayuda_panel()->text(), QStringLiteral("Ingresá un monto válido para ver el importe final."));
    EXPECT_EQ(d.cuotas_panel()->text(), QString());
}

// Opens the dialog with and without a suggested method and checks the selection, the line added by
// itself, the focus and the exact questions put to the promotion callback. The lists of questions
// are compared whole, so one question too many fails as much as a missing one.
TEST_F(CobroDialogTest, FormaSugeridaYBordes) {
    using Consultas = std::vector<std::vector<int64_t>>;
    struct Caso {
        const char* nombre;
        const char* total;
        std::vector<FormaPago> formas;
        std::optional<std::string> sugerida;
        int seleccionada;
        size_t lineas;
        const char* saldo;
        bool confirmar_con_foco;
        Consultas consultas;
    };
    // A debit suggestion asks twice, once for the change of method and once for the new line.
    // Credit is selected but adds no line, so it asks once. A type that no method has leaves the
    // first one selected and asks nothing. A total of zero can be confirmed with no line at all,
    // even when there are no methods.
    const Caso casos[] = {
        // The suggested method is the first: no method change, one question once the line exists.
        {"efectivo", "1500", FORMAS, "efectivo", 0, 1, "Listo para confirmar", true, {{EFECTIVO}}},
        {"tarjeta", "1500", FORMAS, "tarjeta", 1, 1, "Listo para confirmar", true, {{DEBITO}, {DEBITO}}},
        {"credito sin linea", "1500", FORMAS, "credito", 2, 0, "Falta: $ 1.500,00", false, {{VISA}}},
        {"tipo que nadie tiene", "1500", FORMAS, "cheque", 0, 0, "Falta: $ 1.500,00", false, {}},
        {"total cero", "0", FORMAS, "efectivo", 0, 0, "Listo para confirmar", true, {}},
        {"sin formas", "100", {}, std::nullopt, -1, 0, "Falta: $ 100,00", false, {}},
        {"sin formas con total cero", "0", {}, std::nullopt, -1, 0, "Listo para confirmar", true, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Declared before the dialog, whose callback holds a reference to it, so that it is
        // destroyed after the dialog.
        Consultas consultas;
        CobroDialog d(pesos(c.total), c.formas, c.sugerida, nullptr, nullptr, {}, std::nullopt,
                      [&](const std::vector<int64_t>& ids) {
                          consultas.push_back(ids);
                          return RespuestaPromocionesCobro{{}, std::nullopt, pesos(c.total)};
                      });
        d.show();
        QApplication::processEvents();
        EXPECT_EQ(d.combo_forma()->currentIndex(), c.seleccionada);
        EXPECT_EQ(d.pagos().size(), c.lineas);
        EXPECT_EQ(d.etiqueta_saldo()->text(), QString::fromUtf8(c.saldo));
        EXPECT_EQ(d.boton_confirmar()->hasFocus(), c.confirmar_con_foco);
        EXPECT_EQ(d.combo_forma()->hasFocus(), !c.confirmar_con_foco);
        EXPECT_EQ(consultas, c.consultas);
        // With no line added, the field offers the whole total with two decimals, as in 1500.00
        // for 1500.
        if (c.lineas == 0 && !c.formas.empty()) {
            EXPECT_EQ(d.campo_monto()->text(), QString::fromStdString(Decimal(c.total).cuantizar(2).to_string()));
        }
        if (c.formas.empty()) {
            d.boton_agregar()->click();
            EXPECT_TRUE(d.pagos().empty());
        }
        // F10 has to obey the same condition as the button: it accepts in the cases where
        // confirming has the focus and does nothing in the others.
        QTest::keyClick(&d, Qt::Key_F10);
        EXPECT_EQ(d.result() == QDialog::Accepted, c.confirmar_con_foco);
    }
}

// Follows one cash-only discount of 100 on a sale of 1000 while methods are chosen, added and
// removed. The total is 900 as long as every method involved is cash, and 1000 as soon as one is
// not.
TEST_F(CobroDialogTest, LaPromocionDeSoloEfectivoSigueALasFormasElegidas) {
    PromocionCandidata promo;
    promo.promocion.id = 9;
    promo.promocion.nombre = "Efectivo -10%";
    promo.monto_descuento = pesos("100");
    std::vector<std::vector<int64_t>> consultas;
    const auto evaluador = [&](const std::vector<int64_t>& ids) {
        consultas.push_back(ids);
        // all_of is also true for an empty list, which would grant the discount with no method at
        // all. The loop at the end of the test checks that the dialog never asks that way.
        const bool todo_efectivo = std::all_of(ids.begin(), ids.end(), [](int64_t id) { return id == EFECTIVO; });
        if (todo_efectivo) return RespuestaPromocionesCobro{{promo}, promo, pesos("900")};
        return RespuestaPromocionesCobro{{promo}, std::nullopt, pesos("1000")};
    };
    CobroDialog d(pesos("1000"), FORMAS, std::nullopt, nullptr, nullptr, {promo}, std::nullopt, evaluador);
    d.show();
    // Here a candidate promotion is handed over at the start, so opening asks at once about the
    // first method, before any line exists.
    EXPECT_EQ(consultas, (std::vector<std::vector<int64_t>>{{EFECTIVO}}));
    EXPECT_EQ(d.total_actual(), pesos("900"));
    EXPECT_EQ(d.campo_monto()->text(), QStringLiteral("900.00")) << "the amount follows while nothing was typed";
    EXPECT_EQ(d.aviso_promocion()->text(), QStringLiteral("🏷️ Promoción aplicada: Efectivo -10% (-$ 100,00)"));
    EXPECT_TRUE(d.aviso_promocion()->styleSheet().contains(QStringLiteral("#dcfce7")));
    EXPECT_EQ(d.etiqueta_saldo()->text(), QStringLiteral("Falta: $ 900,00"));

    elegir(d, DEBITO);
    EXPECT_EQ(consultas.back(), (std::vector<int64_t>{DEBITO}));
    EXPECT_EQ(d.campo_monto()->text(), QStringLiteral("1000.00"));
    // The promotion is still offered but no longer applied, so the notice changes to a list of
    // what is left out, with another colour.
    EXPECT_EQ(d.aviso_promocion()->text(), QStringLiteral("⚠ 1 promoción(es) disponible(s) sin aplicar: Efectivo -10%"));
    EXPECT_TRUE(d.aviso_promocion()->styleSheet().contains(QStringLiteral("#fef9c3")));

    elegir(d, EFECTIVO);
    teclear_monto(d, QStringLiteral("400"));
    d.boton_agregar()->click();
    // Cash is both in the line and selected, but it is asked about once: the list holds no
    // repeats. The field then shows 900 - 400 = 500.
    EXPECT_EQ(consultas.back(), (std::vector<int64_t>{EFECTIVO}));
    EXPECT_EQ(d.campo_monto()->text(), QStringLiteral("500.00"));

    elegir(d, DEBITO);
    // The question joins the methods of the lines with the one selected, even before that one has
    // a line. Debit ends the discount, so the rest is 1000 - 400 = 600.
    EXPECT_EQ(consultas.back(), (std::vector<int64_t>{EFECTIVO, DEBITO}));
    EXPECT_EQ(d.total_actual(), pesos("1000"));
    EXPECT_EQ(d.campo_monto()->text(), QStringLiteral("600.00")) << "the rest grows by the lapsed discount";
    EXPECT_EQ(d.etiqueta_saldo()->text(), QStringLiteral("Falta: $ 600,00"));

    const size_t antes = consultas.size();
    quitar(d, 0)->click();
    // A removal asks exactly once, although it changes the lines, the total and the suggested
    // amount together.
    ASSERT_EQ(consultas.size(), antes + 1);
    EXPECT_EQ(consultas.back(), (std::vector<int64_t>{DEBITO})) << "the selected method alone";
    EXPECT_TRUE(d.pagos().empty());
    for (const auto& ids : consultas) EXPECT_FALSE(ids.empty());
}

TEST_F(CobroDialogTest, QuitarLaLineaDelMedioQuitaEsaYCadaBotonSigueConSuFila) {
    CobroDialog d(pesos("1000"), FORMAS, std::nullopt);
    for (const char* monto : {"100", "200", "300"}) {
        elegir(d, DEBITO);
        teclear_monto(d, QString::fromUtf8(monto));
        // The spaces around the text are there to be trimmed: the line must keep "op 200".
        d.campo_referencia()->setText(QStringLiteral("  op ") + QString::fromUtf8(monto) + QStringLiteral(" "));
        d.boton_agregar()->click();
    }
    ASSERT_EQ(d.pagos().size(), 3u);
    EXPECT_EQ(d.pagos()[1].referencia, std::optional<std::string>("op 200"));
    EXPECT_EQ(quitar(d, 1)->toolTip(), QStringLiteral("Quitar este pago"));
    EXPECT_EQ(quitar(d, 1)->accessibleName(), QStringLiteral("Quitar este pago"));
    quitar(d, 1)->click();
    ASSERT_EQ(d.pagos().size(), 2u);
    EXPECT_EQ(d.pagos()[0].monto, pesos("100"));
    EXPECT_EQ(d.pagos()[1].monto, pesos("300"));
    EXPECT_EQ(d.tabla()->rowCount(), 2);
    // The lines left are 100 and 300, so the suggestion is 1000 - 400 = 600.
    EXPECT_EQ(d.campo_monto()->text(), QStringLiteral("600.00"));
    // The line of 300 was added on row 2 and now stands on row 1. A button that remembered its
    // first row would miss it.
    quitar(d, 1)->click();
    ASSERT_EQ(d.pagos().size(), 1u);
    EXPECT_EQ(d.pagos()[0].monto, pesos("100"));
    quitar(d, 0)->click();
    EXPECT_TRUE(d.pagos().empty());
    EXPECT_EQ(d.etiqueta_saldo()->text(), QStringLiteral("Falta: $ 1.000,00"));
}

// Fixes the sizes a cashier sees: the opening width, the height of the table, and the switch from
// panels side by side to stacked ones as the dialog narrows.
TEST_F(CobroDialogTest, AnchoYAltoDeLaZonaDeEntrada) {
    CobroDialog d(pesos("1000"), FORMAS, std::nullopt);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Cobrar"));
    EXPECT_EQ(d.minimumWidth(), 540);
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(d.width(), 980);
    EXPECT_TRUE(d.paneles_lado_a_lado());
    EXPECT_GE(d.zona_entrada()->height(), 120);
    // Header, five rows of 44 pixels and the frame above and below. The height is the same with no
    // payments, so adding lines does not move the rest of the dialog.
    const int alto_tabla = d.tabla()->horizontalHeader()->sizeHint().height() + 5 * 44 + 2 * d.tabla()->frameWidth();
    EXPECT_EQ(d.tabla()->height(), alto_tabla);
    d.resize(700, d.height());
    QApplication::processEvents();
    EXPECT_FALSE(d.paneles_lado_a_lado());
    EXPECT_GE(d.zona_entrada()->height(), 120);
    // Once stacked, the area may not grow past what its content asks for, with 4 pixels of slack.
    EXPECT_LE(d.zona_entrada()->height(), d.zona_entrada()->widget()->sizeHint().height() + 4);
}

// ---- Mercado Pago, with the simulated provider ----

class CobroMercadoPagoSimuladoTest : public CobroDialogTest {
protected:
    CobroMercadoPagoSimuladoTest() {
        MercadoPagoConfig c;
        c.habilitada = true;
        c.intervalo_polling_segundos = 3600;  // ticks come from the test
        c.vencimiento_segundos = 3600;
        // Members are built before this body runs, so servicio was constructed while seccion was
        // still empty. The configuration exists only from here on.
        seccion = std::make_shared<const MercadoPagoConfig>(c);
    }

    // Answers the provider dialog that `accion` opens: each poll goes through the simulated client.
    template <class Dialogo>
    void al_abrirse(std::function<void(Dialogo&)> responder) {
        // Call this before the click. The click blocks inside the modal dialog's own event loop,
        // and that loop is what runs the timer. The function is captured by copy because this call
        // returns long before then.
        QTimer::singleShot(0, [responder] {
            auto* d = qobject_cast<Dialogo*>(QApplication::activeModalWidget());
            // Also null when a modal dialog of another type is open. ASSERT leaves only the
            // lambda, so the dialog then stays unanswered.
            ASSERT_NE(d, nullptr);
            responder(*d);
        });
    }

    // A QR line of the whole total, approved at the second poll.
    void agregar_qr(CobroDialog& d) {
        elegir(d, QR);
        al_abrirse<MercadoPagoQrDialog>([](MercadoPagoQrDialog& qr) {
            qr.sondear();
            qr.sondear();
        });
        // Returns once the second poll has closed the QR dialog, so the line can be read straight
        // after.
        d.boton_agregar()->click();
    }

    FakeMercadoPagoClient cliente;
    std::shared_ptr<const MercadoPagoConfig> seccion;
    GeneradorUuid uuid;
    // Declared last because it is built from the three members above.
    MercadoPagoService servicio{cliente, seccion, uuid};
};

TEST_F(CobroMercadoPagoSimuladoTest, ElQrAprobadoDejaSuPaymentIdComoReferencia) {
    CobroDialog d(pesos("1500"), FORMAS, std::nullopt, nullptr, &servicio);
    elegir(d, QR);
    EXPECT_FALSE(d.campo_referencia()->isEnabled());
    EXPECT_EQ(d.campo_referencia()->placeholderText(), QStringLiteral("Se completa automáticamente"));
    agregar_qr(d);
    ASSERT_EQ(d.pagos().size(), 1u);
    EXPECT_EQ(d.pagos()[0].monto, pesos("1500"));
    ASSERT_TRUE(d.pagos()[0].referencia.has_value());
    // rfind with position 0 matches only at the start, so this is a prefix test. The value was
    // checked first, as an empty optional could not be read.
    EXPECT_EQ(d.pagos()[0].referencia->rfind("FAKE-", 0), 0u) << *d.pagos()[0].referencia;
    EXPECT_EQ(d.etiqueta_saldo()->text(), QStringLiteral("Listo para confirmar"));
}

TEST_F(CobroMercadoPagoSimuladoTest, TransferenciaConfirmadaYCobrosCanceladosNoAgreganNada) {
    CobroDialog d(pesos("800"), FORMAS, std::nullopt, nullptr, &servicio);
    elegir(d, TRANSF_MP);
    // The transfer dialog is closed without a payment, so no line may appear.
    al_abrirse<EscucharTransferenciaDialog>([](EscucharTransferenciaDialog& t) { t.reject(); });
    d.boton_agregar()->click();
    EXPECT_TRUE(d.pagos().empty());
    EXPECT_TRUE(m.guion.mostrados.empty()) << "the provider dialog says it itself";

    al_abrirse<EscucharTransferenciaDialog>([](EscucharTransferenciaDialog& t) {
        t.sondear();
        t.sondear();
        ASSERT_NE(t.boton_confirmar(), nullptr);
        // An approved transfer still waits for this click, whereas the QR dialog closes by itself
        // at approval.
        t.boton_confirmar()->click();
    });
    d.boton_agregar()->click();
    ASSERT_EQ(d.pagos().size(), 1u);
    EXPECT_EQ(d.pagos()[0].referencia->rfind("FAKE-TRANSF-", 0), 0u);
}

// With no service there is no provider dialog to answer, so nothing is queued: the click returns
// after one message.
TEST_F(CobroMercadoPagoSimuladoTest, SinServicioAvisaYNoAgrega) {
    CobroDialog d(pesos("800"), FORMAS, std::nullopt);
    elegir(d, QR);
    d.boton_agregar()->click();
    EXPECT_TRUE(d.pagos().empty());
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].titulo, QStringLiteral("Mercado Pago no disponible"));
    EXPECT_EQ(m.guion.mostrados[0].texto, QStringLiteral("Mercado Pago no está configurado."));
}

TEST_F(CobroMercadoPagoSimuladoTest, QuitarOCancelarUnPagoAprobadoPreguntaYDejaRastro) {
    pruebas::LogCapturado log;
    CobroDialog d(pesos("1500"), FORMAS, std::nullopt, nullptr, &servicio);
    d.show();
    agregar_qr(d);
    ASSERT_EQ(d.pagos().size(), 1u);
    // Copied now, since it is still needed after the dialog has closed, to look for it in the log.
    const std::string id = *d.pagos()[0].referencia;

    // The answer has to be ready before the click, because the question is asked and answered
    // inside it. This order repeats for each question below.
    m.guion.responder_pregunta(false);
    quitar(d, 0)->click();
    EXPECT_EQ(d.pagos().size(), 1u) << "kept after No";
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].tipo, MensajesGuionados::Tipo::PREGUNTA);
    EXPECT_TRUE(m.guion.mostrados[0].texto.contains(QString::fromStdString(id)));

    m.guion.responder_pregunta(false);
    d.boton_cancelar()->click();
    EXPECT_TRUE(d.isVisible()) << "cancelling asked first";
    // QDialog::Rejected is 0 as well, so the result cannot tell an open dialog from a cancelled
    // one. Visibility is what tells them apart.
    EXPECT_EQ(d.result(), 0);

    m.guion.responder_pregunta(true);
    // Esc takes the same way out as the cancel button: it asks first, and closes only because the
    // answer is yes.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    const auto lineas = log.lineas();
    // A single log line has to hold the level, the payment id and the amount, so that the approved
    // payment can be traced from that line alone.
    const bool rastro = std::any_of(lineas.begin(), lineas.end(), [&](const std::string& l) {
        return l.rfind("warning ", 0) == 0 && l.find(id) != std::string::npos && l.find("$ 1.500,00") != std::string::npos;
    });
    EXPECT_TRUE(rastro);
    // All three answers were used, so neither the removal nor the two ways of cancelling skipped
    // its question.
    EXPECT_TRUE(m.guion.guion_agotado());
}

// One dialog serves several collections: prepared again it opens as a new one would, whatever the
// earlier collection left (lines, a typed amount, the cap notice, a narrower width).
TEST_F(CobroDialogTest, PreparadoOtraVezAbreComoUnoNuevo) {
    CobroDialog usado(pesos("850.00"), FORMAS, std::nullopt);
    elegir(usado, DEBITO);
    teclear_monto(usado, QStringLiteral("900"));
    // This dialog is never shown, so isVisible would be false for everything. isHidden tells
    // whether the notice itself was hidden.
    ASSERT_FALSE(usado.aviso_tope()->isHidden());
    usado.agregar_linea();
    usado.campo_referencia()->setText(QStringLiteral("x"));
    usado.resize(700, usado.height());

    struct Caso {
        const char* total;
        std::optional<std::string> sugerida;
    };
    // The cases run one after another on the same dialog, so each also starts from what the one
    // before it left.
    for (const Caso& c : {Caso{"1500.00", std::string("efectivo")}, Caso{"300.00", std::string("credito")},
                          Caso{"120.00", std::nullopt}}) {
        // Built with the same arguments as the call below, to serve as the reference. Expected
        // values need not be written out, and a change in how the dialog opens does not break the
        // test.
        CobroDialog nuevo(pesos(c.total), FORMAS, c.sugerida);
        usado.preparar(pesos(c.total), FORMAS, c.sugerida);
        // Turns what can be seen of a dialog into a list of texts, so one comparison covers it all
        // and a failure prints both lists. New state that preparar must restore should be added
        // here.
        const auto mostrar = [](const CobroDialog& d) {
            std::vector<std::string> r;
            for (const Pago& p : d.pagos()) r.push_back(std::to_string(p.forma_pago_id) + " " + p.monto.to_string());
            r.push_back(d.combo_forma()->currentText().toStdString());
            r.push_back(std::to_string(d.combo_forma()->count()));
            r.push_back(d.campo_monto()->text().toStdString());
            r.push_back(d.etiqueta_monto()->text().toStdString());
            r.push_back(d.etiqueta_saldo()->text().toStdString());
            r.push_back(d.campo_referencia()->text().toStdString());
            r.push_back(d.aviso_tope()->isHidden() ? "sin tope" : "tope");
            r.push_back(d.columna_cuotas()->isHidden() ? "sin cuotas" : "cuotas");
            r.push_back(std::to_string(d.tabla()->rowCount()));
            r.push_back(std::to_string(d.width()));
            r.push_back(d.boton_confirmar()->isEnabled() ? "confirmable" : "no confirmable");
            return r;
        };
        EXPECT_EQ(mostrar(usado), mostrar(nuevo)) << c.total;
        EXPECT_EQ(usado.total_actual(), nuevo.total_actual());
    }
}

}  // namespace
}  // namespace varnel
