/*
 * Checks what digit and amount fields accept, and that a dialog's existing graphics effect gives
 * way to the modal shadow. The amount tests repeat under three default languages, because the
 * point must stay the decimal mark whatever the machine's region.
 */
#include "ui/resources/validadores.h"

#include <QDialog>
#include <QGraphicsBlurEffect>
#include <QGraphicsDropShadowEffect>
#include <QLocale>
#include <gtest/gtest.h>
#include <memory>

#include "ui/resources/sombra_modal.h"

namespace varnel {
namespace {

// validate takes its text and position by reference and may change them, so it works on local
// copies here.
QValidator::State validar(QValidator& v, const char* texto) {
    QString s = QString::fromUtf8(texto);
    int pos = 0;
    return v.validate(s, pos);
}

TEST(Validadores, SoloDigitos) {
    std::unique_ptr<QValidator> v(validador_solo_digitos());
    // Empty text is acceptable, leading zeros are kept, and thirty digits pass although no 64-bit
    // integer could hold them.
    for (const char* bien : {"", "0", "0012", "123456789012345678901234567890"}) {
        EXPECT_EQ(validar(*v, bien), QValidator::Acceptable) << bien;
    }
    // The last entry has Arabic-Indic digits: being a digit in Unicode is not enough.
    for (const char* mal : {"12a", "-1", "1.5", " 1", "١٢"}) {
        EXPECT_EQ(validar(*v, mal), QValidator::Invalid) << mal;
    }
}

// The regional setting of the machine must not change what an amount field accepts.
class ValidadorDecimal : public ::testing::TestWithParam<QLocale::Language> {
protected:
    void SetUp() override {
        // The default locale is global to the process, so it is saved before being replaced and
        // restored after each case.
        anterior = QLocale();
        QLocale::setDefault(QLocale(GetParam(), QLocale::AnyTerritory));
    }
    void TearDown() override { QLocale::setDefault(anterior); }
    QLocale anterior;
};

TEST_P(ValidadorDecimal, PuntoDecimalSinSeparadorDeMiles) {
    std::unique_ptr<QValidator> v(validador_decimal(Decimal(0), Decimal(100), 2));
    EXPECT_EQ(validar(*v, "12.5"), QValidator::Acceptable);
    EXPECT_EQ(validar(*v, "100"), QValidator::Acceptable);
    // Not acceptable leaves both Intermediate and Invalid open; either one keeps the text from
    // counting as finished.
    EXPECT_NE(validar(*v, "12,5"), QValidator::Acceptable);
    EXPECT_NE(validar(*v, "12.555"), QValidator::Acceptable);
    EXPECT_NE(validar(*v, "100.01"), QValidator::Acceptable);

    std::unique_ptr<QValidator> grande(validador_decimal(Decimal(0), Decimal(99999999), 2));
    EXPECT_EQ(validar(*grande, "21670.00"), QValidator::Acceptable);
    EXPECT_NE(validar(*grande, "21.670,00"), QValidator::Acceptable);
    EXPECT_NE(validar(*grande, "1,000"), QValidator::Acceptable);
}

INSTANTIATE_TEST_SUITE_P(Regiones, ValidadorDecimal,
                         ::testing::Values(QLocale::Spanish, QLocale::German, QLocale::English));

TEST(SombraModal, ReemplazaElEfectoPorLaSombra) {
    QDialog d;
    // The dialog owns its effect, and setting another deletes the previous one.
    d.setGraphicsEffect(new QGraphicsBlurEffect);
    aplicar_sombra_modal(&d);
    auto* sombra = qobject_cast<QGraphicsDropShadowEffect*>(d.graphicsEffect());
    ASSERT_NE(sombra, nullptr);
    EXPECT_EQ(sombra->blurRadius(), 30);
    EXPECT_EQ(sombra->offset(), QPointF(0, 8));
    EXPECT_EQ(sombra->color(), QColor(0, 0, 0, 40));
}

}  // namespace
}  // namespace varnel
