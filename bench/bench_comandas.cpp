// Table orders through the table-order service beside raw SQLite running the same statements on
// a connection of the same engine, interleaved in one case each:
// - BM_AbrirMesaYAgregarLinea: a line loaded on a free table, which opens it (the order's insert
//   and commit, then its save with the line and commit);
// - BM_EstadoSalon: the salon map of 60 tables of which 30 are open, 4 lines each.
// Each raw side is checked once against the service by an SQL trace.
#include <benchmark/benchmark.h>
#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <optional>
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
#include "infrastructure/cambios_mesas/bloqueo_mesas.h"
#include "infrastructure/fecha/zona_horaria_local.h"
#include "infrastructure/persistence/bootstrap.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/repositories/sql_auditoria_repository.h"
#include "infrastructure/repositories/sql_autorizacion_repository.h"
#include "infrastructure/repositories/sql_caja_repository.h"
#include "infrastructure/repositories/sql_cliente_repository.h"
#include "infrastructure/repositories/sql_comanda_repository.h"
#include "infrastructure/repositories/sql_cuenta_corriente_repository.h"
#include "infrastructure/repositories/sql_forma_pago_repository.h"
#include "infrastructure/repositories/sql_mozo_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_promocion_aplicacion_repository.h"
#include "infrastructure/repositories/sql_promocion_repository.h"
#include "infrastructure/repositories/sql_stock_movimiento_repository.h"
#include "infrastructure/repositories/sql_usuario_repository.h"
#include "infrastructure/repositories/sql_venta_repository.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "services/auth_service.h"
#include "services/autorizacion.h"
#include "services/caja_service.h"
#include "services/comanda_service.h"
#include "services/cuenta_corriente_service.h"
#include "services/motor_promociones_service.h"
#include "services/stock_service.h"
#include "services/venta_service.h"

namespace {

using namespace varnel;
using bench::cronometrar;
using bench::Muestras;

// Must stay even: BM_AbrirMesaYAgregarLinea gives the lower half of the tables to the service and
// the upper half to raw SQLite. Two literals follow from it and have to change with it: table 31
// in the trace check (MESAS / 2 + 1) and the "61 lugares" of the error text (MESAS + 1).
constexpr int MESAS = 60;
// At least 4, so that the four consecutive indices BM_EstadoSalon takes modulo this number are
// four different products.
constexpr int PRODUCTOS = 8;
// Samples per side and case. The benchmark library runs each body once, so the percentiles rest on
// this count alone.
constexpr int MEDIDAS = 5000;

// A migrated file with the start-up seeds, an administrator, PRODUCTOS products and three waiters.
struct Archivo : bench::CarpetaBench {
    int64_t admin_id = 0;
    // In insertion order. Both sides load the product at index 0 in the opening case, so its price
    // and tax rate also fix the literals in LadoCrudo::abrir_y_agregar.
    std::vector<int64_t> productos;
    std::vector<int64_t> mozos;

    // The base class is built first, so ruta is ready here. The factory and its context last only
    // as long as this constructor; LadoServicio opens its own connection afterwards.
    Archivo() {
        SessionFactory factory(crear_engine(ruta));
        auto ctx = factory.crear();
        bench::migrar_y_sembrar(*ctx);
        sembrar_cliente_predeterminado_por_defecto(*ctx);
        // The role's id is looked up by name, so the seeds have to come first: without that role
        // the SELECT gives no row and no administrator is inserted.
        ctx->ejecutar_script(
            "INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id, activo, tope_descuento,"
            " creado_en, actualizado_en) SELECT 'admin', 'x', 'Admin', id, 1, 0, '2024-01-01 00:00:00.000000',"
            " '2024-01-01 00:00:00.000000' FROM roles WHERE nombre = 'Administrador';");
        // Read at once, before the products and waiters are inserted on the same connection.
        admin_id = ctx->ultimo_id();
        SqlProductoRepository repo(*ctx);
        for (int i = 0; i < PRODUCTOS; ++i) {
            Producto p;
            p.codigo_interno = "B" + std::to_string(i);
            p.nombre = "Producto " + std::to_string(i);
            p.codigo_barras = "77900000" + std::to_string(i);
            // This price and the 21 % rate below are repeated as numbers in the raw side's order
            // and line. Change them together, or the two sides no longer store the same amounts.
            p.precio_venta = Dinero("1250.50");
            p.alicuota_iva = Decimal(21);
            p.stock_actual = Decimal(1000000);
            productos.push_back(*repo.guardar(p).id);
        }
        for (const char* nombre : {"Ana", "Beto", "Carla"}) {
            ctx->preparar("INSERT INTO mozos (nombre, codigo_hash, activo) VALUES (?, 'x', 1)")
                .vincular(1, std::string(nombre))
                .ejecutar();
            mozos.push_back(ctx->ultimo_id());
        }
        // Until this commit the rows are invisible to the other connections, and LadoServicio
        // reads the administrator and a product while it is being built.
        ctx->commit();
    }
};

// The table-order service on the file, wired as the composition root wires it.
struct LadoServicio {
    // The body runs after every member has been built, services included, so the table count is
    // set last. BM_EstadoSalon checks that it took effect by expecting MESAS + 1 places.
    explicit LadoServicio(const Archivo& a) : archivo(a) {
        MesasConfig mesas;
        mesas.cantidad = MESAS;
        config.reemplazar(&AppConfig::mesas, mesas);
    }

    // A reference, so the Archivo has to outlive this object. Members are initialised in the order
    // they are declared, and many take earlier ones as arguments: moving one above something it
    // uses would hand it an object not yet built.
    const Archivo& archivo;
    AppConfig config;
    // LadoCrudo asks this same factory for its connection, so both sides run on connections made
    // by one engine.
    SessionFactory factory{crear_engine(archivo.ruta)};
    // The one connection behind all the repositories and the unit of work, so a commit covers what
    // any of them wrote. It is declared before them and therefore destroyed after them.
    std::unique_ptr<Contexto> ctx = factory.crear();
    Argon2PasswordHasher hasher;
    ZonaHorariaLocal zona;
    RelojSistema reloj;
    SqlUsuarioRepository usuarios{*ctx};
    SqlAutorizacionRepository autorizacion{*ctx};
    SqlAuditoriaRepository auditoria{*ctx};
    SqlProductoRepository productos{*ctx};
    SqlVentaRepository ventas{*ctx, productos};
    SqlFormaPagoRepository formas{*ctx};
    SqlCajaRepository cajas{*ctx};
    SqlClienteRepository clientes{*ctx};
    SqlCuentaCorrienteRepository cuentas{*ctx};
    SqlStockMovimientoRepository movimientos{*ctx};
    SqlPromocionRepository promociones{*ctx};
    SqlPromocionAplicacionRepository aplicaciones{*ctx};
    SqlMozoRepository mozos{*ctx, hasher};
    SqlComandaRepository comandas{*ctx};
    SqlUnitOfWork uow{*ctx};
    Autorizador autorizador{autorizacion};
    AuthService auth{usuarios, &verificar_password};
    StockService stock{productos, movimientos, autorizador, uow};
    CajaService caja{cajas, autorizador, uow, auditoria};
    CuentaCorrienteService cuenta_corriente{cuentas, clientes, caja, autorizador, uow};
    // Designated initialisers have to follow the order in which the struct declares its fields.
    // The user repository and the hasher go in as pointers, unlike the rest.
    VentaService venta{DependenciasVentaService{.venta_repo = ventas,
                                                .stock_service = stock,
                                                .caja_service = caja,
                                                .forma_pago_repo = formas,
                                                .autorizador = autorizador,
                                                .unit_of_work = uow,
                                                .auditoria_repo = auditoria,
                                                .cliente_repo = clientes,
                                                .cuenta_corriente_service = cuenta_corriente,
                                                .config = config,
                                                .usuario_repo = &usuarios,
                                                .password_hasher = &hasher}};
    MotorPromocionesService motor{promociones, aplicaciones, auth, autorizador, uow, zona};
    BloqueoMesas bloqueo{archivo.ruta};
    ComandaService service{DependenciasComandaService{.venta_repo = ventas,
                                                      .venta_service = venta,
                                                      .caja_service = caja,
                                                      .cliente_repo = clientes,
                                                      .unit_of_work = uow,
                                                      .config = config,
                                                      .auditoria_repo = auditoria,
                                                      .motor_promociones_service = motor,
                                                      .mozo_repo = mozos,
                                                      .comanda_repo = comandas,
                                                      .usuario_repo = usuarios,
                                                      .autorizador = autorizador,
                                                      .forma_pago_repo = formas,
                                                      .cuenta_corriente_service = cuenta_corriente,
                                                      .bloqueo_mesas = bloqueo,
                                                      .password_hasher = hasher,
                                                      .zona_horaria = zona}};
    // Loaded once here, outside the timed part. The dereference relies on Archivo having committed
    // this user; the product below relies on the same.
    Usuario admin = *usuarios.obtener_por_id(archivo.admin_id);
    Producto producto = *productos.obtener_por_id(archivo.productos[0]);

    sqlite3* db() { return ctx->conexion().getHandle(); }
};

using bench::ligar;
using bench::ligar_desde;
using bench::ligar_todos;
using bench::Nulo;

// The statements of the service, as the trace shows them.
constexpr const char* COLUMNAS_VENTA =
    "SELECT id, numero, tipo_comprobante, punto_venta, usuario_id, caja_id, cliente_id, condicion_venta, estado,"
    " descuento, fecha, motivo_anulacion, mesa_numero, abierta_en, mozo_id, nota_mesa FROM ventas WHERE ";
// The states in which an order occupies its table. 'anulada' is not among them, which is how
// LIBERAR_MESA frees a table without deleting the row.
constexpr const char* ABIERTOS = "estado IN ('borrador', 'a_pagar', 'parcialmente_pagada')";
const std::string COMANDA_DE_MESA =
    std::string(COLUMNAS_VENTA) + "mesa_numero = ? AND " + ABIERTOS + " ORDER BY id LIMIT 1";
const std::string COMANDAS_ABIERTAS =
    std::string(COLUMNAS_VENTA) + "mesa_numero IS NOT NULL AND " + ABIERTOS + " ORDER BY mesa_numero, id";
const std::string VENTA_POR_ID = std::string(COLUMNAS_VENTA) + "id = ?";
// The ORDER BY inside the IN subquery has no effect on which lines come back; it stays because the
// text has to match the service's. Column 2, producto_id, is read by position in
// LadoCrudo::estado_salon, so the column order matters.
const std::string LINEAS_ABIERTAS =
    "SELECT venta_id, id, producto_id, cantidad, precio_unitario, descuento_pct, alicuota_iva, nota, agregado_en,"
    " cantidad_enviada, mesa_origen, incluido_en_menu FROM venta_detalle WHERE venta_id IN (SELECT id FROM ventas"
    " WHERE mesa_numero IS NOT NULL AND " + std::string(ABIERTOS) + " ORDER BY mesa_numero, id) ORDER BY venta_id, id";
const std::string PAGOS_ABIERTOS =
    "SELECT venta_id, id, forma_pago_id, monto, referencia, cuotas, coeficiente_aplicado FROM venta_pagos WHERE"
    " venta_id IN (SELECT id FROM ventas WHERE mesa_numero IS NOT NULL AND " + std::string(ABIERTOS) +
    " ORDER BY mesa_numero, id) ORDER BY venta_id, id";
constexpr const char* MOZOS = "SELECT id, nombre, codigo_hash, activo FROM mozos ORDER BY nombre, id";
// The id comes first because primero() returns the first column.
constexpr const char* CLIENTE_PREDETERMINADO =
    "SELECT id, razon_social, condicion_iva, tipo_doc, nro_doc, email, telefono, direccion, activo, limite_credito,"
    " es_predeterminado, vende_a_cuenta_corriente, codigo, nombre_fantasia, localidad, provincia, codigo_postal,"
    " tope_descuento, consumidor_final_sistema FROM clientes WHERE es_predeterminado = 1 AND activo = 1 ORDER BY id"
    " LIMIT 1";
// Twenty parameters bound by position. The order differs from the other statements: here the
// client precedes the cash session and the discount precedes the tax, while REESCRIBIR_VENTA puts
// the tax before the discount.
constexpr const char* INSERTAR_VENTA =
    "INSERT INTO ventas (numero, tipo_comprobante, punto_venta, usuario_id, cliente_id, caja_id, fecha, subtotal,"
    " descuento, impuestos, total, condicion_venta, estado, motivo_anulacion, mesa_numero, abierta_en, mozo_id,"
    " nota_mesa, creado_en, actualizado_en) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// The number equals the row's id, which is known only after the insert, so the row goes in with 0
// and is numbered in the same transaction.
constexpr const char* NUMERAR_VENTA = "UPDATE ventas SET numero = id WHERE id = ?";
constexpr const char* ESTADO_VENTA = "SELECT estado FROM ventas WHERE id = ?";
constexpr const char* REESCRIBIR_VENTA =
    "UPDATE ventas SET cliente_id = ?, tipo_comprobante = ?, caja_id = ?, subtotal = ?, impuestos = ?,"
    " descuento = ?, total = ?, condicion_venta = ?, estado = ?, motivo_anulacion = ?, mesa_numero = ?,"
    " abierta_en = ?, mozo_id = ?, nota_mesa = ?, actualizado_en = ? WHERE id = ?";
// COALESCE turns the NULL of an order without lines into 0, a bound below which the later DELETE
// finds nothing.
constexpr const char* MAYOR_LINEA = "SELECT COALESCE(MAX(id), 0) FROM venta_detalle WHERE venta_id = ?";
constexpr const char* MAYOR_PAGO = "SELECT COALESCE(MAX(id), 0) FROM venta_pagos WHERE venta_id = ?";
// RETURNING makes this insert produce a row, so it has to be stepped like a query.
constexpr const char* INSERTAR_LINEA =
    "INSERT INTO venta_detalle (venta_id, producto_id, cantidad, precio_unitario, descuento_pct, alicuota_iva,"
    " subtotal, nota, agregado_en, cantidad_enviada, mesa_origen, incluido_en_menu) VALUES (?, ?, ?, ?, ?, ?, ?,"
    " ?, ?, ?, ?, ?) RETURNING id";
constexpr const char* BORRAR_LINEAS = "DELETE FROM venta_detalle WHERE venta_id = ? AND id <= ?";
constexpr const char* BORRAR_PAGOS = "DELETE FROM venta_pagos WHERE venta_id = ? AND id <= ?";
// The ids travel as one JSON array in a single parameter, such as "[3,4,5]", so one prepared
// statement serves any number of products.
const std::string LEER_PRODUCTOS = std::string("SELECT ") + bench::COLUMNAS_PRODUCTO +
                                   " FROM productos WHERE id IN (SELECT value FROM json_each(?))";
constexpr const char* MARCA_SYNC = "SELECT marcado_en FROM sync_pendientes WHERE entidad = ? AND id_local = ?";
// One mark per entity and local id: marking the same sale again only renews its time instead of
// adding a row.
constexpr const char* MARCAR_SYNC =
    "INSERT INTO sync_pendientes (entidad, id_local, marcado_en) VALUES (?, ?, ?) ON CONFLICT (entidad, id_local)"
    " DO UPDATE SET marcado_en = excluded.marcado_en";
constexpr const char* LIBERAR_MESA = "UPDATE ventas SET estado = 'anulada' WHERE id = ?";

// The same work on the raw SQLite API, on a connection of the same engine.
class LadoCrudo {
  public:
    explicit LadoCrudo(LadoServicio& servicio)
        : servicio_(servicio), ctx_(servicio.factory.crear()), db_(ctx_->conexion().getHandle()) {
        // The order has to match the enum Indice entry by entry, since st() uses the enum value as
        // the position. A statement added or moved here needs the same change there; a mismatch
        // would bind values to the wrong SQL.
        const std::string textos[] = {COMANDA_DE_MESA, CLIENTE_PREDETERMINADO, bench::PERMISO_DEL_ROL,
                                      INSERTAR_VENTA, NUMERAR_VENTA, ESTADO_VENTA, REESCRIBIR_VENTA, MAYOR_LINEA,
                                      MAYOR_PAGO, INSERTAR_LINEA, BORRAR_LINEAS, BORRAR_PAGOS, VENTA_POR_ID,
                                      LEER_PRODUCTOS, MARCA_SYNC, MARCAR_SYNC, COMANDAS_ABIERTAS,
                                      LINEAS_ABIERTAS, PAGOS_ABIERTOS, MOZOS, LIBERAR_MESA};
        for (const std::string& sql : textos) sentencias_.push_back(bench::preparar_persistente(db_, sql.c_str()));
    }
    // The body runs before the members are destroyed, so the statements are finalised while ctx_
    // still holds the connection open.
    ~LadoCrudo() {
        for (sqlite3_stmt* s : sentencias_) sqlite3_finalize(s);
    }
    // A copy would finalise the same statements a second time.
    LadoCrudo(const LadoCrudo&) = delete;
    LadoCrudo& operator=(const LadoCrudo&) = delete;

    sqlite3* db() const { return db_; }

    // Opens the free table and loads one line of the first product; returns the order's id.
    int64_t abrir_y_agregar(int mesa) {
        const Archivo& a = servicio_.archivo;
        const int64_t producto = a.productos[0];
        const std::string ahora = bench::ahora_almacenado();
        // Read only to match the service's lookup; the result is not examined. The caller has to
        // pass a free table, because on an occupied one this method would open a second order.
        ligar_todos(st(COMANDA), mesa);
        filas(st(COMANDA));
        const int64_t cliente = primero(st(PREDETERMINADO));
        ligar_todos(st(PERMISO), "ventas.crear", servicio_.admin.rol_id);
        filas(st(PERMISO));
        exec("BEGIN IMMEDIATE");
        // Number 0 is provisional, and the four zeros after the date are the amounts of an order
        // that has no lines yet.
        ligar_todos(st(VENTA), int64_t{0}, "ticket", 1, a.admin_id, cliente, Nulo{}, ahora, 0.0, 0.0, 0.0, 0.0,
                    "contado", "borrador", Nulo{}, mesa, ahora, Nulo{}, Nulo{}, ahora, ahora);
        filas(st(VENTA));
        // Taken right after the insert, before another insert on this connection can replace it.
        const int64_t id = sqlite3_last_insert_rowid(db_);
        ligar_todos(st(NUMERO), id);
        filas(st(NUMERO));
        // Joining the two transactions would spare the raw side a commit that the service pays
        // for, and the comparison would no longer be even.
        exec("COMMIT");

        exec("BEGIN IMMEDIATE");
        ligar_todos(st(ESTADO), id);
        filas(st(ESTADO));
        // The price includes the tax: 1250.50 / 1.21 = 1033.47 before tax, and 1250.50 - 1033.47 =
        // 217.03 of tax.
        ligar_todos(st(REESCRIBIR), cliente, "ticket", Nulo{}, 1033.47, 217.03, 0.0, 1250.50, "contado", "borrador",
                    Nulo{}, mesa, ahora, Nulo{}, Nulo{}, ahora, id);
        filas(st(REESCRIBIR));
        ligar_todos(st(MAYOR_L), id);
        // Read before the new line goes in. Afterwards the maximum would include that line and the
        // DELETE would remove it too. For this new order it is 0, as is the payments' maximum.
        const int64_t ultima_linea = primero(st(MAYOR_L));
        ligar_todos(st(MAYOR_P), id);
        const int64_t ultimo_pago = primero(st(MAYOR_P));
        ligar_todos(st(LINEA), id, producto, 1.0, 1250.50, 0.0, 21.0, 1250.50, Nulo{}, ahora, 0.0, Nulo{},
                    int64_t{0});
        filas(st(LINEA));
        ligar_todos(st(BORRAR_L), id, ultima_linea);
        filas(st(BORRAR_L));
        ligar_todos(st(BORRAR_P), id, ultimo_pago);
        filas(st(BORRAR_P));
        ligar_todos(st(POR_ID), id);
        filas(st(POR_ID));
        const std::string ids = "[" + std::to_string(producto) + "]";  // bound without a copy
        ligar(st(PRODUCTOS_IDS), 1, ids);
        filas(st(PRODUCTOS_IDS));
        // The mark is written inside the order's transaction, so both are committed together or
        // not at all.
        ligar_todos(st(MARCA), "ventas", id);
        filas(st(MARCA));
        ligar_todos(st(MARCAR), "ventas", id, ahora);
        filas(st(MARCAR));
        exec("COMMIT");
        return id;
    }

    // The salon's reads: open orders, their lines, the lines' products, payments, waiters.
    void estado_salon() {
        filas(st(ABIERTAS));
        std::vector<int64_t> productos;
        // Stepped by hand, not through filas(), because the product ids have to be collected while
        // the rows pass.
        sqlite3_stmt* lineas = st(LINEAS);
        int rc;
        while ((rc = sqlite3_step(lineas)) == SQLITE_ROW) {
            bench::leer_columnas(lineas);
            const int64_t producto = sqlite3_column_int64(lineas, 2);
            // Keeps each product once, in order of first appearance. A linear search is enough for
            // at most PRODUCTOS ids.
            if (std::find(productos.begin(), productos.end(), producto) == productos.end())
                productos.push_back(producto);
        }
        // The loop ends on an error as well as on the last row; only SQLITE_DONE means that all
        // the lines were read.
        if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
        sqlite3_reset(lineas);
        std::string ids = "[";
        for (const int64_t producto : productos) {
            // The length exceeds 1 once an id follows the bracket, so the comma goes between ids
            // only: "[", "[3", "[3,4". Without lines the text is "[]", which yields no products.
            if (ids.size() > 1) ids += ',';
            ids += std::to_string(producto);
        }
        ids += ']';
        ligar(st(PRODUCTOS_IDS), 1, ids);
        filas(st(PRODUCTOS_IDS));
        filas(st(PAGOS));
        filas(st(LISTA_MOZOS));
    }

    // Outside the timed part: the order leaves its table free again.
    void liberar(int64_t venta_id) {
        // Works for the orders of both sides, since they share the file. The cancelled rows
        // remain, so ventas grows by two with each pair of samples.
        exec("BEGIN IMMEDIATE");
        ligar_todos(st(LIBERAR), venta_id);
        filas(st(LIBERAR));
        exec("COMMIT");
    }

  private:
    // Unscoped so that a value converts directly to a position in sentencias_.
    enum Indice {
        COMANDA, PREDETERMINADO, PERMISO, VENTA, NUMERO, ESTADO, REESCRIBIR, MAYOR_L, MAYOR_P, LINEA, BORRAR_L,
        BORRAR_P, POR_ID, PRODUCTOS_IDS, MARCA, MARCAR, ABIERTAS, LINEAS, PAGOS, LISTA_MOZOS, LIBERAR
    };
    sqlite3_stmt* st(Indice i) const { return sentencias_[i]; }

    void exec(const char* sql) { bench::ejecutar(db_, sql); }
    void filas(sqlite3_stmt* s) { bench::filas(db_, s); }
    // The first column of the first row (0 without rows), the rest read; then resets.
    int64_t primero(sqlite3_stmt* s) {
        int64_t valor = 0;
        if (sqlite3_step(s) == SQLITE_ROW) valor = sqlite3_column_int64(s, 0);
        // Steps through the remaining rows. An error code ends this loop just as the end of the
        // rows does.
        while (sqlite3_step(s) == SQLITE_ROW) {
        }
        sqlite3_reset(s);
        // sqlite3_reset keeps the bound values, so they are cleared separately and none carries
        // over to the next use.
        sqlite3_clear_bindings(s);
        return valor;
    }

    LadoServicio& servicio_;
    // Owns the raw side's connection, while db_ only borrows its handle. The constructor reads db_
    // out of ctx_, so ctx_ has to be declared first.
    std::unique_ptr<Contexto> ctx_;
    sqlite3* db_;
    std::vector<sqlite3_stmt*> sentencias_;
};

// Service tables 1 to 30 and raw tables 31 to 60, used in turn and freed after each load.
void BM_AbrirMesaYAgregarLinea(benchmark::State& state) {
    Archivo archivo;
    LadoServicio servicio(archivo);
    LadoCrudo crudo(servicio);
    // Filled in by the timed lambdas, so that the orders can be freed outside the measurement.
    int64_t del_servicio = 0, del_crudo = 0;
    if (!bench::mismas_sentencias(
            state, servicio.db(),
            [&] { del_servicio = *servicio.service.agregar_item(1, servicio.producto, Decimal(1), servicio.admin).id; },
            crudo.db(), [&] { del_crudo = crudo.abrir_y_agregar(31); }))
        return;
    // The check left tables 1 and 31 occupied. The first samples use those same tables and have to
    // find them free to measure an opening.
    crudo.liberar(del_servicio);
    crudo.liberar(del_crudo);
    for (auto _ : state) {
        Muestras m_servicio, m_crudo;
        for (int n = 0; n < MEDIDAS; ++n) {
            // Runs through 1 to 30 and starts again: n = 29 gives table 30, n = 30 gives table 1.
            // The raw side takes the table 30 places higher, so the two never meet on one.
            const int mesa = n % (MESAS / 2) + 1;
            const auto por_servicio = [&] {
                del_servicio = *servicio.service.agregar_item(mesa, servicio.producto, Decimal(1), servicio.admin).id;
            };
            const auto por_crudo = [&] { del_crudo = crudo.abrir_y_agregar(mesa + MESAS / 2); };
            // Alternated, so that neither side always runs right after the other's commit.
            if (n % 2 == 0) {
                m_servicio.agregar(cronometrar(por_servicio));
                m_crudo.agregar(cronometrar(por_crudo));
            } else {
                m_crudo.agregar(cronometrar(por_crudo));
                m_servicio.agregar(cronometrar(por_servicio));
            }
            // Both are freed after both samples, so neither time includes it, and table 1 is free
            // again when n reaches 30.
            crudo.liberar(del_servicio);
            crudo.liberar(del_crudo);
        }
        bench::informar(state, m_servicio, &m_crudo);
    }
}

// Tables 2, 4, ... 60 open with 4 lines each, a waiter on every third and a partial payment on
// every fifth.
void BM_EstadoSalon(benchmark::State& state) {
    Archivo archivo;
    LadoServicio servicio(archivo);
    for (int mesa = 2; mesa <= MESAS; mesa += 2) {
        std::optional<int64_t> mozo;
        if (mesa % 3 == 0) mozo = archivo.mozos[static_cast<std::size_t>(mesa) % archivo.mozos.size()];
        for (int i = 0; i < 4; ++i) {
            // Table 2 takes products 2 to 5 and table 60, where 60 % 8 = 4, takes 4 to 7, so
            // neighbouring tables share products and the raw side has repeated ids to drop.
            const Producto p =
                *servicio.productos.obtener_por_id(archivo.productos[static_cast<std::size_t>(mesa + i) % PRODUCTOS]);
            servicio.service.agregar_item(mesa, p, Decimal(i + 1), servicio.admin, std::nullopt, mozo);
        }
        // Among the even tables these are 10, 20, ... 60. The four lines add up to 1 + 2 + 3 + 4 =
        // 10 units at 1250.50, or 12505.00, so a payment of 1000.00 is indeed partial.
        if (mesa % 5 == 0) {
            Venta v = *servicio.service.obtener(mesa);
            // Set directly on the order, not through a collection. The state is one of ABIERTOS,
            // so the table still counts as open.
            v.estado = EstadoVenta::PARCIALMENTE_PAGADA;
            v.pagos.push_back(Pago{.forma_pago_id = 1, .monto = Dinero("1000.00")});
            servicio.ventas.guardar(v);
            // Makes the payment visible to the raw side, which reads through another connection.
            servicio.ctx->commit();
        }
    }
    LadoCrudo crudo(servicio);
    // Checked before any timing: a salon of another size would mean the configured table count had
    // not reached the service.
    if (servicio.service.estado_salon().size() != MESAS + 1) {
        state.SkipWithError("el salón no tiene 61 lugares");
        return;
    }
    if (!bench::mismas_sentencias(
            state, servicio.db(), [&] { benchmark::DoNotOptimize(servicio.service.estado_salon()); }, crudo.db(),
            [&] { crudo.estado_salon(); }))
        return;
    for (auto _ : state) {
        Muestras m_servicio, m_crudo;
        // Both sides only read here, so nothing is freed between samples and each one sees the
        // same 30 orders and 120 lines.
        for (int n = 0; n < MEDIDAS; ++n) {
            const auto por_servicio = [&] { benchmark::DoNotOptimize(servicio.service.estado_salon()); };
            const auto por_crudo = [&] { crudo.estado_salon(); };
            if (n % 2 == 0) {
                m_servicio.agregar(cronometrar(por_servicio));
                m_crudo.agregar(cronometrar(por_crudo));
            } else {
                m_crudo.agregar(cronometrar(por_crudo));
                m_servicio.agregar(cronometrar(por_servicio));
            }
        }
        bench::informar(state, m_servicio, &m_crudo);
    }
}

}  // namespace

// One iteration, because the body does its own sampling. The time the library prints covers the
// whole loop, freeing included; the figures per operation are those passed to bench::informar.
BENCHMARK(BM_AbrirMesaYAgregarLinea)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EstadoSalon)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
