#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

namespace varnel::bench {

// The product columns in the order the product repository reads them.
inline constexpr const char* COLUMNAS_PRODUCTO =
    "id, codigo_interno, nombre, precio_venta, alicuota_iva, codigo_barras, codigo_barras_2, "
    "codigo_barras_3, unidad_medida, unidades_por_bulto, es_pesable, es_favorito, stock_actual, "
    "stock_minimo, activo, disponible_mozos, descripcion, es_combo, excluido_de_promociones, "
    "es_menu, menu_productos, rubro_id, marca_id, proveedor_id, precio_costo, comanda_destino, "
    "comandera_id, tope_descuento";

// Every column of the current row by its stored type. With `copiar_texto` each text is copied
// out, as the repository reads it; without, only its pointer and size are taken.
inline void leer_columnas(sqlite3_stmt* s, bool copiar_texto = false) {
    for (int c = 0, n = sqlite3_column_count(s); c < n; ++c) {
        switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(s, c)); break;
            case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(s, c)); break;
            case SQLITE_TEXT: {
                const auto* texto = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
                const auto bytes = static_cast<size_t>(sqlite3_column_bytes(s, c));
                if (copiar_texto) {
                    std::string t(texto, bytes);
                    benchmark::DoNotOptimize(t);
                } else {
                    benchmark::DoNotOptimize(texto);
                    benchmark::DoNotOptimize(bytes);
                }
                break;
            }
            default: break;
        }
    }
}

// Every column of the current row, read as the repository would, straight from the SQLite API.
inline void leer_columnas_crudas(sqlite3_stmt* s) { leer_columnas(s, true); }

}  // namespace varnel::bench
