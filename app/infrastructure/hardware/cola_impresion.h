#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

// Status flags of an installed printer, with the values of the Windows spooler's constants.
inline constexpr uint32_t PRINTER_STATUS_PAUSED = 0x00000001;
inline constexpr uint32_t PRINTER_STATUS_ERROR = 0x00000002;
inline constexpr uint32_t PRINTER_STATUS_PAPER_JAM = 0x00000008;
inline constexpr uint32_t PRINTER_STATUS_PAPER_OUT = 0x00000010;
inline constexpr uint32_t PRINTER_STATUS_OFFLINE = 0x00000080;
inline constexpr uint32_t PRINTER_STATUS_NOT_AVAILABLE = 0x00001000;
inline constexpr uint32_t PRINTER_STATUS_DOOR_OPEN = 0x00400000;

// One raw job on the spooler: the bytes reach the printer unchanged.
class ITrabajoImpresion {
public:
    virtual ~ITrabajoImpresion() = default;
    // Throws ImpresoraNoDisponibleError when the job cannot take the bytes.
    virtual void escribir(std::string_view bytes) = 0;
    // Ends the job, keeping what was written. Throws ImpresoraNoDisponibleError when the
    // spooler refuses; a second call does nothing.
    virtual void cerrar() = 0;
};

// The system's print spooler: raw jobs by printer name, the installed printers and their
// status. Safe to use from several threads at once; every job is independent.
class IColaImpresion {
public:
    virtual ~IColaImpresion() = default;
    // Opens a raw job on the printer named `impresora`, listed as `documento`. An empty or
    // unknown name is an ImpresoraNoDisponibleError, never the default printer.
    virtual std::unique_ptr<ITrabajoImpresion> abrir_trabajo(const std::string& impresora,
                                                             const std::string& documento) const = 0;
    // Names of the installed printers, in the spooler's order. Throws on failure.
    virtual std::vector<std::string> listar() const = 0;
    // The PRINTER_STATUS_* flags of a printer (0 when ready), or none when it cannot be found
    // or read.
    virtual std::optional<uint32_t> estado(const std::string& impresora) const = 0;
};

// The spooler of this system (libcups on Linux), one per process.
const IColaImpresion& cola_impresion_sistema();

}  // namespace varnel
