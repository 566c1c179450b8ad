#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/sentencia.h"

namespace varnel {

// Most rows one statement of insertar_en_lote writes; a longer list takes several statements,
// so that only a few distinct statement texts are ever prepared.
inline constexpr std::size_t FILAS_POR_SENTENCIA = 8;

// Inserts `filas` rows with one multi-row statement per FILAS_POR_SENTENCIA rows, in order:
// `insertar` is "INSERT INTO tabla (col1, ..., colN)" with `columnas` = N, and
// `vincular(Sentencia&, int primer_parametro, std::size_t fila)` binds the values of one row
// from that parameter on. Returns the new row ids in the order of the rows (a rowid table takes
// ascending ids in the order of its VALUES rows).
template <class Vincular>
std::vector<int64_t> insertar_en_lote(Contexto& ctx, std::string_view insertar, int columnas,
                                      std::size_t filas, Vincular&& vincular) {
    std::string una_fila = "(";
    for (int c = 0; c < columnas; ++c) una_fila += c == 0 ? "?" : ", ?";
    una_fila += ")";
    std::vector<int64_t> ids;
    ids.reserve(filas);
    for (std::size_t desde = 0; desde < filas; desde += FILAS_POR_SENTENCIA) {
        const std::size_t cuantas = std::min(FILAS_POR_SENTENCIA, filas - desde);
        std::string sql(insertar);
        sql += " VALUES ";
        for (std::size_t f = 0; f < cuantas; ++f) {
            if (f > 0) sql += ", ";
            sql += una_fila;
        }
        sql += " RETURNING id";
        auto s = ctx.preparar(sql);
        for (std::size_t f = 0; f < cuantas; ++f)
            vincular(s, static_cast<int>(f) * columnas + 1, desde + f);
        const std::size_t primero = ids.size();
        while (s.siguiente()) ids.push_back(s.entero(0));
        // RETURNING gives the rows in no promised order; their ids follow the VALUES order.
        std::sort(ids.begin() + static_cast<std::ptrdiff_t>(primero), ids.end());
    }
    return ids;
}

}  // namespace varnel
