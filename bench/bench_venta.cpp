// Collecting an 8-line cash sale through the sale service (header, eight lines, payment, eight
// stock moves with their ledger rows, the cash movement and the commit) beside the same writes
// on the raw SQLite API in one transaction, interleaved in one case on two files of their own.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "carpeta_bench.h"
#include "medicion.h"
#include "domain/config/app_config.h"
#include "infrastructure/persistence/bootstrap.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/migrador.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/repositories/sql_auditoria_repository.h"
#include "infrastructure/repositories/sql_autorizacion_repository.h"
#include "infrastructure/repositories/sql_caja_repository.h"
#include "infrastructure/repositories/sql_cliente_repository.h"
#include "infrastructure/repositories/sql_cuenta_corriente_repository.h"
#include "infrastructure/repositories/sql_forma_pago_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_stock_movimiento_repository.h"
#include "infrastructure/repositories/sql_usuario_repository.h"
#include "infrastructure/repositories/sql_venta_repository.h"
#include "services/autorizacion.h"
#include "services/caja_service.h"
#include "services/cuenta_corriente_service.h"
#include "services/stock_service.h"
#include "services/venta_service.h"

namespace {

using namespace varnel;

constexpr int LINEAS = 8;
// A register is closed and a new one opened after this many sales, as at the end of a shift.
constexpr int VENTAS_POR_CAJA = 200;

// A migrated file with the start-up seeds, an administrator, LINEAS products and an open register.
struct Archivo : bench::CarpetaBench {
    int64_t admin_id = 0;
    int64_t efectivo_id = 0;
    std::vector<int64_t> productos;

    Archivo() {
        SessionFactory factory(crear_engine(ruta));
        auto ctx = factory.crear();
        Migrador(VARNEL_SOURCE_DIR "/migrations").migrar(*ctx);
        sembrar_roles_y_permisos_por_defecto(*ctx);
        sembrar_formas_pago_por_defecto(*ctx);
        ctx->ejecutar_script(
            "INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id, activo, tope_descuento,"
            " creado_en, actualizado_en) SELECT 'admin', 'x', 'Admin', id, 1, 0, '2024-01-01 00:00:00.000000',"
            " '2024-01-01 00:00:00.000000' FROM roles WHERE nombre = 'Administrador';");
        admin_id = ctx->ultimo_id();
        {
            auto s = ctx->preparar("SELECT id FROM formas_pago WHERE tipo = 'efectivo' ORDER BY id LIMIT 1");
            s.siguiente();
            efectivo_id = s.entero(0);
        }
        SqlProductoRepository repo(*ctx);
        for (int i = 0; i < LINEAS; ++i) {
            Producto p;
            p.codigo_interno = "B" + std::to_string(i);
            p.nombre = "Producto " + std::to_string(i);
            p.precio_venta = Dinero("1250.50");
            p.stock_actual = Decimal(1000000);
            productos.push_back(*repo.guardar(p).id);
        }
        ctx->commit();
    }
};

// The sale service on its own file, with the register it collects into.
struct LadoServicio {
    Archivo archivo;
    SessionFactory factory{crear_engine(archivo.ruta)};
    std::unique_ptr<Contexto> ctx = factory.crear();
    SqlProductoRepository productos{*ctx};
    SqlVentaRepository ventas{*ctx, productos};
    SqlFormaPagoRepository formas{*ctx};
    SqlCajaRepository cajas{*ctx};
    SqlUsuarioRepository usuarios{*ctx};
    SqlAutorizacionRepository autorizacion{*ctx};
    SqlStockMovimientoRepository movimientos{*ctx};
    SqlAuditoriaRepository auditoria{*ctx};
    SqlClienteRepository clientes{*ctx};
    SqlCuentaCorrienteRepository cuentas{*ctx};
    SqlUnitOfWork uow{*ctx};
    Autorizador autorizador{autorizacion};
    StockService stock{productos, movimientos, autorizador, uow};
    CajaService caja_service{cajas, autorizador, uow, auditoria};
    CuentaCorrienteService cuenta_service{cuentas, clientes, caja_service, autorizador, uow};
    AppConfig config;
    VentaService service{DependenciasVentaService{.venta_repo = ventas,
                                                  .stock_service = stock,
                                                  .caja_service = caja_service,
                                                  .forma_pago_repo = formas,
                                                  .autorizador = autorizador,
                                                  .unit_of_work = uow,
                                                  .auditoria_repo = auditoria,
                                                  .cliente_repo = clientes,
                                                  .cuenta_corriente_service = cuenta_service,
                                                  .config = config}};
    Usuario admin = *usuarios.obtener_por_id(archivo.admin_id);
    Caja caja = caja_service.abrir_caja(Dinero("1000"), admin);
    Venta carrito;
    std::vector<Pago> pagos{Pago{.forma_pago_id = archivo.efectivo_id, .monto = Dinero("20000")}};
    int cobradas = 0;

    LadoServicio() {
        carrito = service.iniciar_venta(admin, caja, 1);
        for (int64_t id : archivo.productos)
            service.agregar_item(carrito, *productos.obtener_por_id(id), Decimal(1), admin);
    }

    void cobrar() {
        Venta venta = carrito;
        benchmark::DoNotOptimize(service.cobrar(venta, caja, admin, pagos));
    }

    // Outside the timed part: the register is closed and a new one opened now and then.
    void cambiar_caja_si_toca() {
        if (++cobradas % VENTAS_POR_CAJA != 0) return;
        Caja abierta = *caja_service.obtener_por_id(*caja.id());
        caja_service.cerrar_caja(abierta, abierta.calcular_monto_esperado(), admin);
        caja = caja_service.abrir_caja(Dinero("1000"), admin);
        carrito.caja_id = caja.id();
    }
};

using bench::abrir_crudo;

struct Sentencias {
    sqlite3* db;
    std::vector<sqlite3_stmt*> todas;
    sqlite3_stmt* preparar(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        todas.push_back(s);
        return s;
    }
    ~Sentencias() {
        for (sqlite3_stmt* s : todas) sqlite3_finalize(s);
    }
};

bool paso(sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return rc == SQLITE_DONE;
}

// The same writes on the raw SQLite API, with SQLite's own settings otherwise (its automatic
// checkpoint runs on the committing connection).
struct LadoCrudo {
    Archivo archivo;
    sqlite3* db = abrir_crudo(archivo.ruta);
    int64_t caja_id = 0;
    Sentencias st{db, {}};
    sqlite3_stmt* venta = nullptr;
    sqlite3_stmt* numero = nullptr;
    sqlite3_stmt* linea = nullptr;
    sqlite3_stmt* pago = nullptr;
    sqlite3_stmt* stock = nullptr;
    sqlite3_stmt* movimiento = nullptr;
    sqlite3_stmt* caja = nullptr;
    sqlite3_stmt* estado_caja = nullptr;

    LadoCrudo() {
        sqlite3_exec(db,
                     "INSERT INTO cajas (usuario_apertura_id, monto_inicial, estado, fecha_apertura) VALUES "
                     "(1, 1000, 'abierta', '2024-01-01 00:00:00.000000')",
                     nullptr, nullptr, nullptr);
        caja_id = sqlite3_last_insert_rowid(db);
        venta = st.preparar(
            "INSERT INTO ventas (numero, tipo_comprobante, punto_venta, usuario_id, caja_id, fecha, subtotal,"
            " descuento, impuestos, total, condicion_venta, estado, creado_en, actualizado_en) VALUES"
            " (0, 'ticket', 1, ?, ?, ?, ?, 0, ?, ?, 'contado', 'confirmada', ?, ?)");
        numero = st.preparar("UPDATE ventas SET numero = id WHERE id = ?");
        linea = st.preparar(
            "INSERT INTO venta_detalle (venta_id, producto_id, cantidad, precio_unitario, descuento_pct, alicuota_iva,"
            " subtotal, agregado_en, cantidad_enviada, incluido_en_menu) VALUES (?, ?, 1, 1250.50, 0, 21, 1250.50, ?,"
            " 0, 0)");
        pago = st.preparar("INSERT INTO venta_pagos (venta_id, forma_pago_id, monto) VALUES (?, ?, ?)");
        stock = st.preparar(
            "UPDATE productos SET stock_actual = ROUND(stock_actual - 1, 3), actualizado_en = ? WHERE id = ?"
            " RETURNING stock_actual");
        movimiento = st.preparar(
            "INSERT INTO stock_movimientos (producto_id, tipo, cantidad, usuario_id, stock_anterior, stock_resultante,"
            " motivo, referencia_id, fecha) VALUES (?, 'venta', 1, ?, ?, ?, ?, ?, ?)");
        caja = st.preparar(
            "INSERT INTO movimientos_caja (caja_id, tipo, concepto, monto, fecha, usuario_id, venta_id) VALUES"
            " (?, 'venta', ?, ?, ?, ?, ?)");
        estado_caja = st.preparar("UPDATE cajas SET estado = 'abierta' WHERE id = ?");
    }
    ~LadoCrudo() {
        for (sqlite3_stmt* s : st.todas) sqlite3_finalize(s);
        st.todas.clear();
        sqlite3_close(db);
    }

    void cobrar(benchmark::State& state) {
        const char* ahora = "2024-01-01 12:00:00.000000";
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_int64(venta, 1, archivo.admin_id);
        sqlite3_bind_int64(venta, 2, caja_id);
        sqlite3_bind_text(venta, 3, ahora, -1, SQLITE_STATIC);
        sqlite3_bind_double(venta, 4, 8268.10);
        sqlite3_bind_double(venta, 5, 1735.90);
        sqlite3_bind_double(venta, 6, 10004.00);
        sqlite3_bind_text(venta, 7, ahora, -1, SQLITE_STATIC);
        sqlite3_bind_text(venta, 8, ahora, -1, SQLITE_STATIC);
        if (!paso(venta)) state.SkipWithError("venta");
        const int64_t id = sqlite3_last_insert_rowid(db);
        sqlite3_bind_int64(numero, 1, id);
        paso(numero);
        const std::string motivo = "Venta #" + std::to_string(id);
        for (int64_t producto : archivo.productos) {
            sqlite3_bind_int64(linea, 1, id);
            sqlite3_bind_int64(linea, 2, producto);
            sqlite3_bind_text(linea, 3, ahora, -1, SQLITE_STATIC);
            paso(linea);
        }
        sqlite3_bind_int64(pago, 1, id);
        sqlite3_bind_int64(pago, 2, archivo.efectivo_id);
        sqlite3_bind_double(pago, 3, 10004.00);
        paso(pago);
        for (int64_t producto : archivo.productos) {
            sqlite3_bind_text(stock, 1, ahora, -1, SQLITE_STATIC);
            sqlite3_bind_int64(stock, 2, producto);
            double despues = 0;
            if (sqlite3_step(stock) == SQLITE_ROW) despues = sqlite3_column_double(stock, 0);
            while (sqlite3_step(stock) == SQLITE_ROW) {
            }
            sqlite3_reset(stock);
            sqlite3_bind_int64(movimiento, 1, producto);
            sqlite3_bind_int64(movimiento, 2, archivo.admin_id);
            sqlite3_bind_double(movimiento, 3, despues + 1);
            sqlite3_bind_double(movimiento, 4, despues);
            sqlite3_bind_text(movimiento, 5, motivo.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(movimiento, 6, id);
            sqlite3_bind_text(movimiento, 7, ahora, -1, SQLITE_STATIC);
            if (!paso(movimiento)) state.SkipWithError("movimiento");
        }
        const std::string concepto = motivo + " — Efectivo";
        sqlite3_bind_int64(caja, 1, caja_id);
        sqlite3_bind_text(caja, 2, concepto.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(caja, 3, 10004.00);
        sqlite3_bind_text(caja, 4, ahora, -1, SQLITE_STATIC);
        sqlite3_bind_int64(caja, 5, archivo.admin_id);
        sqlite3_bind_int64(caja, 6, id);
        if (!paso(caja)) state.SkipWithError("caja");
        sqlite3_bind_int64(estado_caja, 1, caja_id);
        paso(estado_caja);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
};

void BM_CobrarVentaDeOchoLineas(benchmark::State& state) {
    LadoServicio servicio;
    LadoCrudo crudo;
    bench::Muestras proyecto, raw;
    for (auto _ : state) {
        proyecto.agregar(bench::cronometrar([&] { servicio.cobrar(); }));
        raw.agregar(bench::cronometrar([&] { crudo.cobrar(state); }));
        servicio.cambiar_caja_si_toca();
    }
    bench::informar(state, proyecto, &raw);
}

}  // namespace

BENCHMARK(BM_CobrarVentaDeOchoLineas)->Iterations(5000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
