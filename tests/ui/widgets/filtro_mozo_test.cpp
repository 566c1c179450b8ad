/*
 * Checks the options of a mozo filter, how they are loaded into a combo and how a chosen value
 * narrows a list of sales. Each option pairs a string value with a label, and loading the combo
 * puts an entry for all mozos before them. The filter takes the same strings: sin_mozo keeps the
 * sales without a mozo, and a number keeps those whose mozo has that id.
 */
#include "ui/widgets/filtro_mozo.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QSignalSpy>

namespace varnel {
namespace {

QStringList etiquetas(const QComboBox& combo) {
    QStringList r;
    for (int i = 0; i < combo.count(); ++i) r << combo.itemText(i);
    return r;
}

Venta venta(int64_t id, std::optional<int64_t> mozo) {
    Venta v;
    v.id = id;
    v.mozo_id = mozo;
    return v;
}

const Mozo ANA{.id = 3, .nombre = "Ana"};
const Mozo LUIS{.id = 7, .nombre = "Luis", .activo = false};

TEST(FiltroMozo, OpcionesConSinMozoPrimeroYLosInactivosMarcados) {
    EXPECT_EQ(opciones_mozos({ANA, LUIS}), (std::vector<OpcionMozo>{{"sin_mozo", "Sin mozo"},
                                                                    {"3", "Ana"},
                                                                    {"7", "Luis (inactivo)"}}));
    QComboBox combo;
    poblar_combo_mozos(combo, opciones_mozos({}));
    EXPECT_EQ(etiquetas(combo), (QStringList{"Todos los mozos", "Sin mozo"}));
    EXPECT_EQ(combo.itemData(0).toString(), QString());
}

TEST(FiltroMozo, RellenarConservaLaEleccionSinEmitirYVuelveATodosSiYaNoEsta) {
    QComboBox combo;
    poblar_combo_mozos(combo, opciones_mozos({ANA, LUIS}));
    EXPECT_EQ(etiquetas(combo), (QStringList{"Todos los mozos", "Sin mozo", "Ana", "Luis (inactivo)"}));
    combo.setCurrentIndex(3);
    // Attached after the selection is made, so the count covers only the refills.
    QSignalSpy cambios(&combo, &QComboBox::currentIndexChanged);

    // Abel pushes Luis from index 3 to index 4; the selection follows the value "7", not the
    // position.
    poblar_combo_mozos(combo, opciones_mozos({Mozo{.id = 1, .nombre = "Abel"}, ANA, LUIS}));
    EXPECT_EQ(combo.currentText(), "Luis (inactivo)");
    EXPECT_EQ(combo.currentData().toString(), "7");
    // Luis is gone, so the index really moves to 0, and even that must emit nothing.
    poblar_combo_mozos(combo, opciones_mozos({ANA}));
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(cambios.count(), 0);
}

TEST(FiltroMozo, FiltraPorValorConservandoElOrden) {
    const std::vector<Venta> ventas{venta(1, 3), venta(2, std::nullopt), venta(3, 7), venta(4, 3), venta(5, std::nullopt)};
    const struct {
        const char* valor;
        std::vector<int64_t> ids;
    } casos[] = {
        {"", {1, 2, 3, 4, 5}},
        {"sin_mozo", {2, 5}},
        {"3", {1, 4}},
        {"7", {3}},
        {"99", {}},
    };
    // An id that no sale carries, such as 99, gives an empty result and does not fall back to all
    // the sales.
    for (const auto& caso : casos) {
        std::vector<int64_t> ids;
        // The id is an optional; dereferencing it is valid because the venta helper sets it on
        // each sale.
        for (const Venta& v : filtrar_por_mozo(ventas, QString::fromUtf8(caso.valor))) ids.push_back(*v.id);
        EXPECT_EQ(ids, caso.ids) << caso.valor;
    }
}

TEST(FiltroMozo, LaListaPideElAnchoDeDoceCaracteresYSuDesplegableMuestraTodo) {
    QComboBox combo;
    ajustar_combo_a_pantallas_chicas(combo);
    const QString largo = QStringLiteral("Un mozo con un nombre larguísimo de verdad");
    combo.addItem(largo);
    EXPECT_EQ(combo.sizeAdjustPolicy(), QComboBox::AdjustToMinimumContentsLengthWithIcon);
    EXPECT_EQ(combo.minimumContentsLength(), 12);
    EXPECT_EQ(combo.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(combo.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    // The closed combo is sized for 12 characters, so a long name does not widen it.
    EXPECT_LT(combo.sizeHint().width(), QFontMetrics(combo.font()).horizontalAdvance(largo));
    // The name was added after the adjustment, so the popup's width has to follow later items too.
    // It is measured in the view's own font, plus 48 pixels.
    EXPECT_GE(combo.view()->minimumWidth(), QFontMetrics(combo.view()->font()).horizontalAdvance(largo) + 48);
    EXPECT_EQ(combo.view()->textElideMode(), Qt::ElideNone);
}

}  // namespace
}  // namespace varnel
