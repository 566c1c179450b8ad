#include "infrastructure/repositories/sql_denominacion_repository.h"

#include <string>

#include "infrastructure/persistence/contexto.h"

namespace varnel {

namespace {

constexpr const char* COLUMNAS =
    "SELECT id, valor, tipo, moneda, activo, orden_visualizacion FROM denominaciones ";

std::vector<Denominacion> leer(Sentencia& s) {
    std::vector<Denominacion> lista;
    while (s.siguiente()) {
        lista.push_back({.id = s.entero(0),
                         .valor = s.decimal(1, 2),
                         .tipo = s.texto(2),
                         .moneda = s.texto(3),
                         .activo = s.bandera(4),
                         .orden_visualizacion = static_cast<int>(s.entero(5))});
    }
    return lista;
}

}  // namespace

std::vector<Denominacion> SqlDenominacionRepository::listar_activas() {
    auto s =
        ctx_.preparar(std::string(COLUMNAS) + "WHERE activo = 1 ORDER BY orden_visualizacion, id");
    return leer(s);
}

std::optional<Denominacion> SqlDenominacionRepository::obtener_por_id(int64_t denominacion_id) {
    auto s = ctx_.preparar(std::string(COLUMNAS) + "WHERE id = ?");
    s.vincular(1, denominacion_id);
    auto lista = leer(s);
    if (lista.empty()) return std::nullopt;
    return lista.front();
}

}  // namespace varnel
