#pragma once

#include <stdexcept>
#include <string_view>

namespace varnel {

// A table or column name that goes into SQL text. Built only from compile-time constants
// (letters, digits, "_", one optional "." between table and column), so no user input can
// ever reach SQL text through it. A user's choice of column goes through a fixed table of these.
class IdentificadorSql {
public:
    consteval IdentificadorSql(const char* nombre) : nombre_(nombre) {  // NOLINT
        if (!valido(nombre_)) throw std::invalid_argument("identificador SQL no válido");
    }
    constexpr std::string_view valor() const { return nombre_; }

private:
    static constexpr bool letra(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    }
    static constexpr bool valido(std::string_view s) {
        bool inicio = true;
        int puntos = 0;
        for (char c : s) {
            if (c == '.') {
                if (inicio || ++puntos > 1) return false;
                inicio = true;
            } else if (letra(c) || (!inicio && c >= '0' && c <= '9')) {
                inicio = false;
            } else {
                return false;
            }
        }
        return !inicio;
    }
    std::string_view nombre_;
};

}  // namespace varnel
