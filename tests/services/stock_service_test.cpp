/*
 * Runs the stock service against a test data base and checks the three things one operation
 * leaves: the stock in the product object, the stored stock, and the movement that records the
 * change. Sales, purchases and transfers leave their transaction open, so the tests commit or roll
 * back after them, while manual adjustments, annulments and inventories commit on their own.
 * Refused operations are compared with the committed data taken before them. The repository is
 * called directly where a test needs a state the service would refuse to create, and the last test
 * repeats adjustments from two threads with a context apiece.
 */
#include "services/stock_service.h"

#include <thread>

#include "servicios_catalogo_fixture.h"

namespace varnel::pruebas {
namespace {

using Tipo = TipoMovimientoStock;

// Adds nothing to the catalogue fixture. It gives these tests a suite name of their own, and every
// TEST_F builds a new fixture object.
class StockServiceTest : public ServiciosCatalogoTest {};

// Marks a committed movement as copied from another terminal.
void fijar_origen(Contexto& ctx, int64_t movimiento_id, const char* origen) {
    // The service has no operation here that writes another origin, so the row is changed
    // directly. The commit closes the transaction of the update, and the next service call starts
    // without one pending.
    ctx.preparar("UPDATE stock_movimientos SET origen = ? WHERE id = ?").vincular_todos(origen, movimiento_id).ejecutar();
    ctx.commit();
}

TEST_F(StockServiceTest, CadaOperacionEscribeSuTipoYMueveEnSuSentido) {
    struct Caso {
        const char* nombre;
        std::function<Producto&(StockService&, Producto&, const Usuario&)> operar;
        Tipo tipo;
        const char* stock_final;  // from 10
        std::optional<int64_t> referencia;
        std::optional<std::string> motivo;
        // True when the operation commits by itself. When false, the movement stays in the
        // caller's open transaction and is lost unless the caller commits.
        bool confirma;
    };
    // The lambdas hold this by reference, so it has to outlive the table. Every case moves 3 from
    // a stock of 10, which leaves 7 for an outgoing kind and 13 for an incoming one.
    const Decimal tres(3);
    const Caso casos[] = {
        {"venta", [&](StockService& s, Producto& p, const Usuario& u) -> Producto& { return s.descontar_por_venta(p, tres, 7, u, false, "Venta #7"); },
         Tipo::VENTA, "7", 7, "Venta #7", false},
        {"anulacion venta", [&](StockService& s, Producto& p, const Usuario& u) -> Producto& { return s.revertir_por_anulacion_venta(p, tres, 7, u); },
         Tipo::ANULACION_VENTA, "13", 7, std::nullopt, false},
        {"compra", [&](StockService& s, Producto& p, const Usuario& u) -> Producto& { return s.ingresar_por_compra(p, tres, 8, u, " Compra 1 "); },
         Tipo::COMPRA, "13", 8, " Compra 1 ", false},
        {"anulacion compra", [&](StockService& s, Producto& p, const Usuario& u) -> Producto& { return s.revertir_por_anulacion_compra(p, tres, 8, u); },
         Tipo::ANULACION_COMPRA, "7", 8, std::nullopt, false},
        {"salida", [&](StockService& s, Producto& p, const Usuario& u) -> Producto& { return s.egresar_por_transferencia(p, tres, 9, u); },
         Tipo::TRANSFERENCIA_SALIDA, "7", 9, std::nullopt, false},
        {"entrada", [&](StockService& s, Producto& p, const Usuario& u) -> Producto& { return s.ingresar_por_transferencia(p, tres, 9, u); },
         Tipo::TRANSFERENCIA_ENTRADA, "13", 9, std::nullopt, false},
        {"ajuste +", [&](StockService& s, Producto& p, const Usuario& u) -> Producto& { return s.ajustar_manual(p, tres, "Conteo", u); },
         Tipo::AJUSTE_POSITIVO, "13", std::nullopt, "Conteo", true},
        {"ajuste -", [&](StockService& s, Producto& p, const Usuario& u) -> Producto& { return s.ajustar_manual(p, -tres, "Conteo", u); },
         Tipo::AJUSTE_NEGATIVO, "7", std::nullopt, "Conteo", true},
        {"merma", [&](StockService& s, Producto& p, const Usuario& u) -> Producto& { return s.ajustar_manual(p, -tres, "Vencido", u, Tipo::MERMA); },
         Tipo::MERMA, "7", std::nullopt, "Vencido", true},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A new product per case keeps the starting stock at 10 and its history at exactly one
        // movement, whatever the earlier cases wrote.
        Producto p = producto("P" + std::to_string(++n), "Pan", "10");
        Producto& devuelto = c.operar(stock, p, admin);
        // The operation updates the object it was given and returns that same object, so the
        // caller's copy carries the new stock even before the commit.
        EXPECT_EQ(&devuelto, &p);
        EXPECT_EQ(p.stock_actual, Decimal(c.stock_final));
        EXPECT_EQ(ctx->en_transaccion(), !c.confirma);
        if (!c.confirma) ctx->commit();
        EXPECT_EQ(stock_de(*p.id), Decimal(c.stock_final));
        const auto lista = movimientos.listar_por_producto(*p.id);
        ASSERT_EQ(lista.size(), 1u);
        const auto& m = lista[0];
        EXPECT_EQ(m.tipo, c.tipo);
        // The quantity is stored without sign, also for outgoing kinds: a sale of 3 keeps cantidad
        // 3, and the direction shows in the kind and in the step from 10 to 7.
        EXPECT_EQ(m.cantidad, tres);
        EXPECT_EQ(m.stock_anterior, Decimal(10));
        EXPECT_EQ(m.stock_resultante, Decimal(c.stock_final));
        EXPECT_EQ(m.referencia_id, c.referencia);
        // The motive is stored as it was passed: the purchase keeps the blanks around " Compra 1
        // ".
        EXPECT_EQ(m.motivo, c.motivo);
        EXPECT_EQ(m.usuario_id, admin.id);
        EXPECT_EQ(m.origen, "local");
    }
}

// The fifth argument of a sale is what lets it go below zero: with true, 1 - 3 is stored as -2.
// Left out, the same quantity against a stock of 2 is refused.
TEST_F(StockServiceTest, VentaConYSinForzar) {
    Producto p = producto("1", "Pan", "1");
    stock.descontar_por_venta(p, Decimal(3), std::nullopt, admin, true);
    ctx->commit();
    EXPECT_EQ(p.stock_actual, Decimal(-2));
    const auto m = movimientos.listar_por_producto(*p.id).at(0);
    EXPECT_EQ(m.stock_anterior, Decimal(1));
    EXPECT_EQ(m.stock_resultante, Decimal(-2));
    EXPECT_EQ(m.referencia_id, std::nullopt);

    Producto q = producto("2", "Queso", "2");
    const std::string antes = catalogo_confirmado();
    EXPECT_EQ(test::mensaje_de<StockInsuficienteError>([&] { stock.descontar_por_venta(q, Decimal(3), 5, admin); }),
              "Stock insuficiente para 'Queso': disponible 2.000, solicitado 3");
    // A sale works in its caller's transaction, so ending it after a refusal is up to the caller.
    // The comparison that follows then has nothing pending.
    ctx->rollback();
    EXPECT_EQ(catalogo_confirmado(), antes);
    EXPECT_EQ(q.stock_actual, Decimal(2));

    // Taking out more than there is never refuses for the other outgoing kinds.
    stock.revertir_por_anulacion_compra(q, Decimal(5), 1, admin);
    ctx->commit();
    // 2 - 5 gives -3, stored although this call has no argument to force it.
    EXPECT_EQ(stock_de(*q.id), Decimal(-3));
}

TEST_F(StockServiceTest, AjusteManualRechazadoNoEscribeNada) {
    // The first call below is wrong in three ways at once (no permission, blank motive, quantity
    // zero), so its message shows which check comes first. The next ones correct one fault at a
    // time.
    Producto p = producto("1", "Pan", "1");
    // The permission is checked before the motive, the motive before the quantity.
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { stock.ajustar_manual(p, Decimal(0), " ", cajero); }),
              Autorizador::mensaje_rechazo(permisos::STOCK_AJUSTAR));
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { stock.ajustar_manual(p, Decimal(0), " \t", admin); }),
              "El motivo es obligatorio para un ajuste manual de stock");
    // Zero is judged by value, not by how it is written: "0.000" is refused just as 0 is.
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { stock.ajustar_manual(p, Decimal("0.000"), "x", admin); }),
              "La cantidad del ajuste debe ser distinta de cero");
    // 1 - 1.001 is -0.001, below zero by a single thousandth, which is enough to refuse.
    EXPECT_EQ(rechazo<StockInsuficienteError>([&] { stock.ajustar_manual(p, Decimal("-1.001"), "x", admin); }),
              "El ajuste dejaría el stock en negativo");
    EXPECT_EQ(p.stock_actual, Decimal(1));
    // Exactly zero is allowed.
    stock.ajustar_manual(p, Decimal(-1), "x", admin);
    EXPECT_EQ(stock_de(*p.id), Decimal(0));
}

// A manual adjustment of a given kind goes the way the kind always goes: every kind against both
// signs, from a stock of 5. Refusals store nothing.
TEST_F(StockServiceTest, UnAjusteManualDeUnTipoSoloVaEnSuSentido) {
    using Tipo = TipoMovimientoStock;
    const std::string SOLO_DESCUENTA = "' solo puede descontar stock";
    const std::string SOLO_SUMA = "' solo puede sumar stock";
    // Each expected text is either the final stock with three decimals or the message of the
    // refusal, so one string comparison covers both outcomes. MERMA from 5, for example, gives
    // "3.000" with -2 and the "solo puede descontar" message with +2.
    const struct {
        Tipo tipo;
        std::string con_mas_dos;
        std::string con_menos_dos;
    } casos[] = {
        {Tipo::COMPRA, "7.000", "Un movimiento de tipo 'compra" + SOLO_SUMA},
        {Tipo::DEVOLUCION_CLIENTE, "7.000", "Un movimiento de tipo 'devolucion_cliente" + SOLO_SUMA},
        {Tipo::AJUSTE_POSITIVO, "7.000", "Un movimiento de tipo 'ajuste_positivo" + SOLO_SUMA},
        {Tipo::INVENTARIO, "7.000", "Un movimiento de tipo 'inventario" + SOLO_SUMA},
        {Tipo::TRANSFERENCIA_ENTRADA, "7.000", "Un movimiento de tipo 'transf_entrada" + SOLO_SUMA},
        {Tipo::ANULACION_VENTA, "7.000", "Un movimiento de tipo 'anulacion_venta" + SOLO_SUMA},
        {Tipo::VENTA, "Un movimiento de tipo 'venta" + SOLO_DESCUENTA, "3.000"},
        {Tipo::DEVOLUCION_PROVEEDOR, "Un movimiento de tipo 'devolucion_proveedor" + SOLO_DESCUENTA, "3.000"},
        {Tipo::AJUSTE_NEGATIVO, "Un movimiento de tipo 'ajuste_negativo" + SOLO_DESCUENTA, "3.000"},
        {Tipo::MERMA, "Un movimiento de tipo 'merma" + SOLO_DESCUENTA, "3.000"},
        {Tipo::ROTURA, "Un movimiento de tipo 'rotura" + SOLO_DESCUENTA, "3.000"},
        {Tipo::VENCIMIENTO, "Un movimiento de tipo 'vencimiento" + SOLO_DESCUENTA, "3.000"},
        {Tipo::CONSUMO_INTERNO, "Un movimiento de tipo 'consumo_interno" + SOLO_DESCUENTA, "3.000"},
        {Tipo::TRANSFERENCIA_SALIDA, "Un movimiento de tipo 'transf_salida" + SOLO_DESCUENTA, "3.000"},
        {Tipo::ANULACION_COMPRA, "Un movimiento de tipo 'anulacion_compra" + SOLO_DESCUENTA, "3.000"},
        {Tipo::ANULACION_AJUSTE, "Un ajuste manual no puede ser de tipo 'anulacion_ajuste'",
         "Un ajuste manual no puede ser de tipo 'anulacion_ajuste'"},
    };
    int codigo = 0;
    for (const auto& c : casos) {
        for (const auto& [cambio, esperado] : {std::pair{"2", c.con_mas_dos}, std::pair{"-2", c.con_menos_dos}}) {
            SCOPED_TRACE(to_string(c.tipo) + " " + cambio);
            // Each pair of kind and sign gets its own product, so a change accepted for one pair
            // cannot alter the 5 the next one starts from.
            Producto p = producto(std::to_string(++codigo), "Harina", "5");
            std::string obtenido;
            try {
                stock.ajustar_manual(p, Decimal(cambio), "Conteo", admin, c.tipo);
                // Fixing three decimals makes the text comparable with the table: a stock of 7
                // reads "7.000".
                obtenido = stock_de(*p.id).cuantizar(3).to_string();
                const auto escritos = movimientos.listar_por_producto(*p.id);
                EXPECT_EQ(escritos.size(), 1u);
                // EXPECT_EQ does not stop the test when the list is empty, so the first element is
                // read only after checking that there is one.
                if (!escritos.empty()) { EXPECT_EQ(escritos[0].tipo, c.tipo); }
            } catch (const DatosInvalidosError& e) {
                obtenido = e.what();
                EXPECT_EQ(stock_de(*p.id), Decimal(5));
                EXPECT_TRUE(movimientos.listar_por_producto(*p.id).empty());
                EXPECT_FALSE(ctx->en_transaccion());
            }
            EXPECT_EQ(obtenido, esperado);
        }
    }
}

TEST_F(StockServiceTest, AnularMovimiento) {
    Producto p = producto("1", "Pan", "10");
    stock.ajustar_manual(p, Decimal(-5), "Rotura", admin, Tipo::MERMA);
    const int64_t merma = *movimientos.listar_por_producto(*p.id).at(0).id;

    const StockMovimiento anulacion = stock.anular_movimiento(merma, "Error de carga", admin);
    // Annulling leaves the original movement in place and writes an opposite one that points to it
    // through referencia_id. The loss took the stock from 10 to 5, so its annulment adds 5 and
    // ends at 10.
    EXPECT_EQ(anulacion.tipo, Tipo::ANULACION_AJUSTE);
    EXPECT_EQ(anulacion.referencia_id, merma);
    EXPECT_EQ(anulacion.cantidad, Decimal(5));
    EXPECT_EQ(anulacion.stock_anterior, Decimal(5));
    EXPECT_EQ(anulacion.stock_resultante, Decimal(10));
    EXPECT_EQ(stock_de(*p.id), Decimal(10));

    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { stock.anular_movimiento(merma, "otra vez", admin); }),
              "Este movimiento ya fue anulado");
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { stock.anular_movimiento(*anulacion.id, "x", admin); }),
              "Un movimiento de tipo 'anulacion_ajuste' no se puede anular individualmente");
    // This movement is already annulled and the motive is empty, yet the permission is what gets
    // reported. The next call, by a user who has it, reports the blank motive before the earlier
    // annulment.
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { stock.anular_movimiento(merma, "", editor); }),
              Autorizador::mensaje_rechazo(permisos::STOCK_ANULAR_MOVIMIENTO));
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { stock.anular_movimiento(merma, "  ", admin); }),
              "El motivo es obligatorio para anular un movimiento");
    EXPECT_EQ(rechazo<RegistroNoEncontradoError>([&] { stock.anular_movimiento(999, "x", admin); }),
              "El movimiento 999 no existe");

    stock.descontar_por_venta(p, Decimal(1), 3, admin);
    ctx->commit();
    const int64_t venta = *movimientos.listar_por_producto(*p.id).at(0).id;
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { stock.anular_movimiento(venta, "x", admin); }),
              "Un movimiento de tipo 'venta' no se puede anular individualmente");

    // An inventory income of 4 on a stock of 3 cannot be taken back.
    Producto q = producto("2", "Queso", "0");
    std::vector<ConteoInventario> conteo{{q, Decimal(4)}};
    const int64_t inventario = *stock.generar_ajustes_por_inventario(conteo, admin).at(0).id;
    // The count list holds a copy, so q still says 0 in memory. The adjustment passes because the
    // stored 4 is what counts, and leaves 3. Taking back the income of 4 would then end at -1.
    stock.ajustar_manual(q, Decimal(-1), "x", admin);
    EXPECT_EQ(rechazo<StockInsuficienteError>([&] { stock.anular_movimiento(inventario, "x", admin); }),
              "Anular este movimiento dejaría el stock en negativo");

    for (const char* origen : {"remoto", "conciliacion"}) {
        stock.ajustar_manual(q, Decimal(1), "x", admin);
        const int64_t id = *movimientos.listar_por_producto(*q.id).at(0).id;
        // A positive adjustment made here could be annulled, so the changed origin is the only
        // reason left for the refusal.
        fijar_origen(*ctx, id, origen);
        EXPECT_EQ(rechazo<DatosInvalidosError>([&] { stock.anular_movimiento(id, "x", admin); }),
                  "Este movimiento vino de otra terminal del depósito: se anula desde esa terminal");
    }
}

// The annulment may lie far behind the product's latest movements: it is still found.
TEST_F(StockServiceTest, UnaAnulacionAntiguaSigueImpidiendoOtra) {
    Producto p = producto("1", "Pan", "0");
    stock.ajustar_manual(p, Decimal(2), "x", admin);
    const int64_t ajuste = *movimientos.listar_por_producto(*p.id).at(0).id;
    stock.anular_movimiento(ajuste, "x", admin);
    // These 501 newer movements push the annulment out of the product's latest 500. Purchases do
    // not commit, so the one commit after the loop stores them all.
    for (int i = 0; i < 501; ++i) stock.ingresar_por_compra(p, Decimal(1), i, admin);
    ctx->commit();
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { stock.anular_movimiento(ajuste, "x", admin); }),
              "Este movimiento ya fue anulado");
}

// Two annulments of one movement that both passed the check: the data base keeps one.
TEST_F(StockServiceTest, LaBaseRechazaUnaSegundaAnulacionLocal) {
    Producto p = producto("1", "Pan", "5");
    stock.ajustar_manual(p, Decimal(-1), "x", admin);
    const int64_t ajuste = *movimientos.listar_por_producto(*p.id).at(0).id;
    // Writing through the repository skips the service's check, as if this caller had already
    // passed it. The last argument is the annulled movement, which is what makes the second insert
    // a duplicate.
    movimientos.registrar(*p.id, Tipo::ANULACION_AJUSTE, Decimal(1), admin.id, Decimal(4), Decimal(5), "x", ajuste);
    ctx->commit();
    const std::string antes = catalogo_confirmado();
    EXPECT_EQ(test::mensaje_de<RegistroDuplicadoError>([&] {
                  movimientos.registrar(*p.id, Tipo::ANULACION_AJUSTE, Decimal(1), admin.id, Decimal(5),
                                        Decimal(6), "x", ajuste);
              }),
              "Este movimiento ya fue anulado");
    EXPECT_FALSE(ctx->en_transaccion());
    EXPECT_EQ(catalogo_confirmado(), antes);
    // A copy of another terminal's annulment does not count.
    ctx->preparar("UPDATE stock_movimientos SET origen = 'remoto' WHERE tipo = 'anulacion_ajuste'").ejecutar();
    ctx->commit();
    EXPECT_FALSE(movimientos.tiene_anulacion(ajuste));
    EXPECT_NO_THROW(movimientos.registrar(*p.id, Tipo::ANULACION_AJUSTE, Decimal(1), admin.id, Decimal(5),
                                          Decimal(6), "x", ajuste));
    // The check sees the row just written, still uncommitted, in its own transaction. The rollback
    // then discards it.
    EXPECT_TRUE(movimientos.tiene_anulacion(ajuste));
    ctx->rollback();
}

TEST_F(StockServiceTest, InventarioEnUnLote) {
    Producto a = producto("1", "Pan", "5");
    Producto b = producto("2", "Queso", "5");
    Producto c = producto("3", "Leche", "5");
    std::vector<ConteoInventario> iguales{{a, Decimal(5)}, {b, Decimal("5.000")}};
    EXPECT_TRUE(stock.generar_ajustes_por_inventario(iguales, admin).empty());
    EXPECT_FALSE(ctx->en_transaccion());
    EXPECT_TRUE(movimientos.listar_recientes().empty());

    // Both entries for a are separate copies that say 5, but the last count is compared with the
    // stored 8 left by the first: 8 to 6 is a negative adjustment, where 5 to 6 would have been an
    // income. The count equal to the stock writes nothing, hence three movements for four entries.
    std::vector<ConteoInventario> conteos{{a, Decimal(8)}, {b, Decimal("4.5")}, {c, Decimal(5)}, {a, Decimal(6)}};
    const auto escritos = stock.generar_ajustes_por_inventario(conteos, admin);
    ASSERT_EQ(escritos.size(), 3u);
    EXPECT_EQ(escritos[0].tipo, Tipo::INVENTARIO);
    EXPECT_EQ(escritos[0].cantidad, Decimal(3));
    EXPECT_EQ(escritos[1].tipo, Tipo::AJUSTE_NEGATIVO);
    EXPECT_EQ(escritos[1].cantidad, Decimal("0.5"));
    EXPECT_EQ(escritos[1].motivo, "Inventario físico");
    EXPECT_EQ(escritos[2].tipo, Tipo::AJUSTE_NEGATIVO);  // the product listed twice ends at its last count
    EXPECT_EQ(escritos[2].stock_anterior, Decimal(8));
    EXPECT_EQ(conteos[0].first.stock_actual, Decimal(8));
    EXPECT_EQ(conteos[3].first.stock_actual, Decimal(6));
    EXPECT_EQ(stock_de(*a.id), Decimal(6));
    EXPECT_EQ(stock_de(*b.id), Decimal("4.5"));

    // A failure on the last product leaves nothing of the batch.
    Producto fantasma = producto_nuevo("9", "No guardado");
    // An id without a row makes the second entry fail after the first has its change from 6 to 1
    // to make, so the batch has something to undo.
    fantasma.id = 9999;
    std::vector<ConteoInventario> fallido{{a, Decimal(1)}, {fantasma, Decimal(1)}};
    const std::string antes = catalogo_confirmado();
    EXPECT_ANY_THROW(stock.generar_ajustes_por_inventario(fallido, admin));
    EXPECT_FALSE(ctx->en_transaccion());
    EXPECT_EQ(catalogo_confirmado(), antes);

    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { stock.generar_ajustes_por_inventario(conteos, editor); }),
              Autorizador::mensaje_rechazo(permisos::STOCK_INVENTARIAR));
}

TEST_F(StockServiceTest, ListadosPidenVerProductos) {
    Producto p = producto("1", "Pan", "5");
    Producto q = producto("2", "Queso", "5");
    stock.ajustar_manual(p, Decimal(1), "a", admin);
    // Moving the clock gives the movements different times, so newest first does not depend on a
    // tie. With a limit of 2, "c" and "b" are returned and "a" stays out.
    base.reloj().avanzar(std::chrono::seconds(1));
    stock.ajustar_manual(q, Decimal(1), "b", admin);
    base.reloj().avanzar(std::chrono::seconds(1));
    stock.ajustar_manual(p, Decimal(1), "c", admin);
    const auto recientes = stock.listar_movimientos_recientes(cajero, 2);
    ASSERT_EQ(recientes.size(), 2u);
    EXPECT_EQ(recientes[0].motivo, "c");
    EXPECT_EQ(recientes[0].producto_nombre, "Pan");
    EXPECT_EQ(recientes[0].usuario_nombre, "Nombre de admin");
    EXPECT_EQ(stock.listar_movimientos_de_producto(*p.id, cajero).size(), 2u);
    const Usuario sin_rol = agregar_usuario("nadie", agregar_rol("Nadie").id);
    EXPECT_THROW(stock.listar_movimientos_recientes(sin_rol), PermisoDenegadoError);
    EXPECT_THROW(stock.listar_movimientos_de_producto(*p.id, sin_rol), PermisoDenegadoError);
}

// Two contexts on two threads move one product: the moves add up, each movement one change apart.
TEST_F(StockServiceTest, DosContextosEnDosHilosSumanSusMovimientos) {
    Producto p = producto("1", "Pan", "0");
    constexpr int VECES = 40;
    auto trabajar = [&](const Decimal& delta) {
        // Each thread builds its own context, repositories and service. Only p, admin and the data
        // base fixture are shared, and the product is copied before it is changed.
        auto propio = base.contexto();
        SqlProductoRepository prods(*propio);
        SqlStockMovimientoRepository movs(*propio);
        SqlAutorizacionRepository aut_repo(*propio);
        Autorizador aut(aut_repo);
        SqlUnitOfWork u(*propio);
        StockService servicio(prods, movs, aut, u);
        Producto mio = p;
        // Neither thread's copy learns of the other's moves, so the sum is right only if each
        // adjustment starts from the stored stock. Both deltas are positive, so no adjustment can
        // be refused for going below zero.
        for (int i = 0; i < VECES; ++i) servicio.ajustar_manual(mio, delta, "hilo", admin);
    };
    std::thread uno(trabajar, Decimal(1));
    std::thread dos(trabajar, Decimal("2.5"));
    uno.join();
    dos.join();
    // 40 times 1 plus 40 times 2.5 is 140. A lost update would leave less.
    EXPECT_EQ(stock_de(*p.id), Decimal(VECES) * Decimal("3.5"));
    const auto lista = movimientos.listar_por_producto(*p.id);
    ASSERT_EQ(lista.size(), 2u * VECES);
    // If the other thread's 2.5 slipped in between reading the previous stock and writing a move
    // of 1, that movement would span 3.5 and fail here.
    for (const auto& m : lista) EXPECT_EQ(*m.stock_resultante - *m.stock_anterior, m.cantidad);
}

}  // namespace
}  // namespace varnel::pruebas
