/*
 * Exercises the dialog that picks which products belong to a menu, using a fixed list of five
 * products. A fixture opens the dialog, finds its table, search box and two combos by widget type,
 * and offers helpers that click cells and describe the visible rows as text. The tests mark and
 * unmark through real mouse events, then compare three things: the rows shown, the ids returned
 * and the summary text. The short one-line summary is a free function and is tested without any
 * dialog.
 */
#include "ui/views/catalogo/seleccion_productos_menu_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "ui/views/catalogo/opcion_producto_menu.h"

namespace varnel {
namespace {

// The entries are chosen to catch ordering and escaping errors: ids do not follow the alphabet,
// one name and one family start in lower case, two products share "Bebidas", and some texts hold
// characters special to HTML.
std::vector<OpcionProductoMenu> carta() {
    return {
        {1, "Flan", "10", "Postres", Decimal("2500")},
        {2, "agua <sin gas>", "20", "Bebidas", Decimal("900.5")},
        {3, "Bife", "30", "Parrilla", Decimal("12000")},
        {4, "Coca Cola", "40", "Bebidas", Decimal("1500")},
        {5, "Helado", "50", "postres & co", Decimal("3000")},
    };
}

class SeleccionMenu : public ::testing::Test {
protected:
    void abrir(const std::vector<int64_t>& marcados, std::optional<Decimal> precio = std::nullopt,
               const QString& nombre = QString()) {
        // A second call in the same test replaces the dialog and destroys the previous one, so the
        // child pointers below must be looked up again each time.
        d = std::make_unique<SeleccionProductosMenuDialog>(carta(), marcados, nombre, precio);
        d->resize(1000, 640);
        d->show();
        tabla = d->findChild<QTableWidget*>();
        busqueda = d->findChild<QLineEdit*>();
        auto combos = d->findChildren<QComboBox*>();
        // Both combos are told apart only by their order among the dialog's children; swapping
        // their creation order would swap these two pointers.
        familia = combos[0];
        mostrar = combos[1];
    }

    QPushButton* boton(const QString& texto) const {
        for (auto* b : d->findChildren<QPushButton*>())
            if (b->text() == texto) return b;
        return nullptr;
    }

    QString contador() const {
        for (auto* l : d->findChildren<QLabel*>())
            if (l->text().startsWith("Mostrando")) return l->text();
        return {};
    }

    // Visible rows as "glyph name".
    QStringList visibles() const {
        QStringList filas;
        for (int f = 0; f < tabla->rowCount(); ++f)
            if (!tabla->isRowHidden(f)) filas << tabla->item(f, 0)->text() + " " + tabla->item(f, 1)->text();
        return filas;
    }

    void clic_en(const QString& nombre, int columna = 1) {
        for (int f = 0; f < tabla->rowCount(); ++f) {
            if (tabla->item(f, 1)->text() != nombre) continue;
            // The rectangle is in viewport coordinates, so the click must go to the viewport and
            // not to the table. The row has to be visible, and the loop stops right after the
            // click because the click may hide rows.
            const QRect r = tabla->visualItemRect(tabla->item(f, columna));
            QTest::mouseClick(tabla->viewport(), Qt::LeftButton, {}, r.center());
            return;
        }
        ADD_FAILURE() << nombre.toStdString();
    }

    // The dialog owns the widgets below; those pointers are valid only until the next call to
    // abrir().
    std::unique_ptr<SeleccionProductosMenuDialog> d;
    QTableWidget* tabla = nullptr;
    QLineEdit* busqueda = nullptr;
    QComboBox* familia = nullptr;
    QComboBox* mostrar = nullptr;
};

TEST(ResumenCorto, CuentaProductosYFamiliasDeLasOpcionesMarcadas) {
    struct Caso {
        std::vector<int64_t> ids;
        const char* esperado;
    };
    // For {2, 4, 1}, ids 2 and 4 are both "Bebidas" and 1 is "Postres", hence three products in
    // two families. Ids absent from the list count as zero, yet they do not produce the message
    // for an empty selection.
    const Caso casos[] = {
        {{}, "Sin productos marcados: se incluye todo lo que se cargue en la mesa."},
        {{1}, "1 producto incluido · 1 familia"},
        {{2, 4, 1}, "3 productos incluidos · 2 familias"},
        {{99, 98}, "0 productos incluidos · 0 familias"},
    };
    for (const Caso& c : casos) EXPECT_EQ(resumen_corto(carta(), c.ids), QString::fromUtf8(c.esperado));
}

TEST_F(SeleccionMenu, AbreOrdenadoPorProductoConLasMarcasValidas) {
    // Id 77 is not among the options, so it is dropped and the result holds only 3.
    abrir({3, 77}, std::nullopt, "Menú ejecutivo");
    EXPECT_EQ(d->windowTitle(), "Productos incluidos en el menú");
    EXPECT_TRUE(d->findChild<QLabel*>()->text() == "Menú: Menú ejecutivo");
    // "agua" comes first because the sort ignores case; plain character order would put it after
    // the capitalised names.
    EXPECT_EQ(visibles(), (QStringList{"☐ agua <sin gas>", "☑ Bife", "☐ Coca Cola", "☐ Flan", "☐ Helado"}));
    EXPECT_TRUE(tabla->item(1, 1)->font().bold());
    EXPECT_FALSE(tabla->item(0, 1)->font().bold());
    EXPECT_EQ(tabla->item(0, 4)->text(), "$ 900,50");
    EXPECT_EQ(d->ids_seleccionados(), (std::vector<int64_t>{3}));
    EXPECT_EQ(contador(), "Mostrando 5 de 5");
    EXPECT_EQ(tabla->selectionMode(), QAbstractItemView::NoSelection);
    QStringList familias;
    for (int i = 0; i < familia->count(); ++i) familias << familia->itemText(i);
    EXPECT_EQ(familias, (QStringList{"Todas las familias", "Bebidas", "Parrilla", "Postres", "postres & co"}));
    EXPECT_EQ(d->focusWidget(), busqueda);
}

TEST_F(SeleccionMenu, ClicAlternaYSoloIncluidosOcultaAlDesmarcar) {
    abrir({});
    // Clicks land on different columns, 3 and 0, to show that the whole row toggles and not just
    // the mark.
    clic_en("Flan", 3);
    clic_en("Bife", 0);
    EXPECT_EQ(d->ids_seleccionados(), (std::vector<int64_t>{1, 3}));
    mostrar->setCurrentIndex(mostrar->findData(SeleccionProductosMenuDialog::_MOSTRAR_MARCADOS));
    EXPECT_EQ(visibles(), (QStringList{"☑ Bife", "☑ Flan"}));
    // Unmarking under the marked-only filter makes the row vanish at once, leaving Flan as the one
    // marked product and four unmarked.
    clic_en("Bife");
    EXPECT_EQ(visibles(), (QStringList{"☑ Flan"}));
    EXPECT_EQ(contador(), "Mostrando 1 de 5");
    mostrar->setCurrentIndex(mostrar->findData(SeleccionProductosMenuDialog::_MOSTRAR_SIN_MARCAR));
    EXPECT_EQ(visibles().size(), 4);
}

TEST_F(SeleccionMenu, MarcarVisiblesTrasBuscarYQuitarTodosAunOcultos) {
    abrir({5});
    QTest::keyClicks(busqueda, "co");  // name or code: Coca Cola, and Helado's family does not count
    EXPECT_EQ(visibles(), (QStringList{"☐ Coca Cola"}));
    // Marking adds to the existing selection: Helado (5) is hidden by the search and keeps its
    // mark, so the result is 4 and 5.
    QTest::mouseClick(boton("Marcar los visibles"), Qt::LeftButton);
    EXPECT_EQ(d->ids_seleccionados(), (std::vector<int64_t>{4, 5}));
    busqueda->clear();
    familia->setCurrentIndex(familia->findText("Bebidas"));
    // With "Bebidas" chosen, ids 2 and 4 are marked and then unmarked. Id 5 belongs to another
    // family and survives until the button that clears everything, hidden rows included.
    QTest::mouseClick(boton("Marcar los visibles"), Qt::LeftButton);
    QTest::mouseClick(boton("Desmarcar los visibles"), Qt::LeftButton);
    EXPECT_EQ(d->ids_seleccionados(), (std::vector<int64_t>{5}));
    QTest::mouseClick(boton("Quitar todos"), Qt::LeftButton);
    EXPECT_TRUE(d->ids_seleccionados().empty());
    familia->setCurrentIndex(0);
    EXPECT_EQ(visibles(), (QStringList{"☐ agua <sin gas>", "☐ Bife", "☐ Coca Cola", "☐ Flan", "☐ Helado"}));
}

TEST_F(SeleccionMenu, LasCabecerasOrdenanSinCambiarElOrdenDelResultado) {
    abrir({5, 2});
    auto* cabecera = tabla->horizontalHeader();
    const auto clic_cabecera = [&](int columna) {
        QTest::mouseClick(cabecera->viewport(), Qt::LeftButton, {},
                          QPoint(cabecera->sectionViewportPosition(columna) + cabecera->sectionSize(columna) / 2,
                                 cabecera->height() / 2));
    };
    // Prices sort by value: 900.5, 1500, 2500, 3000, 12000. Sorted as text, "$ 12.000,00" would
    // come before "$ 2.500,00" and Bife would not be last.
    clic_cabecera(4);
    EXPECT_EQ(visibles(), (QStringList{"☑ agua <sin gas>", "☐ Coca Cola", "☐ Flan", "☑ Helado", "☐ Bife"}));
    // Ascending order on the mark column puts marked rows on top.
    clic_cabecera(0);
    ASSERT_EQ(cabecera->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(visibles().mid(0, 2), (QStringList{"☑ agua <sin gas>", "☑ Helado"}));
    // The ids come back as 2, 5 although they were passed as 5, 2, and neither sort changes that.
    EXPECT_EQ(d->ids_seleccionados(), (std::vector<int64_t>{2, 5}));
    // A search after sorting hides the right products.
    QTest::keyClicks(busqueda, "bife");
    EXPECT_EQ(visibles(), (QStringList{"☐ Bife"}));
}

TEST_F(SeleccionMenu, ResumenConPrecioFamiliasYNombresEscapados) {
    abrir({}, Decimal("15000"));
    EXPECT_EQ(d->texto_resumen(),
              "Precio del menú por persona: <b>$ 15.000,00</b><br><br><b>Sin productos marcados.</b><br>"
              "Se incluye todo lo que se cargue en la mesa (salvo otros menús).");
    // A price of zero leaves out the price line. Families without a marked product, here
    // "Parrilla", get no row, and products are listed by name, not by id.
    abrir({1, 2, 4, 5}, Decimal("0"));
    EXPECT_EQ(d->texto_resumen(),
              "<b>4</b> de 5 productos incluidos<br><br><b>Por familia</b><table width=\"100%\">"
              "<tr><td>Bebidas</td><td align=\"right\">&nbsp;&nbsp;2</td></tr>"
              "<tr><td>Postres</td><td align=\"right\">&nbsp;&nbsp;1</td></tr>"
              "<tr><td>postres &amp; co</td><td align=\"right\">&nbsp;&nbsp;1</td></tr></table><br><br>"
              "<b>Productos incluidos</b><br>· agua &lt;sin gas&gt;<br>· Coca Cola<br>· Flan<br>· Helado");
}

}  // namespace
}  // namespace varnel
