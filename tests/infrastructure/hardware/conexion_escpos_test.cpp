/*
 * Drives ConexionEscpos against a printer that stores its jobs in a temporary folder, and checks
 * what a ticket would look like on paper. Most tests go through the fixture's imprimir, which
 * opens a connection, lets the test write, closes it and decodes the stored job into rows. Where
 * the exact command matters, the raw bytes of the last job are compared as well. The tests of
 * errors hold the connection themselves, to see what remains in the job after a refused call.
 */
#include "infrastructure/hardware/conexion_escpos.h"

#include <QImage>

#include <fstream>
#include <functional>
#include <stdexcept>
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
        // The paper is 384 dots wide here, the width that centred images are measured against.
        ConexionEscpos conexion(cola, "Ticket", PerfilEscpos{.ancho_puntos = 384});
        conexion.open();
        escribir(conexion);
        conexion.close();
        return decodificar_escpos(cola.ultimo_trabajo());
    }

    // Declared before cola, which takes its path when it is built; swapping the two would read a
    // folder not yet constructed.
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
        // The previous row is double height. Had the width been applied without the reset, this
        // row would decode as "2" (both sizes) rather than "A".
        p.set({.doble_ancho = true, .tamano_normal = true});  // reset first, then double width
        p.text("g\n");
        p.set({.tamano_normal = true});
        p.text("h\n");
    });
    // Each row starts with the alignment (C or I), then N for bold, then the size: A for double
    // width, H for double height, 2 for both and a blank for normal. The text follows.
    EXPECT_EQ(impreso.tabla(), (std::vector<std::string>{"CN  a", "CNA b", "CN2 c", "C 2 d",
                                                         "C H e", "I H f", "I A g", "I   h"}));
}

// What the characters of a ticket (names, notes, headers typed anywhere) print as: the page's own
// character, else its nearest plain form, and "?" only when there is none.
TEST_F(ConexionEscposTest, CadaCaracterSaleComoEsOEnSuFormaSimpleAntesQueComoSignoDePregunta) {
    const struct {
        const char* pagina;
        const char* texto;
        const char* impreso;
    } casos[] = {
        {"CP850", "Añejo «Ñandú» 1½ ¿Sí? °C ñÑüÜ áéíóú", "Añejo «Ñandú» 1½ ¿Sí? °C ñÑüÜ áéíóú"},
        {"CP850", "Milanesa napolitana…", "Milanesa napolitana..."},
        {"CP850", "Café — té – mate ‒ x−y", "Café - té - mate - x-y"},
        {"CP850", "‘Don’ “Pepe” „x‟ ‚y‛ 5′ 6″", "'Don' \"Pepe\" \"x\" 'y' 5' 6\""},
        {"CP850", "• uno · dos", "* uno · dos"},
        {"CP850", "€ 10 ™ ≤ ≥", "EUR 10 TM <= >="},
        {"CP850", "Łódź Ostrołęka Győr Čačak œuf", "Lódz Ostroleka Gyor Cacak oeuf"},
        {"CP850", "a\u00A0b\u2009c\u200Bd\u202Fe", "a\u00A0b cd e"},  // the page has the no-break space
        {"CP850", "日本 😀", "?? ?"},
        {"CP858", "€ 10 …", "€ 10 ..."},
        {"CP437", "«x» ¾ ©", "«x» 3/4 (C)"},
        {"CP1252", "€ “x” … — ‘y’", "€ “x” … — ‘y’"},
        {"CP866", "Привет ñ ü", "Привет n u"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const auto impreso = imprimir([&](ConexionEscpos& p) {
            p.charcode(c.pagina);
            p.text(std::string(c.texto) + "\n");
            EXPECT_EQ(p.imprimible(c.texto), c.impreso);  // what a layout measures is what prints
        });
        // Selecting a page is a row of its own in the decoded table, ahead of the text.
        EXPECT_EQ(impreso.tabla(), (std::vector<std::string>{std::string("[página ") + c.pagina + "]",
                                                             std::string("I   ") + c.impreso}));
    }
}

TEST_F(ConexionEscposTest, LosCaracteresDeControlDelTextoNoLleganComoComandos) {
    // An ESC p inside a product name must not pulse the drawer.
    const auto impreso = imprimir([](ConexionEscpos& p) { p.text(std::string("A\x1bp\x00\x19\xfa" "B\tC\n", 10)); });
    EXPECT_EQ(impreso.pulsos(), 0);
    ASSERT_EQ(impreso.textos().size(), 1U);
    // Each of the five bytes 1b, 00, 19, fa and tab turns into one "?", while the final newline
    // still ends the line.
    EXPECT_EQ(impreso.textos()[0], "A?p???B?C");
}

TEST_F(ConexionEscposTest, UnTamanoDeTresPorTresSeMantieneHastaVolverANormal) {
    const auto impreso = imprimir([](ConexionEscpos& p) {
        p.set({.ancho_caracter = 3, .alto_caracter = 3});
        p.text("a\n");
        p.set({.negrita = true});
        p.text("b\n");
        p.set({.doble_alto = true});  // width stays 3
        p.text("c\n");
        p.set({.tamano_normal = true});
        p.text("d\n");
    });
    // "3" marks three by three and "*" a size whose width and height differ in another way, so the
    // two checks below read that row's width and height directly.
    EXPECT_EQ(impreso.tabla(), (std::vector<std::string>{"I 3 a", "IN3 b", "IN* c", "IN  d"}));
    EXPECT_EQ(impreso.renglones[2].ancho_caracter, 3);
    EXPECT_EQ(impreso.renglones[2].alto_caracter, 2);
    // The size byte holds width minus one in its high half and height minus one in its low half: 3
    // by 3 gives 0x22.
    EXPECT_EQ(cola.ultimo_trabajo().substr(0, 3), "\x1d!\x22");
}

TEST_F(ConexionEscposTest, ElCode128LlevaSuAlturaModuloYTextoDebajo) {
    const auto impreso = imprimir([](ConexionEscpos& p) {
        // "{B" selects the code set and "{{" stands for one brace, so these 8 bytes of data encode
        // "AB{12".
        p.barcode_code128("{BAB{{12", {.alto = 35, .ancho_modulo = 2});
        p.set({.alineacion = Alineacion::IZQUIERDA});
        p.barcode_code128("{B7790001000019", {.alto = 80, .ancho_modulo = 3, .texto = TextoBarras::NINGUNO,
                                              .centrar = false});
    });
    EXPECT_EQ(impreso.tabla(),
              (std::vector<std::string>{"[code128 C alto 35 módulo 2 texto debajo: AB{12]",
                                        "[code128 I alto 80 módulo 3 texto ninguno: 7790001000019]"}));
    // The style commands come before the data: centring, height 0x23 (35), module 2, text below.
    // Then the barcode command carries the data length, 8, in a single byte.
    EXPECT_EQ(cola.ultimo_trabajo().substr(0, 24),
              "\x1b" "a\x01\x1dh\x23\x1dw\x02\x1dH\x02\x1dk\x49\x08{BAB{{12");
}

TEST_F(ConexionEscposTest, UnCodigoDeBarrasQueElComandoNoLlevaNoEscribeNada) {
    ConexionEscpos conexion(cola, "Ticket", PerfilEscpos{});
    conexion.open();
    // In order: no data, no code set, an unknown code set, 256 bytes, and a character outside
    // ASCII. The length has to fit in one byte, so 255 is the limit; the call further down with 2
    // + 253 bytes reaches it exactly and is accepted.
    const std::string casos[] = {"", "7790001", "{X123", "{B" + std::string(254, '7'), "{BÑ"};
    for (const std::string& datos : casos) {
        EXPECT_THROW(conexion.barcode_code128(datos), std::invalid_argument) << datos;
    }
    EXPECT_THROW(conexion.barcode_code128("{B1", {.alto = 0}), std::invalid_argument);
    EXPECT_THROW(conexion.barcode_code128("{B1", {.ancho_modulo = 7}), std::invalid_argument);
    EXPECT_NO_THROW(conexion.barcode_code128("{B" + std::string(253, '7')));
    conexion.close();
    // The only row is the accepted barcode, so none of the refused calls left a partial command
    // behind.
    EXPECT_EQ(decodificar_escpos(cola.ultimo_trabajo()).renglones.size(), 1U);
}

TEST_F(ConexionEscposTest, UnaPaginaDesconocidaEsUnErrorYNoCambiaLaActual) {
    ConexionEscpos conexion(cola, "Ticket", PerfilEscpos{});
    conexion.open();
    conexion.charcode("CP850");
    EXPECT_THROW(conexion.charcode("CP999"), ImpresoraNoDisponibleError);
    // Page names are matched with their case, so "cp850" is as unknown as "CP999".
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
    // Centring 64 dots on 384 leaves (384 - 64) / 2 = 160 on the left. That margin is part of the
    // raster, hence a width of 224; the image that is not centred keeps its 64.
    ASSERT_EQ(impreso.tabla(), (std::vector<std::string>{"[imagen 224x3 margen 160]",
                                                         "[imagen 64x3 margen 0]"}));
    // The white pixel set at column 0 of row 1 must print as an empty dot.
    EXPECT_EQ(impreso.renglones[1].puntos[1], "." + std::string(63, '#'));
    EXPECT_EQ(impreso.renglones[0].puntos[0], std::string(160, '.') + std::string(64, '#'));
}

TEST_F(ConexionEscposTest, UnArchivoQueNoEsImagenEsUnErrorSinEscribirNada) {
    // The stream is a temporary, so the file is written and closed at the end of the statement,
    // before image reads it.
    const auto archivo = carpeta / "logo.png";
    { std::ofstream(archivo) << "no soy una imagen"; }
    ConexionEscpos conexion(cola, "Ticket", PerfilEscpos{});
    conexion.open();
    EXPECT_THROW(conexion.image(archivo, true), ImpresoraNoDisponibleError);
    conexion.close();
    // Opening had already started a job; the refused image leaves it empty.
    EXPECT_EQ(cola.ultimo_trabajo(), "");
}

TEST_F(ConexionEscposTest, CorteYPulsoDelCajonEnElPin2) {
    const auto impreso = imprimir([](ConexionEscpos& p) {
        p.cashdraw(2);
        p.cut();
    });
    EXPECT_EQ(impreso.tabla(), (std::vector<std::string>{"[pulso pin 2]", "[corte]"}));
    // The pin is sent as 0 for pin 2, so the expected string needs an explicit length to keep that
    // zero byte.
    EXPECT_EQ(cola.ultimo_trabajo().substr(0, 5), std::string("\x1bp\x00\x19\xfa", 5));
}

TEST_F(ConexionEscposTest, UnNombreVacioODesconocidoNoAbreNingunaImpresora) {
    // An empty name must fail like an unknown one, without falling back on some default printer.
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
    // The second close must do nothing: the job count stays at 1, and the write that follows is
    // refused without adding bytes.
    conexion.close();
    EXPECT_THROW(conexion.text("y\n"), ImpresoraNoDisponibleError);
    ASSERT_EQ(cola.cantidad_trabajos(), 1U);
    EXPECT_TRUE(cola.trabajos()[0].cerrado);
    EXPECT_EQ(cola.ultimo_trabajo(), "x\n");
}

}  // namespace
}  // namespace varnel
