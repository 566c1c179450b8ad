/*
 * Builds icon buttons under different object names and reads back the icon's tint, checking that
 * filled buttons override the requested colour with white and turn grey when disabled.
 */
#include "ui/widgets/vista_gestion.h"

#include <QImage>
#include <QPushButton>
#include <memory>
#include <gtest/gtest.h>

#include "ui/resources/tinta_icono.h"

namespace varnel {
namespace {

QColor tinta(const QPushButton& boton, QIcon::Mode modo) { return tinta_icono(boton.icon(), modo); }

TEST(BotonConIcono, UnBotonRellenoLlevaElIconoBlancoYGrisAlDeshabilitarse) {
    struct Caso {
        const char* objeto;
        const char* esperado;
    };
    // All cases ask for red; the two named styles must ignore it, while the last keeps it.
    for (const Caso c : {Caso{"BotonPeligro", "#ffffff"}, Caso{"BotonPrimario", "#ffffff"},
                         Caso{"", "#dc2626"}}) {
        SCOPED_TRACE(c.objeto);
        // With a null parent no widget owns the button, so the unique_ptr must free it.
        std::unique_ptr<QPushButton> b(
            boton_con_icono("Dar de baja", "close", "#dc2626", c.objeto, nullptr));
        EXPECT_EQ(tinta(*b, QIcon::Normal).name(), c.esperado);
        if (*c.objeto) {
            EXPECT_EQ(tinta(*b, QIcon::Disabled).name(), "#8a94a3");
        }
    }
}

}  // namespace
}  // namespace varnel
