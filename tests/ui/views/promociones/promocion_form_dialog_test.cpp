/*
 * Exercises the promotion form as a user would, typing keys and clicking the mouse, and then
 * compares the Promocion it returns. The fixture supplies small lists of families, products,
 * clients and payment methods, and formulario() opens the dialog either blank or loaded with a
 * promotion. The cases cover defaults, the link between start and end date, a full load and read
 * back, the reading of odd numbers, and the optional conditions. Row numbers and expected id
 * orders depend on the order of the fixture's lists.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

#include "ui/views/promociones/promocion_form_dialog.h"
#include "ui/widgets/combo_check_buscable.h"
#include "ui/widgets/combo_familias.h"

namespace varnel {
namespace {

using std::chrono::year;

// Replaces the content key by key, so validators judge each character as it arrives; setting the
// text directly would get round them. An empty texto just clears the field. The field must be
// enabled, since a disabled widget ignores the keys.
void escribir(QWidget* campo, const QString& texto) {
    campo->setFocus();
    QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(campo, Qt::Key_Delete);
    QTest::keyClicks(campo, texto);
}

// Walks with the arrow keys, so at most one of the two loops does any work. The index must exist
// and the combo must be enabled: Down stops at the last entry, and the first loop would then never
// end.
void elegir(QComboBox* combo, int indice) {
    combo->setFocus();
    while (combo->currentIndex() < indice) QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > indice) QTest::keyClick(combo, Qt::Key_Up);
}

// Scrolling comes first because the row's rectangle is relative to the viewport, and a click
// outside the visible part would miss the row.
void clic_en_fila(QListWidget* lista, int fila) {
    lista->scrollToItem(lista->item(fila));
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualItemRect(lista->item(fila)).center());
}

Rubro rubro(int64_t id, const char* nombre) {
    Rubro r;
    r.id = id;
    r.nombre = nombre;
    return r;
}

Producto producto(int64_t id, const char* codigo, const char* nombre) {
    Producto p;
    p.id = id;
    p.codigo_interno = codigo;
    p.nombre = nombre;
    return p;
}

class PromocionFormTest : public ::testing::Test {
protected:
    // Without an argument the form is for a new promotion, otherwise it edits the given one. It is
    // shown at once because focus and simulated input need a visible window.
    std::unique_ptr<PromocionFormDialog> formulario(std::optional<Promocion> p = std::nullopt) {
        auto f = std::make_unique<PromocionFormDialog>(rubros, productos, clientes, formas, nullptr, std::move(p));
        f->show();
        return f;
    }

    // Family 5 stands before family 2 on purpose of the checks: ids are expected back in list
    // order, {5, 2}, and not sorted.
    std::vector<Rubro> rubros{rubro(5, "Almacén"), rubro(2, "Bebidas")};
    // The products are sorted neither by code nor by name, and the tests address them by position:
    // row 0 is G1, row 1 is A1 and row 2 is P1.
    std::vector<Producto> productos{producto(11, "G1", "Gaseosa cola"), producto(12, "A1", "Agua mineral"),
                                    producto(13, "P1", "Pan de campo")};
    std::vector<Cliente> clientes{{.id = 21, .razon_social = "Almacén Sur"}, {.id = 22, .razon_social = "Bar Norte"}};
    std::vector<FormaPago> formas{{.id = 31, .nombre = "Efectivo"}, {.id = 32, .nombre = "Tarjeta"}};
};

TEST_F(PromocionFormTest, UnaNuevaTraeLosValoresPorDefecto) {
    auto f = formulario();
    EXPECT_EQ(f->windowTitle(), "Nueva promoción");
    // Collects the texts of all labels first, so the expected headings can be looked up without
    // relying on their order in the layout.
    QStringList textos;
    for (auto* l : f->findChildren<QLabel*>()) textos << l->text();
    for (const char* t : {"Nueva promoción", "Completá los datos de la promoción.", "1. Datos principales",
                          "2. Vigencia y beneficio", "3. Productos y familias (opcional — se combina con Y)",
                          "4. Condiciones adicionales (opcional — se combina con Y)", "5. Reglas", "Redondear a $",
                          "Productos incluidos (explícitos o adicionales a la familia)",
                          "Productos excluidos (excepciones dentro de una familia)", "Prioridad (0 a 100)"}) {
        EXPECT_TRUE(textos.contains(QString::fromUtf8(t))) << t;
    }
    EXPECT_TRUE(f->activa_check()->isChecked());
    EXPECT_EQ(f->desde_input()->displayFormat(), "dd/MM/yyyy");
    EXPECT_TRUE(f->desde_input()->calendarPopup());
    // The two dates are compared with each other, so the check does not depend on the day it runs.
    EXPECT_EQ(f->hasta_input()->date(), f->desde_input()->date().addYears(1));
    // The step shows 1 from the start but stays locked until a rounding mode is chosen.
    EXPECT_EQ(f->paso_combo()->currentText(), "1");
    EXPECT_FALSE(f->paso_combo()->isEnabled());
    EXPECT_EQ(f->descripcion_input()->height(), 36);
    EXPECT_FALSE(f->minimo_input()->isEnabled());
    // The hours already show 19:00 to 21:00 while locked, yet they do not reach the promotion:
    // hora_desde is still empty when the form is read below.
    EXPECT_EQ(f->hora_desde_input()->time(), QTime(19, 0));
    EXPECT_EQ(f->hora_hasta_input()->time(), QTime(21, 0));
    EXPECT_FALSE(f->hora_desde_input()->isEnabled());
    // Days count from Monday as 0, so 2 is Wednesday and 6 is Sunday.
    EXPECT_EQ(f->dia(2)->text(), "Mié");
    EXPECT_EQ(f->dia(6)->toolTip(), "Domingo");
    EXPECT_TRUE(f->no_acumulable_check()->isChecked());
    EXPECT_EQ(f->prioridad_input()->maximum(), 100);
    EXPECT_EQ(f->familias()->lineEdit()->text(), "Ninguna (sin restricción de familia)");
    EXPECT_EQ(f->clientes()->linea()->text(), "Todos los clientes");
    EXPECT_EQ(f->formas_pago()->linea()->text(), "Todas las formas de pago");
    EXPECT_EQ(f->incluidos_busqueda()->placeholderText(), "Buscar producto...");
    EXPECT_EQ(f->incluidos_lista()->item(0)->text(), "☐  G1 — Gaseosa cola");

    // Never a size past the screen, never a minimum past the preferred one.
    const QRect pantalla = f->screen()->availableGeometry();
    // With 1920 x 1080 available the limits are 1824 and 950, so 950 x 600 stands. With 800 x 600
    // they are 760 and 528, and the minimum shrinks to 760 x 528.
    EXPECT_EQ(f->minimumSize(), QSize(std::min({950, 1180, pantalla.width() * 95 / 100}),
                                      std::min({600, 680, pantalla.height() * 88 / 100})));

    // Tab goes from the description to both dates.
    f->activateWindow();
    // Qt reports no focus widget while none of the application's windows is active, so the check
    // after Tab would fail without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    f->descripcion_input()->setFocus();
    QTest::keyClick(f->descripcion_input(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f->desde_input());
    // A date edit holds inner widgets that are also part of the focus chain. They are skipped to
    // find the next field outside it.
    QWidget* siguiente = f->desde_input()->nextInFocusChain();
    while (f->desde_input()->isAncestorOf(siguiente)) siguiente = siguiente->nextInFocusChain();
    EXPECT_EQ(siguiente, f->hasta_input());

    // Save accepts whatever was typed.
    QTest::mouseClick(f->boton_guardar(), Qt::LeftButton);
    EXPECT_EQ(f->result(), QDialog::Accepted);
    // The form can still be read after it was accepted, because f keeps the closed dialog alive.
    const Promocion p = f->promocion();
    EXPECT_FALSE(p.id);
    EXPECT_EQ(p.nombre, "");
    EXPECT_EQ(p.valor_descuento, Decimal(0));
    // A promotion with no day chosen by the user applies to all seven days, written out one by one
    // and not as an empty list.
    EXPECT_EQ(p.dias_semana, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(p.redondeo_a, Decimal(1));
    EXPECT_FALSE(p.redondeo_modo);
    EXPECT_FALSE(p.cantidad_minima);
    EXPECT_FALSE(p.hora_desde);
    EXPECT_TRUE(p.no_acumulable);
    EXPECT_TRUE(p.activo);
}

TEST_F(PromocionFormTest, ElFinSigueAlInicioHastaQueSeLoCambiaAMano) {
    // Runs for a blank form and for a loaded one, since loading dates must not count as a change
    // by hand.
    for (const bool existente : {false, true}) {
        SCOPED_TRACE(existente);
        std::optional<Promocion> p;
        if (existente) {
            // Puts a default value into the optional first; the fields below can't be set while it
            // is empty.
            p = Promocion();
            p->id = 4;
            p->fecha_desde = year{2024} / 3 / 1;
            p->fecha_hasta = year{2024} / 3 / 10;
        }
        auto f = formulario(p);
        if (existente) {
            EXPECT_EQ(f->hasta_input()->date(), QDate(2024, 3, 10));
        }
        f->desde_input()->setDate(QDate(2025, 2, 3));
        // The end moves to one year after the new start, even for the loaded promotion, whose
        // range of 1 to 10 March was only nine days long.
        EXPECT_EQ(f->hasta_input()->date(), QDate(2026, 2, 3));
        // Stands in for the user's own choice. From here on the end date stays at 31 December
        // although the start moves to 1 May.
        f->hasta_input()->setDate(QDate(2025, 12, 31));
        f->desde_input()->setDate(QDate(2025, 5, 1));
        EXPECT_EQ(f->hasta_input()->date(), QDate(2025, 12, 31));
    }
}

TEST_F(PromocionFormTest, UnaExistenteSeMuestraYSeLeeIgual) {
    using namespace std::chrono;
    // The values are picked to strain the round trip: hours that run past midnight from 19:00 to
    // 00:05, amounts with trailing zeros, an inactive state, and one selection in nearly every
    // list.
    Promocion p{.id = 8,
                .nombre = "Noche de viernes",
                .tipo_descuento = TipoDescuentoPromocion::MONTO_FIJO,
                .valor_descuento = Decimal("150.00"),
                .fecha_desde = year{2024} / 3 / 1,
                .fecha_hasta = year{2024} / 12 / 31,
                .descripcion = "Solo bebidas",
                .activo = false,
                .cantidad_minima = Decimal("2.500"),
                .hora_desde = duration_cast<microseconds>(hours{19}),
                .hora_hasta = duration_cast<microseconds>(minutes{5}),
                .no_acumulable = false,
                .redondeo_modo = ModoRedondeo::MAS_CERCANO,
                .redondeo_a = Decimal("2.50"),
                .prioridad = 40,
                .rubros_ids = {2},
                .productos_incluidos_ids = {13},
                .productos_excluidos_ids = {12, 99},  // 99 is no longer offered
                .clientes_ids = {22},
                .formas_pago_ids = {31, 32},
                .dias_semana = {4, 5}};
    auto f = formulario(p);
    EXPECT_EQ(f->windowTitle(), "Editar promoción");
    EXPECT_EQ(f->valor_input()->text(), "150.00");
    // Amounts keep their decimals in the text fields, but the step loses its trailing zero: 2.50
    // is listed as 2.5.
    EXPECT_EQ(f->paso_combo()->currentText(), "2.5");
    EXPECT_TRUE(f->paso_combo()->isEnabled());
    EXPECT_EQ(f->minimo_input()->text(), "2.500");
    EXPECT_EQ(f->hora_hasta_input()->time(), QTime(0, 5));
    EXPECT_FALSE(f->dia(0)->isChecked());
    EXPECT_TRUE(f->dia(4)->isChecked());
    EXPECT_EQ(f->familias()->lineEdit()->text(), "Bebidas");
    EXPECT_EQ(f->clientes()->linea()->text(), "Bar Norte");
    // Ticking every payment method reads the same as ticking none, yet the ids are still returned
    // as {31, 32}, as the comparison at the end requires.
    EXPECT_EQ(f->formas_pago()->linea()->text(), "Todas las formas de pago");
    EXPECT_EQ(f->excluidos_lista()->item(1)->text(), "☑  A1 — Agua mineral");

    // Everything must come back unchanged except product 99, which has no row in the list and so
    // can't be marked.
    Promocion esperada = p;
    esperada.productos_excluidos_ids = {12};
    EXPECT_EQ(f->promocion(), esperada);
}

TEST_F(PromocionFormTest, ReglasDeLecturaDeLosCampos) {
    struct Caso {
        const char* valor;
        const char* paso;
        const char* minimo;  // nullptr: box left unticked
        std::string valor_leido;
        std::string paso_leido;
        std::optional<std::string> minimo_leido;
    };
    // A comma works as the decimal sign, so "12,5" becomes 12.5. A step of zero, whether "0" or
    // "0,00", or a blank one falls back to 1. A ticked but blank minimum is 0, while an unticked
    // one is absent. "7." is not read as 7 but as 0.
    const Caso casos[] = {
        {"", "", nullptr, "0", "1", std::nullopt},
        {"12,5", "0", "", "12.5", "1", "0"},
        {"99999999", "2,5", "3,25", "99999999", "2.5", "3.25"},
        {"7.", "0,00", "0", "0", "1", "0"},
        {"1234567890", "100", "1000000", "12345678", "100", "100000"},  // past the validators' bounds
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.valor);
        auto f = formulario();
        escribir(f->nombre_input(), "  Con espacios  ");
        escribir(f->descripcion_input(), "   ");
        escribir(f->valor_input(), caso.valor);
        // Must come before the step is typed, because choosing a rounding mode is what unlocks
        // that field.
        elegir(f->redondeo_combo(), 1);
        escribir(f->paso_combo()->lineEdit(), caso.paso);
        // The step field takes the text just as typed; the fallback to 1 happens only when the
        // promotion is read.
        EXPECT_EQ(f->paso_combo()->lineEdit()->text(), caso.paso);
        if (caso.minimo) {
            // Ticking the box unlocks the minimum, so the click has to precede the typing.
            QTest::mouseClick(f->minimo_check(), Qt::LeftButton);
            escribir(f->minimo_input(), caso.minimo);
        }
        const Promocion p = f->promocion();
        EXPECT_EQ(p.nombre, "Con espacios");
        // A description made of blanks counts as none, whereas a name is merely trimmed.
        EXPECT_FALSE(p.descripcion);
        // Compared as text and not by value, so the number of decimals is fixed too: 12.5 and not
        // 12.50. For "1234567890" the keys after the eighth digit are refused, which leaves
        // 12345678.
        EXPECT_EQ(p.valor_descuento.to_string(), caso.valor_leido);
        EXPECT_EQ(p.redondeo_a.to_string(), caso.paso_leido);
        EXPECT_EQ(p.cantidad_minima ? std::optional(p.cantidad_minima->to_string()) : std::nullopt, caso.minimo_leido);
    }
}

TEST_F(PromocionFormTest, CondicionesTildadasConElTecladoYElRaton) {
    auto f = formulario();
    elegir(f->tipo_combo(), 1);
    elegir(f->redondeo_combo(), 2);
    EXPECT_TRUE(f->paso_combo()->isEnabled());
    QTest::mouseClick(f->horario_check(), Qt::LeftButton);
    EXPECT_TRUE(f->hora_desde_input()->isEnabled());
    f->hora_hasta_input()->setTime(QTime(19, 0));  // equal times are kept
    // All days start ticked, so a click on Sunday removes it and leaves 0 to 5.
    QTest::mouseClick(f->dia(6), Qt::LeftButton);
    QTest::mouseClick(f->no_acumulable_check(), Qt::LeftButton);
    // The third digit would exceed the maximum of 100 and is refused, so 25 remains.
    escribir(f->prioridad_input(), "250");

    // A search hides rows but keeps their marks; hidden marked rows are saved.
    clic_en_fila(f->incluidos_lista(), 0);
    escribir(f->incluidos_busqueda(), "pan");
    EXPECT_TRUE(f->incluidos_lista()->item(0)->isHidden());
    // Still row 2 with the filter on, because rows are hidden and not removed.
    clic_en_fila(f->incluidos_lista(), 2);
    // One toggle at index 0 marks both families, as the ids read below show.
    f->familias()->alternar(0);

    const Promocion p = f->promocion();
    EXPECT_EQ(p.tipo_descuento, TipoDescuentoPromocion::MONTO_FIJO);
    EXPECT_EQ(p.redondeo_modo, ModoRedondeo::ABAJO);
    EXPECT_EQ(p.hora_desde, p.hora_hasta);
    EXPECT_EQ(p.dias_semana, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(p.no_acumulable);
    EXPECT_EQ(p.prioridad, 25);
    EXPECT_EQ(p.productos_incluidos_ids, (std::vector<int64_t>{11, 13}));
    EXPECT_EQ(p.rubros_ids, (std::vector<int64_t>{5, 2}));
    // No client was marked, and an empty list is what stands for all of them.
    EXPECT_TRUE(p.clientes_ids.empty());

    // Cancelling leaves the result at Rejected even though the form was filled in and read before.
    QTest::mouseClick(f->boton_cancelar(), Qt::LeftButton);
    EXPECT_EQ(f->result(), QDialog::Rejected);
}

}  // namespace
}  // namespace varnel
