#pragma once

// Raw SQLite side of the sync benchmarks: generated sales and the three statements that read a
// batch of them with their lines and payments, every column of every row.

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "infrastructure/repositories/consultas_compartidas.h"
#include "productos_crudos.h"

namespace varnel::bench {

inline constexpr const char* VENTAS_SQL =
    "SELECT id, numero, tipo_comprobante, punto_venta, fecha, subtotal, descuento, impuestos, total, "
    "condicion_venta, estado, motivo_anulacion FROM ventas WHERE id > ?1 ORDER BY id LIMIT ?2";
inline constexpr const char* LINEAS_SQL =
    "SELECT d.venta_id, p.nombre, d.cantidad, d.precio_unitario, d.subtotal, d.incluido_en_menu "
    "FROM venta_detalle d LEFT JOIN productos p ON p.id = d.producto_id "
    "WHERE d.venta_id IN (SELECT value FROM json_each(?1)) ORDER BY d.venta_id, d.id";
inline constexpr const char* PAGOS_SQL =
    "SELECT vp.venta_id, fp.tipo, vp.monto FROM venta_pagos vp "
    "LEFT JOIN formas_pago fp ON fp.id = vp.forma_pago_id "
    "WHERE vp.venta_id IN (SELECT value FROM json_each(?1)) ORDER BY vp.venta_id, vp.id";

// `ventas` tickets of user 1, one every 248 s from 2025-01-02, each with three lines of the
// first `productos` products and two payments (cash 600, card 400).
inline std::string script_ventas(int ventas, int productos) {
    const std::string v = std::to_string(ventas), p = std::to_string(productos);
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + v + ")"
           " INSERT INTO ventas (id, numero, tipo_comprobante, punto_venta, usuario_id, fecha, subtotal,"
           " impuestos, total, creado_en, actualizado_en)"
           " SELECT i, i, 'ticket', 1, 1,"
           " strftime('%Y-%m-%d %H:%M:%f', '2025-01-02', '+' || (i * 248) || ' seconds') || '000',"
           " 826.45, 173.55, 1000, '2025-01-01 00:00:00.000000', '2025-01-01 00:00:00.000000' FROM n;"
           "INSERT INTO venta_detalle (venta_id, producto_id, cantidad, precio_unitario, alicuota_iva, subtotal)"
           " SELECT v.id, 1 + (v.id * 37 + l.i * 613) % " + p + ", 1 + l.i % 3, 125.5, 21,"
           " 125.5 * (1 + l.i % 3) FROM ventas v, (SELECT 1 AS i UNION ALL SELECT 2 UNION ALL SELECT 3) l;"
           "INSERT INTO venta_pagos (venta_id, forma_pago_id, monto)"
           " SELECT v.id, (SELECT id FROM formas_pago WHERE tipo = f.tipo ORDER BY id LIMIT 1), f.monto"
           " FROM ventas v, (SELECT 'efectivo' AS tipo, 600 AS monto UNION ALL SELECT 'tarjeta', 400) f;";
}

inline sqlite3_stmt* preparar_crudo(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    return s;
}

// Every row of `s`, every column read, then reset.
inline void leer_todo_crudo(sqlite3_stmt* s) {
    while (sqlite3_step(s) == SQLITE_ROW) leer_columnas_crudas(s);
    sqlite3_reset(s);
}

// The three statements of a batch of sales, prepared once.
class LoteVentasCrudo {
public:
    explicit LoteVentasCrudo(sqlite3* db)
        : ventas_(preparar_crudo(db, VENTAS_SQL)), lineas_(preparar_crudo(db, LINEAS_SQL)),
          pagos_(preparar_crudo(db, PAGOS_SQL)) {}
    ~LoteVentasCrudo() {
        for (sqlite3_stmt* s : {ventas_, lineas_, pagos_}) sqlite3_finalize(s);
    }
    LoteVentasCrudo(const LoteVentasCrudo&) = delete;
    LoteVentasCrudo& operator=(const LoteVentasCrudo&) = delete;

    // The sales above `desde`, at most `limite`; their ids bind the lines and the payments, as
    // the project binds them.
    void leer(int64_t desde, int64_t limite) {
        std::vector<int64_t> ids;
        sqlite3_bind_int64(ventas_, 1, desde);
        sqlite3_bind_int64(ventas_, 2, limite);
        while (sqlite3_step(ventas_) == SQLITE_ROW) {
            ids.push_back(sqlite3_column_int64(ventas_, 0));
            leer_columnas_crudas(ventas_);
        }
        sqlite3_reset(ventas_);
        const std::string lista = lista_json(ids);
        for (sqlite3_stmt* s : {lineas_, pagos_}) {
            sqlite3_bind_text(s, 1, lista.c_str(), static_cast<int>(lista.size()), SQLITE_STATIC);
            leer_todo_crudo(s);
        }
    }

private:
    sqlite3_stmt* ventas_;
    sqlite3_stmt* lineas_;
    sqlite3_stmt* pagos_;
};

}  // namespace varnel::bench
