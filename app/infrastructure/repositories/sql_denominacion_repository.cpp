/*
 * Reads notes and coins for the cash count; the list and the single lookup share one column list
 * and one row mapper, so both give the same form.
 */
#include "infrastructure/repositories/sql_denominacion_repository.h"

#include <string>

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/repositories/lectura_filas.h"

namespace varnel {

namespace {

constexpr const char* COLUMNAS =
    "SELECT id, valor, tipo, moneda, activo, orden_visualizacion FROM denominaciones ";

// Indexes follow the order in COLUMNAS, and the value is read with two decimals.
Denominacion denominacion_de_fila(const Sentencia& s) {
    return {.id = s.entero(0),
            .valor = s.decimal(1, 2),
            .tipo = s.texto(2),
            .moneda = s.texto(3),
            .activo = s.bandera(4),
            .orden_visualizacion = static_cast<int>(s.entero(5))};
}

}  // namespace

// Rows with equal display order are sorted by id, which keeps the list stable.
std::vector<Denominacion> SqlDenominacionRepository::listar_activas() {
    auto s =
        ctx_.preparar(std::string(COLUMNAS) + "WHERE activo = 1 ORDER BY orden_visualizacion, id");
    return leer_filas(s, denominacion_de_fila);
}

// Does not filter on activo, so retired denominations can still be looked up.
std::optional<Denominacion> SqlDenominacionRepository::obtener_por_id(int64_t denominacion_id) {
    return leer_por_id(ctx_, COLUMNAS, denominacion_id, denominacion_de_fila);
}

}  // namespace varnel
