/*
 * Checks the map of tables from its smallest piece upwards: one card, the blinking label, the two
 * pure functions for layout and arrow keys, and then the page that joins them. The page receives
 * the whole list through establecer, keeps one card per table and rebuilds only those whose data
 * changed; filters hide and show cards without discarding them. Lists from salon_libre run from 0,
 * the counter, up to the number asked for, so an index into the list is also the table number.
 * Card pointers taken before a new list may be stale and are only compared afterwards.
 */
#include "ui/views/mesas/pagina_salon.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include "ui/views/mesas/mesas_de_prueba.h"
#include "ui/views/mesas/tarjeta_mesa.h"

namespace varnel {
namespace {

using pruebas::mesa_libre;
using pruebas::mesa_ocupada;
using pruebas::salon_libre;

// Handed to cards and page as the primary colour. In a card's style it is the focus ring of a free
// table; occupied tables use white because the ring lies on a coloured background.
constexpr const char* PRIMARIO = "#2563eb";

// Looks at direct children only, in the order they were added to the card, so comparing with a
// list checks the texts and their sequence together.
QStringList textos(const _TarjetaMesa& t) {
    QStringList r;
    for (const QLabel* l : t.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) r << l->text();
    return r;
}

// Returns the visible tables in grid order, so the comparisons in the filter tests also catch a
// wrong order, not just a missing or extra table.
std::vector<int> numeros(const _PaginaSalon& p) {
    std::vector<int> r;
    for (const _TarjetaMesa* t : p.tarjetas_visibles()) r.push_back(t->numero());
    return r;
}

// Reads a painted pixel because a style sheet may contain the right colour and still not be drawn.
// Half the height also keeps the sample away from the corners.
QColor pixel_fondo(_TarjetaMesa& t) {
    // Inside the 3 px border and left of the 16 px content margin.
    return t.grab().toImage().pixelColor(8, ALTO_TARJETA_MESA / 2);
}

TEST(TarjetaMesaTest, TextosColoresYBordeSegunElEstado) {
    struct Caso {
        const char* nombre;
        MesaVista mesa;
        QStringList textos;
        const char* fondo;
        const char* texto;
        bool borde_alerta;
        QString detalle;
    };
    // With an alert, the time leaves the detail text and gets its own label with the warning sign.
    // The detail then ends in a dangling "·" that joins the two on screen.
    MesaVista alerta = mesa_ocupada(2, QStringLiteral("$ 500,00"), QStringLiteral("3 ítems"), QStringLiteral("hace 2 h"));
    alerta.alerta = true;
    MesaVista a_pagar = mesa_ocupada(4, QStringLiteral("$ 800,00"), QStringLiteral("1 ítem"));
    a_pagar.a_pagar = true;
    a_pagar.tiene_items_sin_enviar = true;  // a table waiting for payment never shows the chip
    MesaVista en_pago = mesa_ocupada(5, QStringLiteral("$ 900,00"));
    // A paid amount turns the total into "paid / total" and the state into "en pago", even though
    // a_pagar is also set. The spaces inside the amounts become non-breaking ones, so an amount
    // cannot be split across lines.
    en_pago.pagado_texto = QStringLiteral("$ 300,00");
    en_pago.a_pagar = true;
    // The alert of a table in payment shows only as the dark border: the background stays amber,
    // and the time with its warning sign is not shown.
    en_pago.alerta = true;
    // The empty time text must not leave a loose separator behind: the detail is "1 ítem", not "1
    // ítem · ".
    MesaVista sin_enviar = mesa_ocupada(6, QStringLiteral("$ 50,00"), QStringLiteral("1 ítem"), QString());
    sin_enviar.tiene_items_sin_enviar = true;
    sin_enviar.mozo = QStringLiteral("Ana");
    const Caso casos[] = {
        {"libre", mesa_libre(3), {"Mesa 3", "Libre"}, "#22c55e", "#ffffff", false, {}},
        {"mostrador", mesa_libre(0), {"Mostrador", "Libre"}, "#22c55e", "#ffffff", false, {}},
        {"ocupada", mesa_ocupada(1), {"Mesa 1", "$ 1.200,00", "2 ítems · hace 5 min"}, "#ef4444", "#ffffff", false,
         "2 ítems · hace 5 min"},
        {"alerta", alerta, {"Mesa 2", "$ 500,00", "3 ítems ·", "⚠ hace 2 h"}, "#ef4444", "#ffffff", true, "3 ítems ·"},
        {"a pagar", a_pagar, {"Mesa 4", "$ 800,00", "1 ítem · a pagar"}, "#f59e0b", "#1f2937", false, "1 ítem · a pagar"},
        {"en pago", en_pago, {"Mesa 5", "$\u00a0300,00 / $\u00a0900,00", "2 ítems · en pago"}, "#f59e0b", "#1f2937", true,
         "2 ítems · en pago"},
        {"sin enviar y mozo", sin_enviar, {"Mesa 6", "$ 50,00", "1 ítem", "● sin enviar", "Ana"}, "#ef4444", "#ffffff",
         false, "1 ítem"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        _TarjetaMesa t(c.mesa, QString::fromLatin1(PRIMARIO), false);
        EXPECT_EQ(textos(t), c.textos);
        EXPECT_EQ(t.objectName(), QStringLiteral("TarjetaMesa"));
        EXPECT_EQ(t.size(), QSize(164, 128));
        EXPECT_EQ(t.focusPolicy(), Qt::StrongFocus);
        EXPECT_EQ(t.cursor().shape(), Qt::PointingHandCursor);
        const QString estilo = t.styleSheet();
        EXPECT_TRUE(estilo.contains(QStringLiteral("background: ") + QString::fromLatin1(c.fondo)));
        EXPECT_TRUE(estilo.contains(QStringLiteral("QLabel { background: transparent; color: ") + QString::fromLatin1(c.texto)));
        EXPECT_EQ(estilo.contains(QStringLiteral("border: 3px solid #1e293b;")), c.borde_alerta);
        // Focus ring: white on an occupied table, the primary colour on a free one.
        const QString foco = c.mesa.ocupada ? QStringLiteral("#ffffff") : QString::fromLatin1(PRIMARIO);
        EXPECT_TRUE(estilo.contains(QStringLiteral(":focus { border: 3px solid ") + foco));
        // The expected colour is the one also found in the style text, now taken from the rendered
        // card, which is grabbed without being shown.
        EXPECT_EQ(pixel_fondo(t), QColor(QString::fromLatin1(c.fondo)));
        // Free tables have no detail label at all, so callers of etiqueta_detalle must be ready
        // for a null pointer.
        if (c.detalle.isEmpty()) {
            EXPECT_EQ(t.etiqueta_detalle(), nullptr);
        } else {
            ASSERT_NE(t.etiqueta_detalle(), nullptr);
            EXPECT_EQ(t.etiqueta_detalle()->text(), c.detalle);
        }
        // The chip exists only with unsent items on a table that is not waiting for payment; in
        // the other cases the accessor gives null.
        EXPECT_EQ(t.chip_sin_enviar() != nullptr, c.mesa.tiene_items_sin_enviar && !c.mesa.a_pagar);
    }
}

TEST(TarjetaMesaTest, TeclasYRatonEligenOMueven) {
    _TarjetaMesa t(mesa_ocupada(7), QString::fromLatin1(PRIMARIO), false);
    QSignalSpy elegida(&t, &_TarjetaMesa::clicked);
    QSignalSpy navegar(&t, &_TarjetaMesa::navegar);
    // Return, the keypad Enter and the space bar all choose the table, and the signal carries its
    // number, 7.
    for (Qt::Key k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) QTest::keyClick(&t, k);
    ASSERT_EQ(elegida.count(), 3);
    EXPECT_EQ(elegida.at(0).at(0).toInt(), 7);
    for (Qt::Key k : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) QTest::keyClick(&t, k);
    // Arrows only announce a direction by name. The card does not know its neighbours; the page
    // decides which card gets the focus.
    ASSERT_EQ(navegar.count(), 4);
    EXPECT_EQ(navegar.at(0).at(0).toString(), QStringLiteral("izquierda"));
    EXPECT_EQ(navegar.at(1).at(0).toString(), QStringLiteral("derecha"));
    EXPECT_EQ(navegar.at(2).at(0).toString(), QStringLiteral("arriba"));
    EXPECT_EQ(navegar.at(3).at(0).toString(), QStringLiteral("abajo"));
    QTest::keyClick(&t, Qt::Key_A);
    QTest::mouseClick(&t, Qt::RightButton);
    // Still 3: neither an ordinary letter nor the right button chooses a table, while the left
    // click that follows does.
    EXPECT_EQ(elegida.count(), 3);
    QTest::mouseClick(&t, Qt::LeftButton);
    EXPECT_EQ(elegida.count(), 4);
}

TEST(TarjetaMesaTest, LaPalabraDeAlertaTomaLaLetraMasGrandeQueEntra) {
    MesaVista m = mesa_ocupada(12, QStringLiteral("$ 500,00"), QStringLiteral("12 ítems"), QStringLiteral("hace 45 min"));
    m.alerta = true;
    // Measures the label's text in its own font at another pixel size, so the test can ask whether
    // one size more would have fitted.
    const auto ancho_en = [](const QLabel* l, int px) {
        QFont letra = l->font();
        letra.setPixelSize(px);
        return QFontMetrics(letra).horizontalAdvance(l->text());
    };
    for (const int ancho : {164, 172, 200, 240, 400}) {
        SCOPED_TRACE(ancho);
        _TarjetaMesa t(m, QString::fromLatin1(PRIMARIO), false);
        t.setFixedWidth(ancho);
        t.show();
        // The letter size depends on the final width, so the resize and layout events have to be
        // handled before the font is read.
        QCoreApplication::processEvents();
        // This table has no chip and no waiter, so the alert word is the last label added to the
        // card. The check of its text guards that assumption.
        QLabel* alerta = t.findChildren<QLabel*>(Qt::FindDirectChildrenOnly).back();
        ASSERT_EQ(alerta->text(), QStringLiteral("⚠ hace 45 min"));
        const int px = alerta->font().pixelSize();
        const QLabel* detalle = t.etiqueta_detalle();
        // Space left for the word: the card less two 16 px margins, two 3 px borders and the
        // detail text. A 164 px card leaves 126 px for both texts.
        const int libre = ancho - 2 * 16 - 2 * 3 - QFontMetrics(detalle->font()).horizontalAdvance(detalle->text());
        EXPECT_GE(px, 11);
        EXPECT_LE(px, 14);
        // At 11 px, the smallest size, the word may overflow, so fitting is required only above
        // it. At 14 px, the largest, there is no bigger size to try. In between, the size must fit
        // and the next one must not.
        if (px > 11) {
            EXPECT_LE(ancho_en(alerta, px), libre);
        }
        if (px < 14) {
            EXPECT_GT(ancho_en(alerta, px + 1), libre);
        }
        EXPECT_TRUE(alerta->styleSheet().contains(QStringLiteral("font-size: %1px; font-weight: 700;").arg(px)));
    }
}

TEST(ParpadeoTest, CuatroDestellosPalidosYTerminaEnAmbar) {
    QLabel etiqueta;
    // The stray semicolon and blanks at the end of the base style are deliberate: the expected
    // styles show that they are trimmed before the background is appended.
    _Parpadeo p(&etiqueta, QStringLiteral("font-size: 11px; padding: 1px 6px; ;  "), 2);
    QStringList pintados;
    // Records the label's style sheet each time Qt announces a style change, which catches phases
    // too short to be polled. It returns false so that the label still handles the event.
    struct Registro : QObject {
        QLabel* l;
        QStringList* r;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::StyleChange) *r << l->styleSheet();
            return false;
        }
    } registro;
    registro.l = &etiqueta;
    registro.r = &pintados;
    etiqueta.installEventFilter(&registro);

    p.iniciar();
    EXPECT_TRUE(p.activo());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.activo(); }, 2000));
    const QString fuerte = QStringLiteral("font-size: 11px; padding: 1px 6px; background:#f59e0b;");
    const QString palido = QStringLiteral("font-size: 11px; padding: 1px 6px; background:#fde68a;");
    // Only the pale phases are counted, four of them. For the strong colour it is enough that the
    // sequence opens and closes with it, so the label never rests pale after a full run.
    EXPECT_EQ(pintados.count(palido), 4);
    EXPECT_EQ(pintados.front(), fuerte);
    EXPECT_EQ(pintados.back(), fuerte);
    EXPECT_EQ(etiqueta.styleSheet(), fuerte);

    // Stopped on a pale phase it stays pale; fixed it turns amber.
    _Parpadeo lento(&etiqueta, QStringLiteral("font-size: 11px; padding: 1px 6px;"), 60);
    lento.iniciar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lento.color() == QString::fromLatin1(COLOR_PARPADEO_PALIDO); }, 2000));
    // Stopping only halts the changes and leaves whatever colour is showing. A caller that wants
    // the steady look must call fijar, as the last check shows.
    lento.detener();
    EXPECT_FALSE(lento.activo());
    EXPECT_EQ(etiqueta.styleSheet(), palido);
    lento.fijar();
    EXPECT_EQ(etiqueta.styleSheet(), fuerte);
}

class PaginaSalonTest : public ::testing::Test {
protected:
    _PaginaSalon pagina{nullptr, 2};
};

TEST_F(PaginaSalonTest, ContadoresSobreLaListaEnteraSinImportarLosFiltros) {
    EXPECT_EQ(pagina.chip_ocupadas()->cantidad(), 0);
    EXPECT_TRUE(pagina.filtro_mozo()->isHidden());
    // Thirteen entries, 0 to 12. Three become occupied, which leaves ten free; table 9 also waits
    // for payment and is counted both as occupied and as to be charged.
    auto mesas = salon_libre(12);
    mesas[2] = mesa_ocupada(2);
    mesas[5] = mesa_ocupada(5);
    mesas[9] = mesa_ocupada(9);
    mesas[9].a_pagar = true;
    pagina.establecer(mesas, QString::fromLatin1(PRIMARIO));
    // Both filters are on before the counters are read, and together they leave no card visible.
    // Counters taken from the visible cards would all be 0.
    pagina.solo_a_cobrar()->setChecked(true);
    pagina.campo_numero()->setText(QStringLiteral("2"));
    EXPECT_EQ(pagina.chip_ocupadas()->cantidad(), 3);
    EXPECT_EQ(pagina.chip_a_cobrar()->cantidad(), 1);
    EXPECT_EQ(pagina.chip_libres()->cantidad(), 10);
    EXPECT_TRUE(pagina.chip_ocupadas()->text().endsWith(QStringLiteral("<br>ocupadas")));
    // The chip's text is rich text with the number in its own span, so the search includes the
    // markup around it: a bare "1" could match a font size.
    EXPECT_TRUE(pagina.chip_a_cobrar()->text().contains(QStringLiteral(">1</span>")));
    EXPECT_EQ(pagina.chip_libres()->sizeHint(), QSize(104, 56));
    EXPECT_EQ(pagina.chip_libres()->minimumSizeHint(), QSize(60, 56));
    EXPECT_TRUE(numeros(pagina).empty());  // table 9 waits for payment but 9 does not contain "2"
    pagina.campo_numero()->clear();
    // Filters combine, so clearing the number leaves the payment filter alone in force and table 9
    // returns.
    EXPECT_EQ(numeros(pagina), std::vector<int>{9});
    pagina.solo_a_cobrar()->setChecked(false);
    pagina.solo_ocupadas()->setChecked(true);
    EXPECT_EQ(numeros(pagina), (std::vector<int>{2, 5, 9}));
}

TEST_F(PaginaSalonTest, FiltroPorNumeroYEnter) {
    pagina.establecer(salon_libre(12), QString::fromLatin1(PRIMARIO));
    QSignalSpy elegida(&pagina, &_PaginaSalon::mesa_elegida);
    struct Caso {
        const char* texto;
        std::vector<int> visibles;
        std::optional<int> abre;
    };
    // The cards shown are those whose number contains the text, but Enter opens only the exact
    // number: "1" shows four tables and opens 1, and "0" also shows 10 and opens the counter.
    // Blanks around the text are ignored.
    const Caso casos[] = {
        {"1", {1, 10, 11, 12}, 1},
        {"0", {0, 10}, 0},
        {" 12 ", {12}, 12},
        {"13", {}, std::nullopt},
        {"1a", {}, std::nullopt},
        {"", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        elegida.clear();
        pagina.campo_numero()->setText(QString::fromLatin1(c.texto));
        EXPECT_EQ(numeros(pagina), c.visibles);
        // With an empty field every card is visible, yet Enter opens nothing; a key pressed by
        // accident must not land in some table.
        QTest::keyClick(pagina.campo_numero(), Qt::Key_Return);
        if (c.abre) {
            ASSERT_EQ(elegida.count(), 1);
            EXPECT_EQ(elegida.at(0).at(0).toInt(), *c.abre);
        } else {
            EXPECT_EQ(elegida.count(), 0);
        }
    }
}

TEST_F(PaginaSalonTest, FiltroPorProductoSinAcentosNiMayusculasYPorCodigo) {
    auto mesas = salon_libre(4);
    mesas[1] = mesa_ocupada(1);
    // Each product carries its name, its quantity as text and its codes, which may be none. The
    // second one has no codes and so can be found only by name.
    mesas[1].productos = {{QStringLiteral("Milanesa Napolitana"), QStringLiteral("2"), {QStringLiteral("MIL1"), QStringLiteral("7790001")}},
                          {QStringLiteral("Agua"), QStringLiteral("1,5"), {}}};
    mesas[3] = mesa_ocupada(3);
    mesas[3].productos = {{QStringLiteral("Agua"), QStringLiteral("1"), {QStringLiteral("AG")}}};
    pagina.establecer(mesas, QString::fromLatin1(PRIMARIO));
    QSignalSpy elegida(&pagina, &_PaginaSalon::mesa_elegida);
    struct Caso {
        QString texto;
        std::vector<int> visibles;
        bool abre;
    };
    // Names are compared without accents or case, and each word must appear, in full or in part.
    // Codes also match in part, as "779" does in 7790001, but exactly as written.
    const Caso casos[] = {
        {QStringLiteral("napolitana"), {1}, true},
        {QStringLiteral("NAPOLITANA"), {1}, true},
        {QStringLiteral("napolitána"), {1}, true},
        {QStringLiteral("  mila  napo "), {1}, true},
        {QStringLiteral("779"), {1}, true},
        {QStringLiteral("mil1"), {}, false},  // codes keep their case
        {QStringLiteral("agua"), {1, 3}, false},
        {QStringLiteral("pizza"), {}, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        elegida.clear();
        pagina.campo_producto()->setText(c.texto);
        EXPECT_EQ(numeros(pagina), c.visibles);
        EXPECT_EQ(pagina.sin_coincidencias()->isHidden(), !c.visibles.empty());
        QTest::keyClick(pagina.campo_producto(), Qt::Key_Return);
        // Enter opens a table only when a single one matches. "agua" is on tables 1 and 3, so it
        // opens neither.
        EXPECT_EQ(elegida.count(), c.abre ? 1 : 0);
        if (c.abre) {
            EXPECT_EQ(elegida.at(0).at(0).toInt(), 1);
        }
    }
    // The loop ended with "pizza", and the message quotes that text as it was typed.
    EXPECT_EQ(pagina.sin_coincidencias()->text(), QStringLiteral("Ninguna mesa abierta tiene cargado «pizza»."));

    pagina.campo_producto()->setText(QStringLiteral("agua"));
    // The same label pointer is used through the following changes of text: the filter rewrites
    // the detail of the existing card and does not build a new one.
    QLabel* detalle = pagina.tarjeta(1)->etiqueta_detalle();
    EXPECT_EQ(detalle->text(), QStringLiteral("🔎 1,5 × Agua"));
    pagina.campo_producto()->setText(QStringLiteral("a"));
    // "a" occurs in both products, so both are listed in the order of the table. The tooltip holds
    // them too, one to a line.
    EXPECT_EQ(detalle->text(), QStringLiteral("🔎 2 × Milanesa Napolitana · 1,5 × Agua"));
    EXPECT_EQ(detalle->toolTip(), QStringLiteral("<qt>2 × Milanesa Napolitana<br>1,5 × Agua</qt>"));
    pagina.campo_producto()->clear();
    // Without a query, the label goes back to the card's ordinary detail and the tooltip is
    // emptied, so no trace of the last search remains.
    EXPECT_EQ(detalle->text(), QStringLiteral("2 ítems · hace 5 min"));
    EXPECT_TRUE(detalle->toolTip().isEmpty());
    EXPECT_EQ(numeros(pagina).size(), 5u);
    // Blanks alone are no query at all.
    EXPECT_TRUE(_PaginaSalon::coincidencias_producto(mesas[1], QStringLiteral("   ")).empty());
}

TEST_F(PaginaSalonTest, FiltroDeMozoSeConservaYSeOcultaSinMozos) {
    auto mesas = salon_libre(4);
    mesas[1] = mesa_ocupada(1);
    mesas[1].mozo = QStringLiteral("carla");
    mesas[2] = mesa_ocupada(2);
    mesas[2].mozo = QStringLiteral("Beto");
    mesas[3] = mesa_ocupada(3);
    mesas[3].mozo = QStringLiteral("ana");
    mesas[4] = mesa_ocupada(4);
    mesas[4].mozo = QStringLiteral("Beto");
    pagina.establecer(mesas, QString::fromLatin1(PRIMARIO));
    QComboBox* combo = pagina.filtro_mozo();
    EXPECT_FALSE(combo->isHidden());
    // Three waiters plus the entry for all: Beto serves two tables but is listed once. The order
    // ignores case, since otherwise "Beto" would come before "ana".
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Todos los mozos"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("ana"));
    EXPECT_EQ(combo->itemText(2), QStringLiteral("Beto"));
    EXPECT_EQ(combo->itemText(3), QStringLiteral("carla"));
    combo->setCurrentIndex(2);
    EXPECT_EQ(numeros(pagina), (std::vector<int>{2, 4}));

    mesas[4] = mesa_libre(4);
    pagina.establecer(mesas, QString::fromLatin1(PRIMARIO));
    // Refilling the list keeps the chosen waiter by name for as long as he still has a table; here
    // table 2 is enough.
    EXPECT_EQ(combo->currentText(), QStringLiteral("Beto"));
    EXPECT_EQ(numeros(pagina), std::vector<int>{2});

    mesas[2] = mesa_libre(2);
    pagina.establecer(mesas, QString::fromLatin1(PRIMARIO));
    // His last table is free, so his name leaves the list and the filter falls back to everyone.
    // Keeping it would leave an empty map with no visible reason.
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(numeros(pagina).size(), 5u);

    pagina.establecer(salon_libre(4), QString::fromLatin1(PRIMARIO));
    EXPECT_TRUE(combo->isHidden());
}

TEST(ReflujoMapaTest, ColumnasYAnchoSegunElViewport) {
    // Columns are (width + 16) / (164 + 16) rounded down, at least one, and the cards share what
    // the gaps leave. For 1000: 1016 / 180 gives 5, and (1000 - 64) / 5 gives 187. One pixel
    // separates 343, still one column, from 344, where two cards of 164 just fit.
    const std::pair<int, ReflujoMapa> casos[] = {
        {1000, {5, 187}}, {179, {1, 179}}, {0, {1, 1}}, {343, {1, 343}}, {344, {2, 164}}, {1318, {7, 174}}, {1872, {10, 172}},
    };
    for (const auto& [ancho, esperado] : casos) {
        SCOPED_TRACE(ancho);
        EXPECT_EQ(calcular_reflujo(ancho), esperado);
    }
}

TEST(IndiceDestinoTest, SinSaltarDeFilaNiSalirDeLasTarjetas) {
    struct Caso {
        int actual;
        const char* direccion;
        std::optional<int> destino;
    };
    // 13 cards in 5 columns.
    const Caso casos[] = {
        {8, "abajo", std::nullopt}, {7, "abajo", 12},      {4, "derecha", std::nullopt}, {5, "izquierda", std::nullopt},
        {6, "izquierda", 5},        {6, "derecha", 7},      {12, "derecha", std::nullopt}, {2, "arriba", std::nullopt},
        {12, "arriba", 7},          {3, "otra", std::nullopt}, {13, "izquierda", std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.actual) + c.direccion);
        // Cards 0-4, 5-9 and 10-12 form the rows. From 8, down would be 13, which does not exist;
        // from 7 it is 12. Left and right stop at the ends of a row, and an unknown direction or a
        // current index outside the cards gives no destination.
        EXPECT_EQ(_PaginaSalon::_indice_destino(c.actual, QString::fromLatin1(c.direccion), 13, 5), c.destino);
    }
}

// The page in a window whose viewport is `ancho` wide.
void mostrar_con_viewport(_PaginaSalon& p, int ancho, int alto = 1000) {
    // The extra 48 px is a first guess at what surrounds the viewport; the loop corrects it from
    // the measured width.
    p.resize(ancho + 48, alto);
    p.show();
    QApplication::setActiveWindow(&p);
    // A vertical scroll bar may come and go while the cards settle; aim at the viewport itself.
    for (int i = 0; i < 5; ++i) {
        QTest::qWait(20);
        // Positive when the viewport is too wide, so subtracting it from the page width brings it
        // to the target. After five attempts it gives up, which is why callers assert the width
        // themselves.
        const int sobra = p.area_mapa()->viewport()->width() - ancho;
        if (sobra == 0) break;
        p.resize(p.width() - sobra, alto);
    }
    QTest::qWait(20);
}

TEST_F(PaginaSalonTest, ReflujoAlAnchoYFocoConFlechas) {
    pagina.establecer(salon_libre(12), QString::fromLatin1(PRIMARIO));
    mostrar_con_viewport(pagina, 1000);
    ASSERT_EQ(pagina.area_mapa()->viewport()->width(), 1000);
    EXPECT_EQ(pagina.columnas(), 5);
    const auto& tarjetas = pagina.tarjetas_visibles();
    ASSERT_EQ(tarjetas.size(), 13u);
    for (std::size_t i = 0; i < tarjetas.size(); ++i) {
        EXPECT_EQ(tarjetas[i]->size(), QSize(187, 128));
        // Steps are the card plus its gap: 203 px across and 144 px down. Card 12 is in column 2
        // of row 2, at (406, 288).
        EXPECT_EQ(tarjetas[i]->pos(), QPoint(static_cast<int>(i % 5) * (187 + 16), static_cast<int>(i / 5) * (128 + 16)));
        EXPECT_TRUE(tarjetas[i]->isVisible());
    }

    tarjetas[6]->setFocus();
    // Card 6 moves right to 7, and 7 moves down to 12. Below 12 there is no row, so the focus
    // stays where it is instead of getting lost.
    QTest::keyClick(tarjetas[6], Qt::Key_Right);
    EXPECT_TRUE(tarjetas[7]->hasFocus());
    QTest::keyClick(tarjetas[7], Qt::Key_Down);
    EXPECT_TRUE(tarjetas[12]->hasFocus());
    QTest::keyClick(tarjetas[12], Qt::Key_Down);
    EXPECT_TRUE(tarjetas[12]->hasFocus());
    tarjetas[8]->setFocus();
    QTest::keyClick(tarjetas[8], Qt::Key_Down);  // the fourth of the second row has nothing below
    EXPECT_TRUE(tarjetas[8]->hasFocus());
    tarjetas[9]->setFocus();
    QTest::keyClick(tarjetas[9], Qt::Key_Right);  // last of its row
    EXPECT_TRUE(tarjetas[9]->hasFocus());

    // Narrower: the same cards, no one rebuilt, in four columns of 188.
    const std::vector<_TarjetaMesa*> antes = tarjetas;
    mostrar_con_viewport(pagina, 800);
    ASSERT_EQ(pagina.area_mapa()->viewport()->width(), 800);
    EXPECT_EQ(pagina.tarjetas_visibles(), antes);
    EXPECT_EQ(pagina.columnas(), 4);
    EXPECT_EQ(tarjetas[0]->width(), 188);
    // In four columns, card 4 opens the second row, 144 px down; before, it was the last of the
    // first row. The width follows from (800 - 3 * 16) / 4 = 188.
    EXPECT_EQ(tarjetas[4]->pos(), QPoint(0, 144));
    EXPECT_EQ(tarjetas[3]->pos(), QPoint(3 * (188 + 16), 0));

    // Tab walks the cards in grid order after the product field, a rebuilt card in its place.
    auto mesas = salon_libre(12);
    // Table 1 changes, so its card is built anew. Qt puts a new widget at the end of the Tab
    // chain, and the page has to move it back between cards 0 and 2.
    mesas[1] = mesa_ocupada(1);
    pagina.establecer(mesas, QString::fromLatin1(PRIMARIO));
    pagina.campo_producto()->setFocus();
    QTest::keyClick(pagina.campo_producto(), Qt::Key_Tab);
    EXPECT_TRUE(pagina.tarjetas_visibles()[0]->hasFocus());
    QTest::keyClick(pagina.tarjetas_visibles()[0], Qt::Key_Tab);
    EXPECT_TRUE(pagina.tarjetas_visibles()[1]->hasFocus());
    EXPECT_EQ(pagina.tarjetas_visibles()[1]->numero(), 1);
    QTest::keyClick(pagina.tarjetas_visibles()[1], Qt::Key_Tab);
    EXPECT_TRUE(pagina.tarjetas_visibles()[2]->hasFocus());
}

TEST_F(PaginaSalonTest, UnaListaNuevaReconstruyeSoloLasTarjetasQueCambiaron) {
    auto mesas = salon_libre(59);
    pagina.establecer(mesas, QString::fromLatin1(PRIMARIO));
    // Copied before the second establecer, since the page's own list changes with it.
    std::vector<_TarjetaMesa*> antes = pagina.tarjetas_visibles();
    ASSERT_EQ(antes.size(), 60u);
    mesas[7] = mesa_ocupada(7);
    pagina.establecer(mesas, QString::fromLatin1(PRIMARIO));
    const auto& despues = pagina.tarjetas_visibles();
    for (std::size_t i = 0; i < despues.size(); ++i) {
        // Index 7 must differ and the others must be the same objects. With sixty cards,
        // rebuilding them all on each refresh would also lose the focus of the card in use.
        EXPECT_EQ(despues[i] == antes[i], i != 7) << i;
    }
    // A card hidden by a filter stays cached and comes back as it was.
    pagina.solo_ocupadas()->setChecked(true);
    EXPECT_EQ(numeros(pagina), std::vector<int>{7});
    // tarjeta finds cards by number even while a filter hides them, unlike tarjetas_visibles.
    EXPECT_EQ(pagina.tarjeta(3), antes[3]);
    EXPECT_TRUE(antes[3]->isHidden());
    pagina.solo_ocupadas()->setChecked(false);
    EXPECT_EQ(pagina.tarjetas_visibles()[3], antes[3]);
    // A new primary colour rebuilds every card; a shorter list drops the tables that left it.
    pagina.establecer(mesas, QStringLiteral("#ff0000"));
    EXPECT_NE(pagina.tarjetas_visibles()[3], antes[3]);
    // Leaves tables 0 to 12. Table 20 then has no card, so the lookup gives null rather than a
    // card kept from the longer list.
    mesas.resize(13);
    pagina.establecer(mesas, QStringLiteral("#ff0000"));
    EXPECT_EQ(pagina.tarjeta(20), nullptr);
    EXPECT_EQ(pagina.tarjetas_visibles().size(), 13u);
}

TEST_F(PaginaSalonTest, ElChipSinEnviarParpadeaSoloCuandoAparece) {
    auto mesas = salon_libre(3);
    mesas[2] = mesa_ocupada(2);
    mesas[2].tiene_items_sin_enviar = true;
    pagina.establecer(mesas, QString::fromLatin1(PRIMARIO));
    _TarjetaMesa* t = pagina.tarjeta(2);
    ASSERT_NE(t->chip_sin_enviar(), nullptr);
    EXPECT_TRUE(t->parpadeo()->activo());
    // The page, not the card, remembers which tables have already blinked, because a card may be
    // replaced at any refresh.
    EXPECT_EQ(pagina.memoria_parpadeo(), std::set<int>{2});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t->parpadeo()->activo(); }, 2000));
    EXPECT_EQ(t->parpadeo()->color(), QString::fromLatin1(COLOR_PARPADEO_FUERTE));

    // Only the time changed: a new card, steady.
    mesas[2].hace_texto = QStringLiteral("hace 6 min");
    pagina.establecer(mesas, QString::fromLatin1(PRIMARIO));
    // The pointer must be fetched again: the changed time gave the table a new card, and the old
    // one is no longer the page's.
    t = pagina.tarjeta(2);
    EXPECT_FALSE(t->parpadeo()->activo());
    EXPECT_EQ(t->parpadeo()->color(), QString::fromLatin1(COLOR_PARPADEO_FUERTE));

    // Sent, then new unsent lines: it blinks again.
    mesas[2].tiene_items_sin_enviar = false;
    pagina.establecer(mesas, QString::fromLatin1(PRIMARIO));
    // A table leaves the memory once it has nothing unsent. If it stayed, the next unsent items
    // would appear without blinking.
    EXPECT_TRUE(pagina.memoria_parpadeo().empty());
    EXPECT_EQ(pagina.tarjeta(2)->chip_sin_enviar(), nullptr);
    mesas[2].tiene_items_sin_enviar = true;
    pagina.establecer(mesas, QString::fromLatin1(PRIMARIO));
    EXPECT_TRUE(pagina.tarjeta(2)->parpadeo()->activo());
}

TEST_F(PaginaSalonTest, LaPistaDelNumeroEntraEnteraYElNumeroEscritoVaEnLetraGrande) {
    QLineEdit* campo = pagina.campo_numero();
    const auto ancho_pista = [campo] {
        return QFontMetrics(campo->font()).horizontalAdvance(campo->placeholderText());
    };
    // The field less its borders, its padding and the leading search icon with its margins.
    const int lugar = campo->width() - 2 * 2 - 2 * 8 - 32;
    EXPECT_LE(ancho_pista(), lugar);
    campo->setText(QStringLiteral("12"));
    EXPECT_EQ(campo->font().pointSize(), 24);
    EXPECT_TRUE(campo->font().bold());
    EXPECT_GT(ancho_pista(), lugar);  // the large letter is what the hint did not fit in
    campo->clear();
    // The letter size depends on whether there is text: clearing the field must bring the small
    // letter back, or the hint would be cut off.
    EXPECT_LE(ancho_pista(), lugar);
}

TEST_F(PaginaSalonTest, CabeceraYBarraDeAtajos) {
    EXPECT_EQ(pagina.campo_numero()->placeholderText(), QStringLiteral("N.º de mesa…"));
    EXPECT_EQ(pagina.campo_numero()->size(), QSize(200, 56));
    EXPECT_TRUE(pagina.campo_numero()->styleSheet().startsWith(
        QStringLiteral("QLineEdit {  color: #0f172a;  border: 2px solid #16a34a;  border-radius: 8px;  background: "
                       "#f0fdf4;  padding: 2px 8px;}QLineEdit:focus { border: 2px solid #15803d; }")));
    EXPECT_EQ(pagina.campo_producto()->placeholderText(), QStringLiteral("Buscar producto en las mesas…"));
    EXPECT_TRUE(pagina.campo_producto()->isClearButtonEnabled());
    EXPECT_EQ(pagina.campo_producto()->maximumWidth(), 320);
    QStringList barra;
    // The shortcut labels are recognised by a property and not by their text, so the other labels
    // of the page do not interfere. The comparison also fixes their order.
    for (const QLabel* l : pagina.findChildren<QLabel*>()) {
        if (l->property("atajo").toString() == QLatin1String("true")) barra << l->text();
    }
    EXPECT_EQ(barra, (QStringList{"F2", "↑ ↓ ← →", "Enter", "F5"}));
    pagina.campo_numero()->setText(QStringLiteral("12"));
    pagina.limpiar_buscador();
    EXPECT_TRUE(pagina.campo_numero()->text().isEmpty());
}

}  // namespace
}  // namespace varnel
