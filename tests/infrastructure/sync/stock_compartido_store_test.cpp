/*
 * Checks the local side of stock shared between terminals. Movements from other terminals are
 * applied once, keyed by their sequence number, or parked until their product exists; movements
 * made here are read back in batches for upload. Corrections that bring a product to a given stock
 * are recorded under an origin of their own, so they are not uploaded. The functions write through
 * the caller's Contexto, and the tests commit or roll back themselves. Checks compare stored rows
 * and the resulting stock, which have to move together.
 */
#include "infrastructure/sync/stock_compartido_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <SQLiteCpp/Database.h>

#include "domain/arca/instantanea_fiscal.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_stock_movimiento_repository.h"
#include "support/base_temporal.h"
#include "support/filas_minimas.h"
#include "support/sentencias_durante.h"

namespace varnel {
namespace {

using Json = stock_compartido_store::Json;
namespace st = stock_compartido_store;
using namespace std::chrono;

class StockCompartidoStoreTest : public ::testing::Test {
protected:
    StockCompartidoStoreTest() : ctx(base.contexto()) {
        usuario = pruebas::insertar_usuario(*ctx);
        yerba = producto("Y1", "10");
        queso = producto("Q1", "5.5");
        ctx->commit();
    }

    int64_t producto(const std::string& codigo, const char* stock) {
        // The code doubles as the name and the stock is bound as a Decimal, so the amounts
        // compared later are exact.
        ctx->preparar("INSERT INTO productos (codigo_interno, nombre, precio_venta, stock_actual) VALUES (?, ?, 100, ?)")
            .vincular_todos(codigo, codigo, Decimal(stock))
            .ejecutar();
        return ctx->ultimo_id();
    }

    // A movement made at this terminal, the way the stock service records it.
    int64_t local(int64_t producto_id, TipoMovimientoStock tipo, const char* delta, bool con_stocks = true) {
        const Decimal d(delta);
        // The stock is moved first because the movement needs the resulting figure; the previous
        // one is worked out by subtracting the delta, so -2 on 10 gives 8 and then 8 - (-2) = 10.
        const Decimal resultante = *SqlProductoRepository(*ctx).mover_stock(producto_id, d);
        // The quantity is stored without its sign. With con_stocks false both stock columns stay
        // null, and the direction can then be told only from the movement type.
        return *SqlStockMovimientoRepository(*ctx)
                    .registrar(producto_id, tipo, d.abs(), usuario,
                               con_stocks ? std::optional<Decimal>(resultante - d) : std::nullopt,
                               con_stocks ? std::optional<Decimal>(resultante) : std::nullopt, "Mostrador")
                    .id;
    }

    Decimal stock(int64_t producto_id) { return SqlProductoRepository(*ctx).obtener_stock(producto_id); }

    // "tipo|cantidad|anterior|resultante|origen|secuencia|terminal|fecha|usuario" of a movement.
    std::string fila(int64_t id) {
        auto s = ctx->preparar(
            "SELECT tipo, cantidad, stock_anterior, stock_resultante, origen, remoto_secuencia, terminal_origen, fecha, "
            "usuario_id, motivo FROM stock_movimientos WHERE id = ?");
        s.vincular(1, id);
        if (!s.siguiente()) return "ninguno";
        std::string r;
        // Nulls are written as a dash, and the user as u, since the actual id does not matter
        // here. The reason is added as a last field after those listed above.
        r += s.texto(0) + "|" + s.decimal(1, 3).to_string() + "|" + s.decimal(2, 3).to_string() + "|" +
             s.decimal(3, 3).to_string() + "|" + s.texto(4) + "|" + s.texto_opcional(5).value_or("-") + "|" +
             s.texto_opcional(6).value_or("-") + "|" + iso_sin_zona(s.instante(7)) + "|" +
             (s.es_nulo(8) ? "-" : "u") + "|" + s.texto_opcional(9).value_or("-");
        return r;
    }

    int64_t ultimo() { return st::ultimo_id_local(*ctx); }

    // The date carries an offset of -03:00, so 09:00 here is expected in the table as 12:00 UTC.
    static Json remoto(int64_t secuencia, const std::string& codigo, double delta, const std::string& tipo = "venta") {
        return {{"secuencia", secuencia}, {"codigo_interno", codigo}, {"delta", delta}, {"tipo", tipo},
                {"fecha", "2024-03-15T09:00:00-03:00"}, {"motivo", "Venta 12"}, {"terminal_origen", "Caja 2"}};
    }

    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    int64_t usuario = 0, yerba = 0, queso = 0;
};

TEST(FechaRemota, SeLeeEnIso8601YSePasaAUtcSiTraeZona) {
    const struct {
        const char* texto;
        const char* utc;  // empty: unreadable
    } casos[] = {
        {"2024-03-15T12:00:00", "2024-03-15T12:00:00"},
        {"2024-03-15T12:00:00Z", "2024-03-15T12:00:00"},
        {"2024-03-15T09:00:00-03:00", "2024-03-15T12:00:00"},
        {"2024-03-15T23:30:00.5+0200", "2024-03-15T21:30:00.500000"},
        {"2024-03-16T01:00:00-03", "2024-03-16T04:00:00"},
        {"2024-03-15 12:00:00.123456789Z", "2024-03-15T12:00:00.123456"},
        {"2024-03-15T12:00", "2024-03-15T12:00:00"},
        {"2024-03-15", "2024-03-15T00:00:00"},
        {"", ""},
        {"ayer", ""},
        {"2024-03-15T25:00:00", ""},
        {"2024-03-15T12:00:00+3", ""},
        {"2024-02-30T12:00:00", ""},
        {"15/03/2024 12:00", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // Times with an offset are moved to UTC, even across midnight, and those without one are
        // taken as they stand. Fractions beyond microseconds are cut, not rounded. Impossible
        // dates such as 30 February must throw instead of rolling over into March.
        if (*c.utc) {
            EXPECT_EQ(iso_sin_zona(st::fecha_remota(c.texto)), c.utc);
        } else {
            EXPECT_THROW(st::fecha_remota(c.texto), RespuestaSyncInvalidaError);
        }
    }
}

TEST_F(StockCompartidoStoreTest, UnMovimientoRemotoSeAplicaUnaSolaVezConSuFechaSuTerminalYSuTipo) {
    EXPECT_TRUE(st::aplicar_remoto(*ctx, remoto(5, "Y1", -1.5)));
    const int64_t id = ultimo();
    // True means the movement is in place, not that this call applied it. The sequence number 5 is
    // already stored, so no row is added and the stock drops from 10 to 8.5 just once.
    EXPECT_TRUE(st::aplicar_remoto(*ctx, remoto(5, "Y1", -1.5)));  // delivered again
    ctx->commit();
    EXPECT_EQ(ultimo(), id);
    EXPECT_EQ(stock(yerba), Decimal("8.5"));
    EXPECT_EQ(fila(id), "venta|1.500|10.000|8.500|remoto|5|Caja 2|2024-03-15T12:00:00|-|Venta 12");

    // An unknown kind becomes an adjustment by its sign; stock may go below zero.
    EXPECT_TRUE(st::aplicar_remoto(*ctx, remoto(6, "Q1", -7, "regalo")));
    // The delta of -7 on 5.5 gives -1.5. The quantity is stored as 7, with the direction kept in
    // the type.
    EXPECT_EQ(fila(ultimo()), "ajuste_negativo|7.000|5.500|-1.500|remoto|6|Caja 2|2024-03-15T12:00:00|-|Venta 12");
    // A zero delta has no direction and falls on the positive side.
    EXPECT_TRUE(st::aplicar_remoto(*ctx, remoto(7, "Q1", 0, "")));
    EXPECT_EQ(fila(ultimo()).substr(0, 16), "ajuste_positivo|");

    // Which terminal: its label, else its point of sale, else none known.
    const struct {
        Json extra;
        const char* etiqueta;
    } etiquetas[] = {
        {{{"terminal_origen", "Caja 9"}, {"punto_venta", 4}}, "Caja 9"},
        {{{"terminal_origen", nullptr}, {"punto_venta", 4}}, "Caja PV 4"},
        {{{"terminal_origen", "  "}, {"punto_venta", 0}}, "Otra caja"},
        {Json::object(), "Otra caja"},
    };
    // Starts above the sequences already used, because a repeated one would be taken as delivered
    // and add no row.
    int64_t secuencia = 10;
    for (const auto& e : etiquetas) {
        Json m = remoto(++secuencia, "Y1", 1);
        // Removes the default label so that only the fields of each case decide. A null or blank
        // label falls through to the point of sale, and a point of sale of 0 counts as unknown.
        m.erase("terminal_origen");
        for (const auto& [k, v] : e.extra.items()) m[k] = v;
        st::aplicar_remoto(*ctx, m);
        auto s = ctx->preparar("SELECT terminal_origen FROM stock_movimientos WHERE remoto_secuencia = ?");
        s.vincular(1, secuencia);
        ASSERT_TRUE(s.siguiente());
        EXPECT_EQ(s.texto(0), e.etiqueta);
    }
}

TEST_F(StockCompartidoStoreTest, UnProductoQueNoExisteQuedaPendienteYSeAplicaAlAparecer) {
    // False means the movement was parked for lack of a product. It is not an error, so the
    // movements that follow, such as number 8 for another product, are still applied.
    EXPECT_FALSE(st::aplicar_remoto(*ctx, remoto(3, "NUEVO", -2, "otro")));
    EXPECT_FALSE(st::aplicar_remoto(*ctx, remoto(3, "NUEVO", -2, "otro")));  // parked once
    Json sin_terminal = remoto(4, "NUEVO", 5, "compra");
    sin_terminal.erase("terminal_origen");
    EXPECT_FALSE(st::aplicar_remoto(*ctx, sin_terminal));
    EXPECT_TRUE(st::aplicar_remoto(*ctx, remoto(8, "Y1", 1)));
    ctx->commit();
    EXPECT_EQ(st::contar_pendientes(*ctx), 2);
    // The product is still missing, so both parked movements stay where they are.
    EXPECT_EQ(st::aplicar_pendientes(*ctx), 0);

    const int64_t nuevo = producto("NUEVO", "0");
    // Moves the clock so that the dates checked below can come only from the remote movement and
    // not from the moment it was applied.
    base.reloj().avanzar(hours{5});
    EXPECT_EQ(st::aplicar_pendientes(*ctx), 2);
    ctx->commit();
    EXPECT_EQ(st::contar_pendientes(*ctx), 0);
    EXPECT_EQ(stock(nuevo), Decimal(3));
    const int64_t id = ultimo();
    // Parked movements go in by sequence: 0 - 2 = -2, then -2 + 5 = 3. The type is settled as in a
    // direct application, so the unknown kind becomes a negative adjustment.
    EXPECT_EQ(fila(id - 1), "ajuste_negativo|2.000|0.000|-2.000|remoto|3|Caja 2|2024-03-15T12:00:00|-|Venta 12");
    EXPECT_EQ(fila(id), "compra|5.000|-2.000|3.000|remoto|4|Otra caja|2024-03-15T12:00:00|-|Venta 12");
    // A movement applied from the parked list is recognised by its sequence when delivered again,
    // just like one applied directly.
    EXPECT_TRUE(st::aplicar_remoto(*ctx, remoto(3, "NUEVO", -2, "otro")));  // already in
    EXPECT_EQ(ultimo(), id);
}

TEST_F(StockCompartidoStoreTest, UnMovimientoRemotoIncompletoOConFechaIlegibleEsUnaFallaGeneral) {
    // These five fields are required; the reason and the terminal label are not in the list. An
    // incomplete movement throws instead of being parked, since waiting would not complete it.
    for (const char* falta : {"secuencia", "codigo_interno", "delta", "tipo", "fecha"}) {
        Json m = remoto(20, "Y1", 1);
        m.erase(falta);
        EXPECT_THROW(st::aplicar_remoto(*ctx, m), RespuestaSyncInvalidaError) << falta;
    }
    Json m = remoto(20, "Y1", 1);
    m["fecha"] = "mañana";
    EXPECT_THROW(st::aplicar_remoto(*ctx, m), RespuestaSyncInvalidaError);
    m = remoto(20, "Y1", 1);
    // A number written as text is refused rather than converted.
    m["delta"] = "1";
    EXPECT_THROW(st::aplicar_remoto(*ctx, m), RespuestaSyncInvalidaError);
    EXPECT_THROW(st::aplicar_remoto(*ctx, Json::array()), RespuestaSyncInvalidaError);
    ctx->rollback();
    EXPECT_EQ(stock(yerba), Decimal(10));
}

TEST_F(StockCompartidoStoreTest, LosMovimientosLocalesSeSubenConSuDeltaYUnUuidQueNoCambia) {
    const int64_t venta = local(yerba, TipoMovimientoStock::VENTA, "-2");
    st::aplicar_remoto(*ctx, remoto(1, "Y1", -1));  // passed over: not made here
    // Recorded without stock figures, like the MERMA below, so the sign of the delta has to come
    // from the type: a purchase adds 3 and a loss takes away 0.5.
    const int64_t compra = local(queso, TipoMovimientoStock::COMPRA, "3", false);
    const int64_t merma = local(queso, TipoMovimientoStock::MERMA, "-0.5", false);
    // An annulment can go either way, so its sign comes from the recorded stocks: 7 before and 6
    // after give -1.
    const int64_t anulacion = local(yerba, TipoMovimientoStock::ANULACION_AJUSTE, "-1");
    // Changes the stock but must not appear in the batch, because it brings this terminal to a
    // figure and is not a movement to share.
    st::llevar_a(*ctx, "Q1", Decimal(100), "Conciliación con el depósito");
    // An old row without uuid and with a long reason.
    ctx->preparar("UPDATE stock_movimientos SET uuid = NULL, motivo = ? WHERE id = ?")
        .vincular_todos(std::string(210, 'x'), compra)
        .ejecutar();
    ctx->commit();

    const auto lote = st::movimientos_locales_pendientes(*ctx, 0, 10);
    // Reading the batch also writes the uuid missing from the old row, so it has to be committed
    // to be the same next time.
    ctx->commit();
    // Six movements were recorded; the remote one and the reconciliation are left out.
    ASSERT_EQ(lote.size(), 4u);
    std::vector<std::string> resumen;
    for (const Json& m : lote) {
        resumen.push_back(m["id_local"].dump() + " " + m["codigo_interno"].get<std::string>() + " " +
                          m["delta"].dump() + " " + m["tipo"].get<std::string>());
        EXPECT_EQ(m["uuid"].get<std::string>().size(), 36u);
        EXPECT_EQ(m["fecha"], "2024-03-15T12:00:00");
    }
    EXPECT_EQ(resumen, (std::vector<std::string>{std::to_string(venta) + " Y1 -2.0 venta",
                                                 std::to_string(compra) + " Q1 3.0 compra",
                                                 std::to_string(merma) + " Q1 -0.5 merma",
                                                 std::to_string(anulacion) + " Y1 -1.0 anulacion_ajuste"}));
    EXPECT_EQ(lote[0]["motivo"], "Mostrador");
    // The stored reason has 210 characters and is cut to 200 for the upload; the row itself is not
    // what is checked here.
    EXPECT_EQ(lote[1]["motivo"], std::string(200, 'x'));
    std::vector<std::string> claves;
    for (const auto& [k, v] : lote[0].items()) claves.push_back(k);
    // The order of the keys is checked too, so adding or moving a field in the upload will fail
    // here.
    EXPECT_EQ(claves, (std::vector<std::string>{"id_local", "uuid", "codigo_interno", "delta", "tipo", "motivo", "fecha"}));

    // The uuid given to the old row is stored: the same batch read again carries the same ones.
    const auto otra_vez = st::movimientos_locales_pendientes(*ctx, 0, 10);
    // An upload repeated after a lost reply must carry the same uuid, or the receiver could not
    // tell it is the same movement.
    for (std::size_t i = 0; i < lote.size(); ++i) EXPECT_EQ(otra_vez[i]["uuid"], lote[i]["uuid"]);
    // The starting id is exclusive and the limit applies after it: beyond the sale there are three
    // movements, of which two are returned.
    EXPECT_EQ(st::movimientos_locales_pendientes(*ctx, venta, 2).size(), 2u);
    EXPECT_TRUE(st::movimientos_locales_pendientes(*ctx, anulacion, 10).empty());

    const CantidadesPorCodigo deltas = st::deltas_locales_pendientes(*ctx, venta);
    // Sums by code what comes after the sale: Q1 gets 3 - 0.5 = 2.5 and Y1 gets -1. The sale
    // itself, the remote movement and the reconciliation do not count.
    EXPECT_EQ(deltas, (CantidadesPorCodigo{{"Q1", Decimal("2.5")}, {"Y1", Decimal(-1)}}));
}

TEST_F(StockCompartidoStoreTest, LlevarAMueveLaDiferenciaConUnaCorreccionYElSaldoLocalEsUnaSolaLectura) {
    // An unknown code returns false and creates nothing.
    EXPECT_FALSE(st::llevar_a(*ctx, "NO", Decimal(3), "x"));
    EXPECT_TRUE(st::llevar_a(*ctx, "Y1", Decimal("12.5"), "Alta en depósito compartido"));
    EXPECT_EQ(fila(ultimo()),
              "ajuste_positivo|2.500|10.000|12.500|conciliacion|-|-|2024-03-15T12:00:00|-|Alta en depósito compartido");
    const int64_t id = ultimo();
    EXPECT_TRUE(st::llevar_a(*ctx, "Y1", Decimal("12.5"), "x"));  // already there: no movement
    EXPECT_EQ(ultimo(), id);
    EXPECT_TRUE(st::llevar_a(*ctx, "Q1", Decimal(-1), "x"));
    // Going from 5.5 to -1 takes a movement of 6.5 downwards, so a negative target is accepted.
    EXPECT_EQ(fila(ultimo()).substr(0, 22), "ajuste_negativo|6.500|");
    ctx->commit();

    SaldoLocal saldo;
    // Stock and last id must come from one statement: with two, a movement recorded in between
    // could be in one figure and not in the other.
    EXPECT_EQ(pruebas::sentencias_durante(*ctx, [&] { saldo = st::saldo_local(*ctx); }).size(), 1u);
    EXPECT_EQ(saldo.ultimo_id, ultimo());
    EXPECT_EQ(saldo.stock, (CantidadesPorCodigo{{"Q1", Decimal(-1)}, {"Y1", Decimal("12.5")}}));
    EXPECT_EQ(saldo.stock, st::stock_por_codigo(*ctx));

    pruebas::BaseTemporal vacia;
    auto otro = vacia.contexto();
    // With no movements the last id is 0, which is also the starting point for reading a first
    // batch.
    EXPECT_EQ(st::saldo_local(*otro).ultimo_id, 0);
    EXPECT_TRUE(st::saldo_local(*otro).stock.empty());
}

}  // namespace
}  // namespace varnel
