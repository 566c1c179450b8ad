/*
 * Runs the sync queries on a temporary database and holds their JSON bodies, statement counts and
 * signatures to exact expected values. Filas writes rows with plain SQL through the same Contexto
 * that the queries then read, so uncommitted rows are visible to them. The table test builds a new
 * database for each case, which lets the expected texts contain literal ids starting at 1. The
 * other tests check that the number of statements does not grow with the batch, that a signature
 * ignores member order but not values, and that catalogue text written straight from the rows
 * equals the library's dump of the built body.
 */
#include "infrastructure/sync/sync_queries.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <SQLiteCpp/Database.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/security/sha256.h"
#include "support/base_temporal.h"
#include "support/filas_minimas.h"
#include "support/sentencias_durante.h"

namespace varnel {
namespace {

using Json = sync_queries::Json;
namespace q = sync_queries;

using pruebas::sentencias_durante;

// The rows are compared as dumped text and not as Json values, so member order and number form
// count too: 300.0 and 300 would be equal as values but differ here.
std::string texto(const std::vector<Json>& filas) { return Json(filas).dump(); }

// Rows of every area the bodies read, written with plain SQL. The clock stands at
// 2024-03-15 12:00:00 UTC.
class Filas {
public:
    // The user is inserted at once because sales, tills, purchases and movements all store a user
    // id. Only a reference to ctx is kept, so ctx must outlive this object.
    explicit Filas(Contexto& ctx) : ctx_(ctx), usuario_(pruebas::insertar_usuario(ctx)) {}

    // Prices and stock are fixed (60.5, 100, 12.25, 2), so the expected texts can state them
    // literally. The code 'INACTIVO' is the one that stores an inactive product, and a null barras
    // is stored as SQL NULL, not as an empty string.
    int64_t producto(const std::string& codigo, const std::string& nombre, std::optional<int64_t> rubro = {},
                     const char* barras = nullptr) {
        ctx_.preparar(
                "INSERT INTO productos (codigo_interno, nombre, rubro_id, codigo_barras, precio_costo, precio_venta, "
                "stock_actual, stock_minimo, activo) VALUES (?, ?, ?, ?, 60.5, 100, 12.25, 2, ?)")
            .vincular_todos(codigo, nombre, rubro, barras ? std::optional<std::string>(barras) : std::nullopt,
                            codigo != "INACTIVO")
            .ejecutar();
        // Read straight after the insert: a later insert on this connection would replace the id.
        return ctx_.ultimo_id();
    }

    // The header amounts are constants and are not added up from lines or payments, so a sale may
    // have neither and still read 300.0, 10.5, 52.07 and 289.5. Callers choose only the state, the
    // date text and the cancellation reason.
    int64_t venta(const char* estado, const char* fecha = "2024-03-15 12:00:00.000000",
                  const char* motivo = nullptr) {
        ctx_.preparar(
                "INSERT INTO ventas (numero, tipo_comprobante, punto_venta, usuario_id, fecha, subtotal, descuento, "
                "impuestos, total, condicion_venta, estado, motivo_anulacion, creado_en, actualizado_en) "
                "VALUES (0, 'factura_b', 3, ?, ?, 300, 10.5, 52.07, 289.5, 'contado', ?, ?, ?, ?)")
            .vincular_todos(usuario_, fecha, estado, motivo ? std::optional<std::string>(motivo) : std::nullopt,
                            ctx_.ahora_utc(), ctx_.ahora_utc())
            .ejecutar();
        const int64_t id = ctx_.ultimo_id();
        // The row has to exist before its number can copy its id, hence the 0 in the insert and
        // this second statement. It makes numero predictable: the first sale reads
        // "id_local":1,"numero":1.
        ctx_.preparar("UPDATE ventas SET numero = id WHERE id = ?").vincular(1, id).ejecutar();
        return id;
    }

    // Amounts arrive as text so that Decimal takes the digits as written, without passing through
    // a binary double. The subtotal is stored as given and not checked: 0.350 at 285.71 is
    // 99.9985, yet the first case stores 100.
    void linea(int64_t venta, int64_t producto, const char* cantidad, const char* precio, const char* subtotal,
               bool en_menu = false) {
        ctx_.preparar(
                "INSERT INTO venta_detalle (venta_id, producto_id, cantidad, precio_unitario, alicuota_iva, subtotal, "
                "incluido_en_menu) VALUES (?, ?, ?, ?, 21, ?, ?)")
            .vincular_todos(venta, producto, Decimal(cantidad), Decimal(precio), Decimal(subtotal), en_menu)
            .ejecutar();
    }

    // Adds one row per call and merges nothing, so paying twice with the same method leaves two
    // rows for the query to add up.
    void pago(int64_t venta, int64_t forma, const char* monto) {
        ctx_.preparar("INSERT INTO venta_pagos (venta_id, forma_pago_id, monto) VALUES (?, ?, ?)")
            .vincular_todos(venta, forma, Decimal(monto))
            .ejecutar();
    }

    // A null cierre means a till not yet closed: its closing date and the three closing amounts
    // become NULL together. With a date they are 1500.5 declared, 1500 by the system and 0.5 of
    // difference. The state is stored separately, so the caller must pass one that agrees with
    // cierre.
    int64_t caja(const char* apertura, const char* cierre, const char* estado) {
        ctx_.preparar(
                "INSERT INTO cajas (fecha_apertura, fecha_cierre, usuario_apertura_id, monto_inicial, "
                "monto_final_declarado, monto_final_sistema, diferencia, estado) VALUES (?, ?, ?, 1000, ?, ?, ?, ?)")
            .vincular_todos(apertura, cierre ? std::optional<std::string>(cierre) : std::nullopt, usuario_,
                            cierre ? std::optional<Decimal>(Decimal("1500.5")) : std::nullopt,
                            cierre ? std::optional<Decimal>(Decimal("1500")) : std::nullopt,
                            cierre ? std::optional<Decimal>(Decimal("0.5")) : std::nullopt, estado)
            .ejecutar();
        return ctx_.ultimo_id();
    }

    // The amount is given as positive for both types; the type decides its sign in the balance. A
    // 'cargo' of 100 and a 'pago' of 40 leave 60.
    void movimiento_cuenta(int64_t cliente, const char* tipo, const char* monto) {
        ctx_.preparar(
                "INSERT INTO movimientos_cuenta_corriente (cliente_id, tipo, monto, concepto, usuario_id) "
                "VALUES (?, ?, ?, 'x', ?)")
            .vincular_todos(cliente, tipo, Decimal(monto), usuario_)
            .ejecutar();
    }

    int64_t usuario() const { return usuario_; }

private:
    Contexto& ctx_;
    // Set once in the constructor and reused by the inserts that need a user, so cases need not
    // create one.
    int64_t usuario_;
};

// One row of the table test. The function both writes and reads because the expected text depends
// on the exact order of its inserts, which decides the ids.
struct CasoCuerpo {
    const char* nombre;
    std::function<std::string(Contexto&, Filas&)> leer;  // writes its rows, gives the body's text
    const char* esperado;
};

TEST(SyncQueries, CadaCuerpoLlevaSusMiembrosEnOrdenConNumerosYFechasEnSuForma) {
    // Adjacent raw strings join into one text with nothing between them, so a break in the source
    // adds no character to the expected JSON.
    const CasoCuerpo casos[] = {
        {"venta con dos pagos en efectivo y uno con tarjeta: dos medios, efectivo primero y sumado",
         [](Contexto& ctx, Filas& f) {
             const int64_t efectivo = pruebas::insertar_forma_pago(ctx, "Efectivo", "efectivo");
             const int64_t tarjeta = pruebas::insertar_forma_pago(ctx, "Visa", "tarjeta");
             const int64_t yerba = f.producto("Y1", "Yerba Ñandú");
             const int64_t queso = f.producto("Q1", "Queso");
             // A fraction other than zero must survive in the output as T12:00:00.250000. The
             // other cases store .000000 or no fraction, and there the output ends at the seconds.
             const int64_t v = f.venta("confirmada", "2024-03-15 12:00:00.250000");
             f.linea(v, yerba, "2", "100", "200");
             // The trailing zero disappears on output: 0.350 is written as 0.35, while the whole
             // quantity 2 is written as 2.0.
             f.linea(v, queso, "0.350", "285.71", "100", true);
             // The two cash payments are separated by the card one, so adding only neighbouring
             // rows would not be enough. Cash gives 100.10 + 39.4 = 139.5, and the medium shown is
             // the kind 'tarjeta', not the name 'Visa'.
             f.pago(v, efectivo, "100.10");
             f.pago(v, tarjeta, "150");
             f.pago(v, efectivo, "39.4");
             return texto(q::ventas_pendientes(ctx, 0, 10));
         },
         R"([{"id_local":1,"numero":1,"tipo_comprobante":"factura_b","punto_venta":3,"fecha":"2024-03-15T12:00:00.250000",)"
         R"("subtotal":300.0,"descuento":10.5,"impuestos":52.07,"total":289.5,"condicion_venta":"contado",)"
         R"("estado":"confirmada","motivo_anulacion":null,"detalles":[)"
         R"({"producto_nombre":"Yerba Ñandú","cantidad":2.0,"precio_unitario":100.0,"subtotal":200.0,"incluido_en_menu":false},)"
         R"({"producto_nombre":"Queso","cantidad":0.35,"precio_unitario":285.71,"subtotal":100.0,"incluido_en_menu":true}],)"
         R"("pagos":[{"medio":"efectivo","importe":139.5},{"medio":"tarjeta","importe":150.0}]}])"},
        {"mesa abierta en borrador sin pagos, y una venta anulada con su motivo",
         [](Contexto& ctx, Filas& f) {
             const int64_t p = f.producto("P1", "Pizza");
             // A sale without payments must carry an empty array, not null and not a missing
             // member. The same holds for the lines of the cancelled sale below.
             f.linea(f.venta("borrador"), p, "1", "100", "100");
             f.venta("anulada", "2024-03-14 09:30:00", "Error de carga");
             // Drafts and cancelled sales are read as well as confirmed ones, in id order even
             // though sale 2 has the earlier date.
             return texto(q::ventas_pendientes(ctx, 0, 10));
         },
         R"([{"id_local":1,"numero":1,"tipo_comprobante":"factura_b","punto_venta":3,"fecha":"2024-03-15T12:00:00",)"
         R"("subtotal":300.0,"descuento":10.5,"impuestos":52.07,"total":289.5,"condicion_venta":"contado",)"
         R"("estado":"borrador","motivo_anulacion":null,"detalles":[{"producto_nombre":"Pizza","cantidad":1.0,)"
         R"("precio_unitario":100.0,"subtotal":100.0,"incluido_en_menu":false}],"pagos":[]},)"
         R"({"id_local":2,"numero":2,"tipo_comprobante":"factura_b","punto_venta":3,"fecha":"2024-03-14T09:30:00",)"
         R"("subtotal":300.0,"descuento":10.5,"impuestos":52.07,"total":289.5,"condicion_venta":"contado",)"
         R"("estado":"anulada","motivo_anulacion":"Error de carga","detalles":[],"pagos":[]}])"},
        {"ventas por id: en orden de id, sin las que no existen, y desde un cursor con tope",
         [](Contexto& ctx, Filas& f) {
             for (int i = 0; i < 4; ++i) f.venta("confirmada");
             std::string r;
             // The answer follows the ids in the table and not the order asked for: {4, 99, 2}
             // gives 2 and 4, and the unknown 99 is skipped without an error.
             for (const Json& v : q::ventas_por_id_local(ctx, {4, 99, 2})) r += v["id_local"].dump() + " ";
             r += "|";
             // The cursor is exclusive and the limit counts rows: after 1, at most 2, gives 2 and
             // 3 and leaves 4 for a later batch.
             for (const Json& v : q::ventas_pendientes(ctx, 1, 2)) r += " " + v["id_local"].dump();
             return r + " | " + std::to_string(q::ventas_por_id_local(ctx, {}).size());
         },
         "2 4 | 2 3 | 0"},
        {"ventas recientes: hasta el cursor y dentro de los días pedidos",
         [](Contexto& ctx, Filas& f) {
             f.venta("confirmada", "2023-12-15 11:59:59.999999");  // 91 days ago
             // Exactly 90 days before the clock: 15 days left in December plus 75 of 2024. The
             // default window includes this limit, while the sale above falls outside it.
             f.venta("confirmada", "2023-12-16 12:00:00.000000");  // 90 days ago
             f.venta("confirmada");
             f.venta("confirmada");  // above the cursor
             std::string r;
             // Here the cursor is an upper bound and is inclusive, the opposite of its use in
             // ventas_pendientes: with 3, sale 3 is listed and sale 4 is not.
             for (int64_t id : q::ids_ventas_recientes(ctx, 3)) r += std::to_string(id) + " ";
             // A window of one day drops sale 2 and keeps sale 3, made at the clock's own time.
             for (int64_t id : q::ids_ventas_recientes(ctx, 3, 1)) r += "/" + std::to_string(id);
             return r;
         },
         "2 3 /3"},
        {"compras: proveedor, fecha de calendario, todos los estados",
         [](Contexto& ctx, Filas& f) {
             ctx.preparar(
                    "INSERT INTO proveedores (razon_social, creado_en, actualizado_en) VALUES ('Distribuidora Sur', ?, ?)")
                 .vincular_todos(ctx.ahora_utc(), ctx.ahora_utc())
                 .ejecutar();
             // Both purchases use supplier 1, which is the row just inserted because the database
             // is new. They differ in state and reason only, so any other difference in the output
             // would come from the query.
             for (const char* estado : {"borrador", "anulada"}) {
                 ctx.preparar(
                        "INSERT INTO compras (proveedor_id, nro_comprobante, tipo_comprobante, fecha, total, usuario_id, "
                        "estado, motivo_anulacion, creado_en, actualizado_en) VALUES (1, '0001-00000012', 'factura_a', "
                        "'2024-03-01', 12100.99, ?, ?, ?, ?, ?)")
                     .vincular_todos(f.usuario(), estado,
                                     std::string(estado) == "anulada" ? std::optional<std::string>("Devuelta")
                                                                      : std::nullopt,
                                     ctx.ahora_utc(), ctx.ahora_utc())
                     .ejecutar();
             }
             // The second array must hold purchase 2 alone, with the same members as in the first.
             // The date column has no time, so it comes out as 2024-03-01 without a T part.
             return texto(q::compras_pendientes(ctx, 0, 10)) + texto(q::compras_por_id_local(ctx, {2}));
         },
         R"([{"id_local":1,"proveedor_nombre":"Distribuidora Sur","nro_comprobante":"0001-00000012",)"
         R"("tipo_comprobante":"factura_a","fecha":"2024-03-01","total":12100.99,"estado":"borrador","motivo_anulacion":null},)"
         R"({"id_local":2,"proveedor_nombre":"Distribuidora Sur","nro_comprobante":"0001-00000012",)"
         R"("tipo_comprobante":"factura_a","fecha":"2024-03-01","total":12100.99,"estado":"anulada","motivo_anulacion":"Devuelta"}])"
         R"([{"id_local":2,"proveedor_nombre":"Distribuidora Sur","nro_comprobante":"0001-00000012",)"
         R"("tipo_comprobante":"factura_a","fecha":"2024-03-01","total":12100.99,"estado":"anulada","motivo_anulacion":"Devuelta"}])"},
        {"movimientos de caja: con y sin venta",
         [](Contexto& ctx, Filas& f) {
             const int64_t caja = f.caja("2024-03-15 08:00:00.000000", nullptr, "abierta");
             const int64_t v = f.venta("confirmada");
             // Numbered parameters let both rows share the till and the user with just three bound
             // values. The second row has no sale and must be read with a null venta_id_local, so
             // the query may not drop movements that lack one.
             ctx.preparar(
                    "INSERT INTO movimientos_caja (caja_id, tipo, concepto, monto, fecha, usuario_id, venta_id) VALUES "
                    "(?1, 'ingreso', 'Venta #1', 289.5, '2024-03-15 12:00:01.000000', ?2, ?3), "
                    "(?1, 'egreso', 'Retiro', -50, '2024-03-15 13:00:00.000000', ?2, NULL)")
                 .vincular_todos(caja, f.usuario(), v)
                 .ejecutar();
             // The second read starts after movement 1 and so returns only the withdrawal, whose
             // stored minus sign is kept as -50.0.
             return texto(q::movimientos_caja_pendientes(ctx, 0, 10)) + texto(q::movimientos_caja_pendientes(ctx, 1, 10));
         },
         R"([{"id_local":1,"tipo":"ingreso","concepto":"Venta #1","monto":289.5,"fecha":"2024-03-15T12:00:01",)"
         R"("venta_id_local":1,"caja_id_local":1},{"id_local":2,"tipo":"egreso","concepto":"Retiro","monto":-50.0,)"
         R"("fecha":"2024-03-15T13:00:00","venta_id_local":null,"caja_id_local":1}])"
         R"([{"id_local":2,"tipo":"egreso","concepto":"Retiro","monto":-50.0,"fecha":"2024-03-15T13:00:00",)"
         R"("venta_id_local":null,"caja_id_local":1}])"},
        {"cajas de los últimos 90 días y las abiertas, con la identidad de la terminal delante",
         [](Contexto& ctx, Filas& f) {
             // Being open outweighs age: this till is older than the closed one below, yet it is
             // listed and that one is not. The expected ids are therefore 1 and 3.
             f.caja("2023-12-06 12:00:00.000000", nullptr, "abierta");                     // 100 days, still open
             f.caja("2023-12-15 12:00:00.000000", "2023-12-15 20:00:00.000000", "cerrada");  // 91 days
             f.caja("2024-03-05 09:00:00.000000", "2024-03-05 21:00:00.000000", "cerrada");
             // The identity is put together from two configurations: the depot comes from the
             // terminal and the point of sale from the company.
             TerminalConfig terminal;
             terminal.deposito_id = 4;
             EmpresaConfig empresa;
             empresa.punto_venta_default = 7;
             // In this body the identity members come before the rows, whereas cuerpo_catalogo
             // places them after. The text comparison holds both positions.
             return q::cuerpo_cajas(q::cajas_recientes(ctx), q::identidad_terminal(terminal, empresa)).dump();
         },
         R"({"deposito_id":4,"punto_venta":7,"cajas":[)"
         R"({"id_local":1,"fecha_apertura":"2023-12-06T12:00:00","fecha_cierre":null,"monto_inicial":1000.0,)"
         R"("monto_final_declarado":null,"monto_final_sistema":null,"diferencia":null,"estado":"abierta"},)"
         R"({"id_local":3,"fecha_apertura":"2024-03-05T09:00:00","fecha_cierre":"2024-03-05T21:00:00","monto_inicial":1000.0,)"
         R"("monto_final_declarado":1500.5,"monto_final_sistema":1500.0,"diferencia":0.5,"estado":"cerrada"}]})"},
        {"catálogo: productos con rubro y primer código de barras, clientes con su saldo; sin depósito, identidad nula",
         [](Contexto& ctx, Filas& f) {
             const int64_t rubro = pruebas::insertar_rubro(ctx);
             f.producto("A1", "Alfajor", rubro, "7790001");
             // Neither inactive products nor inactive clients are filtered out; they are sent with
             // "activo":false. This one also lacks category and barcode, which must read as null
             // without losing the row.
             f.producto("INACTIVO", "Viejo");
             // A client with no account movements must still be listed, with a balance of 0.0 and
             // not null.
             const int64_t sin_movimientos = pruebas::insertar_cliente(ctx, "Ana");
             const int64_t con_cuenta = pruebas::insertar_cliente(ctx, "Bruno");
             ctx.preparar("UPDATE clientes SET codigo = '7', nro_doc = '30111222', activo = 0 WHERE id = ?")
                 .vincular(1, con_cuenta)
                 .ejecutar();
             f.movimiento_cuenta(con_cuenta, "cargo", "100");
             f.movimiento_cuenta(con_cuenta, "pago", "40");
             (void)sin_movimientos;
             // Default configurations give both identity members as null; they stay in the body
             // instead of being left out.
             return q::cuerpo_catalogo(q::catalogo_completo(ctx), q::identidad_terminal({}, {})).dump();
         },
         R"({"productos":[)"
         R"({"id_local":1,"codigo_interno":"A1","codigo_barras":"7790001","nombre":"Alfajor","rubro":"Rubro",)"
         R"("precio_costo":60.5,"precio_venta":100.0,"stock_actual":12.25,"stock_minimo":2.0,"activo":true},)"
         R"({"id_local":2,"codigo_interno":"INACTIVO","codigo_barras":null,"nombre":"Viejo","rubro":null,)"
         R"("precio_costo":60.5,"precio_venta":100.0,"stock_actual":12.25,"stock_minimo":2.0,"activo":false}],)"
         R"("clientes":[)"
         R"({"id_local":1,"codigo":null,"razon_social":"Ana","nombre_fantasia":null,"tipo_doc":"DNI","nro_doc":null,)"
         R"("email":null,"telefono":null,"saldo":0.0,"activo":true},)"
         R"({"id_local":2,"codigo":"7","razon_social":"Bruno","nombre_fantasia":null,"tipo_doc":"DNI","nro_doc":"30111222",)"
         R"("email":null,"telefono":null,"saldo":60.0,"activo":false}],)"
         R"("deposito_id":null,"punto_venta":null})"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A new database per case restarts the ids at 1 and keeps one case's rows out of the next.
        // It is declared before ctx, so the connection is destroyed first.
        pruebas::BaseTemporal base;
        auto ctx = base.contexto();
        Filas filas(*ctx);
        // Commits the user inserted by Filas. The rows a case writes afterwards stay uncommitted
        // and are read through this same connection.
        ctx->commit();
        EXPECT_EQ(c.leer(*ctx, filas), c.esperado);
    }
}

// Guards against a query per row. With 60 sales, fetching lines and payments sale by sale would
// take over a hundred statements, where three are allowed.
TEST(SyncQueries, UnLoteDeVentasYElCatalogoSeLeenEnTresSentenciasSeaCualSeaSuTamano) {
    pruebas::BaseTemporal base;
    auto ctx = base.contexto();
    Filas f(*ctx);
    const int64_t efectivo = pruebas::insertar_forma_pago(*ctx, "Efectivo", "efectivo");
    for (int p = 0; p < 20; ++p) {
        f.producto("P" + std::to_string(p), "Producto");
        pruebas::insertar_cliente(*ctx, "Cliente " + std::to_string(p));
    }
    std::vector<int64_t> ids;
    for (int i = 0; i < 60; ++i) {
        const int64_t v = f.venta("confirmada");
        ids.push_back(v);
        // Uses the loop counter as product id: ids 1 to 3 exist because the products were inserted
        // first into a new database. Over 60 sales this makes 180 lines.
        for (int l = 1; l <= 3; ++l) f.linea(v, l, "1", "100", "100");
        f.pago(v, efectivo, "300");
    }
    ctx->commit();

    for (int64_t tope : {1, 10, 60}) {
        std::size_t leidas = 0;
        // The row count is taken inside the measured call and checked too, since a read that
        // returned nothing could also stay at three statements.
        const auto sentencias = sentencias_durante(*ctx, [&] { leidas = q::ventas_pendientes(*ctx, 0, tope).size(); });
        EXPECT_EQ(leidas, static_cast<std::size_t>(tope));
        EXPECT_EQ(sentencias.size(), 3u) << "tope " << tope;
    }
    // All 60 ids are asked for in one call, so the list must not be split into one lookup per id.
    EXPECT_EQ(sentencias_durante(*ctx, [&] { q::ventas_por_id_local(*ctx, ids); }).size(), 3u);
    EXPECT_EQ(sentencias_durante(*ctx, [&] { q::catalogo_completo(*ctx); }).size(), 3u);
    // Signing the catalogue costs as many statements as reading it, so the signature path may not
    // add a second read.
    EXPECT_EQ(sentencias_durante(*ctx, [&] { q::firma_catalogo(*ctx, {}); }).size(), 3u);
    // An empty id list has a known answer and must not reach the database at all.
    EXPECT_TRUE(sentencias_durante(*ctx, [&] { q::ventas_por_id_local(*ctx, {}); }).empty());
    EXPECT_TRUE(sentencias_durante(*ctx, [&] { q::compras_por_id_local(*ctx, {}); }).empty());
}

// Rebuilds the signature by hand from the library's text, so a change in key order, escaping or
// byte order shows up here.
TEST(SyncQueries, LaFirmaEsLaDelTextoConClavesOrdenadasYNoDependeDelOrdenDeLosMiembros) {
    pruebas::BaseTemporal base;
    auto ctx = base.contexto();
    Filas f(*ctx);
    // The name mixes quotes, a tab, a control character and letters outside ASCII. The canonical
    // text has to escape the first three as the library does and leave the UTF-8 letters as they
    // are.
    f.producto("A1", "Café \"Ñandú\"\t\x01 ☕", pruebas::insertar_rubro(*ctx), "7790001");
    f.producto("B2", "Té");
    ctx->commit();

    const Json cuerpo = q::cuerpo_catalogo(q::catalogo_completo(*ctx), {4, 2});
    // The library's own text of the same body with its keys sorted.
    const std::string referencia = nlohmann::json(cuerpo).dump();
    // Converting to nlohmann::json moves every object into a sorted map, nested ones included, so
    // the product and client members are compared in sorted order too.
    EXPECT_EQ(q::texto_canonico(cuerpo), referencia);
    const std::string digesto = sha256_bytes(referencia);
    uint64_t esperada = 0;
    // Takes the first seven digest bytes, most significant first: bytes 01 02 would begin as
    // 0x0102. The cast to unsigned char is needed because a byte such as 0xFF may be negative as a
    // plain char, and the OR would then set all the higher bits.
    for (int i = 0; i < 7; ++i) esperada = (esperada << 8) | static_cast<unsigned char>(digesto[static_cast<std::size_t>(i)]);
    EXPECT_EQ(q::firma(cuerpo), static_cast<int64_t>(esperada));
    // Seven bytes reach at most 2^56 - 1, so the value is never negative as an int64_t.
    EXPECT_GE(q::firma(cuerpo), 0);
    EXPECT_LT(q::firma(cuerpo), int64_t{1} << 56);

    // Written straight from the rows, the text and the signature are the same.
    EXPECT_EQ(q::texto_canonico_catalogo(*ctx, {4, 2}), referencia);
    // The short path must sign exactly as the body does; otherwise an unchanged catalogue would
    // look changed depending on which of the two was used.
    EXPECT_EQ(q::firma_catalogo(*ctx, {4, 2}), q::firma(cuerpo));

    // The same rows read again, and the members given in another order, sign the same.
    EXPECT_EQ(q::firma(q::cuerpo_catalogo(q::catalogo_completo(*ctx), {4, 2})), q::firma(cuerpo));
    Json invertido = Json::object();
    for (const char* k : {"punto_venta", "deposito_id", "clientes", "productos"}) invertido[k] = cuerpo.at(k);
    // Confirms that the two bodies really differ in member order. Without this the equality of
    // signatures below would prove nothing.
    EXPECT_NE(invertido.dump(), cuerpo.dump());
    EXPECT_EQ(q::firma(invertido), q::firma(cuerpo));

    // A stock change, or another terminal identity, changes it.
    ctx->preparar("UPDATE productos SET stock_actual = 12.5 WHERE codigo_interno = 'B2'").ejecutar();
    ctx->commit();
    // cuerpo was built before the update, so it still holds the old stock and serves as the
    // baseline.
    EXPECT_NE(q::firma(q::cuerpo_catalogo(q::catalogo_completo(*ctx), {4, 2})), q::firma(cuerpo));
    // Both sides are read after the stock change, so the identity is the only thing that differs
    // between them.
    EXPECT_NE(q::firma(q::cuerpo_catalogo(q::catalogo_completo(*ctx), {4, 3})),
              q::firma(q::cuerpo_catalogo(q::catalogo_completo(*ctx), {4, 2})));
    EXPECT_EQ(q::firma_catalogo(*ctx, {4, 3}), q::firma(q::cuerpo_catalogo(q::catalogo_completo(*ctx), {4, 3})));
}

// The catalogue's text written from the rows writes its numbers itself; it must give the
// library's text for every stored amount: whole, two and three decimals, negative, below one,
// beyond the range it writes itself, stored unclean and zero; and the empty catalogue.
TEST(SyncQueries, ElTextoDelCatalogoLeidoDeLasFilasEsElDelCuerpoParaCadaImporte) {
    pruebas::BaseTemporal base;
    auto ctx = base.contexto();
    Filas f(*ctx);
    // Reads the rows again on each call, so the same lambda serves for the empty catalogue and for
    // the filled one.
    const auto referencia = [&](const q::IdentidadTerminal& identidad) {
        return nlohmann::json(q::cuerpo_catalogo(q::catalogo_completo(*ctx), identidad)).dump();
    };
    ctx->commit();
    // With no products or clients, the hand-written text must still produce both empty arrays and
    // the null identity.
    EXPECT_EQ(q::texto_canonico_catalogo(*ctx, {}), referencia({}));

    // Generates 5000 products with varied cents and thousandths. For i = 1 they are 0.01, 79.19 +
    // 1000000 = 1000079.19, 104.729 - 1000 = -895.271 and -0.001. The divisors are written 100.0
    // and 1000.0 because SQLite would truncate a division of two integers. The named rows then add
    // the extremes: amounts up to 1e20, a sum such as 0.1 + 0.2 that is stored as
    // 0.30000000000000004, and a negative zero.
    ctx->ejecutar_script(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)"
        " INSERT INTO productos (codigo_interno, nombre, precio_costo, precio_venta, stock_actual, stock_minimo)"
        " SELECT 'P' || i, 'Producto ' || i, i / 100.0, (i * 7919 % 1000003) / 100.0 + i % 7 * 1000000,"
        " (i * 104729 % 2000003) / 1000.0 - 1000, -i / 1000.0 FROM n;"
        "INSERT INTO productos (codigo_interno, nombre, precio_costo, precio_venta, stock_actual, stock_minimo) VALUES"
        " ('G1', 'Grande', 999999999999.99, 1000000000000.5, 123456789012.345, 1e15),"
        " ('G2', 'Enorme', 12345678901234.56, 1e20, -99999999999.999, 0.0005),"
        " ('S1', 'Sucio', 0.1 + 0.2, 1.005, 2.675, 0.30000000000000004),"
        " ('C1', 'Cero', 0, -0.0, 0.000, 0.001);");
    const int64_t cliente = pruebas::insertar_cliente(*ctx, "Ana \"Ñ\"");
    // Leaves a balance of 1234.56 - 0.07 = 1234.49, so client balances are covered as well as
    // product amounts. The client added afterwards has no movements and covers zero.
    f.movimiento_cuenta(cliente, "cargo", "1234.56");
    f.movimiento_cuenta(cliente, "pago", "0.07");
    pruebas::insertar_cliente(*ctx, "Bruno");
    ctx->commit();

    // The default identity writes nulls and the second one writes numbers, so both forms of the
    // last members are compared.
    for (const q::IdentidadTerminal& identidad : {q::IdentidadTerminal{}, q::IdentidadTerminal{4, 2}}) {
        const std::string esperado = referencia(identidad);
        // This local hides the texto function declared at the top of the file for the rest of the
        // loop body.
        const std::string texto = q::texto_canonico_catalogo(*ctx, identidad);
        // The first difference, not 2 MB of text.
        const auto [a, b] = std::mismatch(texto.begin(), texto.end(), esperado.begin(), esperado.end());
        // Both iterators must reach their ends: if one text were only the beginning of the other,
        // just one of them would. The minimum keeps each printed excerpt within its string when
        // fewer than 80 characters remain.
        EXPECT_TRUE(a == texto.end() && b == esperado.end()) << std::string(a, a + std::min<std::ptrdiff_t>(80, texto.end() - a)) << "\n"
                                      << std::string(b, b + std::min<std::ptrdiff_t>(80, esperado.end() - b));
        EXPECT_EQ(q::firma_catalogo(*ctx, identidad), q::firma(q::cuerpo_catalogo(q::catalogo_completo(*ctx), identidad)));
    }
}

}  // namespace
}  // namespace varnel
