/*
 * Checks free functions that build and handle a QListWidget with tickable rows. A mark shows as a
 * glyph before the text and as a bold font, and it can be set by a click or by _marcar.
 * _ids_marcados reads the marked ids in row order, and _filtrar_lista only hides rows, so marks
 * outlive any filter.
 */
#include "ui/widgets/lista_checkable.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace varnel {
namespace {

class Lista : public ::testing::Test {
protected:
    // The list is created without a parent, so the fixture owns it and deletes it after each test.
    std::unique_ptr<QListWidget> lista{_lista_checkable({{10, QStringLiteral("Queso rallado")},
                                                          {20, QStringLiteral("Coca Cola")},
                                                          {30, QStringLiteral("Limón")}})};
};

TEST_F(Lista, FilasSinMarcarConSuGlifo) {
    ASSERT_EQ(lista->count(), 3);
    EXPECT_EQ(lista->item(0)->text(), "☐  Queso rallado");
    EXPECT_FALSE(lista->item(0)->font().bold());
    EXPECT_TRUE(_ids_marcados(lista.get()).empty());
    EXPECT_EQ(lista->maximumHeight(), 88);
    EXPECT_EQ(lista->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_EQ(lista->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(lista->textElideMode(), Qt::ElideRight);
}

TEST_F(Lista, UnClicAlternaLaMarcaAntesQueElManejadorDelLlamador) {
    std::vector<std::vector<int64_t>> visto;
    // This handler must already see the new mark when it runs, so it records {20} and not an empty
    // list.
    QObject::connect(lista.get(), &QListWidget::itemClicked,
                     [&] { visto.push_back(_ids_marcados(lista.get())); });
    lista->resize(300, 88);
    lista->show();
    const QRect fila = lista->visualItemRect(lista->item(1));
    // Clicks 5 pixels from the right edge, far from the glyph, because the whole row toggles.
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, QPoint(fila.right() - 5, fila.center().y()));
    EXPECT_EQ(lista->item(1)->text(), "☑  Coca Cola");
    EXPECT_TRUE(lista->item(1)->font().bold());
    ASSERT_EQ(visto.size(), 1u);
    EXPECT_EQ(visto[0], (std::vector<int64_t>{20}));
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, fila.center());
    EXPECT_EQ(lista->item(1)->text(), "☐  Coca Cola");
    EXPECT_TRUE(_ids_marcados(lista.get()).empty());
}

TEST_F(Lista, MarcarDejaExactamenteLosIdsDados) {
    // 99 has no row and is ignored; the result follows the rows, 10 before 30, not the argument.
    _marcar(lista.get(), {30, 10, 99});
    EXPECT_EQ(_ids_marcados(lista.get()), (std::vector<int64_t>{10, 30}));
    _marcar(lista.get(), {20});
    EXPECT_EQ(_ids_marcados(lista.get()), (std::vector<int64_t>{20}));
    EXPECT_FALSE(lista->item(0)->font().bold());
}

TEST_F(Lista, FiltrarOcultaSinTocarLasMarcas) {
    _marcar(lista.get(), {10, 30});
    struct Caso {
        const char* texto;
        bool visibles[3];
    };
    // Words may come in any order, so "rallado queso" finds "Queso rallado". Case and outer spaces
    // are ignored, and a text of only spaces filters nothing.
    const Caso casos[] = {
        {"rallado queso", {true, false, false}},
        {"  COCA  ", {false, true, false}},
        {"limon", {false, false, false}},  // no accent folding
        {"lim", {false, false, true}},
        {"", {true, true, true}},
        {"   ", {true, true, true}},
    };
    for (const auto& c : casos) {
        _filtrar_lista(lista.get(), QString::fromUtf8(c.texto));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(!lista->item(i)->isHidden(), c.visibles[i]) << c.texto << i;
        // "COCA" hides both marked rows, and they must still be reported.
        EXPECT_EQ(_ids_marcados(lista.get()), (std::vector<int64_t>{10, 30})) << c.texto;
    }
}

}  // namespace
}  // namespace varnel
