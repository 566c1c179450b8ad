// The sync cycles that push 10,000 new sales in batches of 500 (20 cycles, one batch each, as a
// backlog drains) over real HTTP on loopback against the fake cloud service, on a file with the
// sales' lines and payments. Beside them: raw SQLite reading the same rows with the same three
// statements per batch (every column of every row), and the fake's own time handling the pushes.
//   CicloVentas   counters: p50_ms / max_ms (the cycles), crudo_* (raw SQLite), nube_ms (the
//                 fake's own time), razon_p50 (cycles / raw), razon_sobre_crudo_y_nube
//                 (cycles / (raw + fake)), sin_novedades_ms (as many cycles with nothing to push)
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "carpeta_bench.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/repositories/consultas_compartidas.h"
#include "infrastructure/sync/checkpoint_store.h"
#include "infrastructure/sync/sync_http_client.h"
#include "medicion.h"
#include "productos_crudos.h"
#include "support/ciclo_sync_prueba.h"
#include "support/nube_falsa.h"

namespace {

using namespace varnel;

constexpr int VENTAS = 10000;
constexpr int LOTE = 500;
constexpr int PRODUCTOS = 1000;

constexpr const char* VENTAS_SQL =
    "SELECT id, numero, tipo_comprobante, punto_venta, fecha, subtotal, descuento, impuestos, total, "
    "condicion_venta, estado, motivo_anulacion FROM ventas WHERE id > ?1 ORDER BY id LIMIT ?2";
constexpr const char* LINEAS_SQL =
    "SELECT d.venta_id, p.nombre, d.cantidad, d.precio_unitario, d.subtotal, d.incluido_en_menu "
    "FROM venta_detalle d LEFT JOIN productos p ON p.id = d.producto_id "
    "WHERE d.venta_id IN (SELECT value FROM json_each(?1)) ORDER BY d.venta_id, d.id";
constexpr const char* PAGOS_SQL =
    "SELECT vp.venta_id, fp.tipo, vp.monto FROM venta_pagos vp "
    "LEFT JOIN formas_pago fp ON fp.id = vp.forma_pago_id "
    "WHERE vp.venta_id IN (SELECT value FROM json_each(?1)) ORDER BY vp.venta_id, vp.id";

std::string n(int v) { return std::to_string(v); }

sqlite3_stmt* preparar(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    return s;
}

void BM_CicloVentas(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);  // the cycles' lines would be timed too
    bench::CarpetaBench carpeta;
    SessionFactory sesiones(crear_engine(carpeta.ruta));
    auto ctx = sesiones.crear();
    bench::migrar_y_sembrar(*ctx);
    ctx->ejecutar_script(
        "INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id, activo)"
        " SELECT 'admin', 'x', 'Admin', id, 1 FROM roles WHERE nombre = 'Administrador';"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n(PRODUCTOS) + ")"
        " INSERT INTO productos (codigo_interno, nombre, precio_venta, precio_costo, stock_actual)"
        " SELECT 'P' || i, 'Producto de almacén número ' || i, 100 + i % 900, 50.25, 10 FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n(VENTAS) + ")"
        " INSERT INTO ventas (id, numero, tipo_comprobante, punto_venta, usuario_id, fecha, subtotal,"
        " impuestos, total, creado_en, actualizado_en)"
        " SELECT i, i, 'ticket', 1, 1,"
        " strftime('%Y-%m-%d %H:%M:%f', '2025-01-02', '+' || (i * 248) || ' seconds') || '000',"
        " 826.45, 173.55, 1000, '2025-01-01 00:00:00.000000', '2025-01-01 00:00:00.000000' FROM n;"
        "INSERT INTO venta_detalle (venta_id, producto_id, cantidad, precio_unitario, alicuota_iva, subtotal)"
        " SELECT v.id, 1 + (v.id * 37 + l.i * 613) % " + n(PRODUCTOS) + ", 1 + l.i % 3, 125.5, 21,"
        " 125.5 * (1 + l.i % 3) FROM ventas v, (SELECT 1 AS i UNION ALL SELECT 2 UNION ALL SELECT 3) l;"
        "INSERT INTO venta_pagos (venta_id, forma_pago_id, monto)"
        " SELECT v.id, (SELECT id FROM formas_pago WHERE tipo = f.tipo ORDER BY id LIMIT 1), f.monto"
        " FROM ventas v, (SELECT 'efectivo' AS tipo, 600 AS monto UNION ALL SELECT 'tarjeta', 400) f;");
    ctx->commit();
    sqlite3* crudo = bench::abrir_crudo_como_engine(carpeta.ruta);

    pruebas::NubeFalsa nube;
    nube.iniciar();
    AppConfig config;
    config.portal->servidor_url = nube.url();
    config.sync->tope_lote = LOTE;
    SyncHttpClient cliente(config);
    pruebas::CuentaFija cuenta(pruebas::NubeFalsa::token("caja-1"));
    const pruebas::EntornoCicloSync entorno{sesiones, cliente, cuenta, config};
    // The first cycle pushes the catalogue and sets the one-time flags; the backlog is reset
    // before each sample.
    pruebas::correr_ciclo(entorno);

    auto ciclos = [&] {
        ctx->preparar("UPDATE sync_checkpoints SET ultimo_id_sincronizado = 0 WHERE entidad = 'ventas'").ejecutar();
        ctx->commit();
        nube.reiniciar_tiempo_propio();
        const double ms = bench::cronometrar([&] {
            for (int i = 0; i < VENTAS / LOTE; ++i)
                if (pruebas::correr_ciclo(entorno) != true) throw std::runtime_error("ciclo fallido");
        });
        if (checkpoint_store::leer(*ctx, "ventas") != VENTAS) throw std::runtime_error("faltaron ventas");
        return ms;
    };
    sqlite3_stmt* ventas = preparar(crudo, VENTAS_SQL);
    sqlite3_stmt* lineas = preparar(crudo, LINEAS_SQL);
    sqlite3_stmt* pagos = preparar(crudo, PAGOS_SQL);
    auto leer_crudo = [&] {
        for (int64_t desde = 0; desde < VENTAS; desde += LOTE) {
            std::vector<int64_t> ids;
            sqlite3_bind_int64(ventas, 1, desde);
            sqlite3_bind_int64(ventas, 2, LOTE);
            while (sqlite3_step(ventas) == SQLITE_ROW) {
                ids.push_back(sqlite3_column_int64(ventas, 0));
                bench::leer_columnas_crudas(ventas);
            }
            sqlite3_reset(ventas);
            const std::string lista = lista_json(ids);
            for (sqlite3_stmt* s : {lineas, pagos}) {
                sqlite3_bind_text(s, 1, lista.c_str(), static_cast<int>(lista.size()), SQLITE_STATIC);
                while (sqlite3_step(s) == SQLITE_ROW) bench::leer_columnas_crudas(s);
                sqlite3_reset(s);
            }
        }
    };

    for (auto _ : state) {
        bench::Muestras m_ciclos, m_crudo, m_nube, m_vacios;
        for (int i = 0; i < 5; ++i) {
            m_ciclos.agregar(ciclos());
            m_nube.agregar(std::chrono::duration<double, std::milli>(nube.tiempo_propio()).count());
            m_crudo.agregar(bench::cronometrar(leer_crudo));
            // The same number of cycles with nothing new: what every cycle costs anyway.
            m_vacios.agregar(bench::cronometrar([&] {
                for (int j = 0; j < VENTAS / LOTE; ++j) pruebas::correr_ciclo(entorno);
            }));
        }
        state.counters["sin_novedades_ms"] = m_vacios.percentil(50);
        state.counters["expect_100"] =
            nube.peticiones_a("POST", "/api/v1/sync/ventas").back().cabecera("Expect").empty() ? 0 : 1;
        bench::informar(state, m_ciclos, &m_crudo);
        state.counters["nube_ms"] = m_nube.percentil(50);
        state.counters["razon_sobre_crudo_y_nube"] =
            m_ciclos.percentil(50) / (m_crudo.percentil(50) + m_nube.percentil(50));
    }
    for (sqlite3_stmt* s : {ventas, lineas, pagos}) sqlite3_finalize(s);
    sqlite3_close(crudo);
}
BENCHMARK(BM_CicloVentas)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
