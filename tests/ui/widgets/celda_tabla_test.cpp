/*
 * Checks the sort key a table cell derives from its text and the ordering built on it. The key is
 * the first number in the text, with dots as thousands separators and a comma as the decimal mark.
 * Two cells with keys compare by number; otherwise they compare as text, ignoring case. The last
 * test reaches the same ordering through a QTableWidget's own sorting.
 */
#include "ui/widgets/celda_tabla.h"

#include <QTableWidget>
#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(CeldaTabla, ClaveNumericaDelTexto) {
    struct Caso {
        const char* texto;
        const char* clave;  // nullptr: no key
    };
    // A minus counts only when it touches the digits: "-3,5" gives -3.5 but "- 3,5" gives 3.5.
    const Caso casos[] = {
        {"$ 12.000,00", "12000.00"},
        {"$ 9.500,00", "9500.00"},
        {"+ 15,00%", "15.00"},
        {"-3,5", "-3.5"},
        {"- 3,5", "3.5"},
        {"$ -1.234,56", "-1234.56"},
        {"coca 500cc", "500"},
        {"12.", "12"},
        {"sin números", nullptr},
        {"-", nullptr},
        {"", nullptr},
    };
    for (const auto& c : casos) {
        const auto clave = CeldaTabla::clave_numerica(QString::fromUtf8(c.texto));
        if (c.clave == nullptr) {
            EXPECT_FALSE(clave.has_value()) << c.texto;
        } else {
            // Must stop the test here, since the next line dereferences the optional.
            ASSERT_TRUE(clave.has_value()) << c.texto;
            EXPECT_EQ(*clave, Decimal(c.clave)) << c.texto;
        }
    }
    // Passing true switches the key off even though the text holds 500.
    EXPECT_FALSE(CeldaTabla(QStringLiteral("coca 500cc"), true).clave().has_value());
}

TEST(CeldaTabla, OrdenaPorClaveOTextoSinMayusculas) {
    const CeldaTabla doce(QStringLiteral("$ 12.000,00"));
    const CeldaTabla nueve(QStringLiteral("$ 9.500,00"));
    // As text "$ 1" would come before "$ 9", so this order proves the numeric comparison.
    EXPECT_TRUE(nueve < doce);
    EXPECT_FALSE(doce < nueve);

    const CeldaTabla banana(QStringLiteral("banana"));
    const CeldaTabla Anana(QStringLiteral("Ananá"));
    const CeldaTabla BANANA(QStringLiteral("BANANA"));
    EXPECT_TRUE(Anana < banana);
    // Neither is less than the other, which makes them equal for sorting.
    EXPECT_FALSE(banana < BANANA);
    EXPECT_FALSE(BANANA < banana);

    // A number against a text compares as text: "$ 9..." sorts before "a".
    const CeldaTabla texto(QStringLiteral("a"));
    EXPECT_TRUE(nueve < texto);
    // Name columns sort as text even with digits.
    const CeldaTabla coca500(QStringLiteral("coca 500"), true);
    const CeldaTabla coca1000(QStringLiteral("coca 1000"), true);
    EXPECT_TRUE(coca1000 < coca500);
}

TEST(CeldaTabla, LaTablaOrdenaLasFilasNumericamente) {
    QTableWidget t(3, 1);
    t.setItem(0, 0, new CeldaTabla(QStringLiteral("$ 12.000,00")));
    t.setItem(1, 0, new CeldaTabla(QStringLiteral("$ 9.500,00")));
    t.setItem(2, 0, new CeldaTabla(QStringLiteral("$ 100,00")));
    t.sortItems(0, Qt::AscendingOrder);
    EXPECT_EQ(t.item(0, 0)->text(), "$ 100,00");
    EXPECT_EQ(t.item(1, 0)->text(), "$ 9.500,00");
    EXPECT_EQ(t.item(2, 0)->text(), "$ 12.000,00");
}

}  // namespace
}  // namespace varnel
