/*
 * Fills a data base with a repeatable shop: first families, brands and products, then register
 * days and the sales made on them. The product rows are bound one by one from C++ with a fixed
 * random seed, while the sales history is computed inside SQLite by arithmetic on row numbers, so
 * both come out the same on every run. The two halves meet through ids alone: the sales pick
 * products numbered from 1 up, so the catalogue must be written first and into an empty product
 * table. Any SQL failure ends in a std::runtime_error, and no code here rolls back the open
 * transaction.
 */
#pragma once

// Realistic data for the benchmarks that need a shop's catalogue and its sales history, written
// with raw SQL in big transactions into a data base the program has migrated and seeded.

#include <sqlite3.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

namespace varnel::bench {

// The message belongs to SQLite's allocator, so it is copied into a string before sqlite3_free and
// the throw. Only the first 80 bytes of the statement go into the error, enough to tell the long
// inserts apart. An empty text runs nothing and succeeds.
inline void ejecutar_sql(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string texto = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(texto + " en: " + sql.substr(0, 80));
    }
}

// The barcode of product number `i` (1-based) of llenar_catalogo; weighable ones have none.
inline std::string codigo_barras_bench(int i) { return "779" + std::to_string(1000000000 + i); }

// `productos` products with names, codes, barcodes, prices, stock, families and brands as the product
// screens store them, in one transaction.
inline void llenar_catalogo(sqlite3* db, int productos) {
    static const char* const RUBROS[] = {
        "Almacén", "Bebidas", "Lácteos", "Limpieza", "Perfumería", "Fiambrería", "Panadería",
        "Congelados", "Golosinas", "Verdulería", "Carnicería", "Bazar", "Librería", "Mascotas",
        "Bebidas alcohólicas", "Infusiones", "Conservas", "Snacks", "Cuidado personal", "Ferretería"};
    static const char* const PRODUCTOS_BASE[] = {
        "Yerba mate", "Leche entera", "Leche descremada", "Arroz largo fino", "Fideos tirabuzón",
        "Galletitas de agua", "Aceite de girasol", "Azúcar común", "Harina 0000", "Café molido",
        "Té en saquitos", "Dulce de leche", "Queso cremoso", "Jamón cocido", "Salame milán",
        "Detergente", "Lavandina", "Jabón en polvo", "Shampoo", "Acondicionador", "Papel higiénico",
        "Gaseosa cola", "Agua mineral", "Cerveza rubia", "Vino tinto malbec", "Jugo de naranja",
        "Alfajor triple", "Chocolate con maní", "Caramelos surtidos", "Papas fritas", "Maní salado",
        "Atún al natural", "Tomate triturado", "Arvejas", "Choclo cremoso", "Mermelada de durazno",
        "Pan lactal", "Medialunas", "Helado de crema", "Hamburguesas", "Milanesas de soja",
        "Alimento para perros", "Piedritas sanitarias", "Cuaderno rayado", "Lápiz negro",
        "Pilas AA", "Lamparita LED", "Esponja", "Servilletas", "Vasos descartables"};
    static const char* const VARIANTES[] = {
        "", "suave", "intensa", "clásico", "light", "sin TACC", "orgánico", "familiar",
        "extra", "premium", "económico", "con hierbas", "sabor limón", "sabor frutilla", "ñandú"};
    static const char* const MARCAS[] = {
        "Don Julián", "La Pradera", "El Ombú", "Santa Rosa", "Los Andes", "La Quinta", "Tres Arroyos",
        "Del Valle", "San Telmo", "La Reina", "El Gaucho", "Patagonia Sur", "Cañuelas", "Mar Azul",
        "Los Álamos", "Río Negro", "La Estancia", "Campo Lindo", "Serranía", "Villa María"};
    static const char* const PRESENTACIONES[] = {
        "500 g", "1 kg", "250 g", "1 L", "1,5 L", "2,25 L", "750 ml", "x 12", "x 6", "200 g",
        "3 kg", "100 g", "473 ml", "354 ml", "x 4"};

    // Without an explicit transaction each insert would commit by itself, and on a connection with
    // synchronous=FULL each commit waits for a sync of the log.
    ejecutar_sql(db, "BEGIN");
    // Families and 400 brands (each base name in 20 lines), consecutive ids.
    const auto alta = [db](const char* sql, const std::string& nombre, const std::string& codigo) {
        sqlite3_stmt* s = nullptr;
        // The result is not tested here: a failed prepare leaves the statement null, sqlite3_step
        // then answers something other than SQLITE_DONE, and the check below throws.
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        sqlite3_bind_text(s, 1, nombre.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, codigo.c_str(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(s);
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) throw std::runtime_error(std::string("alta: ") + sqlite3_errmsg(db));
        return sqlite3_last_insert_rowid(db);
    };
    int64_t primer_rubro = 0, primera_marca = 0;
    for (std::size_t i = 0; i < std::size(RUBROS); ++i) {
        const int64_t id = alta("INSERT INTO rubros (nombre, codigo, creado_en, actualizado_en) VALUES (?, ?,"
                                " '2024-01-01 12:00:00.000000', '2024-01-01 12:00:00.000000')",
                                RUBROS[i], "R" + std::to_string(i + 1));
        // Only the first id is kept. The products later choose a family as this id plus an offset,
        // which relies on the rows having been inserted one after another.
        if (i == 0) primer_rubro = id;
    }
    for (std::size_t i = 0; i < 400; ++i) {
        // The round number keeps the 400 names distinct: i = 0 gives "Don Julián" with code M1, i
        // = 20 gives "Don Julián 1" with M21, and i = 399 gives "Villa María 19" with M400.
        const std::size_t ronda = i / std::size(MARCAS);
        const int64_t id = alta("INSERT INTO marcas (nombre, codigo, creado_en, actualizado_en) VALUES (?, ?,"
                                " '2024-01-01 12:00:00.000000', '2024-01-01 12:00:00.000000')",
                                std::string(MARCAS[i % std::size(MARCAS)]) +
                                    (ronda == 0 ? "" : " " + std::to_string(ronda)),
                                "M" + std::to_string(i + 1));
        if (i == 0) primera_marca = id;
    }

    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db,
                           "INSERT INTO productos (codigo_barras, codigo_interno, nombre, rubro_id, marca_id,"
                           " precio_costo, precio_venta, alicuota_iva, unidad_medida, es_pesable, es_favorito,"
                           " stock_actual, stock_minimo, activo, creado_en, actualizado_en)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    // The fixed seed makes the catalogue repeatable. Each value depends on how many draws came
    // before it, so adding, removing or reordering a draw changes the rest of the catalogue, as
    // does changing the length of a word list.
    std::mt19937 azar(51);
    for (int i = 1; i <= productos; ++i) {
        const bool pesable = azar() % 40 == 0;
        std::string nombre = PRODUCTOS_BASE[azar() % std::size(PRODUCTOS_BASE)];
        const std::string variante = VARIANTES[azar() % std::size(VARIANTES)];
        if (!variante.empty()) nombre += " " + variante;
        nombre += " " + std::string(MARCAS[azar() % std::size(MARCAS)]);
        // Weighable products are sold by the kilo, so they get no package size, and this draw is
        // skipped for them.
        if (!pesable) nombre += " " + std::string(PRESENTACIONES[azar() % std::size(PRESENTACIONES)]);
        // About a third of the names go to upper case, ASCII letters only. The bytes of accented
        // letters fall outside a..z and stay as they are, so "Azúcar" becomes "AZúCAR".
        if (azar() % 3 == 0) {
            for (char& c : nombre)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        const std::string barras = codigo_barras_bench(i);
        const std::string codigo = std::to_string(i);
        // Prices are worked out in whole cents, from 50.00 to 9,049.99, and become decimals only
        // when bound.
        const int64_t costo_centavos = 5000 + azar() % 900000;
        // The sale price is 130 to 169 % of the cost, with the fraction of a cent dropped: a cost
        // of 5001 at 130 % gives 6501, stored as 65.01.
        const int64_t venta_centavos = costo_centavos * (130 + azar() % 40) / 100;
        const char* fecha = "2024-01-01 12:00:00.000000";
        // The null has to be bound explicitly: sqlite3_reset keeps the bindings, so a weighable
        // product would otherwise repeat the barcode of the row before.
        if (pesable) sqlite3_bind_null(s, 1);
        else sqlite3_bind_text(s, 1, barras.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, codigo.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, nombre.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 4, primer_rubro + static_cast<int64_t>(azar() % std::size(RUBROS)));
        sqlite3_bind_int64(s, 5, primera_marca + static_cast<int64_t>(azar() % 400));
        sqlite3_bind_double(s, 6, static_cast<double>(costo_centavos) / 100);
        sqlite3_bind_double(s, 7, static_cast<double>(venta_centavos) / 100);
        sqlite3_bind_double(s, 8, azar() % 5 == 0 ? 10.5 : 21.0);
        sqlite3_bind_text(s, 9, pesable ? "kg" : "unidad", -1, SQLITE_STATIC);
        sqlite3_bind_int(s, 10, pesable ? 1 : 0);
        sqlite3_bind_int(s, 11, azar() % 2000 == 0 ? 1 : 0);
        // Weighable stock has three decimals, from 0 to 199.999 kg; the rest is whole units from 0
        // to 499.
        sqlite3_bind_double(s, 12, pesable ? static_cast<double>(azar() % 200000) / 1000 : azar() % 500);
        sqlite3_bind_double(s, 13, static_cast<double>(azar() % 20));
        sqlite3_bind_int(s, 14, azar() % 50 == 0 ? 0 : 1);
        sqlite3_bind_text(s, 15, fecha, -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 16, fecha, -1, SQLITE_STATIC);
        if (sqlite3_step(s) != SQLITE_DONE) {
            // The message is copied before sqlite3_finalize, while it still describes the failed
            // insert.
            const std::string error = sqlite3_errmsg(db);
            sqlite3_finalize(s);
            throw std::runtime_error("productos: " + error);
        }
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    ejecutar_sql(db, "COMMIT");
}

// `ventas` collected sales over `dias` days, one register a day, on the first `productos` products:
// 1 to 3 lines each, one payment, one register movement per cash sale and one stock movement per
// line; one in 500 annulled. Each table in its own transaction. Needs the user "bench".
inline void llenar_ventas(sqlite3* db, int ventas_, int dias_, int productos_) {
    const std::string ventas = std::to_string(ventas_);
    const std::string dias = std::to_string(dias_);
    // Rounded up so that the last sale still falls on an existing day: 1000 sales over 30 days
    // give 34 a day, and sale 1000 lands on register 1 + 999 / 34 = 30. Rounding down to 33 would
    // point it at register 31. `dias_` must be at least 1, since it divides.
    const std::string por_dia = std::to_string((ventas_ + dias_ - 1) / dias_);
    const std::string productos = std::to_string(productos_);
    const std::string usuario = "(SELECT id FROM usuarios WHERE username = 'bench')";
    // Sale i is the ((i - 1) % por_dia)-th of day (i - 1) / por_dia, 18 s apart from 11:00 UTC.
    const std::string fecha_venta =
        "strftime('%Y-%m-%d %H:%M:%S', '2024-01-01 11:00:00', '+' || (((i - 1) / " + por_dia +
        ") * 86400 + ((i - 1) % " + por_dia + ") * 18) || ' seconds') || '.000000'";
    // Left open on purpose: each use appends the limit and the closing parenthesis. The row 1
    // comes out before the limit is tested, so even a limit of 0 yields one row.
    const std::string secuencia = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ";

    ejecutar_sql(db, "BEGIN");
    // The ids are written explicitly as 1 to `dias`, because the sales compute their register
    // number instead of looking it up. Opening at 10:30 and closing at 23:50 leaves room for 2,567
    // sales a day at 18 s each from 11:00.
    ejecutar_sql(db, secuencia + dias +
                     ") INSERT INTO cajas (id, fecha_apertura, fecha_cierre, usuario_apertura_id, usuario_cierre_id,"
                     " monto_inicial, monto_final_declarado, monto_final_sistema, diferencia, estado)"
                     " SELECT i, strftime('%Y-%m-%d', '2024-01-01', '+' || (i - 1) || ' days') || ' 10:30:00.000000',"
                     " strftime('%Y-%m-%d', '2024-01-01', '+' || (i - 1) || ' days') || ' 23:50:00.000000', " +
                     usuario + ", " + usuario + ", 20000, 0, 0, 0, 'cerrada' FROM n");
    ejecutar_sql(db, "COMMIT");

    ejecutar_sql(db, "BEGIN");
    // The lines go in before their sales because the sale totals are summed from them. The
    // multipliers scatter the products over ids 1 to `productos`. With 1000 products, sale 1 has
    // two lines: product 649, 3 units at 54.80, and product 378, 1 unit at 56.50, 220.90 in all.
    ejecutar_sql(db, secuencia + ventas +
                     "), l(k) AS (VALUES (1), (2), (3))"
                     " INSERT INTO venta_detalle (venta_id, producto_id, cantidad, precio_unitario, descuento_pct,"
                     " alicuota_iva, subtotal, agregado_en, cantidad_enviada, incluido_en_menu)"
                     " SELECT i, p, c, pu, 0, 21, ROUND(c * pu, 2), " + fecha_venta + ", 0, 0 FROM ("
                     "  SELECT i, k, 1 + (i * 7919 + k * 104729) % " + productos + " AS p, 1 + (i + k) % 3 AS c,"
                     "  (500 + (i * 31 + k * 17) % 90000) / 10.0 AS pu FROM n, l WHERE k <= 1 + i % 3)");
    ejecutar_sql(db, "COMMIT");

    ejecutar_sql(db, "BEGIN");
    // Prices include the 21 % tax, so it is taken out of the total and the subtotal is the
    // remainder, which makes the two add up: 220.90 splits into 182.56 and 38.34. The lines of a
    // sale share one time, so min() just picks it. A sale that is not annulled gets a NULL reason,
    // as that CASE has no ELSE.
    ejecutar_sql(db,
             "INSERT INTO ventas (id, numero, tipo_comprobante, punto_venta, cliente_id, usuario_id, caja_id, fecha,"
             " subtotal, descuento, impuestos, total, condicion_venta, estado, motivo_anulacion, creado_en,"
             " actualizado_en)"
             " SELECT i, i, 'ticket', 1, (SELECT id FROM clientes WHERE consumidor_final_sistema = 1), " +
                 usuario + ", 1 + (i - 1) / " + por_dia + ", f, ROUND(t - ROUND(t - t / 1.21, 2), 2), 0,"
                 " ROUND(t - t / 1.21, 2), t, 'contado',"
                 " CASE WHEN i % 500 = 0 THEN 'anulada' ELSE 'confirmada' END,"
                 " CASE WHEN i % 500 = 0 THEN 'Error de carga' END, f, f"
                 " FROM (SELECT venta_id AS i, ROUND(SUM(subtotal), 2) AS t, min(agregado_en) AS f"
                 " FROM venta_detalle GROUP BY venta_id)");
    ejecutar_sql(db, "COMMIT");

    ejecutar_sql(db, "BEGIN");
    // Every fourth sale is paid by card and the others in cash, each with the lowest id of its
    // type.
    ejecutar_sql(db,
             "INSERT INTO venta_pagos (venta_id, forma_pago_id, monto)"
             " SELECT id, CASE WHEN id % 4 = 0 THEN (SELECT id FROM formas_pago WHERE tipo = 'tarjeta' ORDER BY id"
             " LIMIT 1) ELSE (SELECT id FROM formas_pago WHERE tipo = 'efectivo' ORDER BY id LIMIT 1) END, total"
             " FROM ventas");
    // The filter mirrors the payment rule above, so card sales leave no register movement.
    // Annulled sales are multiples of 500, hence of 4, and so are among those left out.
    ejecutar_sql(db,
             "INSERT INTO movimientos_caja (caja_id, tipo, concepto, monto, fecha, usuario_id, venta_id)"
             " SELECT caja_id, 'venta', 'Venta #' || numero, total, fecha, usuario_id, id FROM ventas"
             " WHERE id % 4 <> 0");
    ejecutar_sql(db, "COMMIT");

    ejecutar_sql(db, "BEGIN");
    // Each movement is written as going from 100 plus the quantity down to 100. The figures do not
    // chain from one movement to the next, and productos.stock_actual is left untouched.
    ejecutar_sql(db,
             "INSERT INTO stock_movimientos (producto_id, tipo, cantidad, motivo, referencia_id, fecha, usuario_id,"
             " stock_anterior, stock_resultante)"
             " SELECT d.producto_id, 'venta', d.cantidad, 'Venta #' || d.venta_id, d.venta_id, d.agregado_en, " +
                 usuario + ", 100 + d.cantidad, 100 FROM venta_detalle d");
    ejecutar_sql(db, "COMMIT");
}

}  // namespace varnel::bench
