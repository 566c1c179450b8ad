/*
 * Checks that the default constructor finds all three sounds, and that one pointed at an empty
 * folder reports none yet lets each play call return without throwing, so callers need not ask
 * first.
 */
#include "ui/resources/sonidos.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(Sonidos, CargaLosTresSonidosPropios) {
    Sonidos s;
    EXPECT_TRUE(s.tiene_carga());
    EXPECT_TRUE(s.tiene_error());
    EXPECT_TRUE(s.tiene_eliminacion());
    s.reproducir_carga();
    s.reproducir_error();
    s.reproducir_eliminacion();
}

TEST(Sonidos, UnArchivoFaltanteNoSuenaNiFalla) {
    QTemporaryDir vacia;
    Sonidos s(vacia.path(), nullptr);
    EXPECT_FALSE(s.tiene_carga());
    EXPECT_FALSE(s.tiene_error());
    EXPECT_FALSE(s.tiene_eliminacion());
    EXPECT_NO_THROW(s.reproducir_carga());
    EXPECT_NO_THROW(s.reproducir_error());
    EXPECT_NO_THROW(s.reproducir_eliminacion());
}

}  // namespace
}  // namespace varnel
