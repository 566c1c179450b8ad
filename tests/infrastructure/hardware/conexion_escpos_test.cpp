#include "infrastructure/hardware/conexion_escpos.h"

#include <QImage>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "domain/exceptions/errores.h"
#include "support/carpeta_temporal.h"
#include "support/decodificador_escpos.h"
#include "support/impresora_archivo.h"

namespace varnel {
namespace {

using pruebas::decodificar_escpos;

class ConexionEscposTest : public ::testing::Test {
protected:
    // Runs `escribir` on an open connection and decodes the job it leaves.
    pruebas::Impreso imprimir(const std::function<void(ConexionEscpos&)>& escribir) {
        ConexionEscpos conexion(cola, "Ticket", PerfilEscpos{.ancho_puntos = 384});
        conexion.open();
        escribir(conexion);
        conexion.close();
        return decodificar_escpos(cola.ultimo_trabajo());
    }

    pruebas::CarpetaTemporal carpeta;
    pruebas::ImpresoraArchivo cola{carpeta.ruta()};
};

TEST_F(ConexionEscposTest, CadaCambioDeEstiloAlteraSoloLoQueNombra) {
    const auto impreso = imprimir([](ConexionEscpos& p) {
        p.set({.alineacion = Alineacion::CENTRO, .negrita = true});
        p.text("a\n");
        p.set({.doble_ancho = true});
        p.text("b\n");
        p.set({.doble_alto = true});
        p.text("c\n");
        p.set({.negrita = false});  // keeps centre and both sizes
        p.text("d\n");
        p.set({.doble_ancho = false});  // keeps double height
        p.text("e\n");
        p.set({.alineacion = Alineacion::IZQUIERDA});
        p.text("f\n");
        p.set({.doble_ancho = true, .tamano_normal = true});  // reset first, then double width
        p.text("g\n");
        p.set({.tamano_normal = true});
        p.text("h\n");
    });
    EXPECT_EQ(impreso.tabla(), (std::vector<std::string>{"CN  a", "CNA b", "CN2 c", "C 2 d",
                                                         "C H e", "I H f", "I A g", "I   h"}));
}

TEST_F(ConexionEscposTest, ElTextoSaleEnLaPaginaElegidaYLoQueFaltaSeSustituyeUnoPorUno) {
    const auto impreso = imprimir([](ConexionEscpos& p) {
        p.charcode("CP850");
        p.text("Añejo «Ñandú» 1½ …€\n");
        p.charcode("CP858");
        p.text("€ 10\n");
        p.charcode("CP1252");
        p.text("€ “x” …\n");
    });
    EXPECT_EQ(impreso.tabla(),
              (std::vector<std::string>{"[página CP850]", "I   Añejo «Ñandú» 1½ ??",
                                        "[página CP858]", "I   € 10", "[página CP1252]",
                                        "I   € “x” …"}));
}

TEST_F(ConexionEscposTest, LosCaracteresDeControlDelTextoNoLleganComoComandos) {
    // An ESC p inside a product name must not pulse the drawer.
    const auto impreso = imprimir([](ConexionEscpos& p) { p.text(std::string("A\x1bp\x00\x19\xfa" "B\tC\n", 10)); });
    EXPECT_EQ(impreso.pulsos(), 0);
    ASSERT_EQ(impreso.textos().size(), 1U);
    EXPECT_EQ(impreso.textos()[0], "A?p???B?C");
}

TEST_F(ConexionEscposTest, UnaPaginaDesconocidaEsUnErrorYNoCambiaLaActual) {
    ConexionEscpos conexion(cola, "Ticket", PerfilEscpos{});
    conexion.open();
    conexion.charcode("CP850");
    EXPECT_THROW(conexion.charcode("CP999"), ImpresoraNoDisponibleError);
    EXPECT_THROW(conexion.charcode("cp850"), ImpresoraNoDisponibleError);
    EXPECT_EQ(conexion.pagina_codigos(), "CP850");
}

TEST_F(ConexionEscposTest, LaImagenSeCentraEnElAnchoDelPapel) {
    QImage imagen(64, 3, QImage::Format_RGB32);
    imagen.fill(Qt::black);
    imagen.setPixelColor(0, 1, Qt::white);
    const auto impreso = imprimir([&](ConexionEscpos& p) {
        p.image(imagen, true);
        p.image(imagen, false);
    });
    ASSERT_EQ(impreso.tabla(), (std::vector<std::string>{"[imagen 224x3 margen 160]",
                                                         "[imagen 64x3 margen 0]"}));
    EXPECT_EQ(impreso.renglones[1].puntos[1], "." + std::string(63, '#'));
    EXPECT_EQ(impreso.renglones[0].puntos[0], std::string(160, '.') + std::string(64, '#'));
}

TEST_F(ConexionEscposTest, UnArchivoQueNoEsImagenEsUnErrorSinEscribirNada) {
    const auto archivo = carpeta / "logo.png";
    { std::ofstream(archivo) << "no soy una imagen"; }
    ConexionEscpos conexion(cola, "Ticket", PerfilEscpos{});
    conexion.open();
    EXPECT_THROW(conexion.image(archivo, true), ImpresoraNoDisponibleError);
    conexion.close();
    EXPECT_EQ(cola.ultimo_trabajo(), "");
}

TEST_F(ConexionEscposTest, CorteYPulsoDelCajonEnElPin2) {
    const auto impreso = imprimir([](ConexionEscpos& p) {
        p.cashdraw(2);
        p.cut();
    });
    EXPECT_EQ(impreso.tabla(), (std::vector<std::string>{"[pulso pin 2]", "[corte]"}));
    EXPECT_EQ(cola.ultimo_trabajo().substr(0, 5), std::string("\x1bp\x00\x19\xfa", 5));
}

TEST_F(ConexionEscposTest, UnNombreVacioODesconocidoNoAbreNingunaImpresora) {
    for (const char* nombre : {"", "Otra"}) {
        ConexionEscpos conexion(cola, nombre, PerfilEscpos{});
        EXPECT_THROW(conexion.open(), ImpresoraNoDisponibleError) << nombre;
        EXPECT_FALSE(conexion.abierta());
    }
    EXPECT_EQ(cola.cantidad_trabajos(), 0U);
}

TEST_F(ConexionEscposTest, CerrarTerminaElTrabajoUnaSolaVez) {
    ConexionEscpos conexion(cola, "Ticket", PerfilEscpos{});
    conexion.open();
    conexion.text("x\n");
    conexion.close();
    conexion.close();
    EXPECT_THROW(conexion.text("y\n"), ImpresoraNoDisponibleError);
    ASSERT_EQ(cola.cantidad_trabajos(), 1U);
    EXPECT_TRUE(cola.trabajos()[0].cerrado);
    EXPECT_EQ(cola.ultimo_trabajo(), "x\n");
}

}  // namespace
}  // namespace varnel
