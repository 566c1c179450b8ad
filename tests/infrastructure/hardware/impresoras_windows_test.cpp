/*
 * Checks how installed printers are listed, how their status flags become Spanish text, and how
 * the CUPS side turns IPP states into those same flags. The list and the text are tested on a
 * file-backed queue whose faults and flags are set by hand. The IPP translation is a plain
 * function, and the last test calls the CUPS queue itself with names it must reject.
 */
#include "infrastructure/hardware/impresoras_windows.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "domain/exceptions/errores.h"
#include "infrastructure/hardware/cola_impresion_cups.h"
#include "support/carpeta_temporal.h"
#include "support/impresora_archivo.h"
#include "support/log_capturado.h"

namespace varnel {
namespace {

// Sorting is by character code, so capitals come before small letters and "barra" ends up last,
// kept as a printer apart from "Barra". A failed listing gives an empty list and a warning, not an
// exception.
TEST(ImpresorasWindowsTest, ListaOrdenadaOVaciaConAvisoSiFalla) {
    pruebas::CarpetaTemporal carpeta;
    pruebas::ImpresoraArchivo cola(carpeta.ruta(), {"Ticket", "Cocina", "Barra", "barra"});
    EXPECT_EQ(listar_impresoras_windows(cola),
              (std::vector<std::string>{"Barra", "Cocina", "Ticket", "barra"}));

    pruebas::LogCapturado log;
    cola.fallar_al_listar(true);
    EXPECT_TRUE(listar_impresoras_windows(cola).empty());
    EXPECT_EQ(log.lineas(), (std::vector<std::string>{
                                "warning No se pudo enumerar las impresoras de Windows — el "
                                "servicio de impresión no responde"}));
}

// An empty name gives empty text, and an unknown one gives its own message instead of an error.
// Several flags are joined in a fixed order that is not the order of the bits: offline comes
// before paused, although paused is the lower bit. A flag without a text counts as ready.
TEST(ImpresorasWindowsTest, EstadoComoTexto) {
    pruebas::CarpetaTemporal carpeta;
    pruebas::ImpresoraArchivo cola(carpeta.ruta(), {"Ticket"});
    struct Caso {
        std::string nombre;
        uint32_t flags;
        std::string esperado;
    };
    const std::vector<Caso> casos = {
        {"", 0, ""},
        {"Otra", 0, "No encontrada en Windows"},
        {"Ticket", 0, "Lista"},
        {"Ticket", PRINTER_STATUS_PAUSED | PRINTER_STATUS_OFFLINE, "Fuera de línea, Pausada"},
        {"Ticket", PRINTER_STATUS_DOOR_OPEN | PRINTER_STATUS_PAPER_JAM | PRINTER_STATUS_PAPER_OUT |
                       PRINTER_STATUS_NOT_AVAILABLE | PRINTER_STATUS_ERROR,
         "Error, No disponible, Sin papel, Papel atascado, Tapa abierta"},
        {"Ticket", 0x00000200 /* busy: not listed */, "Lista"},
    };
    for (const Caso& c : casos) {
        cola.fijar_estado("Ticket", c.flags);
        EXPECT_EQ(estado_impresora_windows(c.nombre, cola), c.esperado) << c.nombre << " " << c.flags;
    }
}

// In IPP, state 3 is idle, 4 is processing and 5 is stopped, which becomes paused. Reasons are
// matched with or without their severity ending, so "media-empty-error" sets paper out and not the
// general error too. An unlisted reason sets the general error if it ends in "-error", as with the
// fuser, while the toner warning sets nothing. A printer that refuses jobs is not available
// whatever its state.
TEST(ImpresorasWindowsTest, EstadoIppEnLasSieteBanderas) {
    struct Caso {
        int estado;
        std::vector<std::string> razones;
        bool acepta;
        uint32_t flags;
    };
    const std::vector<Caso> casos = {
        {3, {"none"}, true, 0},
        {4, {}, true, 0},
        {5, {"paused"}, true, PRINTER_STATUS_PAUSED},
        {3, {"offline-report"}, true, PRINTER_STATUS_OFFLINE},
        {3, {"media-empty-error"}, true, PRINTER_STATUS_PAPER_OUT},
        {3, {"media-needed-warning", "media-jam-error"}, true,
         PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_PAPER_JAM},
        {3, {"cover-open"}, true, PRINTER_STATUS_DOOR_OPEN},
        {3, {"door-open-report"}, true, PRINTER_STATUS_DOOR_OPEN},
        {3, {"other-error"}, true, PRINTER_STATUS_ERROR},
        {3, {"toner-low-warning"}, true, 0},
        {3, {"fuser-over-temp-error"}, true, PRINTER_STATUS_ERROR},
        {3, {}, false, PRINTER_STATUS_NOT_AVAILABLE},
        {5, {"shutdown"}, true, PRINTER_STATUS_PAUSED | PRINTER_STATUS_NOT_AVAILABLE},
    };
    for (const Caso& c : casos) {
        // The first reason is read only when there is one, because two cases have an empty list.
        EXPECT_EQ(flags_estado_ipp(c.estado, c.razones, c.acepta), c.flags)
            << c.estado << " " << (c.razones.empty() ? "" : c.razones[0]);
    }
}

// CUPS does not allow slashes or spaces in printer names. Opening a job with a bad name throws,
// while asking for its status gives nullopt.
TEST(ImpresorasWindowsTest, CupsNuncaUsaLaPredeterminadaConUnNombreVacioOInvalido) {
    const ColaImpresionCups cups;
    for (const char* nombre : {"", "a/b", "con espacio"}) {
        EXPECT_THROW(cups.abrir_trabajo(nombre, "Varnel"), ImpresoraNoDisponibleError) << nombre;
        EXPECT_EQ(cups.estado(nombre), std::nullopt) << nombre;
    }
}

}  // namespace
}  // namespace varnel
