/*
 * Drives the sale service from draft cart to collection, annulment and conversion to invoice, with
 * a database, stock service and register behind it. A cart lives in memory until it is collected:
 * the fixture builds it, a test calls the service, and the outcome is checked on the returned
 * sale, on the caller's own copy and in the tables. The tables are mostly read through a second
 * connection, so what a check sees has been committed. Rollback tests compare a text snapshot
 * taken before and after a write that a trigger makes fail. The tests lean on the open register,
 * the two stock products and the difference in permissions between the admin and the cashier.
 */
#include "services/venta_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "infrastructure/repositories/sql_stock_movimiento_repository.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "services/cuentas_corrientes_fixture.h"
#include "support/datos_catalogo.h"
#include "support/log_capturado.h"

namespace varnel {
namespace {

using pruebas::CuentasCorrientesTest;
using test::mensaje_de;

// One line for carrito. It only points at the product, so the product must outlive the call, and
// the quantity is text so that fractions such as "0.750" reach Decimal exactly.
struct Linea {
    const Producto* producto;
    const char* cantidad;
};

// A write that a temporary trigger makes fail.
struct Falla {
    // Both texts are pasted into the trigger's SQL as they are, so they must be a real table name
    // and INSERT or UPDATE.
    const char* tabla;
    const char* evento;
};

// The ledger fixture with products, an open register, the real stock service and the sale
// service on the same context.
class VentaServiceTest : public CuentasCorrientesTest {
protected:
    // The base class and every member initializer have run by now, so the service already exists
    // when the register is opened and the products are stored. The order inside the body matters
    // little to the service, but a test can count on all of it.
    VentaServiceTest() {
        sembrar_cliente_predeterminado_por_defecto(*ctx);
        // Opened by admin with 1000 in it. The carts of every test are started on this register,
        // even when the cashier is the one who sells.
        caja = caja_service.abrir_caja(Dinero("1000"), admin);
        cafe = producto("Café", "250.00");
        medialuna = producto("Medialuna", "125.00");
    }

    // Stores a product and returns it as the database holds it. The running number in the code
    // keeps two products of one test from sharing it, and the defaults are a stock of 100 and no
    // discount allowed.
    Producto producto(const std::string& nombre, const char* precio, const char* stock = "100",
                      const char* tope = "0") {
        Producto p = pruebas::producto_nuevo("P" + std::to_string(++productos_creados), nombre);
        p.precio_venta = Dinero(precio);
        p.tope_descuento = Decimal(tope);
        const int64_t id = *productos.guardar(p).id;
        // The stock is written straight to the row instead of through the stock service, so the
        // tests that read stock movements find only those caused by a sale.
        ctx->preparar("UPDATE productos SET stock_actual = ? WHERE id = ?").vincular_todos(Decimal(stock), id).ejecutar();
        ctx->commit();
        // Read again because the object that was saved still lacks the stock written by the
        // UPDATE.
        return *productos.obtener_por_id(id);
    }

    // Builds an unsaved cart as admin, who may exceed the stock, so a test that is about something
    // else is not stopped by the stock check. Items keep the order of the list, and tests address
    // them by that index.
    Venta carrito(std::initializer_list<Linea> lineas, const std::optional<Cliente>& cli = std::nullopt,
                  TipoComprobante tipo = TipoComprobante::TICKET) {
        Venta v = service.iniciar_venta(admin, caja, 1, cli, tipo);
        for (const Linea& l : lineas) service.agregar_item(v, *l.producto, Decimal(l.cantidad), admin);
        return v;
    }

    static Pago pago(int64_t forma, const char* monto) { return Pago{.forma_pago_id = forma, .monto = Dinero(monto)}; }

    // Makes an administrator whose supervisor code is stored only as a hash. Setting activo to
    // false gives a code that is correct but belongs to a user who may no longer authorize
    // anything.
    Usuario con_codigo(const std::string& username, const std::string& codigo, bool activo = true) {
        Usuario u = usuario(username, "Administrador");
        u.codigo_supervisor_hash = hasher.hashear(codigo);
        u.activo = activo;
        Usuario g = usuarios.guardar(u);
        ctx->commit();
        return g;
    }

    // Reads the row anew. The Producto objects held by a test are copies, and their stock_actual
    // does not follow a sale.
    Decimal stock(const Producto& p) { return productos.obtener_por_id(*p.id)->stock_actual; }

    // One text value of a query with one bound id, read on a second connection.
    std::string leer(const std::string& sql, int64_t id) const {
        // Another connection cannot see what the service's own connection has left uncommitted, so
        // a value found here also proves that the commit took place.
        auto otro = base.contexto();
        auto s = otro->preparar(sql);
        s.vincular(1, id);
        s.siguiente();
        // group_concat over no rows gives NULL, which becomes an empty text. A test can thus
        // compare with "" to say that no movement was written.
        return s.es_nulo(0) ? "" : s.texto(0);
    }

    // Row counts and stock of every table a sale, its annulment or its conversion writes.
    std::string conteos() const {
        // The snapshot is one string so that before and after compare in a single check, and a
        // mismatch prints which table or product changed. It holds row counts, each product's
        // stock to three decimals and the state of each sale, which catches an UPDATE that leaves
        // the counts alone.
        std::string r;
        for (const char* tabla : {"ventas", "venta_detalle", "venta_pagos", "stock_movimientos", "movimientos_caja",
                                  "movimientos_cuenta_corriente", "auditoria", "sync_pendientes"})
            r += std::string(tabla) + "=" + std::to_string(contar(std::string("SELECT COUNT(*) FROM ") + tabla)) + " ";
        auto otro = base.contexto();
        auto s = otro->preparar(
            "SELECT group_concat(id || ':' || printf('%.3f', stock_actual), ',') FROM productos ORDER BY id");
        s.siguiente();
        // The constructor has stored two products, so the concatenation is not NULL here and can
        // be read without a check.
        return r + s.texto(0) + " estados=" + estados();
    }
    std::string estados() const {
        auto otro = base.contexto();
        // With no sales the IFNULL gives an empty text. One annulled ticket reads as
        // "anulada/ticket", and more are joined by commas.
        auto s = otro->preparar("SELECT IFNULL(group_concat(estado || '/' || tipo_comprobante, ','), '') FROM ventas");
        s.siguiente();
        return s.texto(0);
    }

    std::string auditoria_json(const std::string& accion) const {
        auto otro = base.contexto();
        // The details of several records are joined by line breaks, and a record without detail
        // shows as "-", so it stays visible. No record at all gives an empty text.
        auto s = otro->preparar("SELECT group_concat(IFNULL(detalle_json, '-'), '\n') FROM auditoria WHERE accion = ?");
        s.vincular(1, accion);
        s.siguiente();
        return s.texto_opcional(0).value_or("");
    }

    void falla_en(const std::string& tabla, const std::string& evento) {
        // A TEMP trigger belongs to this connection only, so the second connection used for the
        // checks is not affected. ABORT undoes the failing statement but leaves the transaction
        // open with the earlier writes in it, so undoing those is up to the service, which is what
        // the tests look at.
        ctx->ejecutar_script("CREATE TEMP TRIGGER falla BEFORE " + evento + " ON " + tabla +
                             " BEGIN SELECT RAISE(ABORT, 'disco lleno'); END;");
        // The trigger has to be committed before the service runs. If it were still part of an
        // open transaction, the service's rollback would remove it too, and the DROP in sin_falla
        // would then fail.
        if (ctx->en_transaccion()) ctx->commit();
    }
    // Has to run before the next falla_en, since both use the same trigger name, and before a
    // retry that is expected to succeed.
    void sin_falla() {
        ctx->ejecutar_script("DROP TRIGGER falla;");
        if (ctx->en_transaccion()) ctx->commit();
    }

    // Declaration order counts from here to the service: each member takes references or pointers
    // to the ones above it, so moving the service up would hand it objects that are not built yet.
    SqlStockMovimientoRepository movimientos_stock{*ctx};
    StockService stock_service{productos, movimientos_stock, autorizador, uow};
    // Tests change these settings after the service has been built and expect its next call to
    // follow them, so the service must work with this configuration and not with values taken at
    // construction.
    AppConfig config;
    Argon2PasswordHasher hasher{ParametrosArgon2{1, 64, 1}};
    // The lambda runs at once, so the user repository and the hasher are added to the dependencies
    // before the service is constructed. Both are passed as pointers to fixture members, which
    // live as long as the service.
    VentaService service{[this] {
        DependenciasVentaService d = dependencias_venta(stock_service, config);
        d.usuario_repo = &usuarios;
        d.password_hasher = &hasher;
        return d;
    }()};
    // Only a placeholder without id, because the member needs a value before the constructor body
    // can open the real register.
    Caja caja{std::nullopt, Dinero("0"), 0};
    Producto cafe, medialuna;
    int productos_creados = 0;
};

// ---- drafts

TEST_F(VentaServiceTest, UnaVentaNuevaNaceBorradorEnLaCajaAbiertaYSinCajaSeRechaza) {
    const Cliente ana = cliente("Ana");
    // The cashier sells on a register that admin opened. The sale must carry the user who started
    // it, not the one who opened the register.
    const Venta v = service.iniciar_venta(cajero, caja, 3, ana, TipoComprobante::FACTURA_B);
    EXPECT_EQ(v.estado, EstadoVenta::BORRADOR);
    EXPECT_EQ(v.caja_id, caja.id());
    EXPECT_EQ(v.cliente_id, ana.id);
    EXPECT_EQ(v.usuario_id, *cajero.id);
    EXPECT_EQ(v.punto_venta, 3);
    EXPECT_EQ(v.tipo_comprobante, TipoComprobante::FACTURA_B);
    // Starting a sale stores nothing: the id appears only with the first save.
    EXPECT_FALSE(v.id);

    // A table order may begin without a register, which is assigned later, while a counter sale
    // needs one from the start.
    const Venta comanda = service.iniciar_comanda(cajero, 1, 7);
    EXPECT_EQ(comanda.mesa_numero, 7);
    EXPECT_FALSE(comanda.caja_id);
    // An exact comparison of instants works only because the test clock gives the same value on
    // both reads.
    EXPECT_EQ(comanda.abierta_en, base.reloj().ahora_utc());

    // A register that was never stored has no id, and that alone is enough for the sale to be
    // refused.
    const Caja sin_id{std::nullopt, Dinero("0"), *admin.id};
    EXPECT_EQ(mensaje_de<CajaCerradaError>([&] { service.iniciar_venta(cajero, sin_id, 1); }),
              "No se puede vender sin una caja abierta");
}

TEST_F(VentaServiceTest, ElControlDeStockMiraUnaLineaEnUnidadesDeStockYForzarloQuedaEnElLog) {
    Producto pack = producto("Gaseosa x12", "6000.00", "20");
    pack.unidad_medida = "bulto";
    // Stock is counted in units but the product is sold by pack. Two packs ask for 2 × 12.000 =
    // 24.000 units, which is more than the 20 in stock even though 2 is less than 20.
    pack.unidades_por_bulto = Decimal("12.000");
    pack = productos.guardar(pack);
    ctx->commit();

    Venta v = service.iniciar_venta(cajero, caja, 1);
    EXPECT_EQ(mensaje_de<StockInsuficienteError>([&] { service.agregar_item(v, pack, Decimal(2), cajero); }),
              "Stock insuficiente para 'Gaseosa x12': disponible 20.000, solicitado 24.000");
    EXPECT_TRUE(v.items.empty());
    // The cashier lacks the permission to sell without stock, so the service asked for a
    // supervisor exactly once, naming that permission, before it refused the line.
    EXPECT_EQ(pedidos_supervisor, std::vector<std::string>{"ventas.forzar_sin_stock"});

    pruebas::LogCapturado log;
    // The same request passes for admin, who holds the permission. It is not silent, though: the
    // forced line leaves a warning in the log, checked below.
    service.agregar_item(v, pack, Decimal(2), admin);
    ASSERT_EQ(v.items.size(), 1u);
    // The price is that of the pack. The factor of 12 applies to the stock only, not to the amount
    // charged.
    EXPECT_EQ(v.items[0].precio_unitario, Dinero("6000.00"));
    EXPECT_EQ(v.items[0].agregado_en, base.reloj().ahora_utc());

    // Only the new line is compared: 5 already in the cart plus a separate 3 against a stock of 6.
    const Producto seis = producto("Seis", "10.00", "6");
    service.agregar_item(v, seis, Decimal(5), cajero);
    // The same product is added as a line of its own and not merged: index 0 is the pack, 1 the
    // five units and 2 the three. The edits below rely on these positions.
    service.agregar_item(v, seis, Decimal(3), cajero);
    // Editing compares the new quantity with the stock, so 7 against 6 is refused although 3 was
    // accepted. The message keeps the scale of each number: 7 was given without decimals, while
    // the stock has three.
    EXPECT_EQ(mensaje_de<StockInsuficienteError>([&] { service.actualizar_cantidad_item(v, 2, Decimal(7), cajero); }),
              "Stock insuficiente para 'Seis': disponible 6.000, solicitado 7");
    EXPECT_EQ(v.items[2].cantidad, Decimal(3));
    service.actualizar_cantidad_item(v, 2, Decimal(7), admin);
    // The cashier may change a price without any override, but the old and new price go to the log
    // together with the user.
    service.actualizar_precio_item(v, 1, Dinero("12.50"), cajero);
    EXPECT_EQ(v.items[2].cantidad, Decimal(7));
    EXPECT_EQ(v.items[1].precio_unitario, Dinero("12.50"));
    // The order of the entries follows the order of the calls, and refused edits add none. The
    // quantities are those typed by the user, so the pack shows 2 and not 24.
    EXPECT_EQ(log.lineas(),
              (std::vector<std::string>{
                  "warning Venta forzada sin stock suficiente: producto=Gaseosa x12 cantidad=2 usuario=admin",
                  "warning Cantidad editada sin stock suficiente: producto=Seis cantidad=7 usuario=admin",
                  "info Precio editado: producto=Seis precio_anterior=10.00 precio_nuevo=12.50 usuario=caja"}));

    // These requests are made as admin so that a missing permission cannot be the reason for the
    // refusal. Zero is already too low for both quantity and price, and index 9 lies outside the
    // three lines.
    EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { service.actualizar_cantidad_item(v, 0, Decimal(0), admin); }),
              "La cantidad debe ser mayor a cero");
    EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { service.actualizar_precio_item(v, 0, Dinero("0"), admin); }),
              "El precio debe ser mayor a cero");
    EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { service.actualizar_precio_item(v, 9, Dinero("1"), admin); }),
              "No hay ninguna línea seleccionada");
}

TEST_F(VentaServiceTest, LaReglaDeEliminacionSigueElAjusteElCodigoYElPermiso) {
    con_codigo("super", "4321");
    con_codigo("ex", "9999", false);  // an inactive user's code never matches
    struct Caso {
        // The company-wide setting that demands a code for removing a line. It is written into the
        // configuration before each case.
        bool ajuste;
        // An explicit value overrides the setting in both directions; without one the setting
        // decides.
        std::optional<bool> exigir_codigo;
        std::optional<std::string> codigo;
        // When false and no code is demanded, the line can be removed by someone without the
        // permission.
        bool exigir_permiso;
        bool con_permiso;
        const char* error;  // nullptr: removed
    };
    const char* CODIGO = "Código administrador incorrecto";
    // The text must stay in a variable of its own, because PERMISO points into it and the table
    // keeps that pointer.
    const std::string permiso_texto = Autorizador::mensaje_rechazo(permisos::VENTAS_ELIMINAR_ITEMS);
    const char* PERMISO = permiso_texto.c_str();
    // With no code demanded, either the permission or a valid code is enough, so the cashier
    // succeeds with 4321, also with blanks around it, and fails with 1111. Once a code is
    // demanded, the permission no longer helps: admin is refused with no code, an empty one or a
    // wrong one, and the cashier passes with 4321.
    const Caso casos[] = {
        {false, std::nullopt, std::nullopt, true, true, nullptr},
        {false, std::nullopt, std::nullopt, true, false, PERMISO},
        {false, std::nullopt, "4321", true, false, nullptr},
        {false, std::nullopt, " 4321 ", true, false, nullptr},
        {false, std::nullopt, "1111", true, false, PERMISO},
        {false, std::nullopt, "9999", true, false, PERMISO},
        {false, std::nullopt, std::nullopt, false, false, nullptr},
        {true, std::nullopt, std::nullopt, true, true, CODIGO},
        {true, std::nullopt, "", true, true, CODIGO},
        {true, std::nullopt, "1111", false, true, CODIGO},
        {true, std::nullopt, "4321", true, false, nullptr},
        {true, false, std::nullopt, true, true, nullptr},
        {false, true, "1111", true, true, CODIGO},
        {false, true, "4321", false, false, nullptr},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(n++);
        config.empresa->exigir_codigo_admin_eliminar_item = c.ajuste;
        const Usuario& quien = c.con_permiso ? admin : cajero;
        Venta v = carrito({{&cafe, "1"}, {&medialuna, "2"}});
        // Taken after the cart is built, so a difference later can come only from the removal
        // itself.
        const std::string antes = conteos();
        if (c.error) {
            // This compares pointers, not text, so the table must use the CODIGO variable itself.
            // It chooses which exception is expected: a bad code is a credentials error, while a
            // missing permission is a denial.
            const std::string m = c.error == CODIGO ? mensaje_de<CredencialesInvalidasError>([&] {
                service.quitar_item(v, 0, quien, c.codigo, c.exigir_codigo, c.exigir_permiso);
            })
                                                    : mensaje_de<PermisoDenegadoError>([&] {
                                                          service.quitar_item(v, 0, quien, c.codigo, c.exigir_codigo,
                                                                              c.exigir_permiso);
                                                      });
            EXPECT_EQ(m, c.error);
            EXPECT_EQ(v.items.size(), 2u);
            EXPECT_EQ(conteos(), antes);
            // The discard follows the setting and always demands the permission without a code.
            if (!c.exigir_codigo && c.exigir_permiso) {
                // Discarding takes no overrides, so only the cases without them are sure to fail
                // here too.
                EXPECT_ANY_THROW(service.descartar_venta(v, quien, c.codigo));
            }
        } else {
            service.quitar_item(v, 0, quien, c.codigo, c.exigir_codigo, c.exigir_permiso);
            ASSERT_EQ(v.items.size(), 1u);
            EXPECT_EQ(v.items[0].producto->nombre, "Medialuna");
            // A successful removal leaves an audit row even though the sale was never stored, so
            // the snapshot has to change.
            EXPECT_NE(conteos(), antes);
        }
        EXPECT_FALSE(ctx->en_transaccion());
    }
}

TEST_F(VentaServiceTest, CadaLineaQuitadaODescartadaDejaSuRegistroConfirmado) {
    Venta v = carrito({{&cafe, "2"}, {&medialuna, "0.750"}, {&cafe, "1"}});
    // Sets up the rounding checked below: 125.00 × 0.750 is 93.75, less 10% is 84.375, recorded as
    // 84.38. The audited amount is therefore the discounted one.
    v.items[1].descuento_pct = Decimal(10);
    service.quitar_item(v, 1, admin);
    // The cart has no id and no table, so both are written as null rather than left out.
    EXPECT_EQ(auditoria_json("eliminar_item_venta"),
              "{\"venta_id\": null, \"mesa_numero\": null, \"producto_nombre\": \"Medialuna\", \"cantidad\": "
              "\"0.750\", \"monto\": \"84.38\"}");

    const Venta copia = v;
    service.descartar_venta(v, admin);
    // Discarding records each line but does not empty the caller's cart.
    EXPECT_EQ(v.items.size(), copia.items.size());
    // Two lines were left, so there are two records with the cancellation reason. The line removed
    // earlier has no such reason and is not counted.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM auditoria WHERE accion = 'eliminar_item_venta' AND "
                     "detalle_json LIKE '%\"motivo\": \"venta_cancelada\"%'"),
              2);
    // Both remaining lines were the same product, and each gets a record of its own instead of one
    // for the sum.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM auditoria WHERE entidad = 'producto' AND entidad_id = " +
                     std::to_string(*cafe.id)),
              2);

    // A failed write keeps the line and leaves no transaction open.
    falla_en("auditoria", "INSERT");
    EXPECT_ANY_THROW(service.quitar_item(v, 0, admin));
    // The line may leave the cart only after its record is stored; otherwise a failed write would
    // lose the item without a trace.
    EXPECT_EQ(v.items.size(), 2u);
    EXPECT_FALSE(ctx->en_transaccion());
}

TEST_F(VentaServiceTest, UnaVentaQueNoEsBorradorRechazaCadaOperacion) {
    Venta v = carrito({{&cafe, "1"}});
    struct Caso {
        EstadoVenta estado;
        const char* operacion;
        // Takes the sale as an argument, so each operation acts on the copy whose state the loop
        // has set and not on the shared cart.
        std::function<void(Venta&)> hacer;
        const char* mensaje;
    };
    // The states differ from case to case to show that anything past the draft blocks editing,
    // including a partly paid order. Collecting is judged apart and tells a sale already collected
    // from an annulled one.
    const std::vector<Caso> casos = {
        {EstadoVenta::PARCIALMENTE_PAGADA, "agregar", [&](Venta& x) { service.agregar_item(x, cafe, Decimal(1), admin); },
         "No se pueden agregar ítems a una venta que ya fue confirmada"},
        {EstadoVenta::A_PAGAR, "cantidad", [&](Venta& x) { service.actualizar_cantidad_item(x, 0, Decimal(2), admin); },
         "No se puede modificar un ítem de una venta que ya fue confirmada"},
        {EstadoVenta::PARCIALMENTE_PAGADA, "precio", [&](Venta& x) { service.actualizar_precio_item(x, 0, Dinero("1"), admin); },
         "No se puede modificar un ítem de una venta que ya fue confirmada"},
        {EstadoVenta::PARCIALMENTE_PAGADA, "quitar", [&](Venta& x) { service.quitar_item(x, 0, admin); },
         "No se pueden quitar ítems de una venta ya confirmada"},
        {EstadoVenta::CONFIRMADA, "descartar", [&](Venta& x) { service.descartar_venta(x, admin); },
         "No se puede descartar una venta ya confirmada"},
        {EstadoVenta::CONFIRMADA, "cobrar", [&](Venta& x) { service.cobrar(x, caja, admin, {pago(efectivo, "250")}); },
         "La venta ya fue cobrada"},
        {EstadoVenta::ANULADA, "cobrar", [&](Venta& x) { service.cobrar_efectivo(x, caja, admin, Dinero("250")); },
         "No se puede cobrar una venta anulada"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.operacion);
        // A fresh copy for each case, so a change that slipped through could not hide behind the
        // next one. The state is changed in memory only.
        Venta x = v;
        x.estado = c.estado;
        const std::string antes = conteos();
        EXPECT_EQ(mensaje_de<ComprobanteInvalidoError>([&] { c.hacer(x); }), c.mensaje);
        EXPECT_EQ(x.items.size(), 1u);
        EXPECT_EQ(x.items[0].cantidad, Decimal(1));
        EXPECT_EQ(x.estado, c.estado);
        EXPECT_EQ(conteos(), antes);
    }
}

// ---- discounts

TEST_F(VentaServiceTest, LosTopesRecortanElDescuentoYNombranAQuienLoCorto) {
    struct Caso {
        const char* usuario, *cliente, *producto_a, *producto_b, *pedido;
        bool por_monto;  // else percentage; line discounts go on the first line
        bool linea;
        // The percentage after the caps, the percentage asked for and the resulting amount. For a
        // fixed amount the second one is worked out from the cart's total.
        const char* aplicado, *solicitado, *monto;
        std::optional<std::string> motivo;
    };
    // The lowest cap wins. In the second case user 15, client 10 and products 20 and 5 cut 12% to
    // 5%, named after B, which is 50.00 of 1000.00. On a tie the general discount names the user
    // before the client and the client before a product, while a line discount names the product
    // before the client. An amount of 300 asks for 30% and is cut to 20%, and 200.004 counts as
    // 200.00, so it is exactly 20%.
    const Caso casos[] = {
        {"0", nullptr, "0", "0", "10", false, false, "0", "10", "0.00", "el usuario 'U'"},
        {"15", "10", "20", "5", "12", false, false, "5", "12", "50.00", "el producto 'B'"},
        {"15", "10", "20", "5", "12", false, true, "10", "12", "50.00", "el cliente 'C'"},
        {"10", "10", "10", "10", "20", false, false, "10", "20", "100.00", "el usuario 'U'"},
        {"20", "5", "5", "5", "10", false, false, "5", "10", "50.00", "el cliente 'C'"},
        {"20", "5", "5", "5", "10", false, true, "5", "10", "25.00", "el producto 'A'"},
        {"20", nullptr, "50", "50", "20", false, false, "20", "20", "200.00", std::nullopt},
        {"20", nullptr, "50", "50", "300", true, false, "20", "30", "200.00", "el usuario 'U'"},
        {"20", nullptr, "50", "50", "150", true, false, "15", "15", "150.00", std::nullopt},
        {"20", nullptr, "50", "50", "200.004", true, false, "20", "20", "200.00", std::nullopt},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(n++);
        // The user, client and products are changed copies that are never saved, so the caps must
        // come from the objects passed in and from the products in the cart.
        Usuario u = admin;
        u.nombre_completo = "U";
        u.tope_descuento = Decimal(c.usuario);
        // Without a client there is no client cap at all, which is not the same as a cap of zero.
        std::optional<Cliente> cli;
        if (c.cliente) cli = Cliente{.razon_social = "C", .tope_descuento = Decimal(c.cliente)};
        Producto a = cafe, b = cafe;
        a.nombre = "A";
        a.precio_venta = Dinero("500");
        a.tope_descuento = Decimal(c.producto_a);
        b.nombre = "B";
        b.precio_venta = Dinero("500");
        b.tope_descuento = Decimal(c.producto_b);
        Venta v = carrito({{&a, "1"}, {&b, "1"}});  // subtotal 1000.00
        // A line discount looks only at the caps of its own product, so B's 5% does not reduce a
        // discount on A. Its amount is a share of that line's 500.00 and not of the whole cart.
        const ResultadoDescuentoGeneral r =
            c.linea      ? service.aplicar_descuento_item(v, 0, Decimal(c.pedido), cli, u)
            : c.por_monto ? service.calcular_descuento_general_por_monto(v, Decimal(c.pedido), cli, u)
                          : service.calcular_descuento_general(v, Decimal(c.pedido), cli, u);
        EXPECT_EQ(r.porcentaje_aplicado, Decimal(c.aplicado));
        EXPECT_EQ(r.porcentaje_solicitado, Decimal(c.solicitado));
        EXPECT_EQ(r.monto, Dinero(c.monto));
        EXPECT_EQ(r.motivo_recorte, c.motivo);
        // A reason is present exactly when something was cut; a request within the caps carries
        // none.
        EXPECT_EQ(r.fue_recortado(), c.motivo.has_value());
        EXPECT_EQ(r.monto_solicitado.has_value(), c.por_monto);
        if (c.linea) {
            // The line receives the percentage after the cut, not the one that was asked for.
            EXPECT_EQ(v.items[0].descuento_pct, Decimal(c.aplicado));
        }
        if (c.por_monto) {
            EXPECT_EQ(*r.monto_solicitado, Dinero(c.pedido));
        }
    }

    // The share of a fixed amount is kept exact; bad requests are refused before any change.
    Usuario u = admin;
    u.tope_descuento = Decimal(50);
    Producto trescientos = cafe;
    trescientos.precio_venta = Dinero("300");
    trescientos.tope_descuento = Decimal(100);
    Venta v = carrito({{&trescientos, "1"}});
    // 100 of 300 is a third with no finite percentage. Rounded to 33.33% it would give back 99.99
    // instead of the 100 requested, so the share must keep its full precision.
    const auto tercio = service.calcular_descuento_general_por_monto(v, Decimal(100), std::nullopt, u);
    EXPECT_EQ(tercio.porcentaje_solicitado.to_string(), "33.33333333333333333333333333");
    EXPECT_EQ(tercio.monto, Dinero("100"));
    EXPECT_FALSE(tercio.fue_recortado());

    // With 5% off the line the total is 285.00, which makes 285.01 the first amount above it. It
    // also leaves a known value to show that the refusals change nothing.
    v.items[0].descuento_pct = Decimal(5);
    // The percentages sit just outside the range of 0 to 100, and index 1 is just past the only
    // line.
    const std::vector<std::pair<std::function<void()>, const char*>> rechazos = {
        {[&] { service.calcular_descuento_general(v, Decimal("-0.01"), std::nullopt, u); }, "El descuento debe estar entre 0% y 100%"},
        {[&] { service.calcular_descuento_general(v, Decimal("100.01"), std::nullopt, u); }, "El descuento debe estar entre 0% y 100%"},
        {[&] { service.aplicar_descuento_item(v, 0, Decimal(101), std::nullopt, u); }, "El descuento debe estar entre 0% y 100%"},
        {[&] { service.aplicar_descuento_item(v, 1, Decimal(1), std::nullopt, u); }, "No hay ninguna línea seleccionada"},
        {[&] { service.calcular_descuento_general_por_monto(v, Decimal("-1"), std::nullopt, u); }, "El descuento no puede ser negativo"},
        {[&] { service.calcular_descuento_general_por_monto(v, Decimal("285.01"), std::nullopt, u); },
         "El descuento no puede superar el total del comprobante"},
    };
    for (const auto& [hacer, mensaje] : rechazos) EXPECT_EQ(mensaje_de<DatosInvalidosError>(hacer), mensaje);
    EXPECT_EQ(v.items[0].descuento_pct, Decimal(5));

    Producto menu = cafe;
    Venta incluida = carrito({{&menu, "1"}});
    // A line included in a menu adds nothing to the total, so the total is zero and even one cent
    // is too much.
    incluida.items[0].incluido_en_menu = true;
    EXPECT_EQ(mensaje_de<DatosInvalidosError>(
                  [&] { service.calcular_descuento_general_por_monto(incluida, Decimal("0.01"), std::nullopt, u); }),
              "El descuento no puede superar el total del comprobante");
}

// ---- collection

TEST_F(VentaServiceTest, ElVueltoSeQuitaDelEfectivoDelUltimoAlPrimeroYLuegoDeLoDemas) {
    const Producto mil = producto("Mil", "1000.00");
    struct Caso {
        std::vector<Pago> pagos;
        const char* vuelto;
        std::string guardados;  // forma:monto
        std::string caja;       // cash movements
    };
    const auto f = [&](int64_t id) { return std::to_string(id) + ":"; };
    // Change comes out of cash first, from the last cash payment backwards. With 900 and 50 in
    // cash plus 200 by card, the change is 150: the 50 is used up and dropped, and the first gives
    // 100 and stays at 800. Without cash it comes from the last payment, so 600 and 600 become 600
    // and 400.
    const std::vector<Caso> casos = {
        {{pago(efectivo, "10000")}, "9000.00", f(efectivo) + "1000.00", "1000.00"},
        {{pago(efectivo, "500"), pago(tarjeta, "700")}, "200.00", f(efectivo) + "300.00 " + f(tarjeta) + "700.00", "300.00"},
        {{pago(efectivo, "900"), pago(efectivo, "50"), pago(tarjeta, "200")},
         "150.00",
         f(efectivo) + "800.00 " + f(tarjeta) + "200.00",
         "800.00"},
        {{pago(tarjeta, "1200")}, "200.00", f(tarjeta) + "1000.00", ""},
        {{pago(tarjeta, "600"), pago(transferencia, "600")}, "200.00", f(tarjeta) + "600.00 " + f(transferencia) + "400.00", ""},
        {{pago(efectivo, "1000")}, "0.00", f(efectivo) + "1000.00", "1000.00"},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(n++);
        Venta v = carrito({{&mil, "1"}});
        const std::vector<Pago> dados = c.pagos;
        const auto [guardada, vuelto] = service.cobrar(v, caja, cajero, dados);
        EXPECT_EQ(vuelto, Dinero(c.vuelto));
        std::string guardados;
        // Payments are listed in their stored order, so the check also shows that one reduced to
        // nothing is gone rather than kept with a zero.
        for (const Pago& p : guardada.pagos) guardados += (guardados.empty() ? "" : " ") + f(p.forma_pago_id) + p.monto.monto().to_string();
        EXPECT_EQ(guardados, c.guardados);
        // The register records the cash that stays after the change, not the cash handed over. A
        // sale with no cash leaves no movement, and the query then gives an empty text.
        const std::string esperado = c.caja.empty() ? "" : c.caja + "|venta|Venta #" + std::to_string(guardada.numero) + " — Efectivo";
        EXPECT_EQ(leer("SELECT group_concat(printf('%.2f', monto) || '|' || tipo || '|' || concepto, ',')"
                       " FROM movimientos_caja WHERE venta_id = ?",
                       *guardada.id),
                  esperado);
        EXPECT_EQ(guardada.estado, EstadoVenta::CONFIRMADA);
        // The visible number is the row's id, so it exists only once the sale has been stored.
        EXPECT_EQ(guardada.numero, *guardada.id);
        EXPECT_EQ(guardada.fecha, base.reloj().ahora_utc());
        EXPECT_EQ(dados.size(), c.pagos.size());
    }
}

TEST_F(VentaServiceTest, LosLimitesDeMontoSeControlanEnOrdenAntesDeEscribir) {
    const Producto caro = producto("Caro", "1.00");
    Cliente con_doc = cliente("Con documento");
    // The document is what sets this client apart from the other one in the invoice cases below,
    // which is why the client is saved a second time.
    con_doc.nro_doc = "20123456789";
    con_doc = clientes.guardar(con_doc);
    ctx->commit();
    const Cliente sin_doc = cliente("Sin documento");
    const std::string ARCA = "ARCA requiere identificar al cliente para este importe. Seleccioná un cliente con documento.";
    struct Caso {
        TipoComprobante tipo;
        const char* total;
        // Zero switches a limit off. Both values are set for each case, so none is carried over to
        // the next.
        int maximo_ticket, maximo_cf;
        const Cliente* cli;
        std::string error;  // empty: collected
    };
    using enum TipoComprobante;
    // The identification rule starts at exactly 10000000.00 and ignores tickets. The two
    // configured limits refuse only what is above them, so a ticket of 100000.00 passes a limit of
    // 100000. The ticket limit holds even for a client with a document; the other one is for
    // invoices without one. The last case breaks two rules at once to fix their order.
    const std::vector<Caso> casos = {
        {FACTURA_B, "10000000.00", 0, 0, nullptr, ARCA},
        {FACTURA_B, "10000000.00", 0, 0, &sin_doc, ARCA},
        {FACTURA_B, "9999999.99", 0, 0, nullptr, ""},
        {FACTURA_B, "10000000.00", 0, 0, &con_doc, ""},
        {TICKET, "10000000.00", 0, 0, nullptr, ""},
        {TICKET, "150000.00", 100000, 0, &con_doc,
         "El total de la venta ($ 150.000,00) supera el monto máximo permitido para Ticket ($100.000) — emitila como factura."},
        {TICKET, "100000.00", 100000, 0, nullptr, ""},
        {FACTURA_B, "150000.00", 100000, 0, nullptr, ""},
        {FACTURA_B, "1234567.01", 0, 1234567, &sin_doc,
         "El total de la venta ($ 1.234.567,01) supera el monto máximo para Consumidor Final sin identificar ($1.234.567) — "
         "asigná un cliente con documento antes de cobrar."},
        {TICKET, "1234567.00", 0, 1234567, nullptr, ""},
        {TICKET, "1234567.01", 0, 1234567, &con_doc, ""},
        {FACTURA_B, "10000000.00", 0, 1, nullptr, ARCA},  // the first limit is checked first
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(n++);
        config.facturacion->monto_maximo_ticket = c.maximo_ticket;
        config.facturacion->monto_maximo_ticket_consumidor_final = c.maximo_cf;
        Venta v = service.iniciar_venta(admin, caja, 1, c.cli ? std::optional(*c.cli) : std::nullopt, c.tipo);
        // Only the copy in the cart gets the price of the case, so one stored product serves for
        // every total.
        Producto precio = caro;
        precio.precio_venta = Dinero(c.total);
        service.agregar_item(v, precio, Decimal(1), admin);
        // Guards the table: with any other total the limits would not be tried at the value the
        // case names.
        ASSERT_EQ(v.calcular_total(), Dinero(c.total));
        const std::vector<Pago> pagos{pago(tarjeta, c.total)};
        if (c.error.empty()) {
            EXPECT_NO_THROW(service.cobrar(v, caja, admin, pagos));
        } else {
            EXPECT_EQ(rechazo_cc<ComprobanteInvalidoError>([&] { service.cobrar(v, caja, admin, pagos); }), c.error);
            // The refusal comes before the cart is touched, so it can be corrected and collected
            // again.
            EXPECT_EQ(v.estado, EstadoVenta::BORRADOR);
        }
    }
}

TEST_F(VentaServiceTest, LaParteACuentaCorrienteVerificaClienteYLimiteYCargaElLibro) {
    const Cliente ana = cliente("Ana", "1000.00");
    const std::vector<Pago> pagos{pago(efectivo, "100"), pago(a_cuenta, "150")};
    Venta sin_cliente = carrito({{&cafe, "1"}});
    EXPECT_EQ(rechazo_cc<ComprobanteInvalidoError>([&] { service.cobrar(sin_cliente, caja, admin, pagos); }),
              "No se puede vender a cuenta corriente sin asignar un cliente");
    Venta fantasma = carrito({{&cafe, "1"}});
    // The cart names a client that is not stored. The service has to look the client up rather
    // than trust that an id is present.
    fantasma.cliente_id = 9999;
    EXPECT_EQ(rechazo_cc<ComprobanteInvalidoError>([&] { service.cobrar(fantasma, caja, admin, pagos); }),
              "El cliente de la venta no existe");
    // Five at 250.00 make 1250.00 on account, above Ana's limit of 1000.00.
    Venta mucho = carrito({{&cafe, "5"}}, ana);
    EXPECT_FALSE(rechazo_cc<LimiteCreditoExcedidoError>([&] {
                     service.cobrar(mucho, caja, admin, {pago(a_cuenta, "1250")});
                 }).empty());
    // The sale condition and the payments go to the cart only once the collection succeeds, so
    // this cart still looks untouched.
    EXPECT_EQ(mucho.condicion_venta, CondicionVenta::CONTADO);
    EXPECT_TRUE(mucho.pagos.empty());

    Venta fiada = carrito({{&cafe, "1"}}, ana);
    // The payments add up to 300 against a total of 250. The change of 50 is taken from the cash
    // although it comes second, so the full 200 goes to the account.
    const auto [guardada, vuelto] = service.cobrar(fiada, caja, admin, {pago(a_cuenta, "200"), pago(efectivo, "100")});
    EXPECT_EQ(vuelto, Dinero("50.00"));
    EXPECT_EQ(guardada.condicion_venta, CondicionVenta::CUENTA_CORRIENTE);
    // After a success the caller's cart is brought up to date as well, not just the returned sale.
    EXPECT_EQ(fiada.condicion_venta, CondicionVenta::CUENTA_CORRIENTE);
    EXPECT_EQ(cuenta_service.saldo(*ana.id), Dinero("200.00"));
    EXPECT_EQ(leer("SELECT group_concat(tipo || '|' || printf('%.2f', monto) || '|' || concepto, ',')"
                   " FROM movimientos_cuenta_corriente WHERE venta_id = ?",
                   *guardada.id),
              "cargo|200.00|Venta #" + std::to_string(guardada.numero));
    EXPECT_EQ(leer("SELECT group_concat(printf('%.2f', monto), ',') FROM movimientos_caja WHERE venta_id = ?",
                   *guardada.id),
              "50.00");
}

TEST_F(VentaServiceTest, UnaComandaSeCobraConSusPagosParcialesYMueveStockDeLasLineasDeMenu) {
    const Producto diez_mil = producto("Parrillada", "10000.00", "10");
    Venta comanda = service.iniciar_comanda(admin, 1, 4);
    service.agregar_item(comanda, diez_mil, Decimal(1), admin);
    service.agregar_item(comanda, medialuna, Decimal(2), admin);
    comanda.items[1].incluido_en_menu = true;  // free inside a menu, still leaves the stock
    // The order has no register yet. It gets one here, with a partial payment, and is saved
    // through the repository, so no cash movement exists for the 3000 before the collection.
    comanda.caja_id = caja.id();
    comanda.estado = EstadoVenta::PARCIALMENTE_PAGADA;
    comanda.pagos = {pago(efectivo, "3000")};
    comanda = ventas.guardar(comanda);
    ctx->commit();

    // The list must contain what was already paid plus the new payment: 3000 + 7000 covers the
    // 10000.00. The two items inside the menu add nothing to that total.
    std::vector<Pago> pagos = comanda.pagos;
    pagos.push_back(pago(tarjeta, "7000"));
    const auto [guardada, vuelto] = service.cobrar(comanda, caja, admin, pagos);
    EXPECT_EQ(vuelto, Dinero("0"));
    EXPECT_EQ(guardada.id, comanda.id);
    EXPECT_EQ(guardada.estado, EstadoVenta::CONFIRMADA);
    EXPECT_EQ(guardada.pagos.size(), 2u);
    // The earlier cash payment enters the register now, once, and the card payment adds no
    // movement.
    EXPECT_EQ(leer("SELECT group_concat(printf('%.2f', monto), ',') FROM movimientos_caja WHERE venta_id = ?",
                   *guardada.id),
              "3000.00");
    // The free items leave the stock like any other: 10 − 1 = 9 and 100 − 2 = 98.
    EXPECT_EQ(stock(diez_mil), Decimal(9));
    EXPECT_EQ(stock(medialuna), Decimal(98));
    EXPECT_EQ(leer("SELECT group_concat(tipo || '|' || printf('%.3f', cantidad) || '|' || motivo, ',')"
                   " FROM stock_movimientos WHERE referencia_id = ?",
                   *guardada.id),
              "venta|1.000|Venta #" + std::to_string(guardada.numero) + ",venta|2.000|Venta #" +
                  std::to_string(guardada.numero));

    // The stored order is read back: a stale copy is not collected twice.
    Venta vieja = comanda;
    // The copy claims to be unpaid while the stored row says confirmed, and the stored row has to
    // win.
    vieja.estado = EstadoVenta::A_PAGAR;
    EXPECT_EQ(rechazo_cc<ComprobanteInvalidoError>([&] { service.cobrar(vieja, caja, admin, pagos); }),
              "La venta ya fue cobrada");
}

TEST_F(VentaServiceTest, CobrarEfectivoUsaLaPrimeraFormaDeTipoEfectivo) {
    Venta v = carrito({{&cafe, "2"}});
    // Only the amount handed over is given. The service finds the cash method itself, and 1000 for
    // a total of 500 leaves 500 as the stored payment.
    const auto [guardada, vuelto] = service.cobrar_efectivo(v, caja, cajero, Dinero("1000"));
    EXPECT_EQ(vuelto, Dinero("500.00"));
    ASSERT_EQ(guardada.pagos.size(), 1u);
    EXPECT_EQ(guardada.pagos[0].forma_pago_id, efectivo);
    EXPECT_EQ(guardada.pagos[0].monto, Dinero("500.00"));

    // Takes the cash type away from every payment method, so the search for one comes back empty.
    ctx->preparar("UPDATE formas_pago SET tipo = 'otro' WHERE tipo = 'efectivo'").ejecutar();
    ctx->commit();
    Venta otra = carrito({{&cafe, "1"}});
    EXPECT_EQ(rechazo_cc<ComprobanteInvalidoError>([&] { service.cobrar_efectivo(otra, caja, cajero, Dinero("250")); }),
              "No hay una forma de pago de tipo 'efectivo' cargada");

    const Usuario inventario = usuario("inv", "Inventario");
    // The same cart serves several refusals in a row, which works because each of them leaves it a
    // draft.
    EXPECT_EQ(rechazo_cc<PermisoDenegadoError>([&] { service.cobrar(otra, caja, inventario, {pago(tarjeta, "250")}); }),
              Autorizador::mensaje_rechazo(permisos::VENTAS_COBRAR));
    Venta vacia = carrito({});
    EXPECT_EQ(rechazo_cc<ComprobanteInvalidoError>([&] { service.cobrar(vacia, caja, cajero, {}); }),
              "No se puede confirmar una venta sin ítems");
    // One cent short of 250.00 is enough to refuse the collection.
    EXPECT_EQ(rechazo_cc<ComprobanteInvalidoError>([&] { service.cobrar(otra, caja, cajero, {pago(tarjeta, "249.99")}); }),
              "La suma de los pagos es menor al total de la venta");
}

TEST_F(VentaServiceTest, UnaFallaEnCualquierEscrituraDelCobroNoDejaNadaYElCarritoSeVuelveACobrar) {
    const Cliente ana = cliente("Ana");
    // Each entry is a write that a collection with cash and account parts performs. The ventas
    // table is listed twice because a single collection both inserts the row and updates it.
    const Falla fallas[] = {{"ventas", "INSERT"},           {"ventas", "UPDATE"},
                            {"venta_detalle", "INSERT"},    {"venta_pagos", "INSERT"},
                            {"productos", "UPDATE"},        {"stock_movimientos", "INSERT"},
                            {"movimientos_caja", "INSERT"}, {"cajas", "UPDATE"},
                            {"movimientos_cuenta_corriente", "INSERT"}, {"auditoria", "INSERT"}};
    // The step inside the transaction writes a row of its own, as the record of promotion use does.
    const auto registrar_uso = [&](const Venta& guardada) {
        // The step gets a sale that already has its id, and it shares the transaction, so its row
        // has to vanish when a later write fails.
        auditoria.registrar(*admin.id, "registrar_aplicacion", "venta", *guardada.id);
    };
    for (const Falla& f : fallas) {
        SCOPED_TRACE(std::string(f.evento) + " " + f.tabla);
        Venta v = carrito({{&cafe, "2"}, {&medialuna, "1"}}, ana);
        // The total is 2 × 250 + 125 = 625 and the payments are 700, so the change is 75. Cash and
        // account are both used in order to reach every table in the list.
        const std::vector<Pago> pagos{pago(efectivo, "500"), pago(a_cuenta, "200")};
        const std::string antes = conteos() + registros();
        falla_en(f.tabla, f.evento);
        EXPECT_ANY_THROW(service.cobrar(v, caja, admin, pagos, registrar_uso));
        // The trigger has to go before the retry, which would otherwise fail in the same way.
        sin_falla();
        EXPECT_EQ(conteos() + registros(), antes);
        EXPECT_FALSE(ctx->en_transaccion());
        EXPECT_EQ(v.estado, EstadoVenta::BORRADOR);
        EXPECT_EQ(v.condicion_venta, CondicionVenta::CONTADO);
        EXPECT_TRUE(v.pagos.empty());
        // An id left over from the insert that was rolled back would point at a row that does not
        // exist, and the retry could not store the cart as new.
        EXPECT_FALSE(v.id);

        const auto [guardada, vuelto] = service.cobrar(v, caja, admin, pagos, registrar_uso);
        EXPECT_EQ(vuelto, Dinero("75.00"));
        // Exactly one record: the failed attempt left none behind and the retry wrote its own.
        EXPECT_EQ(contar("SELECT COUNT(*) FROM auditoria WHERE accion = 'registrar_aplicacion' AND entidad_id = " +
                         std::to_string(*guardada.id)),
                  1);
    }

    Venta v = carrito({{&cafe, "1"}});
    const std::string antes = conteos();
    EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] {
                  // An error thrown by the caller's step reaches the caller with its own type and
                  // text, and it undoes the whole collection just as a failed write does.
                  service.cobrar(v, caja, admin, {pago(tarjeta, "250")},
                                 [](const Venta&) { throw DatosInvalidosError("promoción borrada"); });
              }),
              "promoción borrada");
    EXPECT_EQ(conteos(), antes);

    // A line whose VAT rate is not supported is refused while storing.
    v.items[0].alicuota_iva = Decimal(19);
    EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { service.cobrar(v, caja, admin, {pago(tarjeta, "250")}); }),
              "La alícuota IVA del producto no está soportada.");
    EXPECT_EQ(conteos(), antes);
    // With a supported rate the same cart goes through, so neither earlier refusal has damaged it.
    v.items[0].alicuota_iva = Decimal(21);
    EXPECT_NO_THROW(service.cobrar(v, caja, admin, {pago(tarjeta, "250")}));

    // A register closed since the cart started refuses the cash movement.
    Caja cerrada = *caja_service.obtener_por_id(*caja.id());
    // Closing changes the stored register and the cerrada copy. The caja object passed to the
    // collection still dates from when it was open, so the refusal has to come from the stored
    // state.
    caja_service.cerrar_caja(cerrada, cerrada.calcular_monto_esperado(), admin);
    Venta tarde = carrito({});
    tarde.caja_id = caja.id();
    service.agregar_item(tarde, cafe, Decimal(1), admin);
    EXPECT_EQ(rechazo_cc<CajaCerradaError>([&] { service.cobrar(tarde, caja, admin, {pago(efectivo, "250")}); }),
              "No se pueden registrar movimientos en una caja que no está abierta");
}

// ---- annulment and conversion

TEST_F(VentaServiceTest, AnularDevuelveStockEfectivoConCajaAbiertaYLaCuentaCorrienteSiempre) {
    const Cliente ana = cliente("Ana");
    Venta v = carrito({{&cafe, "4"}}, ana);
    const Venta cobrada = service.cobrar(v, caja, admin, {pago(efectivo, "600"), pago(a_cuenta, "400")}).venta;
    const std::string n = std::to_string(cobrada.numero);
    EXPECT_EQ(stock(cafe), Decimal(96));
    EXPECT_EQ(cuenta_service.saldo(*ana.id), Dinero("400"));

    // The reason is given with blanks around it to show both uses: the sale stores it trimmed,
    // while the audit record further down keeps it as typed.
    const Venta anulada = service.anular_venta(cobrada, "  cliente arrepentido ", admin, caja);
    EXPECT_EQ(anulada.estado, EstadoVenta::ANULADA);
    EXPECT_EQ(anulada.motivo_anulacion, "cliente arrepentido");
    // Annulment returns a new sale, and the object passed in keeps its old state. Callers must go
    // on with the returned one.
    EXPECT_EQ(cobrada.estado, EstadoVenta::CONFIRMADA);
    EXPECT_EQ(stock(cafe), Decimal(100));
    EXPECT_EQ(cuenta_service.saldo(*ana.id), Dinero("0"));
    // The original entry stays and an opposite one of the same amount is added, so the history
    // still shows both. The account and the stock are undone in the same way.
    EXPECT_EQ(leer("SELECT group_concat(tipo || '|' || printf('%.2f', monto) || '|' || concepto, ',')"
                   " FROM movimientos_caja WHERE venta_id = ?",
                   *cobrada.id),
              "venta|600.00|Venta #" + n + " — Efectivo,egreso|600.00|Anulación de venta #" + n);
    EXPECT_EQ(leer("SELECT group_concat(tipo || '|' || printf('%.2f', monto) || '|' || concepto, ',')"
                   " FROM movimientos_cuenta_corriente WHERE venta_id = ?",
                   *cobrada.id),
              "cargo|400.00|Venta #" + n + ",pago|400.00|Anulación de venta #" + n);
    EXPECT_EQ(leer("SELECT group_concat(tipo || '|' || motivo, ',') FROM stock_movimientos WHERE referencia_id = ?"
                   " AND tipo = 'anulacion_venta'",
                   *cobrada.id),
              "anulacion_venta|Anulación de venta #" + n);
    EXPECT_EQ(auditoria_json("anular_venta"),
              "{\"motivo\": \"  cliente arrepentido \", \"numero\": " + n + ", \"total\": \"$ 1.000,00\"}");

    // Without an open register, and paid by card: stock and state only.
    Venta otra = carrito({{&cafe, "1"}, {&medialuna, "1"}});
    const Venta efectivo_solo = service.cobrar(otra, caja, admin, {pago(efectivo, "375")}).venta;
    Venta tercera = carrito({{&cafe, "1"}});
    const Venta con_tarjeta = service.cobrar(tercera, caja, admin, {pago(tarjeta, "250")}).venta;
    // Counted after both collections, so an equal count at the end proves that neither annulment
    // moved cash.
    const int64_t movimientos = contar("SELECT COUNT(*) FROM movimientos_caja");
    // The sale was paid in cash, but with no register given there is nowhere to take it from. It
    // is annulled all the same and the stock comes back.
    service.anular_venta(efectivo_solo, "error", admin, std::nullopt);
    Caja cerrada = *caja_service.obtener_por_id(*caja.id());
    // The other sale is annulled with a closed register, and its card payment needs no cash
    // returned, so the closure does not get in the way.
    cerrada = caja_service.cerrar_caja(cerrada, cerrada.calcular_monto_esperado(), admin);
    service.anular_venta(con_tarjeta, "error", admin, cerrada);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM movimientos_caja"), movimientos);
    EXPECT_EQ(stock(cafe), Decimal(100));
    EXPECT_EQ(stock(medialuna), Decimal(100));
    EXPECT_EQ(estados(), "anulada/ticket,anulada/ticket,anulada/ticket");
}

TEST_F(VentaServiceTest, AnularYConvertirRechazanEnOrdenAntesDeEscribir) {
    const Cliente ana = cliente("Ana");
    Cliente con_doc = cliente("Empresa");
    con_doc.nro_doc = "30712345678";
    con_doc.condicion_iva = CondicionIva::RESPONSABLE_INSCRIPTO;
    con_doc = clientes.guardar(con_doc);
    ctx->commit();
    const Cliente consumidor = *clientes.obtener_predeterminado();
    Venta v = carrito({{&cafe, "1"}});
    const Venta ticket = service.cobrar(v, caja, admin, {pago(efectivo, "250")}).venta;
    // The variants differ from the stored ticket in memory only, so these refusals depend on the
    // object passed in.
    Venta factura = ticket;
    factura.tipo_comprobante = TipoComprobante::FACTURA_B;
    Venta anulada = ticket;
    anulada.estado = EstadoVenta::ANULADA;
    Venta borrador = carrito({{&cafe, "1"}});
    borrador.estado = EstadoVenta::CONFIRMADA;  // never stored

    struct Caso {
        const char* nombre;
        std::function<void()> hacer;
        std::string mensaje;
    };
    using enum TipoComprobante;
    // Annulment refuses an invoice, a sale that is not confirmed, one that was never stored and a
    // reason made of blanks. Conversion needs a confirmed ticket, an invoice as the target and a
    // client who may receive that type: the default client is refused for FACTURA_A, yet the same
    // client is accepted for FACTURA_B below.
    const std::vector<Caso> comprobante = {
        {"factura", [&] { service.anular_venta(factura, "x", admin, caja); },
         "La venta fiscal requiere una Nota de Crédito. No se puede anular mediante el circuito comercial de tickets."},
        {"anulada", [&] { service.anular_venta(anulada, "x", admin, caja); }, "Solo se puede anular una venta confirmada"},
        {"sin guardar", [&] { service.anular_venta(borrador, "x", admin, caja); }, "Solo se puede anular una venta confirmada"},
        {"blancos", [&] { service.anular_venta(ticket, "   ", admin, caja); }, "La anulación de una venta requiere un motivo"},
        {"convertir anulada", [&] { service.convertir_a_factura(anulada, con_doc, FACTURA_A, admin); },
         "Solo se puede convertir una venta confirmada"},
        {"convertir factura", [&] { service.convertir_a_factura(factura, con_doc, FACTURA_A, admin); },
         "Solo se puede convertir un comprobante de tipo Ticket"},
        {"a nota", [&] { service.convertir_a_factura(ticket, con_doc, NOTA_CREDITO, admin); },
         "El nuevo tipo debe ser una factura electrónica"},
        {"a ticket", [&] { service.convertir_a_factura(ticket, con_doc, TICKET, admin); },
         "El nuevo tipo debe ser una factura electrónica"},
        {"sin documento", [&] { service.convertir_a_factura(ticket, ana, FACTURA_A, admin); },
         "El cliente no puede recibir un comprobante de tipo factura_a"},
        {"consumidor final", [&] { service.convertir_a_factura(ticket, consumidor, FACTURA_A, admin); },
         "El cliente no puede recibir un comprobante de tipo factura_a"},
    };
    for (const Caso& c : comprobante) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(rechazo_cc<ComprobanteInvalidoError>(c.hacer), c.mensaje);
    }
    // This invoice would be refused for its type as well, so the permission error shows that
    // permissions are checked first. The conversion below is tried in the same way.
    EXPECT_EQ(rechazo_cc<PermisoDenegadoError>([&] { service.anular_venta(factura, "x", cajero, caja); }),
              Autorizador::mensaje_rechazo(permisos::VENTAS_ANULAR));
    EXPECT_EQ(rechazo_cc<PermisoDenegadoError>([&] { service.convertir_a_factura(factura, con_doc, FACTURA_A, cajero); }),
              Autorizador::mensaje_rechazo(permisos::VENTAS_FACTURAR));

    const Venta convertida = service.convertir_a_factura(ticket, consumidor, FACTURA_B, admin);
    EXPECT_EQ(convertida.tipo_comprobante, FACTURA_B);
    EXPECT_EQ(convertida.cliente_id, consumidor.id);
    // Conversion changes the type and the client of the same sale. Its payments and number stay,
    // so it is not collected a second time.
    EXPECT_EQ(convertida.pagos.size(), 1u);
    EXPECT_EQ(convertida.numero, ticket.numero);
    EXPECT_EQ(auditoria_json("convertir_a_factura"),
              "{\"tipo_anterior\": \"ticket\", \"tipo_nuevo\": \"factura_b\", \"cliente_id\": " +
                  std::to_string(*consumidor.id) + "}");
    // Once converted, the sale is fiscal and can no longer be annulled as a ticket.
    EXPECT_EQ(rechazo_cc<ComprobanteInvalidoError>([&] { service.anular_venta(convertida, "x", admin, caja); }),
              "La venta fiscal requiere una Nota de Crédito. No se puede anular mediante el circuito comercial de tickets.");
}

TEST_F(VentaServiceTest, UnaFallaEnCualquierEscrituraDeLaAnulacionNoDejaNada) {
    const Cliente ana = cliente("Ana");
    Venta v = carrito({{&cafe, "2"}, {&medialuna, "1"}}, ana);
    // The total of 625 is split into 400 in cash and 225 on account, so the annulment has to write
    // to both the register and the ledger.
    const Venta cobrada = service.cobrar(v, caja, admin, {pago(efectivo, "400"), pago(a_cuenta, "225")}).venta;
    const Falla fallas[] = {{"ventas", "UPDATE"},           {"productos", "UPDATE"},
                            {"stock_movimientos", "INSERT"}, {"movimientos_caja", "INSERT"},
                            {"cajas", "UPDATE"},             {"movimientos_cuenta_corriente", "INSERT"},
                            {"auditoria", "INSERT"},         {"sync_pendientes", "INSERT"}};
    for (const Falla& f : fallas) {
        SCOPED_TRACE(std::string(f.evento) + " " + f.tabla);
        const std::string antes = conteos() + registros();
        falla_en(f.tabla, f.evento);
        // The same confirmed sale is used for every failure, which works only if each attempt is
        // rolled back completely.
        EXPECT_ANY_THROW(service.anular_venta(cobrada, "error", admin, caja));
        sin_falla();
        EXPECT_EQ(conteos() + registros(), antes);
        EXPECT_FALSE(ctx->en_transaccion());
    }
    // With the trigger gone the annulment succeeds, so the failed attempts did not leave the sale
    // blocked or half undone.
    EXPECT_EQ(service.anular_venta(cobrada, "error", admin, caja).estado, EstadoVenta::ANULADA);
}

}  // namespace
}  // namespace varnel
