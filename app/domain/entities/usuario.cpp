#include "domain/entities/usuario.h"

namespace varnel {

namespace {
std::string_view sin_blancos(std::string_view texto) {
    constexpr std::string_view blancos = " \t\n\r\f\v";
    const auto inicio = texto.find_first_not_of(blancos);
    if (inicio == std::string_view::npos) return {};
    return texto.substr(inicio, texto.find_last_not_of(blancos) - inicio + 1);
}
}  // namespace

bool coincide_codigo_supervisor(const std::vector<Usuario>& usuarios,
                                std::optional<std::string_view> codigo,
                                const IPasswordHasher& hasher) {
    const std::string_view limpio = sin_blancos(codigo.value_or(std::string_view{}));
    if (limpio.empty()) return false;
    for (const auto& usuario : usuarios) {
        if (!usuario.codigo_supervisor_hash || usuario.codigo_supervisor_hash->empty()) continue;
        if (hasher.verificar(limpio, *usuario.codigo_supervisor_hash)) return true;
    }
    return false;
}

}  // namespace varnel
