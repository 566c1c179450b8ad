/*
 * Feeds transfer listings in JSON to the store and checks the rows they leave. A transfer is
 * registered from a listing, then closed by resolver or cancelled when a listing no longer has it,
 * and a closing that has not been reported waits until it is marked. Most tests call the free
 * functions; the last goes through SqlTransferenciasStore on the same tables. The store leaves
 * committing to the caller, so the tests commit before they look at confirmed rows.
 */
#include "infrastructure/sync/transferencias_store.h"

#include <gtest/gtest.h>

#include "infrastructure/sync/sql_transferencias_store.h"
#include "support/base_temporal.h"
#include "support/tablas_confirmadas.h"

namespace varnel {
namespace {

using Json = ISyncClient::Json;
namespace store = transferencias_store;
using namespace std::chrono;

// The depot the tests give to this terminal; OTRO stands for a different one.
constexpr int64_t ESTE = 4;
constexpr int64_t OTRO = 9;

// Without an id the key is left out altogether, not set to null, which is how the case of an
// origin without id is built.
Json deposito(std::optional<int64_t> id, const char* nombre) {
    Json d = Json::object();
    if (id) d["id"] = *id;
    d["nombre"] = nombre;
    return d;
}

// Builds a complete, valid listing with one line. Tests that need a faulty or partial one change a
// copy, so each differs from a good listing in the named point only.
Json listada(int64_t id, const char* estado, std::optional<int64_t> origen, std::optional<int64_t> destino) {
    return Json{{"id", id},
                {"estado", estado},
                {"deposito_origen", deposito(origen, "Central")},
                {"deposito_destino", deposito(destino, "Sucursal Norte")},
                {"nota", "Reposición"},
                {"items", Json::array({Json{{"codigo_interno", "A1"}, {"nombre", "Yerba"}, {"cantidad", 2.5}}})}};
}

class TransferenciasStoreTest : public ::testing::Test {
protected:
    TransferenciasStoreTest() : ctx(base.contexto()) {}

    // Gives the committed content of both tables as text, so that two moments can be compared
    // whole. Changes still open in ctx need a commit first to count.
    std::string confirmadas() const {
        return pruebas::tablas_confirmadas(base, {"transferencias_stock", "transferencias_stock_items"});
    }

    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
};

// The role of this terminal's depot follows its depot id and the cloud state; first match wins.
TEST_F(TransferenciasStoreTest, ElRolYElEstadoSalenDelDepositoYDelEstadoEnLaNube) {
    struct Caso {
        const char* nombre;
        std::optional<int64_t> deposito_id;
        const char* estado_nube;
        std::optional<int64_t> origen;
        std::optional<int64_t> destino;
        const char* rol;  // nullptr: not registered
        const char* estado;
    };
    // Only two pairs register: origin with pendiente_envio, and destination with en_transito. When
    // both depots are this one, the cloud state decides, so the same transfer is 'origen' before
    // dispatch and 'destino' after it.
    const Caso casos[] = {
        {"origen por enviar", ESTE, "pendiente_envio", ESTE, OTRO, "origen", "por_enviar"},
        {"destino en tránsito", ESTE, "en_transito", OTRO, ESTE, "destino", "por_recibir"},
        {"origen ya en tránsito", ESTE, "en_transito", ESTE, OTRO, nullptr, nullptr},
        {"destino todavía sin enviar", ESTE, "pendiente_envio", OTRO, ESTE, nullptr, nullptr},
        {"ambos depósitos, sin enviar", ESTE, "pendiente_envio", ESTE, ESTE, "origen", "por_enviar"},
        {"ambos depósitos, en tránsito", ESTE, "en_transito", ESTE, ESTE, "destino", "por_recibir"},
        {"terminal sin depósito", std::nullopt, "pendiente_envio", ESTE, OTRO, nullptr, nullptr},
        {"otros depósitos", ESTE, "pendiente_envio", OTRO, OTRO + 1, nullptr, nullptr},
        {"origen sin id", ESTE, "pendiente_envio", std::nullopt, OTRO, nullptr, nullptr},
        {"estado desconocido", ESTE, "recibida", OTRO, ESTE, nullptr, nullptr},
    };
    int64_t portal_id = 100;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case needs its own portal id, because a transfer already registered under the same
        // id would be refused whatever its role.
        ++portal_id;
        const bool registrada =
            store::registrar_desde_portal(*ctx, listada(portal_id, c.estado_nube, c.origen, c.destino), c.deposito_id);
        EXPECT_EQ(registrada, c.rol != nullptr);
        auto s = ctx->preparar("SELECT rol, estado, reportada FROM transferencias_stock WHERE portal_id = ?");
        s.vincular(1, portal_id);
        // A refused transfer must leave no row, so the query's result has to agree with the
        // returned value before any column is read.
        ASSERT_EQ(s.siguiente(), c.rol != nullptr);
        if (c.rol) {
            EXPECT_EQ(s.texto(0), c.rol);
            EXPECT_EQ(s.texto(1), c.estado);
            // A new transfer counts as reported, since nothing has happened here yet that the
            // cloud should learn.
            EXPECT_TRUE(s.bandera(2));
        }
    }
}

TEST_F(TransferenciasStoreTest, RegistraLaTransferenciaConSusLineasYNuncaLaActualizaDesdeOtroListado) {
    Json t = listada(7, "pendiente_envio", ESTE, OTRO);
    // An empty note is stored as no value, whereas a missing depot name becomes an empty text.
    t["nota"] = "";
    t["deposito_destino"].erase("nombre");
    // Covers loose input: a numeric code 1234 is kept as the text "1234", and a quantity may be
    // fractional or whole. A missing barcode reads as no value and a missing name as empty.
    t["items"] = Json::array({Json{{"codigo_interno", 1234}, {"codigo_barras", "7790001"}, {"cantidad", 2.5}},
                              Json{{"codigo_interno", "B2"}, {"nombre", "Azúcar"}, {"cantidad", 10}}});
    ASSERT_TRUE(store::registrar_desde_portal(*ctx, t, ESTE));
    ctx->commit();

    const auto tr = store::obtener(*ctx, 1);
    ASSERT_TRUE(tr);
    // The first 1 is the local id and the 7 is the portal's. Later calls such as items_de take the
    // local one.
    EXPECT_EQ(*tr, (Transferencia{1, 7, "origen", "por_enviar", "Central", "", std::nullopt, true}));
    EXPECT_EQ(store::items_de(*ctx, 1),
              (std::vector<LineaTransferencia>{{1, "1234", "7790001", "", Decimal("2.5"), std::nullopt},
                                               {2, "B2", std::nullopt, "Azúcar", Decimal("10"), std::nullopt}}));
    auto creada = ctx->preparar("SELECT creada_en, resuelta_en FROM transferencias_stock");
    ASSERT_TRUE(creada.siguiente());
    EXPECT_EQ(creada.texto(0), "2024-03-15 12:00:00.000000");
    EXPECT_TRUE(creada.es_nulo(1));

    // Listed again with other lines, quantities and note: nothing changes.
    const std::string antes = confirmadas();
    Json otra = listada(7, "pendiente_envio", ESTE, OTRO);
    otra["items"][0]["cantidad"] = 99;
    EXPECT_FALSE(store::registrar_desde_portal(*ctx, otra, ESTE));
    // Refusing a transfer that is already known must not leave a transaction open for the caller
    // to close.
    EXPECT_FALSE(ctx->en_transaccion());
    EXPECT_EQ(confirmadas(), antes);
}

TEST_F(TransferenciasStoreTest, UnaTransferenciaIlegibleNoGuardaNada) {
    Json sin_cantidad = listada(8, "pendiente_envio", ESTE, OTRO);
    // The first line is readable and only this added one lacks its quantity, yet the whole
    // transfer is rejected.
    sin_cantidad["items"].push_back(Json{{"codigo_interno", "C3"}});
    Json items_no_lista = listada(9, "pendiente_envio", ESTE, OTRO);
    items_no_lista["items"] = "A1";
    Json sin_id = listada(0, "pendiente_envio", ESTE, OTRO);
    sin_id.erase("id");
    for (const Json& t : {sin_cantidad, items_no_lista, sin_id}) {
        EXPECT_THROW(store::registrar_desde_portal(*ctx, t, ESTE), RespuestaSyncInvalidaError) << t.dump();
    }
    EXPECT_EQ(confirmadas(), "");
}

TEST_F(TransferenciasStoreTest, CancelaLasAbiertasQueElListadoYaNoTraeYDejaLasCerradas) {
    ASSERT_TRUE(store::registrar_desde_portal(*ctx, listada(1, "pendiente_envio", ESTE, OTRO), ESTE));
    ASSERT_TRUE(store::registrar_desde_portal(*ctx, listada(2, "en_transito", OTRO, ESTE), ESTE));
    ASSERT_TRUE(store::registrar_desde_portal(*ctx, listada(3, "en_transito", OTRO, ESTE), ESTE));
    ASSERT_TRUE(store::registrar_desde_portal(*ctx, listada(4, "pendiente_envio", ESTE, OTRO), ESTE));
    // 4 was dispatched here and not reported yet.
    ASSERT_TRUE(store::resolver(*ctx, 4, "por_enviar", "enviada", false));
    ctx->commit();
    // Separates the two closing times: 12:00 for the dispatch and 12:03 for the cancellations.
    base.reloj().avanzar(minutes{3});

    // 2 is still listed, even in a state that no longer matches its role.
    EXPECT_EQ(store::cancelar_ausentes(*ctx, {2, 99}), 2);
    ctx->commit();

    std::vector<std::string> estados;
    auto s = ctx->preparar("SELECT portal_id, estado, reportada, resuelta_en FROM transferencias_stock ORDER BY id");
    while (s.siguiente()) {
        estados.push_back(std::to_string(s.entero(0)) + " " + s.texto(1) + " " + std::to_string(s.bandera(2)) + " " +
                          s.texto_opcional(3).value_or("-"));
    }
    // Cancelled transfers keep reportada at 1, as the cloud already knows they are gone. Number 4
    // keeps its 0 and its earlier time, so its report is still due.
    EXPECT_EQ(estados, (std::vector<std::string>{"1 cancelada 1 2024-03-15 12:03:00.000000",
                                                 "2 por_recibir 1 -",
                                                 "3 cancelada 1 2024-03-15 12:03:00.000000",
                                                 "4 enviada 0 2024-03-15 12:00:00.000000"}));
    // An empty listing means that nothing is present any more, so whatever is still open gets
    // cancelled.
    EXPECT_EQ(store::cancelar_ausentes(*ctx, {}), 1);  // only 2 was still open
}

TEST_F(TransferenciasStoreTest, ListaLasMasNuevasPrimeroYLasPendientesDeReportarPorId) {
    SqlTransferenciasStore sql(*ctx);
    for (int64_t id : {11, 12, 13}) ASSERT_TRUE(sql.registrar_desde_portal(listada(id, "en_transito", OTRO, ESTE), ESTE));
    Json vacia = listada(14, "en_transito", OTRO, ESTE);
    // A listing without the items key is accepted as a transfer with no lines, unlike one whose
    // items is not a list.
    vacia.erase("items");
    ASSERT_TRUE(sql.registrar_desde_portal(vacia, ESTE));
    const auto lineas = sql.items_de(1);
    ASSERT_EQ(lineas.size(), 1u);
    // The confirmed quantity may be less than the one sent, 1.5 of 2.5, and is stored beside it
    // without replacing it.
    sql.confirmar_item(lineas[0].id, Decimal("1.5"));
    ASSERT_TRUE(sql.resolver(1, "por_recibir", "recibida", false));
    ASSERT_TRUE(sql.resolver(3, "por_recibir", "recibida", false));
    // The change applies only if the transfer is still in the state the caller names. Number 3 is
    // already 'recibida', so the call returns false and the row keeps that state.
    EXPECT_FALSE(sql.resolver(3, "por_recibir", "cancelada", true));  // no longer open
    ctx->commit();

    std::vector<int64_t> ids;
    for (const Transferencia& t : sql.pendientes_de_reportar()) ids.push_back(t.id);
    // Only the two resolved with a false last argument are waiting; 2 and 4 were never resolved.
    EXPECT_EQ(ids, (std::vector<int64_t>{1, 3}));
    sql.marcar_reportada(1);
    ctx->commit();
    ASSERT_EQ(sql.pendientes_de_reportar().size(), 1u);
    EXPECT_EQ(sql.pendientes_de_reportar()[0].estado, "recibida");

    const auto todas = sql.listar(false);
    ASSERT_EQ(todas.size(), 4u);
    EXPECT_EQ(todas[0].id, 4);
    EXPECT_TRUE(todas[0].items.empty());
    // Newest first puts local id 1 last. Its view joins the header with its line, including the
    // confirmed 1.5.
    EXPECT_EQ(todas[3], (TransferenciaVista{1, 11, "destino", "recibida", "Central", "Sucursal Norte", "Reposición",
                                            {{"A1", "Yerba", Decimal("2.5"), Decimal("1.5")}}}));
    std::vector<int64_t> abiertas;
    for (const auto& t : sql.listar(true)) abiertas.push_back(t.id);
    // With true, the received 1 and 3 drop out and the order stays newest first.
    EXPECT_EQ(abiertas, (std::vector<int64_t>{4, 2}));
}

}  // namespace
}  // namespace varnel
