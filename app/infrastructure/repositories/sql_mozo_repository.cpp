#include "infrastructure/repositories/sql_mozo_repository.h"

#include <string>
#include <utility>

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/repositories/guardado.h"

namespace varnel {

namespace {

constexpr const char* COLUMNAS = "SELECT id, nombre, codigo_hash, activo FROM mozos";

std::string_view sin_blancos(std::string_view texto) {
    constexpr std::string_view blancos = " \t\n\r\f\v";
    const auto inicio = texto.find_first_not_of(blancos);
    if (inicio == std::string_view::npos) return {};
    return texto.substr(inicio, texto.find_last_not_of(blancos) - inicio + 1);
}

}  // namespace

std::vector<Mozo> SqlMozoRepository::leer(const char* condicion, std::optional<int64_t> id) {
    std::vector<Mozo> mozos;
    auto s = ctx_.preparar(std::string(COLUMNAS) + condicion);
    if (id) s.vincular(1, *id);
    while (s.siguiente()) {
        mozos.push_back(Mozo{.id = s.entero(0),
                             .nombre = s.texto(1),
                             .codigo_hash = s.texto(2),
                             .activo = s.bandera(3)});
    }
    return mozos;
}

std::vector<Mozo> SqlMozoRepository::listar_activos() {
    return leer(" WHERE activo = 1 ORDER BY nombre, id", std::nullopt);
}

std::vector<Mozo> SqlMozoRepository::listar_todos() {
    return leer(" ORDER BY nombre, id", std::nullopt);
}

std::optional<Mozo> SqlMozoRepository::obtener_por_id(int64_t mozo_id) {
    auto mozos = leer(" WHERE id = ?", mozo_id);
    if (mozos.empty()) return std::nullopt;
    return std::move(mozos.front());
}

std::optional<Mozo> SqlMozoRepository::obtener_por_codigo(std::string_view codigo) {
    const std::string_view limpio = sin_blancos(codigo);
    if (limpio.empty()) return std::nullopt;
    for (Mozo& mozo : listar_activos())
        if (hasher_.verificar(limpio, mozo.codigo_hash)) return std::move(mozo);
    return std::nullopt;
}

Mozo SqlMozoRepository::guardar(const Mozo& m) {
    return guardar_y_releer(
        ctx_, "Mozo", m.id,
        [&](Contexto& ctx) {
            const InstanteUtc ahora = ctx.ahora_utc();
            ctx.preparar(
                   "INSERT INTO mozos (nombre, codigo_hash, activo, creado_en, actualizado_en)"
                   " VALUES (?, ?, ?, ?, ?)")
                .vincular_todos(m.nombre, m.codigo_hash, m.activo, ahora, ahora)
                .ejecutar();
            return ctx.ultimo_id();
        },
        [&](Contexto& ctx, int64_t id) {
            return ctx.preparar(
                          "UPDATE mozos SET nombre = ?, codigo_hash = ?, activo = ?,"
                          " actualizado_en = ? WHERE id = ?")
                       .vincular_todos(m.nombre, m.codigo_hash, m.activo, ctx.ahora_utc(), id)
                       .ejecutar() == 1;
        },
        [&](Contexto&, int64_t id) { return obtener_por_id(id); });
}

}  // namespace varnel
