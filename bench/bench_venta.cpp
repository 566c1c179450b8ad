// Collecting an 8-line cash sale through the sale service (permission, payment method, header,
// eight lines, payment, the lines' products, eight stock moves with their ledger rows, the cash
// movement and the commit) beside raw SQLite on the same file, interleaved in one case:
// - BM_CobrarVentaDeOchoLineas: the raw side runs exactly the service's statements;
// - BM_CobrarVentaDeOchoLineasContraEscrituras: the raw side runs only the writes among them,
//   the reads left out.
// Both raw sides are checked once against the service by an SQL trace. The raw connection comes
// from the same engine, so it has the same pragmas and file system and its commits never
// checkpoint either.
#include <benchmark/benchmark.h>
#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "carpeta_bench.h"
#include "sentencias_crudas.h"
#include "medicion.h"
#include "productos_crudos.h"
#include "traza_sql.h"
#include "domain/config/app_config.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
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
using bench::cronometrar;
using bench::Muestras;

constexpr int LINEAS = 8;
constexpr int VENTAS_MEDIDAS = 5000;
// A register is closed and a new one opened after this many sales of the service, as at the end
// of a shift.
constexpr int VENTAS_POR_CAJA = 200;

// The statements of a collected cash sale, in the order the service runs them.
constexpr const char* PERMISO_DEL_ROL =
    "SELECT 1 FROM permisos p JOIN rol_permisos rp ON rp.permiso_id = p.id WHERE p.codigo = ? AND rp.rol_id = ?";
constexpr const char* FORMA_DE_PAGO =
    "SELECT f.id, f.nombre, f.tipo, f.activa, f.tipo_aplicacion, c.id, c.cantidad_cuotas, c.coeficiente"
    " FROM formas_pago f LEFT JOIN formas_pago_cuotas c ON c.forma_pago_id = f.id WHERE f.id = ?"
    " ORDER BY f.id, c.cantidad_cuotas, c.id";
constexpr const char* INSERTAR_VENTA =
    "INSERT INTO ventas (numero, tipo_comprobante, punto_venta, usuario_id, cliente_id,"
    " caja_id, fecha, subtotal, descuento, impuestos, total, condicion_venta, estado,"
    " motivo_anulacion, mesa_numero, abierta_en, mozo_id, nota_mesa, creado_en,"
    " actualizado_en) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* NUMERAR_VENTA = "UPDATE ventas SET numero = id WHERE id = ?";
// "VALUES (?, ...), ... RETURNING id": `filas` rows of `columnas` parameters.
std::string valores(int columnas, int filas) {
    std::string fila = "(?";
    for (int c = 1; c < columnas; ++c) fila += ", ?";
    fila += ")";
    std::string sql = " VALUES " + fila;
    for (int f = 1; f < filas; ++f) sql += ", " + fila;
    return sql + " RETURNING id";
}
const std::string INSERTAR_LINEAS =
    "INSERT INTO venta_detalle (venta_id, producto_id, cantidad, precio_unitario,"
    " descuento_pct, alicuota_iva, subtotal, nota, agregado_en, cantidad_enviada,"
    " mesa_origen, incluido_en_menu)" + valores(12, LINEAS);
const std::string INSERTAR_PAGO =
    "INSERT INTO venta_pagos (venta_id, forma_pago_id, monto, referencia, cuotas,"
    " coeficiente_aplicado)" + valores(6, 1);
// The lines' products in one read, their ids bound as a JSON list.
const std::string LEER_PRODUCTOS =
    "SELECT id, codigo_interno, nombre, precio_venta, alicuota_iva, codigo_barras, codigo_barras_2,"
    " codigo_barras_3, unidad_medida, unidades_por_bulto, es_pesable, es_favorito, stock_actual,"
    " stock_minimo, activo, disponible_mozos, descripcion, es_combo, excluido_de_promociones, es_menu,"
    " menu_productos, rubro_id, marca_id, proveedor_id, precio_costo, comanda_destino, comandera_id,"
    " tope_descuento FROM productos WHERE id IN (SELECT value FROM json_each(?))";
constexpr const char* DESCONTAR_STOCK =
    "UPDATE productos SET stock_actual = ROUND(stock_actual + ?1, 3), actualizado_en = ?2 "
    "WHERE id = ?3 AND ABS(ROUND(stock_actual + ?1, 3)) <= ?4 RETURNING stock_actual";
constexpr const char* INSERTAR_MOVIMIENTO =
    "INSERT INTO stock_movimientos (producto_id, tipo, cantidad, motivo, referencia_id, "
    "fecha, usuario_id, stock_anterior, stock_resultante) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "RETURNING id, origen, (SELECT nombre FROM productos WHERE id = producto_id), "
    "coalesce((SELECT nombre_completo FROM usuarios WHERE id = usuario_id), terminal_origen, '')";
constexpr const char* CAJA_ABIERTA = "UPDATE cajas SET estado = ?1 WHERE id = ?2 AND estado = ?1";
constexpr const char* INSERTAR_MOVIMIENTO_CAJA =
    "INSERT INTO movimientos_caja (caja_id, tipo, concepto, monto, fecha, usuario_id,"
    " venta_id, anulado_de_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";

// A migrated file with the start-up seeds, an administrator and LINEAS products.
struct Archivo : bench::CarpetaBench {
    int64_t admin_id = 0;
    int64_t rol_id = 0;
    int64_t efectivo_id = 0;
    std::vector<int64_t> productos;

    Archivo() {
        SessionFactory factory(crear_engine(ruta));
        auto ctx = factory.crear();
        bench::migrar_y_sembrar(*ctx);
        ctx->ejecutar_script(
            "INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id, activo, tope_descuento,"
            " creado_en, actualizado_en) SELECT 'admin', 'x', 'Admin', id, 1, 0, '2024-01-01 00:00:00.000000',"
            " '2024-01-01 00:00:00.000000' FROM roles WHERE nombre = 'Administrador';");
        admin_id = ctx->ultimo_id();
        auto primero = [&](const char* sql) {
            auto s = ctx->preparar(sql);
            s.siguiente();
            return s.entero(0);
        };
        rol_id = primero("SELECT rol_id FROM usuarios WHERE username = 'admin'");
        efectivo_id = primero("SELECT id FROM formas_pago WHERE tipo = 'efectivo' ORDER BY id LIMIT 1");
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

// The sale service on the file, with the register it collects into.
struct LadoServicio {
    const Archivo& archivo;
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
    Venta venta;  // the cart as the counter hands it over, copied before each timed call
    std::vector<Pago> pagos{Pago{.forma_pago_id = archivo.efectivo_id, .monto = Dinero("20000")}};
    int cobradas = 0;

    explicit LadoServicio(const Archivo& a) : archivo(a) {
        carrito = service.iniciar_venta(admin, caja, 1);
        for (int64_t id : archivo.productos)
            service.agregar_item(carrito, *productos.obtener_por_id(id), Decimal(1), admin);
        venta = carrito;
    }

    sqlite3* db() { return ctx->conexion().getHandle(); }

    void cobrar() { benchmark::DoNotOptimize(service.cobrar(venta, caja, admin, pagos)); }

    // Outside the timed part: the next cart, and now and then a new register.
    void preparar_siguiente() {
        if (++cobradas % VENTAS_POR_CAJA == 0) {
            Caja abierta = *caja_service.obtener_por_id(*caja.id());
            caja_service.cerrar_caja(abierta, abierta.calcular_monto_esperado(), admin);
            caja = caja_service.abrir_caja(Dinero("1000"), admin);
            carrito.caja_id = caja.id();
        }
        venta = carrito;
    }
};

using bench::ligar;
using bench::ligar_desde;
using bench::ligar_todos;
using bench::Nulo;

// The same sale on the raw SQLite API, on a connection of the same engine.
class LadoCrudo {
  public:
    LadoCrudo(LadoServicio& servicio, bool con_lecturas)
        : servicio_(servicio), con_lecturas_(con_lecturas), ctx_(servicio.factory.crear()),
          db_(ctx_->conexion().getHandle()) {
        for (const char* sql : {PERMISO_DEL_ROL, FORMA_DE_PAGO, INSERTAR_VENTA, NUMERAR_VENTA, INSERTAR_LINEAS.c_str(),
                                INSERTAR_PAGO.c_str(), LEER_PRODUCTOS.c_str(), DESCONTAR_STOCK, INSERTAR_MOVIMIENTO,
                                CAJA_ABIERTA, INSERTAR_MOVIMIENTO_CAJA}) {
            sentencias_.push_back(bench::preparar_persistente(db_, sql));
        }
    }
    ~LadoCrudo() {
        for (sqlite3_stmt* s : sentencias_) sqlite3_finalize(s);
    }
    LadoCrudo(const LadoCrudo&) = delete;
    LadoCrudo& operator=(const LadoCrudo&) = delete;

    sqlite3* db() const { return db_; }

    void cobrar() {
        const Archivo& a = servicio_.archivo;
        const int64_t caja = *servicio_.caja.id();
        const std::string ahora = bench::ahora_almacenado();
        if (con_lecturas_) {
            ligar_todos(st(PERMISO), "ventas.cobrar", a.rol_id);
            filas(st(PERMISO));
            ligar_todos(st(FORMA), a.efectivo_id);
            filas(st(FORMA));
        }
        exec("BEGIN IMMEDIATE");
        ligar_todos(st(VENTA), int64_t{0}, "ticket", 1, a.admin_id, Nulo{}, caja, ahora, 8268.10, 0.0, 1735.90,
                    10004.00, "contado", "confirmada", Nulo{}, Nulo{}, Nulo{}, Nulo{}, Nulo{}, ahora, ahora);
        filas(st(VENTA));
        const int64_t id = sqlite3_last_insert_rowid(db_);
        ligar_todos(st(NUMERO), id);
        filas(st(NUMERO));
        int desde = 1;
        for (int64_t producto : a.productos) {
            ligar_desde(st(LINEAS), desde, id, producto, 1.0, 1250.50, 0.0, 21.0, 1250.50, Nulo{}, ahora, 0.0,
                        Nulo{}, int64_t{0});
            desde += 12;
        }
        filas(st(LINEAS));
        ligar_todos(st(PAGO), id, a.efectivo_id, 10004.00, Nulo{}, Nulo{}, Nulo{});
        filas(st(PAGO));
        if (con_lecturas_) {
            std::string ids = "[";
            for (int64_t producto : a.productos) {
                if (ids.size() > 1) ids += ',';
                ids += std::to_string(producto);
            }
            ids += ']';
            ligar(st(PRODUCTO), 1, ids);
            filas(st(PRODUCTO));
        }
        const std::string motivo = "Venta #" + std::to_string(id);
        for (int64_t producto : a.productos) {
            ligar_todos(st(STOCK), -1.0, ahora, producto, 999999999.999);
            if (sqlite3_step(st(STOCK)) != SQLITE_ROW) throw std::runtime_error("sin stock");
            const double resultante = sqlite3_column_double(st(STOCK), 0);
            filas(st(STOCK));
            ligar_todos(st(MOVIMIENTO), producto, "venta", 1.0, motivo, id, ahora, a.admin_id, resultante + 1,
                        resultante);
            filas(st(MOVIMIENTO));
        }
        const std::string concepto = motivo + " — Efectivo";
        ligar_todos(st(ESTADO_CAJA), "abierta", caja);
        filas(st(ESTADO_CAJA));
        if (sqlite3_changes(db_) != 1) throw std::runtime_error("caja cerrada");
        ligar_todos(st(CAJA), caja, "venta", concepto, 10004.00, ahora, a.admin_id, id, Nulo{});
        filas(st(CAJA));
        exec("COMMIT");
    }

  private:
    enum Indice { PERMISO, FORMA, VENTA, NUMERO, LINEAS, PAGO, PRODUCTO, STOCK, MOVIMIENTO, ESTADO_CAJA, CAJA };
    sqlite3_stmt* st(Indice i) const { return sentencias_[i]; }

    void exec(const char* sql) { bench::ejecutar(db_, sql); }
    void filas(sqlite3_stmt* s) { bench::filas(db_, s); }

    LadoServicio& servicio_;
    bool con_lecturas_;
    std::unique_ptr<Contexto> ctx_;
    sqlite3* db_;
    std::vector<sqlite3_stmt*> sentencias_;
};

bool es_lectura(const std::string& sql) { return sql.starts_with("SELECT"); }

// Traces one sale of each side; the raw side must run the service's statements, or only its
// writes when it leaves the reads out.
bool comprobar_sentencias(benchmark::State& state, LadoServicio& servicio, LadoCrudo& crudo, bool con_lecturas) {
    bench::TrazaSql traza_servicio, traza_crudo;
    traza_servicio.seguir(servicio.db());
    servicio.cobrar();
    bench::TrazaSql::dejar(servicio.db());
    servicio.preparar_siguiente();
    traza_crudo.seguir(crudo.db());
    crudo.cobrar();
    bench::TrazaSql::dejar(crudo.db());
    std::vector<std::string> esperadas;
    for (const std::string& sql : traza_servicio.sentencias())
        if (con_lecturas || !es_lectura(sql)) esperadas.push_back(sql);
    const std::string diferencia = bench::diferencia_sql(esperadas, traza_crudo.sentencias());
    if (!diferencia.empty()) {
        state.SkipWithError(diferencia.c_str());
        return false;
    }
    state.counters["sentencias"] = static_cast<double>(traza_servicio.sentencias().size());
    state.counters["sentencias_crudas"] = static_cast<double>(traza_crudo.sentencias().size());
    return true;
}

void medir(benchmark::State& state, bool con_lecturas) {
    Archivo archivo;
    LadoServicio servicio(archivo);
    LadoCrudo crudo(servicio, con_lecturas);
    if (!comprobar_sentencias(state, servicio, crudo, con_lecturas)) return;
    // Pages each side's connection wrote to the log: its frames per sale.
    auto paginas_escritas = [](sqlite3* db) {
        int actual = 0, mayor = 0;
        sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_WRITE, &actual, &mayor, 0);
        return actual;
    };
    const int paginas_servicio = paginas_escritas(servicio.db());
    const int paginas_crudo = paginas_escritas(crudo.db());
    for (auto _ : state) {
        Muestras m_servicio, m_crudo;
        for (int n = 0; n < VENTAS_MEDIDAS; ++n) {
            // Alternated, so that neither side always runs right after the other's commit.
            if (n % 2 == 0) {
                m_servicio.agregar(cronometrar([&] { servicio.cobrar(); }));
                m_crudo.agregar(cronometrar([&] { crudo.cobrar(); }));
            } else {
                m_crudo.agregar(cronometrar([&] { crudo.cobrar(); }));
                m_servicio.agregar(cronometrar([&] { servicio.cobrar(); }));
            }
            servicio.preparar_siguiente();
        }
        bench::informar(state, m_servicio, &m_crudo);
    }
    // The service's count also holds the registers it closes and opens between sales.
    state.counters["paginas_wal_por_venta"] =
        static_cast<double>(paginas_escritas(servicio.db()) - paginas_servicio) / VENTAS_MEDIDAS;
    state.counters["paginas_wal_por_venta_cruda"] =
        static_cast<double>(paginas_escritas(crudo.db()) - paginas_crudo) / VENTAS_MEDIDAS;
}

void BM_CobrarVentaDeOchoLineas(benchmark::State& state) { medir(state, true); }
void BM_CobrarVentaDeOchoLineasContraEscrituras(benchmark::State& state) { medir(state, false); }

}  // namespace

BENCHMARK(BM_CobrarVentaDeOchoLineas)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CobrarVentaDeOchoLineasContraEscrituras)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
