#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace varnel {

// A preparation station (kitchen, grill, bar) with the printer of its tickets.
struct Comandera {
    std::optional<int64_t> id{};
    std::string codigo{};     // unique among all stations, active or not
    std::string nombre{};
    std::string impresora{};  // name of an installed printer, not a port
    std::optional<std::string> descripcion{};
    std::string codepage = "cp850";  // encoding the printer receives text in
    bool es_general = false;  // fallback destination; at most one station has it
    bool activo = true;

    friend bool operator==(const Comandera&, const Comandera&) = default;
};

}  // namespace varnel
