// Collecting an 8-line cash sale through the sale service (permission, payment method, header,
// eight lines, payment, the lines' products, eight stock moves with their ledger rows, the cash
// movement and the durable commit) beside raw SQLite, interleaved in one case, on a catalogue of
// 100,000 products with each sale's lines drawn at random from it:
// - BM_CobrarVentaDeOchoLineas: the raw side runs exactly the service's statements;
// - BM_CobrarVentaDeOchoLineasContraEscrituras: the raw side runs only the writes among them,
//   the reads left out.
// The raw side is what a careful hand-written program would be: a copy of the same file, one
// connection of SQLite's own file system with SQLite's default checkpointing (its commits copy
// the log once it passes 1,000 pages) and the same durability (synchronous=FULL: the log is
// synced before each commit returns). Both raw sides are checked once against the service by an
// SQL trace, and both sides' durability is checked before anything is timed.
#include <benchmark/benchmark.h>
#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <memory>
#include <random>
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
constexpr int PRODUCTOS = 100000;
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

// A migrated file with the start-up seeds, an administrator and PRODUCTOS products, written in
// one statement.
struct Archivo : bench::CarpetaBench {
    int64_t admin_id = 0;
    int64_t rol_id = 0;
    int64_t efectivo_id = 0;
    std::vector<int64_t> productos;
    std::vector<double> precios;  // by position in `productos`, as the counter holds them
    std::string ruta_cruda = (carpeta / "crudo.db").string();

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
        ctx->preparar(
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
               "INSERT INTO productos (codigo_interno, codigo_barras, nombre, descripcion, precio_costo, precio_venta,"
               " stock_actual, stock_minimo) "
               "SELECT 'P' || i, printf('779%010d', i), 'Producto ' || i || ' ' || "
               " (CASE i % 5 WHEN 0 THEN 'Yerba' WHEN 1 THEN 'Galletitas' WHEN 2 THEN 'Gaseosa' WHEN 3 THEN 'Fideos'"
               " ELSE 'Queso' END) || ' x ' || (100 + i % 900) || ' g', 'Artículo de almacén ' || i,"
               " round(50 + (i * 37) % 9000 * 0.73, 2), round(100 + (i * 37) % 9000 + 0.5, 2), 1000000, 5 FROM n")
            .vincular(1, int64_t{PRODUCTOS})
            .ejecutar();
        auto s = ctx->preparar("SELECT id, CAST(round(precio_venta * 100) AS INTEGER) FROM productos ORDER BY id");
        while (s.siguiente()) {
            productos.push_back(s.entero(0));
            precios.push_back(static_cast<double>(s.entero(1)) / 100);
        }
        ctx->commit();
    }

    // The raw side's file: the same data base as it is now, on its own.
    void copiar_para_el_lado_crudo() const {
        sqlite3* db = bench::abrir_crudo(ruta);
        const std::string sql = "VACUUM INTO '" + ruta_cruda + "'";
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        const std::string error = sqlite3_errmsg(db);
        sqlite3_close(db);
        if (rc != SQLITE_OK) throw std::runtime_error("VACUUM INTO: " + error);
    }
};

// The eight lines of one sale, drawn at random from the catalogue: positions in Archivo::productos.
using Lineas = std::vector<std::size_t>;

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
    Venta venta;  // the cart as the counter hands it over
    std::vector<Pago> pagos{Pago{.forma_pago_id = archivo.efectivo_id, .monto = Dinero("100000")}};
    int cobradas = 0;

    explicit LadoServicio(const Archivo& a, const Lineas& primeras) : archivo(a) { cargar(primeras); }

    sqlite3* db() { return ctx->conexion().getHandle(); }

    void cobrar() { benchmark::DoNotOptimize(service.cobrar(venta, caja, admin, pagos)); }

    // Outside the timed part: the next cart, and now and then a new register.
    void preparar_siguiente(const Lineas& lineas) {
        if (++cobradas % VENTAS_POR_CAJA == 0) {
            Caja abierta = *caja_service.obtener_por_id(*caja.id());
            caja_service.cerrar_caja(abierta, abierta.calcular_monto_esperado(), admin);
            caja = caja_service.abrir_caja(Dinero("1000"), admin);
        }
        cargar(lineas);
    }

  private:
    void cargar(const Lineas& lineas) {
        venta = service.iniciar_venta(admin, caja, 1);
        for (std::size_t i : lineas)
            service.agregar_item(venta, *productos.obtener_por_id(archivo.productos[i]), Decimal(1), admin);
    }
};

using bench::ligar;
using bench::ligar_desde;
using bench::ligar_todos;
using bench::Nulo;

// The same sale on the raw SQLite API, on its own connection to its own copy of the file: the
// pragmas the project prescribes for every connection (synchronous FULL, as the engine), SQLite's
// own file system and its automatic checkpoint.
class LadoCrudo {
  public:
    LadoCrudo(const Archivo& archivo, int64_t caja, bool con_lecturas)
        : archivo_(archivo), caja_(caja), con_lecturas_(con_lecturas) {
        if (sqlite3_open_v2(archivo.ruta_cruda.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        for (const char* pragma : {"PRAGMA busy_timeout=30000", "PRAGMA foreign_keys=ON", "PRAGMA journal_mode=WAL",
                                   "PRAGMA synchronous=FULL"})
            exec(pragma);
        for (const char* sql : {PERMISO_DEL_ROL, FORMA_DE_PAGO, INSERTAR_VENTA, NUMERAR_VENTA, INSERTAR_LINEAS.c_str(),
                                INSERTAR_PAGO.c_str(), LEER_PRODUCTOS.c_str(), DESCONTAR_STOCK, INSERTAR_MOVIMIENTO,
                                CAJA_ABIERTA, INSERTAR_MOVIMIENTO_CAJA}) {
            sentencias_.push_back(bench::preparar_persistente(db_, sql));
        }
    }
    ~LadoCrudo() {
        for (sqlite3_stmt* s : sentencias_) sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    LadoCrudo(const LadoCrudo&) = delete;
    LadoCrudo& operator=(const LadoCrudo&) = delete;

    sqlite3* db() const { return db_; }

    // The cart's lines, as the counter holds them before the cash key.
    void cargar(const Lineas& lineas) { lineas_ = lineas; }

    void cobrar() {
        const Archivo& a = archivo_;
        const int64_t caja = caja_;
        const std::string ahora = bench::ahora_almacenado();
        double total = 0;
        for (std::size_t i : lineas_) total += a.precios[i];
        const double neto = total / 1.21;
        if (con_lecturas_) {
            ligar_todos(st(PERMISO), "ventas.cobrar", a.rol_id);
            filas(st(PERMISO));
            ligar_todos(st(FORMA), a.efectivo_id);
            filas(st(FORMA));
        }
        exec("BEGIN IMMEDIATE");
        ligar_todos(st(VENTA), int64_t{0}, "ticket", 1, a.admin_id, Nulo{}, caja, ahora, neto, 0.0, total - neto,
                    total, "contado", "confirmada", Nulo{}, Nulo{}, Nulo{}, Nulo{}, Nulo{}, ahora, ahora);
        filas(st(VENTA));
        const int64_t id = sqlite3_last_insert_rowid(db_);
        ligar_todos(st(NUMERO), id);
        filas(st(NUMERO));
        int desde = 1;
        for (std::size_t i : lineas_) {
            ligar_desde(st(LINEAS), desde, id, a.productos[i], 1.0, a.precios[i], 0.0, 21.0, a.precios[i], Nulo{},
                        ahora, 0.0, Nulo{}, int64_t{0});
            desde += 12;
        }
        filas(st(LINEAS));
        ligar_todos(st(PAGO), id, a.efectivo_id, total, Nulo{}, Nulo{}, Nulo{});
        filas(st(PAGO));
        if (con_lecturas_) {
            std::string ids = "[";
            for (std::size_t i : lineas_) {
                if (ids.size() > 1) ids += ',';
                ids += std::to_string(a.productos[i]);
            }
            ids += ']';
            ligar(st(PRODUCTO), 1, ids);
            filas(st(PRODUCTO));
        }
        const std::string motivo = "Venta #" + std::to_string(id);
        for (std::size_t i : lineas_) {
            const int64_t producto = a.productos[i];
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
        ligar_todos(st(CAJA), caja, "venta", concepto, total, ahora, a.admin_id, id, Nulo{});
        filas(st(CAJA));
        exec("COMMIT");
    }

  private:
    enum Indice { PERMISO, FORMA, VENTA, NUMERO, LINEAS, PAGO, PRODUCTO, STOCK, MOVIMIENTO, ESTADO_CAJA, CAJA };
    sqlite3_stmt* st(Indice i) const { return sentencias_[i]; }

    void exec(const char* sql) { bench::ejecutar(db_, sql); }
    void filas(sqlite3_stmt* s) { bench::filas(db_, s); }

    const Archivo& archivo_;
    int64_t caja_;  // the register open when the file was copied, open on this side for good
    bool con_lecturas_;
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> sentencias_;
    Lineas lineas_;
};

// Draws each sale's lines.
class Sorteo {
  public:
    explicit Sorteo(std::size_t productos) : cual_(0, productos - 1) {}
    Lineas siguiente() {
        Lineas l;
        while (l.size() < LINEAS) {
            const std::size_t i = cual_(azar_);
            if (std::find(l.begin(), l.end(), i) == l.end()) l.push_back(i);
        }
        return l;
    }

  private:
    std::mt19937_64 azar_{20240611};
    std::uniform_int_distribution<std::size_t> cual_;
};

std::string pragma(sqlite3* db, const char* nombre) {
    sqlite3_stmt* s = nullptr;
    std::string valor;
    if (sqlite3_prepare_v2(db, (std::string("PRAGMA ") + nombre).c_str(), -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        valor = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    return valor;
}

bool es_lectura(const std::string& sql) { return sql.starts_with("SELECT"); }

// Traces one sale of each side; the raw side must run the service's statements, or only its
// writes when it leaves the reads out.
bool comprobar_sentencias(benchmark::State& state, LadoServicio& servicio, LadoCrudo& crudo, bool con_lecturas) {
    if (pragma(servicio.db(), "synchronous") != "2" || pragma(crudo.db(), "synchronous") != "2") {
        state.SkipWithError("los dos lados deben confirmar con synchronous=FULL");
        return false;
    }
    bench::TrazaSql traza_servicio, traza_crudo;
    traza_servicio.seguir(servicio.db());
    servicio.cobrar();
    bench::TrazaSql::dejar(servicio.db());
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
    Sorteo sorteo(archivo.productos.size());
    Lineas lineas = sorteo.siguiente();
    LadoServicio servicio(archivo, lineas);
    archivo.copiar_para_el_lado_crudo();
    LadoCrudo crudo(archivo, *servicio.caja.id(), con_lecturas);
    crudo.cargar(lineas);
    // Outside the timed part: both sides get the next sale's lines.
    auto siguiente = [&] {
        lineas = sorteo.siguiente();
        servicio.preparar_siguiente(lineas);
        crudo.cargar(lineas);
    };
    if (!comprobar_sentencias(state, servicio, crudo, con_lecturas)) return;
    siguiente();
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
            siguiente();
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
