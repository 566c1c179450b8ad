#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "infrastructure/hardware/cola_impresion.h"

namespace varnel {

// Status flags in the order their labels are listed.
inline constexpr std::array<std::pair<uint32_t, const char*>, 7> _ETIQUETAS_ESTADO = {{
    {PRINTER_STATUS_OFFLINE, "Fuera de línea"},
    {PRINTER_STATUS_ERROR, "Error"},
    {PRINTER_STATUS_NOT_AVAILABLE, "No disponible"},
    {PRINTER_STATUS_PAPER_OUT, "Sin papel"},
    {PRINTER_STATUS_PAPER_JAM, "Papel atascado"},
    {PRINTER_STATUS_DOOR_OPEN, "Tapa abierta"},
    {PRINTER_STATUS_PAUSED, "Pausada"},
}};

// Installed printer names in ascending order; on failure a warning and an empty list.
std::vector<std::string> listar_impresoras_windows(
    const IColaImpresion& cola = cola_impresion_sistema());

// The spooler's status of a printer as text: "" for an empty name, "No encontrada en Windows"
// when it cannot be opened or read, "Lista" with no flag set, else the labels joined by ", ".
std::string estado_impresora_windows(const std::string& nombre,
                                     const IColaImpresion& cola = cola_impresion_sistema());

}  // namespace varnel
