/*
 * Runs the ESC/POS ticket printer against a file-backed queue and decodes the bytes of each job
 * into readable rows. The tests change the shared configuration or make the queue fail, then print
 * and look at the jobs and the captured log. The printer reads the configuration on each call, so
 * changes made after its construction count. A failed ticket or drawer pulse goes to the log and
 * not to the caller, which is why a LogCapturado has to exist before the call that fails.
 */
#include <QImage>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "escpos_prueba.h"
#include "support/log_capturado.h"

namespace varnel {
namespace {

using Tabla = std::vector<std::string>;

// The id doubles as the ticket number, which lets the tests tell printed tickets apart.
Venta venta_simple(int64_t id = 9) {
    Venta venta;
    venta.id = id;
    venta.numero = id;
    Producto pan;
    pan.id = 1;
    pan.nombre = "Pan";
    venta.items = {VentaDetalle{.producto = pan,
                                .cantidad = Decimal("1.000"),
                                .precio_unitario = Dinero(100),
                                .alicuota_iva = Decimal(21)}};
    return venta;
}

class EscposImpresoraTest : public EscposPrueba {
protected:
    void imprimir(int64_t id = 9) {
        impresora.imprimir_ticket(venta_simple(id), std::nullopt, std::nullopt, "", std::nullopt,
                                  std::nullopt);
    }
};

// A logo that cannot be shown costs one row and nothing more: the company name moves up into its
// place and the ticket still ends with its cut. A missing file passes silently, while a file that
// exists but cannot be read as an image leaves one log line.
TEST_F(EscposImpresoraTest, ElLogoSeImprimeCentradoSoloSiEstaHabilitadoYElArchivoExiste) {
    // The decoded image is 240 dots wide because the left margin of 144 is part of it: 144 + 96 =
    // 240.
    QImage logo(96, 2, QImage::Format_Mono);
    // A new QImage has uninitialised pixels, so it is filled before saving.
    logo.fill(0);
    const auto png = carpeta / "logo.png";
    ASSERT_TRUE(logo.save(QString::fromStdString(png.string())));
    // Exists under an image name but holds text, so it gets past the check for the file and fails
    // on loading. The stream is a temporary, so the text is on disk before the first print.
    const auto roto = carpeta / "roto.png";
    { std::ofstream(roto) << "texto"; }

    struct Caso {
        const char* nombre;
        bool habilitado;
        std::string ruta;
        std::string segundo_renglon;
        bool registra;
    };
    const std::vector<Caso> casos = {
        {"habilitado y válido", true, png.string(), "[imagen 240x2 margen 144]", false},
        {"deshabilitado", false, png.string(), "CN  Almacén Sur SA", false},
        {"sin ruta", true, "", "CN  Almacén Sur SA", false},
        {"archivo ausente", true, (carpeta / "no_hay.png").string(), "CN  Almacén Sur SA", false},
        {"no es una imagen", true, roto.string(), "CN  Almacén Sur SA", true},
    };
    for (const Caso& c : casos) {
        pruebas::LogCapturado log;
        config->ticket->imprimir_logo = c.habilitado;
        config->ticket->logo_path = c.ruta;
        imprimir();
        // Row 0 is the code page, which puts the logo or the company name in row 1.
        const Tabla tabla = ultimo().tabla();
        ASSERT_GE(tabla.size(), 3U) << c.nombre;
        EXPECT_EQ(tabla[1], c.segundo_renglon) << c.nombre;
        EXPECT_EQ(tabla.back(), "[corte]") << c.nombre;
        if (c.registra) {
            ASSERT_EQ(log.lineas().size(), 1U) << c.nombre;
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The detail after the "[" is left unchecked.
            EXPECT_EQ(log.lineas()[0].rfind("error No se pudo imprimir el logo del ticket (" +
                                                c.ruta + ") [",
                                            0),
                      0U)
                << log.lineas()[0];
        } else {
            EXPECT_TRUE(log.lineas().empty()) << c.nombre;
        }
    }
}

TEST_F(EscposImpresoraTest, LaPaginaDeCodigosSeEnviaEnMayusculas) {
    config->hardware->impresora.codepage = "cp858";
    imprimir();
    EXPECT_EQ(ultimo().tabla().front(), "[página CP858]");
}

// The number of jobs shows how far each case gets: 0 when the printer is not found or does not
// open, 1 when the failure comes with the job already open. In the second group the job must still
// be closed.
TEST_F(EscposImpresoraTest, CadaFallaSeRegistraNoLlegaAlLlamadorYElTrabajoQuedaCerrado) {
    struct Caso {
        const char* nombre;
        std::function<void()> preparar;
        std::size_t trabajos;
    };
    const std::vector<Caso> casos = {
        {"impresora desconocida", [&] { config->hardware->impresora.puerto = "Otra"; }, 0},
        {"nombre vacío, nunca la predeterminada", [&] { config->hardware->impresora.puerto = ""; }, 0},
        {"la cola no abre", [&] { cola.fallar_al_abrir(true); }, 0},
        {"página de códigos desconocida",
         [&] { config->hardware->impresora.codepage = "cp999"; }, 1},
        {"el trabajo falla a mitad", [&] { cola.fallar_tras_bytes(120); }, 1},
    };
    for (const Caso& c : casos) {
        // Configuration and queue outlive each case, so both go back to a working state before the
        // next fault is set. Otherwise an earlier fault could hide the one under test.
        config->hardware->impresora = ImpresoraConfig{};
        config->hardware->impresora.puerto = "Ticket";
        cola.fallar_al_abrir(false);
        cola.fallar_tras_bytes(std::nullopt);
        // Jobs pile up over the cases, so each case is judged by the difference.
        const std::size_t antes = cola.cantidad_trabajos();
        c.preparar();

        pruebas::LogCapturado log;
        imprimir(31);
        ASSERT_EQ(log.lineas().size(), 1U) << c.nombre;
        EXPECT_EQ(log.lineas()[0].rfind("error No se pudo imprimir el ticket de la venta 31 [", 0), 0U)
            << log.lineas()[0];
        ASSERT_EQ(cola.cantidad_trabajos() - antes, c.trabajos) << c.nombre;
        if (c.trabajos == 1) {
            EXPECT_TRUE(cola.trabajos().back().cerrado) << c.nombre;
        }
    }
    // What reached the printer before the failure stays in the job.
    EXPECT_EQ(cola.ultimo_trabajo().size(), 120U);
    // The job before the last comes from the unknown code page. It is empty because that failure
    // happens before the first byte is sent.
    EXPECT_EQ(cola.bytes_trabajo(cola.cantidad_trabajos() - 2), "");
}

// The ticket section is copied, changed and put back whole, while the printer name and the company
// are edited in place. Both ways have to show in the next ticket from the same printer object.
TEST_F(EscposImpresoraTest, CadaImpresionLeeLaConfiguracionVigente) {
    imprimir();
    auto ticket = config->copia(&AppConfig::ticket);
    ticket.ancho_caracteres = 20;
    config->reemplazar(&AppConfig::ticket, ticket);
    config->hardware->impresora.puerto = "Cocina";
    config->empresa->razon_social = "Otra SA";
    imprimir();
    const auto trabajos = cola.trabajos();
    ASSERT_EQ(trabajos.size(), 2U);
    EXPECT_EQ(trabajos[0].impresora, "Ticket");
    EXPECT_EQ(trabajos[1].impresora, "Cocina");
    const Tabla tabla = ultimo().tabla();
    EXPECT_EQ(tabla[1], "CN  Otra SA");
    // The rule follows the new width of 20 instead of the fixture's 32.
    EXPECT_EQ(tabla[4], "I   " + std::string(20, '-'));
}

// The job holds the pulse alone, with no code page, text or cut around it.
TEST_F(EscposImpresoraTest, AbrirCajonSoloPulsaElPin2) {
    impresora.abrir_cajon();
    EXPECT_EQ(ultimo().tabla(), (Tabla{"[pulso pin 2]"}));
    EXPECT_TRUE(cola.trabajos().back().cerrado);

    pruebas::LogCapturado log;
    config->hardware->impresora.puerto = "Otra";
    impresora.abrir_cajon();
    ASSERT_EQ(log.lineas().size(), 1U);
    EXPECT_EQ(log.lineas()[0].rfind("error No se pudo abrir el cajón monedero vía impresora [", 0), 0U)
        << log.lineas()[0];
}

// The check opens a job and closes it with no bytes, so nothing comes out on paper. Failure is
// returned as false and logged as a warning, where a failed ticket logs an error.
TEST_F(EscposImpresoraTest, ProbarConexionAbreYCierraSinImprimir) {
    EXPECT_TRUE(impresora.probar_conexion());
    ASSERT_EQ(cola.cantidad_trabajos(), 1U);
    EXPECT_EQ(cola.ultimo_trabajo(), "");
    EXPECT_TRUE(cola.trabajos()[0].cerrado);

    pruebas::LogCapturado log;
    config->hardware->impresora.puerto = "Otra";
    EXPECT_FALSE(impresora.probar_conexion());
    EXPECT_EQ(log.lineas(), (std::vector<std::string>{
                                "warning EscposImpresora: no se pudo conectar — No se encontró la "
                                "impresora 'Otra'"}));
}

// Both threads share one printer object and one queue. Their ids run from 100 to 104 and from 200
// to 204, so no two tickets have the same number.
TEST_F(EscposImpresoraTest, DosHilosImprimiendoALaVezDejanCadaUnoSusTrabajosEnteros) {
    constexpr int POR_HILO = 5;
    const auto imprimir_varios = [&](int64_t base) {
        for (int i = 0; i < POR_HILO; ++i) imprimir(base + i);
    };
    std::thread a(imprimir_varios, 100);
    std::thread b(imprimir_varios, 200);
    // Both threads must end before the jobs are read, and destroying a std::thread that was not
    // joined would terminate the program.
    a.join();
    b.join();

    ASSERT_EQ(cola.cantidad_trabajos(), 2U * POR_HILO);
    std::vector<std::string> numeros;
    for (std::size_t i = 0; i < cola.cantidad_trabajos(); ++i) {
        // Each job is decoded on its own: bytes mixed in from another ticket could show as an
        // extra cut or as a last row that is not the cut.
        const auto impreso = pruebas::decodificar_escpos(cola.bytes_trabajo(i));
        EXPECT_EQ(impreso.cortes(), 1);
        EXPECT_TRUE(impreso.pendiente.empty());
        EXPECT_EQ(impreso.renglones.back().tipo, pruebas::TipoRenglon::CORTE);
        for (const std::string& texto : impreso.textos()) {
            if (texto.rfind("P.V. ", 0) == 0) numeros.push_back(texto);
        }
    }
    // adjacent_find compares neighbours, so equal numbers have to be brought together first. Ten
    // numbers without a repeat mean that each ticket was printed once.
    std::sort(numeros.begin(), numeros.end());
    EXPECT_EQ(numeros.size(), 2U * POR_HILO);
    EXPECT_EQ(std::adjacent_find(numeros.begin(), numeros.end()), numeros.end());
}

}  // namespace
}  // namespace varnel
