/*
 * Runs the shelf label printer against a file-backed queue and compares the decoded rows of each
 * job. One call to imprimir makes one job, which sets the code page once and then prints each
 * label with its copies between two rules. The arguments after the labels are the number of
 * copies, whether to cut after each label, and whether to print barcodes. Failures to print reach
 * the caller as ImpresoraNoDisponibleError, except a refused barcode, which is replaced by text
 * and logged. The wrapping of names is also tested directly.
 */
#include "infrastructure/hardware/impresora_etiquetas_escpos.h"

#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "domain/exceptions/errores.h"
#include "support/carpeta_temporal.h"
#include "support/decodificador_escpos.h"
#include "support/impresora_archivo.h"
#include "support/log_capturado.h"

namespace varnel {
namespace {

using Tabla = std::vector<std::string>;

// Decoded rows begin with four characters for the style: C is centred, N is bold, and a digit is
// the character width when it is not 1.
const std::string REGLA = "C   " + std::string(32, '-');

// Without barras the label falls back on the internal code, so labels built with three arguments
// still have a code row.
EtiquetaGondola etiqueta(const char* nombre, const char* precio, const char* interno,
                         std::optional<std::string> barras = std::nullopt) {
    EtiquetaGondola e;
    e.producto_id = 1;
    e.codigo_interno = interno;
    e.nombre = nombre;
    e.precio_venta = Dinero(precio);
    e.codigo_barras = std::move(barras);
    return e;
}

// The order of the members matters: the queue needs the folder and the printer needs the queue,
// and they are destroyed in reverse.
class ImpresoraEtiquetasEscposTest : public ::testing::Test {
protected:
    pruebas::Impreso ultimo() const { return pruebas::decodificar_escpos(cola.ultimo_trabajo()); }

    pruebas::CarpetaTemporal carpeta;
    pruebas::ImpresoraArchivo cola{carpeta.ruta(), {"Etiquetas"}};
    ImpresoraEtiquetasEscpos impresora{"Etiquetas", 32, "cp850", cola};
};

// Runs of spaces in the name shrink to one before it is wrapped. The first row is then exactly
// full at 32 characters, so "cafetera" moves to the next.
TEST_F(ImpresoraEtiquetasEscposTest, UnaEtiquetaCentradaConNombrePrecioYCodigoDeBarras) {
    impresora.imprimir({etiqueta("Café Torrado   Intenso molido para cafetera", "1234.56", "A1",
                                 "7790001000019")});
    EXPECT_EQ(ultimo().tabla(), (Tabla{
                                    "[página CP850]",
                                    REGLA,
                                    "CN  Café Torrado Intenso molido para",  // 32 characters
                                    "CN  cafetera",
                                    "CN3 $ 1.234,56",
                                    "[code128 C alto 35 módulo 2 texto debajo: 7790001000019]",
                                    REGLA,
                                    "[corte]",
                                }));
    EXPECT_TRUE(cola.trabajos().back().cerrado);
}

// The unit is recognised as a pack in spite of its capital letter and trailing space. The price
// for one is 455 / 30 = 15,1666…, printed rounded as 15,17.
TEST_F(ImpresoraEtiquetasEscposTest, UnBultoLlevaElTamanoDelPaqueteYElPrecioPorUnidad) {
    EtiquetaGondola bulto = etiqueta("Galletitas", "455.00", "  B2  ");
    bulto.unidad_medida = "Bulto ";
    bulto.unidades_por_bulto = Decimal(30);
    impresora.imprimir({bulto}, 1, true, false);
    EXPECT_EQ(ultimo().tabla(), (Tabla{
                                    "[página CP850]",
                                    REGLA,
                                    "CN  Galletitas",
                                    "CN3 $ 455,00",
                                    "C   x 30 unidad",
                                    "C   15,17 x und",
                                    "C   B2",  // barcodes off: the code as text, trimmed
                                    REGLA,
                                    "[corte]",
                                }));
}

TEST_F(ImpresoraEtiquetasEscposTest, CopiasSeguidasConUnCortePorEtiquetaOUnoSoloAlFinal) {
    const std::vector<EtiquetaGondola> etiquetas = {etiqueta("Uno", "1", "1"), etiqueta("Dos", "2", "2"),
                                                    etiqueta("Tres", "3", "3")};
    // Name and price are both bold, but the price is printed three times as wide, so bold at width
    // 1 picks out the names.
    const auto nombres = [](const pruebas::Impreso& impreso) {
        Tabla r;
        for (const auto& renglon : impreso.renglones) {
            if (renglon.negrita && renglon.ancho_caracter == 1) r.push_back(renglon.texto);
        }
        return r;
    };

    impresora.imprimir(etiquetas, 2, true);
    auto impreso = ultimo();
    EXPECT_EQ(nombres(impreso), (Tabla{"Uno", "Uno", "Dos", "Dos", "Tres", "Tres"}));
    // Three labels with two copies make six cuts, because each copy is cut on its own.
    EXPECT_EQ(impreso.cortes(), 6);
    EXPECT_EQ(impreso.tabla().back(), "[corte]");

    impresora.imprimir(etiquetas, 2, false);
    impreso = ultimo();
    EXPECT_EQ(nombres(impreso), (Tabla{"Uno", "Uno", "Dos", "Dos", "Tres", "Tres"}));
    EXPECT_EQ(impreso.cortes(), 1);
    const Tabla tabla = impreso.tabla();
    // Each label ends with its rule and one empty line; the one cut comes last.
    EXPECT_EQ(tabla.size(), 1 + 6 * 6 + 1U);
    // Row 0 is the code page, and each label then takes six rows: rule, name, price, code, rule
    // and empty line. That gives 1 + 6 * 6 + 1 = 38 with the final cut.
    for (std::size_t i = 1; i < tabla.size() - 1; i += 6) {
        EXPECT_EQ(tabla[i + 4], REGLA);
        EXPECT_EQ(tabla[i + 5], "C   ");
    }
    EXPECT_EQ(tabla.back(), "[corte]");

    // Copies of 0 print each label once.
    impresora.imprimir({etiquetas[0]}, 0);
    EXPECT_EQ(nombres(ultimo()), (Tabla{"Uno"}));
}

// Spaces around the code are dropped first. A character outside the printable ASCII range means
// plain text at once, without a warning, and a tab prints as "?". A code that is tried as a
// barcode and refused also ends as text, but with a warning that names the label by its internal
// code, Y1.
TEST_F(ImpresoraEtiquetasEscposTest, CodigosQueNoVanComoBarrasSeImprimenComoTexto) {
    struct Caso {
        std::string codigo;
        std::string renglon;  // the code's line in the label
        bool aviso;
    };
    const Caso casos[] = {
        {"  AB{12 ", "[code128 C alto 35 módulo 2 texto debajo: AB{12]", false},  // "{" read as itself
        {"ÑANDÚ1", "C   ÑANDÚ1", false},                  // outside 32 to 126: no barcode tried
        {"A\tB", "C   A?B", false},
        {std::string(254, '7'), "C   " + std::string(254, '7'), true},  // the command refuses it
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        pruebas::LogCapturado log;
        impresora.imprimir({etiqueta("Yerba", "10", "Y1", c.codigo)});
        const Tabla tabla = ultimo().tabla();
        // A one-line name gives seven rows: code page, rule, name, price, code, rule and cut. The
        // fixed indexes below depend on that.
        ASSERT_EQ(tabla.size(), 7U);
        EXPECT_EQ(tabla[4], c.renglon);
        EXPECT_EQ(tabla[5], REGLA);
        if (c.aviso) {
            ASSERT_EQ(log.lineas().size(), 1U);
            EXPECT_THAT(log.lineas()[0],
                        ::testing::StartsWith("warning No se pudo imprimir el código de barras de Y1 — "));
        } else {
            EXPECT_TRUE(log.lineas().empty());
        }
    }
}

// The word of 40 characters is wider than the 32 columns and is still sent unbroken. The words
// around it get rows of their own, since neither fits beside it.
TEST_F(ImpresoraEtiquetasEscposTest, UnaPalabraMasLargaQueElAnchoQuedaEnteraEnSuRenglon) {
    const std::string larga(40, 'X');
    impresora.imprimir({etiqueta(("Caja " + larga + " chica").c_str(), "5", "C1")}, 1, true, false);
    const Tabla tabla = ultimo().tabla();
    // Skips the code page and the upper rule, and takes the three rows of the name.
    EXPECT_EQ(Tabla(tabla.begin() + 2, tabla.begin() + 5), (Tabla{"CN  Caja", "CN  " + larga, "CN  chica"}));
}

// Any run of spaces or tabs counts as one space, and those at the ends vanish. A row may be filled
// exactly: "abcde fghij" fits in 11, while one more letter moves the second word down. "ñandú
// ñandú" fits in 11 too, although it takes 15 bytes. An empty or blank name gives one empty row,
// not zero rows.
TEST(EnvolverNombre, CortaSoloEntrePalabras) {
    struct Caso {
        std::string nombre;
        int ancho;
        Tabla renglones;
    };
    const Caso casos[] = {
        {"Yerba Mate Suave", 10, {"Yerba Mate", "Suave"}},
        {"  Yerba \t  Mate  ", 32, {"Yerba Mate"}},
        {"abcde fghij", 11, {"abcde fghij"}},  // exactly the width
        {"abcde fghijk", 11, {"abcde", "fghijk"}},
        {std::string(40, 'X') + " y", 32, {std::string(40, 'X'), "y"}},
        {"ñandú ñandú", 11, {"ñandú ñandú"}},  // characters, not bytes
        {"", 32, {""}},
        {"   ", 32, {""}},
    };
    for (const Caso& c : casos) EXPECT_EQ(_envolver_nombre(c.nombre, c.ancho), c.renglones) << c.nombre;
}

// An empty list returns before a job is opened. The constructor accepts an unknown printer name,
// and the error comes with the first attempt to print.
TEST_F(ImpresoraEtiquetasEscposTest, UnaListaVaciaNoConectaYUnaImpresoraDesconocidaFallaAntesDeImprimir) {
    impresora.imprimir({});
    EXPECT_EQ(cola.cantidad_trabajos(), 0U);

    ImpresoraEtiquetasEscpos otra("No existe", 48, "cp850", cola);
    EXPECT_THROW(otra.imprimir({etiqueta("Uno", "1", "1")}), ImpresoraNoDisponibleError);
    EXPECT_EQ(cola.cantidad_trabajos(), 0U);
}

TEST_F(ImpresoraEtiquetasEscposTest, LasDemasFallasLleganAlLlamadorConElTrabajoCerrado) {
    ImpresoraEtiquetasEscpos pagina_desconocida("Etiquetas", 32, "cp999", cola);
    EXPECT_THROW(pagina_desconocida.imprimir({etiqueta("Uno", "1", "1")}), ImpresoraNoDisponibleError);
    EXPECT_TRUE(cola.trabajos().back().cerrado);
    // The unknown code page is noticed before any byte goes out, so the job is empty.
    EXPECT_EQ(cola.ultimo_trabajo(), "");

    // This time the failure comes in the middle of the data. The count of two jobs below includes
    // the one from the unknown code page, so the failed print was not tried again.
    cola.fallar_tras_bytes(60);
    EXPECT_THROW(impresora.imprimir({etiqueta("Uno", "1", "1"), etiqueta("Dos", "2", "2")}),
                 ImpresoraNoDisponibleError);
    EXPECT_EQ(cola.cantidad_trabajos(), 2U);
    EXPECT_TRUE(cola.trabajos().back().cerrado);
}

}  // namespace
}  // namespace varnel
