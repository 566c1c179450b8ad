/*
 * Runs the kitchen ticket engine on a temporary SQLite data base with a recording printer, and
 * checks what is printed, stored and marked as sent. A send groups the unsent lines of a table by
 * station into numbered tickets, commits them as pending, prints them and then marks each as
 * printed or failed. Failed or pending tickets can be retried; annulments and copies use the same
 * printer but leave the sent quantities alone. Fixture and engine share one context, so fixture
 * writes are committed before the engine is called, and a second context is opened where committed
 * state or locking matters.
 */
#include "services/motor_comandas_service.h"

#include <gtest/gtest.h>
#include <SQLiteCpp/Database.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "domain/exceptions/errores.h"
#include "infrastructure/cambios_mesas/bloqueo_mesas.h"
#include "infrastructure/persistence/bootstrap.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/repositories/sql_auditoria_repository.h"
#include "infrastructure/repositories/sql_comanda_repository.h"
#include "infrastructure/repositories/sql_comandera_repository.h"
#include "infrastructure/repositories/sql_mozo_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_rubro_repository.h"
#include "infrastructure/repositories/sql_usuario_repository.h"
#include "infrastructure/repositories/sql_venta_repository.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "support/base_temporal.h"
#include "support/comandera_grabadora.h"
#include "support/datos_catalogo.h"
#include "support/log_capturado.h"
#include "support/mensaje_de.h"
#include "support/tablas_confirmadas.h"
#include "support/usuario_de_rol.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;
using pruebas::BaseTemporal;
using pruebas::ComanderaGrabadora;

// The engine and its repositories on one data base context, as the desktop holds them and the
// waiters' server builds them per request.
struct Pila {
    // The base, the printer and the hasher come from outside, so two stacks built on them share
    // one data base file and one printer while each has a context of its own.
    Pila(BaseTemporal& base, IComanderaImpresora& impresora, const IPasswordHasher& hasher)
        : ctx(base.contexto()), mozos(*ctx, hasher), bloqueo(base.ruta()),
          motor(DependenciasMotorComandas{.comanda_repo = comandas,
                                          .comandera_repo = comanderas,
                                          .venta_repo = ventas,
                                          .rubro_repo = rubros,
                                          .mozo_repo = mozos,
                                          .impresora_comandera = impresora,
                                          .auditoria_repo = auditoria,
                                          .unit_of_work = uow,
                                          .bloqueo_mesas = bloqueo,
                                          .reloj = &base.reloj()}) {}

    // Members are built in declaration order, whatever the initialiser list says. ctx comes first
    // because the repositories dereference it, productos comes before ventas, which is given it,
    // and motor comes last because it is handed the repositories, the unit of work and the table
    // lock.
    std::unique_ptr<Contexto> ctx;
    SqlProductoRepository productos{*ctx};
    SqlVentaRepository ventas{*ctx, productos};
    SqlComandaRepository comandas{*ctx};
    SqlComanderaRepository comanderas{*ctx};
    SqlRubroRepository rubros{*ctx};
    SqlAuditoriaRepository auditoria{*ctx};
    SqlUsuarioRepository usuarios{*ctx};
    SqlMozoRepository mozos;
    SqlUnitOfWork uow{*ctx};
    BloqueoMesas bloqueo;
    MotorComandasService motor;
};

// Stations "Cocina" (the general one) and "Barra"; families "Bebidas" (to the bar) and "Postres"
// (no station); products: pizza (its own station, the kitchen), beer (by its family), a flan
// ("especifica" without a station: its family names none, so the general station), water
// ("no_imprimir") and an ice cream "automatico" that names the bar for itself (not used).
// Waiters Ana and Beto. A short busy time-out: a write that found the data base held fails fast.
class MotorComandasServiceTest : public ::testing::Test {
protected:
    // The order of the steps matters: roles come before the admin user, stations before the
    // families that name them, and families before the products that carry their ids.
    MotorComandasServiceTest() {
        sembrar_roles_y_permisos_por_defecto(*ctx);
        admin = pruebas::usuario_de_rol(*ctx, escritorio.usuarios, "admin", "Administrador");
        cocina = comandera("1", "Cocina", true);
        barra = comandera("2", "Barra");
        bebidas = rubro("Bebidas", barra.id);
        postres = rubro("Postres", std::nullopt);
        pizza = producto("P", "Pizza", [&](Producto& p) {
            p.comanda_destino = ComandaDestino::ESPECIFICA;
            p.comandera_id = cocina.id;
        });
        cerveza = producto("C", "Cerveza", [&](Producto& p) { p.rubro_id = bebidas; });
        flan = producto("F", "Flan", [&](Producto& p) {
            p.comanda_destino = ComandaDestino::ESPECIFICA;
            p.rubro_id = postres;
        });
        agua = producto("A", "Agua", [&](Producto& p) { p.comanda_destino = ComandaDestino::NO_IMPRIMIR; });
        helado = producto("H", "Helado", [&](Producto& p) {
            p.rubro_id = postres;
            p.comandera_id = barra.id;
        });
        ana = *escritorio.mozos.guardar(Mozo{.nombre = "Ana", .codigo_hash = "x"}).id;
        beto = *escritorio.mozos.guardar(Mozo{.nombre = "Beto", .codigo_hash = "x"}).id;
        // Ends the set-up transaction. Left open, it would hide these rows from other contexts and
        // keep the write lock from them.
        ctx->commit();
    }

    Comandera comandera(const std::string& codigo, const std::string& nombre, bool general = false) {
        Comandera c = pruebas::comandera_nueva(codigo, nombre);
        c.impresora = "Impresora " + nombre;
        c.es_general = general;
        return escritorio.comanderas.guardar(c);
    }

    int64_t rubro(const std::string& nombre, std::optional<int64_t> comandera_id) {
        Rubro r;
        r.nombre = nombre;
        r.comandera_id = comandera_id;
        return *escritorio.rubros.guardar(r).id;
    }

    template <class F>
    Producto producto(const std::string& codigo, const std::string& nombre, F&& ajustar) {
        // The callable edits the product before it is stored, so the routing fields are already
        // part of the first write.
        Producto p = pruebas::producto_nuevo(codigo, nombre);
        p.alicuota_iva = Decimal(21);
        ajustar(p);
        return escritorio.productos.guardar(p);
    }

    // Adds lines (product, quantity, note) to the table's order, opening it with the waiter when free.
    void cargar(int mesa, const std::vector<std::tuple<Producto, const char*, std::optional<std::string>>>& lineas,
                std::optional<int64_t> mozo = std::nullopt) {
        // The waiter is used just when a new order is opened. For a table that already has one,
        // the argument is ignored and the stored waiter stays, so a second load of table 4 without
        // a waiter still prints Ana.
        Venta v = escritorio.ventas.obtener_comanda_abierta(mesa).value_or(Venta{
            .punto_venta = 1, .usuario_id = *admin.id, .mesa_numero = mesa, .abierta_en = reloj.ahora_utc(), .mozo_id = mozo});
        for (const auto& [producto, cantidad, nota] : lineas) {
            // Appended as a separate line even when the product is already on the order, so a beer
            // added later has its own quantity and its own sent quantity.
            v.items.push_back(VentaDetalle{.producto = producto,
                                           .cantidad = Decimal::parse(cantidad),
                                           .precio_unitario = producto.precio_venta,
                                           .alicuota_iva = producto.alicuota_iva,
                                           .nota = nota,
                                           .agregado_en = reloj.ahora_utc()});
        }
        escritorio.ventas.guardar(v);
        // Commits before the engine runs: both use the same context, and an open transaction would
        // be carried into the send.
        ctx->commit();
    }

    // The order's lines as "Name cantidad/enviada".
    std::vector<std::string> lineas(int mesa) {
        std::vector<std::string> r;
        // The optional is dereferenced unchecked, so the table must have an open order.
        const Venta venta = *escritorio.ventas.obtener_comanda_abierta(mesa);
        // Both quantities are brought to three decimals, so 2 and 2.000 read alike in the
        // expectations.
        for (const VentaDetalle& d : venta.items)
            r.push_back(d.producto->nombre + " " + d.cantidad.cuantizar(3).to_string() + "/" +
                        d.cantidad_enviada.cuantizar(3).to_string());
        return r;
    }

    // A ticket as "#numero tipo estado Station: 2.000 x Name (nota), ...".
    static std::string texto(const Comanda& c, const std::string& estacion) {
        std::string t = "#" + std::to_string(c.numero) + " " + std::string(to_string(c.tipo)) + " " +
                        std::string(to_string(c.estado)) + " " + estacion + ":";
        for (const ComandaDetalle& i : c.items) {
            // The first item is recognised by its address, which works because i is a reference
            // into c.items; a copy would never match.
            t += std::string(&i == &c.items.front() ? " " : ", ") + i.cantidad.cuantizar(3).to_string() + " x " +
                 i.producto_nombre;
            if (i.nota) t += " (" + *i.nota + ")";
        }
        return t;
    }
    // What reached the printer, one text per call, "impresa" or "falló" with the waiter.
    std::vector<std::string> impreso() const {
        std::vector<std::string> r;
        // The state in this text is the one the ticket had when it was handed to the printer, so a
        // good first print reads "pendiente -> impresa". The state stored afterwards is read
        // through guardadas.
        for (const auto& i : impresora.impresiones())
            r.push_back(texto(i.comanda, i.comandera.nombre) + (i.impresa ? " -> impresa" : " -> falló") +
                        (i.mozo ? " mozo " + *i.mozo : ""));
        return r;
    }
    std::vector<std::string> guardadas(int mesa) {
        std::vector<std::string> r;
        // A station other than the kitchen is written as "Barra", which is enough for the two
        // stations of the fixture.
        for (const Comanda& c : motor.listar_comandas(mesa))
            r.push_back(texto(c, c.comandera_id == *cocina.id ? "Cocina" : "Barra"));
        return r;
    }
    // Units printed on order tickets, by product, over every call so far.
    std::map<std::string, std::string> unidades_a_cocina() const {
        std::map<std::string, Decimal> suma;
        // Failed calls, copies and annulments are left out, so the sum shows a unit printed twice
        // or lost. A ticket of 2.000 beers that fails twice and then prints adds 2.000, not 6.000.
        for (const auto& i : impresora.impresiones())
            if (i.impresa && i.comanda.tipo == TipoComanda::PEDIDO)
                for (const ComandaDetalle& d : i.comanda.items) suma[d.producto_nombre] += d.cantidad;
        std::map<std::string, std::string> r;
        for (const auto& [nombre, cantidad] : suma) r[nombre] = cantidad.cuantizar(3).to_string();
        return r;
    }
    std::vector<std::string> auditorias(const char* accion) const {
        // A second context sees just committed rows, so an audit entry still inside an open
        // transaction would be missing here.
        auto otro = base.contexto();
        auto s = otro->preparar(
            "SELECT entidad || '|' || entidad_id || '|' || IFNULL(detalle_json, '-') FROM auditoria WHERE accion = ? "
            "ORDER BY id");
        s.vincular(1, accion);
        std::vector<std::string> r;
        while (s.siguiente()) r.push_back(s.texto(0));
        return r;
    }
    std::string confirmado() const {
        // Text of the tables that a send or an annulment writes to, taken before and after a call
        // to prove that it left no trace.
        return pruebas::tablas_confirmadas(base, {"comandas", "comanda_detalle", "venta_detalle", "auditoria"});
    }

    // The order of these members is needed: reloj refers into base, escritorio is built from base,
    // impresora and hasher, and ctx and motor refer into escritorio. Destruction runs the other
    // way, so the contexts are closed before the base goes.
    BaseTemporal base{pruebas::OpcionesBaseTemporal{.busy_timeout = 300ms}};
    pruebas::RelojControlable& reloj = base.reloj();
    Argon2PasswordHasher hasher{ParametrosArgon2{1, 64, 1}};
    ComanderaGrabadora impresora;
    Pila escritorio{base, impresora, hasher};
    Contexto* ctx = escritorio.ctx.get();
    MotorComandasService& motor = escritorio.motor;

    Usuario admin;
    Comandera cocina, barra;
    int64_t bebidas = 0, postres = 0, ana = 0, beto = 0;
    Producto pizza, cerveza, flan, agua, helado;
};

TEST_F(MotorComandasServiceTest, UnEnvioImprimeUnaComandaPorComanderaNumeradaEnLaVentaYMarcaLoEnviado) {
    EXPECT_EQ(motor.contar_pendientes(4), 0);
    // Sending for a table without an open order throws, whereas counting its pending lines simply
    // gives 0.
    EXPECT_EQ(test::mensaje_de<ComandaNoEncontradaError>([&] { motor.enviar_comanda(4, admin); }),
              "La mesa 4 no tiene una comanda abierta");

    cargar(4, {{pizza, "2", "sin aceitunas"}, {cerveza, "3", {}}, {agua, "1", {}}, {flan, "1", {}}, {helado, "1", {}}},
           ana);
    cargar(7, {{agua, "2", {}}});
    EXPECT_EQ(motor.contar_pendientes(4), 4);  // lines, not units; the water goes nowhere
    // Table 7 holds just water, which has no destination, so it is not listed.
    EXPECT_EQ(motor.mesas_con_pendientes(), std::set<int>{4});

    const ResultadoEnvioComanda r = motor.enviar_comanda(4, admin);
    ASSERT_EQ(r.impresas.size(), 2u);
    EXPECT_FALSE(r.hubo_error());
    EXPECT_FALSE(r.sin_pendientes());
    // Four pending lines make two tickets, numbered 1 and 2 within the sale: three lines share the
    // kitchen's and the beer rides alone on the bar's. The printer still sees the state pendiente,
    // since a ticket is marked after it comes out.
    EXPECT_EQ(impreso(), (std::vector<std::string>{
                             "#1 pedido pendiente Cocina: 2.000 x Pizza (sin aceitunas), 1.000 x Flan, 1.000 x Helado"
                             " -> impresa mozo Ana",
                             "#2 pedido pendiente Barra: 3.000 x Cerveza -> impresa mozo Ana"}));
    EXPECT_EQ(guardadas(4), (std::vector<std::string>{
                                "#1 pedido impresa Cocina: 2.000 x Pizza (sin aceitunas), 1.000 x Flan, 1.000 x Helado",
                                "#2 pedido impresa Barra: 3.000 x Cerveza"}));
    // The clock has not moved since the send, so the stamp can be compared for equality.
    EXPECT_EQ(r.impresas[1].impresa_en, reloj.ahora_utc());
    // The water is marked 1.000/1.000 too, although no ticket carried it.
    EXPECT_EQ(lineas(4), (std::vector<std::string>{"Pizza 2.000/2.000", "Cerveza 3.000/3.000", "Agua 1.000/1.000",
                                                   "Flan 1.000/1.000", "Helado 1.000/1.000"}));
    EXPECT_EQ(motor.contar_pendientes(4), 0);
    EXPECT_TRUE(motor.mesas_con_pendientes().empty());
    const std::string venta = std::to_string(*escritorio.ventas.obtener_comanda_abierta(4)->id);
    // One audit row is written for each ticket, with the station, its printer and the items as
    // they were printed.
    EXPECT_EQ(auditorias("comanda_enviada"),
              (std::vector<std::string>{
                  "comanda|" + std::to_string(*r.impresas[0].id) + "|{\"mesa\": 4, \"venta\": " + venta +
                      ", \"numero\": 1, \"comandera\": \"Cocina\", \"impresora\": \"Impresora Cocina\", \"items\": "
                      "[\"2.000 x Pizza\", \"1.000 x Flan\", \"1.000 x Helado\"]}",
                  "comanda|" + std::to_string(*r.impresas[1].id) + "|{\"mesa\": 4, \"venta\": " + venta +
                      ", \"numero\": 2, \"comandera\": \"Barra\", \"impresora\": \"Impresora Barra\", \"items\": "
                      "[\"3.000 x Cerveza\"]}"}));

    // A later send prints only what was added since, under the sale's next number; the table
    // that holds only water has its line marked and prints nothing.
    impresora.olvidar();
    cargar(4, {{cerveza, "1", {}}});
    EXPECT_EQ(motor.enviar_comanda(4, admin).impresas.size(), 1u);
    EXPECT_EQ(impreso(), std::vector<std::string>{"#3 pedido pendiente Barra: 1.000 x Cerveza -> impresa mozo Ana"});
    EXPECT_TRUE(motor.enviar_comanda(4, admin).sin_pendientes());
    EXPECT_TRUE(motor.enviar_comanda(7, admin).sin_pendientes());
    EXPECT_EQ(lineas(7), std::vector<std::string>{"Agua 2.000/2.000"});
    // Still the one beer ticket: neither the repeated send nor the table with water reached the
    // printer.
    EXPECT_EQ(impreso().size(), 1u);
}

TEST_F(MotorComandasServiceTest, UnaComanderaQueFallaSeReintentaSinImprimirNingunaUnidadDosVecesNiPerderla) {
    // fallan names the stations whose print fails. The kitchen keeps working, so a single send
    // gives both outcomes.
    impresora.fallan = {"Barra"};
    cargar(4, {{pizza, "1", {}}, {cerveza, "2", {}}});
    const ResultadoEnvioComanda r = motor.enviar_comanda(4, admin);
    ASSERT_EQ(r.con_error.size(), 1u);
    EXPECT_TRUE(r.hubo_error());
    EXPECT_EQ(texto(r.con_error[0].second, r.con_error[0].first.nombre), "#2 pedido error Barra: 2.000 x Cerveza");
    // Units are marked as sent when their own ticket prints: the pizza reaches 1.000/1.000 while
    // the beer stays at 2.000/0.000 and goes on counting as pending.
    EXPECT_EQ(lineas(4), (std::vector<std::string>{"Pizza 1.000/1.000", "Cerveza 2.000/0.000"}));
    EXPECT_EQ(motor.comanderas_con_error(4), std::vector<std::string>{"Barra"});
    EXPECT_EQ(motor.comandas_en_error(4).size(), 1u);
    EXPECT_EQ(motor.contar_pendientes(4), 1);
    EXPECT_EQ(auditorias("comanda_error").size(), 1u);
    const int64_t fallida = *r.con_error[0].second.id;

    // A retry that fails again only counts; one that prints marks the units sent.
    EXPECT_FALSE(motor.reintentar_comanda(fallida, admin));
    impresora.fallan.clear();
    // Moves the clock on so that impresa_en can be told apart from the time of the first send; it
    // must hold the time of the print that worked.
    reloj.avanzar(1min);
    EXPECT_TRUE(motor.reintentar_comanda(fallida, admin));
    const Comanda reintentada = *escritorio.comandas.obtener_por_id(fallida);
    EXPECT_EQ(texto(reintentada, "Barra"), "#2 pedido impresa Barra: 2.000 x Cerveza");
    // One failed and one good retry make two; the first send is not counted.
    EXPECT_EQ(reintentada.reintentos, 2);
    EXPECT_EQ(reintentada.impresa_en, reloj.ahora_utc());
    EXPECT_EQ(lineas(4), (std::vector<std::string>{"Pizza 1.000/1.000", "Cerveza 2.000/2.000"}));
    EXPECT_TRUE(motor.comanderas_con_error(4).empty());
    // Two retries leave one entry under this action, so the entries cannot be used to count
    // attempts; reintentos does that.
    EXPECT_EQ(auditorias("comanda_reintento").size(), 1u);
    // Nothing is left to send, and a printed ticket is not retried.
    EXPECT_TRUE(motor.enviar_comanda(4, admin).sin_pendientes());
    // False covers both a ticket already printed and an id that does not exist. Neither throws,
    // and the units counted below do not grow.
    EXPECT_FALSE(motor.reintentar_comanda(fallida, admin));
    EXPECT_FALSE(motor.reintentar_comanda(9999, admin));
    EXPECT_EQ(unidades_a_cocina(), (std::map<std::string, std::string>{{"Cerveza", "2.000"}, {"Pizza", "1.000"}}));

    // Another table: the bar fails, a beer is added, and the next send goes first. The failed
    // ticket goes again as it was and only the new beer rides on a new one; a retry afterwards
    // finds it printed.
    impresora.olvidar();
    impresora.fallan = {"Barra"};
    cargar(5, {{cerveza, "2", {}}}, beto);
    const int64_t fallida5 = *motor.enviar_comanda(5, admin).con_error.at(0).second.id;
    // A note on the new beer tells it apart on paper from the two of the failed ticket.
    cargar(5, {{cerveza, "1", "tirada"}});
    impresora.fallan.clear();
    const ResultadoEnvioComanda entre_medio = motor.enviar_comanda(5, admin);
    EXPECT_EQ(entre_medio.impresas.size(), 2u);
    EXPECT_FALSE(motor.reintentar_comanda(fallida5, admin));
    // Numbers start again at 1 because table 5 is another sale. The failed ticket keeps its number
    // and its items and reaches the printer in state error. Had it been rebuilt from the unsent
    // units, it would have carried 3.000 beers, including the one that also goes on ticket 2.
    EXPECT_EQ(impreso(), (std::vector<std::string>{"#1 pedido pendiente Barra: 2.000 x Cerveza -> falló mozo Beto",
                                                   "#1 pedido error Barra: 2.000 x Cerveza -> impresa mozo Beto",
                                                   "#2 pedido pendiente Barra: 1.000 x Cerveza (tirada) -> impresa mozo Beto"}));
    EXPECT_EQ(lineas(5), (std::vector<std::string>{"Cerveza 2.000/2.000", "Cerveza 1.000/1.000"}));
    EXPECT_EQ(unidades_a_cocina(), (std::map<std::string, std::string>{{"Cerveza", "3.000"}}));
    // The resend inside enviar_comanda counts as a retry and is audited as one; the refused call
    // after it adds nothing to either.
    EXPECT_EQ(escritorio.comandas.obtener_por_id(fallida5)->reintentos, 1);
    EXPECT_EQ(auditorias("comanda_reintento").size(), 2u);
}

TEST_F(MotorComandasServiceTest, UnaComanderaQueYaNoExisteSeOmiteConSuAvisoYUnaInactivaSigueImprimiendo) {
    impresora.fallan = {"Barra"};
    cargar(4, {{cerveza, "1", {}}, {pizza, "1", {}}});
    motor.enviar_comanda(4, admin);
    // The bar's ticket failed; the bar is then removed, which the program itself never does.
    ctx->conexion().exec("PRAGMA foreign_keys = OFF");
    ctx->preparar("DELETE FROM comanderas WHERE id = ?").vincular(1, *barra.id).ejecutar();
    ctx->commit();
    ctx->conexion().exec("PRAGMA foreign_keys = ON");
    // With the row gone there is no name to show, so the text falls back to the word and the id.
    EXPECT_EQ(motor.comanderas_con_error(4), std::vector<std::string>{"comandera " + std::to_string(*barra.id)});

    impresora.olvidar();
    cargar(4, {{pizza, "1", {}}});
    const ResultadoEnvioComanda r = [&] {
        // The capture ends with the lambda, so it holds the log lines of this one send.
        pruebas::LogCapturado log;
        ResultadoEnvioComanda resultado = motor.enviar_comanda(4, admin);
        EXPECT_EQ(log.lineas(), std::vector<std::string>{"warning Comanda mesa 4: la comandera " +
                                                         std::to_string(*barra.id) + " ya no existe — se omite el grupo"});
        return resultado;
    }();
    // Numbers 1 and 2 went to the first send. The skipped group takes none, so the new pizza gets
    // 3.
    EXPECT_EQ(impreso(), std::vector<std::string>{"#3 pedido pendiente Cocina: 1.000 x Pizza -> impresa"});
    EXPECT_FALSE(r.hubo_error());
    EXPECT_EQ(lineas(4), (std::vector<std::string>{"Cerveza 1.000/0.000", "Pizza 1.000/1.000", "Pizza 1.000/1.000"}));
    // Without a station to print on, the retry returns false and the ticket keeps its error state.
    // The beer is neither printed nor marked, so it remains the one pending line.
    EXPECT_FALSE(motor.reintentar_comanda(*motor.comandas_en_error(4).at(0).id, admin));
    EXPECT_EQ(motor.contar_pendientes(4), 1);

    // A deactivated station still takes the tickets of the products that point to it.
    cocina.activo = false;
    // No longer the general station either, so the pizza can reach it just through its own
    // comandera_id and not by the fallback.
    cocina.es_general = false;
    escritorio.comanderas.guardar(cocina);
    ctx->commit();
    impresora.olvidar();
    cargar(4, {{pizza, "2", {}}});
    EXPECT_EQ(motor.enviar_comanda(4, admin).impresas.size(), 1u);
    EXPECT_EQ(impreso(), std::vector<std::string>{"#4 pedido pendiente Cocina: 2.000 x Pizza -> impresa"});
    EXPECT_EQ(motor.contar_pendientes(4), 1);
}

TEST_F(MotorComandasServiceTest, LaAnulacionImprimeLoQueVuelveDeLaCocinaSinTocarLoEnviado) {
    // Positions count from zero: 0 is the beer, which went to the bar, and 1 is the water. The
    // calls below rely on this.
    cargar(4, {{cerveza, "3", "sin espuma"}, {agua, "1", {}}}, ana);
    motor.enviar_comanda(4, admin);
    impresora.olvidar();

    // Nothing to annul in the kitchen: no order, a line outside, a product routed nowhere.
    const std::string antes = confirmado();
    EXPECT_EQ(motor.registrar_anulacion(9, 0, Decimal(1), admin), std::nullopt);
    EXPECT_EQ(motor.registrar_anulacion(4, 2, Decimal(1), admin), std::nullopt);
    EXPECT_EQ(motor.registrar_anulacion(4, 1, Decimal(1), admin), std::nullopt);
    // These calls return nothing and also write nothing, not even an audit row.
    EXPECT_EQ(confirmado(), antes);
    EXPECT_TRUE(impreso().empty());

    impresora.fallan = {"Barra"};
    // Two of the three sent beers are annulled. The print fails, yet the ticket is returned and
    // stays stored in state error, so it can be retried by its id.
    const std::optional<Comanda> anulacion = motor.registrar_anulacion(4, 0, Decimal(2), admin);
    ASSERT_TRUE(anulacion);
    EXPECT_EQ(texto(*anulacion, "Barra"), "#2 anulacion error Barra: 2.000 x Cerveza (sin espuma)");
    EXPECT_EQ(anulacion->impresa_en, std::nullopt);
    // The annulment is audited although its print failed, and the entry adds the product, the
    // annulled quantity and the waiter to the usual ticket data.
    EXPECT_EQ(auditorias("comanda_anulada"),
              std::vector<std::string>{"comanda|" + std::to_string(*anulacion->id) + "|{\"mesa\": 4, \"venta\": " +
                                       std::to_string(anulacion->venta_id) +
                                       ", \"numero\": 2, \"comandera\": \"Barra\", \"impresora\": \"Impresora Barra\", "
                                       "\"items\": [\"2.000 x Cerveza\"], \"producto\": \"Cerveza\", "
                                       "\"cantidad_anulada\": \"2.000\", \"mozo\": \"Ana\"}"});
    // A retried annulment prints and leaves the sent quantities alone; it is never resent.
    impresora.fallan.clear();
    EXPECT_TRUE(motor.reintentar_comanda(*anulacion->id, admin));
    // Treating the retry like that of an order would add 2.000 and give 5.000 sent; taking the
    // units off would give 1.000. The quantity has to stay at 3.000.
    EXPECT_EQ(lineas(4), (std::vector<std::string>{"Cerveza 3.000/3.000", "Agua 1.000/1.000"}));
    EXPECT_TRUE(motor.enviar_comanda(4, admin).sin_pendientes());
    // Both calls carry number 2, since a retry reuses the stored ticket instead of making another.
    EXPECT_EQ(impreso(), (std::vector<std::string>{"#2 anulacion pendiente Barra: 2.000 x Cerveza (sin espuma) -> falló mozo Ana",
                                                   "#2 anulacion error Barra: 2.000 x Cerveza (sin espuma) -> impresa mozo Ana"}));
}

TEST_F(MotorComandasServiceTest, LaCopiaLlevaSuPropioNumeroYElMozoActualSinTocarLoEnviado) {
    cargar(4, {{cerveza, "2", {}}, {pizza, "1", {}}}, ana);
    impresora.fallan = {"Cocina"};
    motor.enviar_comanda(4, admin);
    impresora.fallan.clear();
    const std::vector<Comanda> reimprimibles = motor.comandas_reimprimibles(4);
    ASSERT_EQ(reimprimibles.size(), 1u);  // the kitchen's failed ticket is not one
    // The waiter changes after the ticket was printed, so the name on the copy shows which of the
    // two is used.
    Venta v = *escritorio.ventas.obtener_comanda_abierta(4);
    v.mozo_id = beto;
    escritorio.ventas.guardar(v);
    ctx->commit();
    impresora.olvidar();

    EXPECT_TRUE(motor.reimprimir_comanda(*reimprimibles[0].id, admin));
    EXPECT_FALSE(motor.reimprimir_comanda(9999, admin));
    // Numbers 1 and 2 belong to the original send, so the copy takes 3. The paper names Beto, who
    // has the table now.
    EXPECT_EQ(impreso(), std::vector<std::string>{"#3 reimpresion pendiente Barra: 2.000 x Cerveza -> impresa mozo Beto"});
    const Comanda copia = motor.listar_comandas(4).back();
    EXPECT_EQ(texto(copia, "Barra"), "#3 reimpresion impresa Barra: 2.000 x Cerveza");
    EXPECT_EQ(copia.comanda_origen_id, reimprimibles[0].id);
    // Unlike the paper, the stored copy keeps the waiter of the original ticket.
    EXPECT_EQ(copia.mozo_id, ana);
    // The copy adds no units to the beer, and the pizza whose ticket failed is still unsent.
    EXPECT_EQ(lineas(4), (std::vector<std::string>{"Cerveza 2.000/2.000", "Pizza 1.000/0.000"}));
    // The copy is not itself offered for copying, so the count remains one.
    EXPECT_EQ(motor.comandas_reimprimibles(4).size(), 1u);
    EXPECT_EQ(auditorias("comanda_reimpresa").size(), 1u);
    EXPECT_NE(auditorias("comanda_reimpresa")[0].find("\"comanda_origen\": " + std::to_string(*reimprimibles[0].id)),
              std::string::npos);
}

TEST_F(MotorComandasServiceTest, LaImpresionNoRetieneLaBaseYUnaMarcaQueFallaDejaLaComandaPendienteParaReintentar) {
    cargar(4, {{cerveza, "2", {}}});
    Pila otra{base, impresora, hasher};
    // While the printer holds the send, another context sees the tickets committed as pending
    // and writes to the same data base without waiting (a held write lock would fail it after
    // the short busy time-out).
    std::vector<std::string> vistas_durante;
    impresora.al_imprimir = [&](const Comanda&, const Comandera&) {
        // The write runs on its own thread and is joined before the callback returns, so it is
        // over while the send is still inside the printer call.
        std::thread escritor([&] {
            for (const Comanda& c : otra.comandas.listar_por_venta(*otra.ventas.obtener_comanda_abierta(4)->id))
                vistas_durante.push_back(std::string(to_string(c.estado)));
            Venta mesa9{.punto_venta = 1, .usuario_id = *admin.id, .mesa_numero = 9, .abierta_en = reloj.ahora_utc()};
            otra.ventas.guardar(mesa9);
            otra.ctx->commit();
        });
        escritor.join();
    };
    EXPECT_EQ(motor.enviar_comanda(4, admin).impresas.size(), 1u);
    // One state is expected: that of the single beer ticket, stored before it was printed and not
    // marked yet.
    EXPECT_EQ(vistas_durante, std::vector<std::string>{"pendiente"});
    EXPECT_TRUE(escritorio.ventas.obtener_comanda_abierta(9));

    // Now the other context holds the write lock through the print: the ticket printed but
    // cannot be marked, so it stays pending with its units, and a retry marks it.
    cargar(4, {{pizza, "1", {}}});
    impresora.al_imprimir = [&](const Comanda&, const Comandera&) {
        // This row is not committed, so the other context keeps the write lock after the callback
        // returns, and the engine's own write to mark the ticket runs out of time.
        otra.auditoria.registrar(*admin.id, "otra_escritura", "venta", 0);
    };
    EXPECT_ANY_THROW(motor.enviar_comanda(4, admin));
    // Releases the write lock. The callback is removed as well, or the retry below would take the
    // lock again.
    otra.ctx->rollback();
    impresora.al_imprimir = nullptr;
    // The failed marking must not leave a transaction open on the shared context, or the reads and
    // the retry that follow would run inside it.
    EXPECT_FALSE(ctx->en_transaccion());
    const Comanda pendiente = motor.listar_comandas(4).back();
    EXPECT_EQ(texto(pendiente, "Cocina"), "#2 pedido pendiente Cocina: 1.000 x Pizza");
    EXPECT_EQ(lineas(4), (std::vector<std::string>{"Cerveza 2.000/2.000", "Pizza 1.000/0.000"}));
    EXPECT_TRUE(motor.reintentar_comanda(*pendiente.id, admin));
    EXPECT_EQ(lineas(4), (std::vector<std::string>{"Cerveza 2.000/2.000", "Pizza 1.000/1.000"}));
}

TEST_F(MotorComandasServiceTest, LosNumerosDeComandaSonUnicosEnCadaVenta) {
    cargar(4, {{cerveza, "1", {}}});
    motor.enviar_comanda(4, admin);
    Comanda repetida = motor.listar_comandas(4).front();
    // Without its id the ticket is saved as a new row that repeats the sale and the number, which
    // the data base must refuse. The rollback then clears the failed write from the context.
    repetida.id.reset();
    EXPECT_ANY_THROW(escritorio.comandas.guardar(repetida));
    ctx->rollback();
}

}  // namespace
}  // namespace varnel
