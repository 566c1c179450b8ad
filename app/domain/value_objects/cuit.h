#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace varnel {

// Argentine tax id, validated (format and modulo-11 check digit) and kept as its 11 digits.
class Cuit {
public:
    // "20-12345678-6", "20123456786" or either dash alone; nothing before or after.
    // Throws std::invalid_argument with the refused text between single quotes.
    explicit Cuit(std::string_view texto);

    const std::string& valor() const { return valor_; }
    // "20-12345678-6".
    std::string formateado() const;
    std::string to_string() const { return formateado(); }

    friend bool operator==(const Cuit& a, const Cuit& b) { return a.valor_ == b.valor_; }

private:
    std::string valor_;
};

std::string to_string(const Cuit& c);
std::ostream& operator<<(std::ostream& os, const Cuit& c);

}  // namespace varnel
