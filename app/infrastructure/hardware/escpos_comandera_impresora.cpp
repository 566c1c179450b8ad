/*
 * Prints a preparation station's kitchen ticket and its test page. Both public methods pass the
 * lines to write as a function to one private method, which opens the job, selects the code page,
 * runs the function, cuts and closes. An exception on that path becomes a logged warning and a
 * false result, so callers look at the result and catch nothing. The code page has to come before
 * the first text, because text is converted to the page selected at that moment.
 */
#include "infrastructure/hardware/escpos_comandera_impresora.h"

#include <chrono>
#include <exception>

#include <fmt/format.h>

#include "infrastructure/fecha/fecha.h"
#include "infrastructure/hardware/escpos_impresora.h"
#include "infrastructure/hardware/utf8.h"
#include "log/log.h"

namespace varnel {

namespace {

// The C locale's abbreviations, Sunday first, so no machine's locale changes the ticket.
constexpr std::array<const char*, 7> DIAS_SEMANA = {"Sun", "Mon", "Tue", "Wed",
                                                    "Thu", "Fri", "Sat"};

void linea(ConexionEscpos& printer, const std::string& texto) { printer.text(texto + "\n"); }

}  // namespace

// Flooring to days drops the time of day, and c_encoding() counts from Sunday as 0, the order of
// the table: 5 March 2026 is a Thursday, index 4, "Thu".
std::string _dia_semana(FechaHoraLocal momento) {
    const std::chrono::weekday dia{std::chrono::floor<std::chrono::days>(momento)};
    return DIAS_SEMANA[dia.c_encoding()];
}

// The queue and a given clock are held by reference, so both must outlive this object. Without a
// clock the reference binds to the member system clock, which is declared first in the class and
// so already exists here.
EscposComanderaImpresora::EscposComanderaImpresora(const IColaImpresion& cola, const IReloj* reloj)
    : cola_(cola), reloj_(reloj ? *reloj : reloj_sistema_) {}

FechaHoraLocal EscposComanderaImpresora::_ahora() const { return a_local(reloj_.ahora_utc()); }

bool EscposComanderaImpresora::_imprimir_en(const Comandera& comandera,
                                            const std::function<void(ConexionEscpos&)>& cuerpo,
                                            const std::string& que) const noexcept {
    try {
        // The writer's own profile: this ticket prints no image, so no media width is set.
        ConexionEscpos printer(cola_, comandera.impresora, PerfilEscpos{});
        printer.open();
        // A failure in the page, the body or the cut closes the job before leaving. An error of
        // that close is swallowed, so the warning below names the first failure.
        try {
            // Page names are matched in exact upper case, so a station saved with "cp850" still
            // selects CP850.
            printer.charcode(utf8::mayusculas(comandera.codepage));
            cuerpo(printer);
            printer.cut();
        } catch (...) {
            try {
                printer.close();
            } catch (...) {
            }
            throw;
        }
        // Closed outside the inner try: a failure here also ends in false.
        printer.close();
        return true;
    } catch (const std::exception& e) {
        log_warning("EscposComanderaImpresora: falló {} en '{}' — {}", que, comandera.nombre,
                    e.what());
    } catch (...) {
        log_warning("EscposComanderaImpresora: falló {} en '{}' — {}", que, comandera.nombre,
                    "error desconocido");
    }
    return false;
}

bool EscposComanderaImpresora::probar(const Comandera& comandera) noexcept {
    return _imprimir_en(
        comandera,
        [&](ConexionEscpos& p) {
            p.set({.alineacion = Alineacion::CENTRO, .negrita = true});
            linea(p, "PRUEBA DE COMANDERA");
            p.set({.negrita = false});
            linea(p, comandera.nombre);
            linea(p, _separador(_ANCHO));
            p.set({.alineacion = Alineacion::IZQUIERDA});
            linea(p, "Impresora: " + comandera.impresora);
            linea(p, _fecha_hora(_ahora(), false));
            linea(p, _separador(_ANCHO));
        },
        "impresión de prueba");
}

bool EscposComanderaImpresora::imprimir(const Comanda& comanda, const Comandera& comandera,
                                        const std::optional<std::string>& mozo_nombre) noexcept {
    // Formatting can throw and this method is noexcept, so the name is built under its own try; on
    // failure it stays empty and the ticket is still printed.
    std::string que;
    try {
        que = fmt::format("comanda #{}", comanda.numero);
    } catch (...) {
    }
    return _imprimir_en(
        comandera,
        [&](ConexionEscpos& p) {
            p.set({.alineacion = Alineacion::CENTRO, .negrita = true});
            // A type missing from the table gets no heading, and the ticket then starts with the
            // station's name.
            for (const auto& [tipo, encabezado] : _ENCABEZADO_POR_TIPO) {
                if (tipo == comanda.tipo) linea(p, encabezado);
            }
            linea(p, utf8::mayusculas(comandera.nombre));
            linea(p, fmt::format("COMANDA N {:03d}", comanda.numero));
            p.set({.doble_ancho = true, .doble_alto = true});
            linea(p, comanda.mesa_numero == 0 ? std::string("MOSTRADOR")
                                              : "MESA " + std::to_string(comanda.mesa_numero));
            // Width returns to normal but double height stays on through the items until the reset
            // at the end, so 32 characters still make a full rule.
            p.set({.negrita = false, .doble_ancho = false, .doble_alto = true});
            linea(p, "Venta " + std::to_string(comanda.venta_id));
            if (mozo_nombre && !mozo_nombre->empty()) linea(p, "MOZO: " + *mozo_nombre);
            // A ticket without a creation time shows the current one.
            const FechaHoraLocal creada =
                comanda.creada_en ? a_local(*comanda.creada_en) : _ahora();
            linea(p, _dia_semana(creada) + " " + _hora(creada, false));
            p.set({.alineacion = Alineacion::IZQUIERDA});
            linea(p, _separador(_ANCHO));
            for (const ComandaDetalle& item : comanda.items) {
                p.set({.negrita = true});
                linea(p,
                      item.cantidad.to_string() + " x " + utf8::mayusculas(item.producto_nombre));
                p.set({.negrita = false});
                if (item.nota && !item.nota->empty()) linea(p, "     " + *item.nota);
            }
            linea(p, _separador(_ANCHO));
            p.set({.negrita = false, .tamano_normal = true});
        },
        que);
}

}  // namespace varnel
