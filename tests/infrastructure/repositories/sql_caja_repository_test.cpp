/*
 * Exercises the storage of cash registers with their movements, and of the denominations and
 * counts used when a register is checked. A test usually builds or changes a register in memory,
 * saves it, and goes on with the copy that the save returns, because ids and movement times exist
 * only there. Openings and movements are stamped by the temporary base's clock, while closings
 * take a clock passed by the test. The local time zone is pinned, since searches by period work on
 * local days.
 */
#include "infrastructure/repositories/sql_caja_repository.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include "domain/exceptions/errores.h"
#include "infrastructure/fecha/fecha.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/repositories/sql_arqueo_detalle_repository.h"
#include "infrastructure/repositories/sql_denominacion_repository.h"
#include "support/base_temporal.h"
#include "support/filas_minimas.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

using namespace std::chrono;
using test::mensaje_de;

// Builds a movement that has not been stored: it carries no id, sale or annulment link, and its
// time is left for the repository to set.
MovimientoCaja mov(TipoMovimientoCaja tipo, const char* monto, int64_t usuario,
                   std::string concepto = "Movimiento") {
    return {.tipo = tipo,
            .monto = Dinero(monto),
            .concepto = std::move(concepto),
            .usuario_id = usuario};
}

class SqlCajaRepositoryTest : public ::testing::Test {
  protected:
    SqlCajaRepositoryTest() : ctx(base.contexto()), repo(*ctx) {
        // Pinned so that the local-day limits in the period test do not depend on the machine.
        // This zone is three hours behind UTC on the dates used.
        fijar_zona_local(QTimeZone("America/Argentina/Buenos_Aires"));
        usuario = pruebas::insertar_usuario(*ctx, "ana");
        supervisor = pruebas::insertar_usuario(*ctx, "beto");
        ctx->commit();
    }
    // The zone is set outside the fixture's own members and would outlast it, so an empty one
    // replaces it after each test.
    ~SqlCajaRepositoryTest() override { fijar_zona_local(QTimeZone()); }

    // A table name cannot be bound as a parameter and is joined into the SQL text, so pass only a
    // fixed name.
    int64_t contar(const char* tabla) {
        return pruebas::contar(*ctx, std::string("SELECT COUNT(*) FROM ") + tabla);
    }

    // Opens a register at the clock's present moment and stores it.
    Caja abrir(const char* monto = "1000.00") {
        return repo.guardar(Caja(std::nullopt, Dinero(monto), usuario));
    }

    // Stores a register closed at `cierre` with the given declared amount.
    Caja cerrada_en(InstanteUtc cierre, const char* declarado = "1000.00") {
        Caja caja = abrir();
        // A separate clock sets the closing time and leaves the base clock, which stamps openings,
        // where it was. The default amount equals the opening one, so the register ends closed; an
        // amount far from 1000.00 leaves it waiting for approval.
        pruebas::RelojControlable reloj(cierre);
        caja.cerrar(Dinero(declarado), usuario, TOLERANCIA_DIFERENCIA_DEFAULT, reloj);
        return repo.guardar(caja);
    }

    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    SqlCajaRepository repo;
    int64_t usuario = 0;
    int64_t supervisor = 0;
};

TEST_F(SqlCajaRepositoryTest,
       LosMovimientosNuevosVuelvenConIdYHoraEnElOrdenAgregadoYNoSeReescriben) {
    const InstanteUtc apertura = base.reloj().ahora_utc();
    Caja caja = abrir("1000.10");
    ASSERT_TRUE(caja.id());
    EXPECT_EQ(caja.fecha_apertura(), apertura);
    EXPECT_EQ(caja.estado(), EstadoCaja::ABIERTA);
    EXPECT_EQ(caja.monto_inicial(), Dinero("1000.10"));

    // Moves the clock away from the opening time, so the movement's time can be told apart from
    // it.
    base.reloj().avanzar(minutes(5));
    MovimientoCaja venta =
        mov(TipoMovimientoCaja::VENTA, "2500.00", usuario, "Venta #1 — Efectivo");
    venta.fecha = sys_days{2001y / 1 / 1};  // a carried time is not used
    caja.registrar_movimiento(venta);
    caja.registrar_movimiento(mov(TipoMovimientoCaja::EGRESO, "800.00", usuario, "Proveedor"));
    Caja guardada = repo.guardar(caja);

    ASSERT_EQ(guardada.movimientos().size(), 2u);
    const auto& primero = guardada.movimientos()[0];
    const auto& ultimo = guardada.movimientos()[1];
    EXPECT_LT(*primero.id, *ultimo.id);
    EXPECT_EQ(primero.concepto, "Venta #1 — Efectivo");
    EXPECT_EQ(primero.tipo, TipoMovimientoCaja::VENTA);
    EXPECT_EQ(primero.fecha, apertura + minutes(5));
    EXPECT_EQ(ultimo.concepto, "Proveedor");
    // 1000.10 opening + 2500.00 sale - 800.00 expense = 2700.10.
    EXPECT_EQ(guardada.calcular_monto_esperado(), Dinero("2700.10"));
    EXPECT_FALSE(caja.movimientos()[0].id);  // the caller's record is left as it was

    // Both movements now carry ids, so saving again must insert nothing and the table stays at two
    // rows.
    repo.guardar(guardada);
    EXPECT_EQ(contar("movimientos_caja"), 2);
    EXPECT_EQ(repo.obtener_por_id(*caja.id())->movimientos().back().concepto, "Proveedor");
}

TEST_F(SqlCajaRepositoryTest, GuardarDevuelveLaListaGuardadaConLoQueAgregoOtroContexto) {
    Caja caja = abrir();
    caja.registrar_movimiento(mov(TipoMovimientoCaja::INGRESO, "10.00", usuario, "Uno"));
    caja = repo.guardar(caja);
    // The second context works in its own transaction and can read the register only once it is
    // committed.
    ctx->commit();

    auto otro_ctx = base.contexto();
    SqlCajaRepository otro(*otro_ctx);
    Caja suya = *otro.obtener_por_id(*caja.id());
    suya.registrar_movimiento(mov(TipoMovimientoCaja::VENTA, "20.00", usuario, "Mesa 4"));
    otro.guardar(suya);
    otro_ctx->commit();

    // This copy is out of date: it knows "Uno" and the new "Tres", but not the "Mesa 4" that the
    // other context committed in between.
    caja.registrar_movimiento(mov(TipoMovimientoCaja::EGRESO, "5.00", usuario, "Tres"));
    const Caja guardada = repo.guardar(caja);
    const Caja leida = *repo.obtener_por_id(*caja.id());
    auto conceptos = [](const Caja& c) {
        std::vector<std::string> r;
        for (const auto& m : c.movimientos()) r.push_back(std::to_string(*m.id) + " " + m.concepto);
        return r;
    };
    // The save has to return the stored list, not the caller's. All three movements appear in the
    // same order as in a fresh read, and the expected amount is 1000 + 10 + 20 - 5 = 1025 in both.
    EXPECT_EQ(conceptos(guardada), conceptos(leida));
    EXPECT_EQ(guardada.movimientos().size(), 3u);
    EXPECT_EQ(guardada.calcular_monto_esperado(), leida.calcular_monto_esperado());
}

TEST_F(SqlCajaRepositoryTest, UnaAnulacionGuardadaApuntaAlMovimientoYSePuedeLeer) {
    Caja caja = abrir("0");
    caja.registrar_movimiento(mov(TipoMovimientoCaja::INGRESO, "500.00", usuario, "Fondo"));
    caja = repo.guardar(caja);
    const int64_t ingreso = *caja.movimientos()[0].id;
    // Annulling does not remove the movement; it adds an opposite one that points back to it.
    // Saving first is necessary, because the movement is named by its stored id.
    caja.anular_movimiento(ingreso, "duplicado", supervisor);
    caja = repo.guardar(caja);

    const auto& reverso = caja.movimientos().back();
    EXPECT_EQ(reverso.anulado_de_id, ingreso);
    EXPECT_EQ(reverso.tipo, TipoMovimientoCaja::EGRESO);
    EXPECT_EQ(reverso.usuario_id, supervisor);
    EXPECT_FALSE(reverso.venta_id);
    // 0 + 500.00 - 500.00 = 0.00.
    EXPECT_EQ(caja.calcular_monto_esperado(), Dinero("0.00"));
    // The register is now the copy returned by the save, so the refusal shows that the link
    // survives storage and is enough to recognise a movement already annulled.
    EXPECT_EQ(
        mensaje_de<DatosInvalidosError>([&] { caja.anular_movimiento(ingreso, "otra", usuario); }),
        "Este movimiento ya fue anulado");
}

TEST_F(SqlCajaRepositoryTest, ElCierreYLaAprobacionGuardanLasCifrasSinTocarLaApertura) {
    Caja caja = abrir("1000.00");
    const auto apertura = caja.fecha_apertura();
    caja.registrar_movimiento(mov(TipoMovimientoCaja::INGRESO, "2000.00", usuario));
    const InstanteUtc cierre = sys_days{2024y / 3 / 15} + 20h;
    // The system expects 1000 + 2000 = 3000.00 and 2850.00 is declared, a difference of -150.00.
    // That exceeds the default tolerance, so the register waits for approval.
    caja.cerrar(Dinero("2850.00"), usuario, TOLERANCIA_DIFERENCIA_DEFAULT,
                pruebas::RelojControlable(cierre));
    caja.set_fecha_apertura(sys_days{2001y / 1 / 1});  // opening fields are never rewritten
    Caja pendiente = repo.guardar(caja);

    EXPECT_EQ(pendiente.estado(), EstadoCaja::PENDIENTE_APROBACION);
    EXPECT_EQ(pendiente.fecha_cierre(), cierre);
    EXPECT_EQ(pendiente.monto_final_sistema(), Dinero("3000.00"));
    EXPECT_EQ(pendiente.monto_final_declarado(), Dinero("2850.00"));
    EXPECT_EQ(pendiente.diferencia(), Dinero("-150.00"));
    // The closing user stays empty while approval is pending; approving fills it with the
    // supervisor and leaves the closing time and the figures alone.
    EXPECT_FALSE(pendiente.usuario_cierre_id());
    EXPECT_EQ(pendiente.fecha_apertura(), apertura);
    EXPECT_EQ(pendiente.movimientos().size(), 1u);

    pendiente.aprobar_cierre_con_diferencia(supervisor);
    Caja aprobada = repo.guardar(pendiente);
    EXPECT_EQ(aprobada.estado(), EstadoCaja::CERRADA);
    EXPECT_EQ(aprobada.usuario_cierre_id(), supervisor);
    EXPECT_EQ(aprobada.fecha_cierre(), cierre);
    EXPECT_EQ(aprobada.diferencia(), Dinero("-150.00"));
}

TEST_F(SqlCajaRepositoryTest, GuardarUnaCajaInexistenteEsUnErrorLlano) {
    // A register that carries an id is taken as already stored, so a missing row is an error and
    // not a reason to insert it.
    Caja fantasma(99, Dinero("10"), usuario);
    EXPECT_EQ(test::mensaje_de_error_llano([&] { repo.guardar(fantasma); }), "Caja 99 no existe");
}

TEST_F(SqlCajaRepositoryTest, LaAbiertaEsLaDeMenorIdEnEstadoAbierta) {
    EXPECT_FALSE(repo.obtener_abierta());
    cerrada_en(sys_days{2024y / 3 / 10}, "500.00");  // waiting for approval: not open
    EXPECT_FALSE(repo.obtener_abierta());
    // Storage accepts two open registers at once; the lookup then settles on the lower id, here
    // the first one opened.
    Caja primera = abrir();
    abrir();
    auto abierta = repo.obtener_abierta();
    ASSERT_TRUE(abierta);
    EXPECT_EQ(abierta->id(), primera.id());
}

TEST_F(SqlCajaRepositoryTest, ElPeriodoTomaLosDiasLocalesDeCierreConLosPendientes) {
    // 23:30 local on 9 March is 02:30 UTC on 10 March.
    Caja noche = cerrada_en(sys_days{2024y / 3 / 10} + 2h + 30min);
    Caja pendiente = cerrada_en(sys_days{2024y / 3 / 9} + 15h, "1500.00");
    Caja mediodia = cerrada_en(sys_days{2024y / 3 / 9} + 3h);  // 00:00 local on the 9th
    cerrada_en(sys_days{2024y / 3 / 9} + 2h + 59min);          // 23:59 local on the 8th
    abrir();

    auto ids = [](const std::vector<Caja>& cajas) {
        std::vector<int64_t> r;
        for (const auto& c : cajas) r.push_back(*c.id());
        return r;
    };
    // Local 9 March runs from 03:00 UTC on the 9th up to 03:00 UTC on the 10th. Results go from
    // the latest closing to the earliest: 02:30 on the 10th, then 15:00 and 03:00 on the 9th.
    EXPECT_EQ(ids(repo.listar_por_periodo(2024y / 3 / 9, 2024y / 3 / 9)),
              (std::vector<int64_t>{*noche.id(), *pendiente.id(), *mediodia.id()}));
    // The 02:30 UTC closing has the UTC date of the 10th but must not be found under that local
    // day.
    EXPECT_TRUE(repo.listar_por_periodo(2024y / 3 / 10, 2024y / 3 / 10).empty());
    // Adding the 8th brings in the 23:59 closing. The register still open has no closing time and
    // stays out of every period.
    EXPECT_EQ(repo.listar_por_periodo(2024y / 3 / 8, 2024y / 3 / 9).size(), 4u);
}

TEST_F(SqlCajaRepositoryTest, LasRecientesSonDeTodoEstadoConLaAperturaMasNuevaPrimero) {
    Caja cerrada = cerrada_en(sys_days{2024y / 3 / 15} + 13h);
    // The order depends on the opening time, so each register must be opened an hour after the one
    // before.
    base.reloj().avanzar(hours(1));
    Caja pendiente = cerrada_en(sys_days{2024y / 3 / 15} + 14h, "1");
    base.reloj().avanzar(hours(1));
    Caja abierta = abrir();

    auto recientes = repo.listar_recientes();
    ASSERT_EQ(recientes.size(), 3u);
    EXPECT_EQ(recientes[0].id(), abierta.id());
    EXPECT_EQ(recientes[1].id(), pendiente.id());
    EXPECT_EQ(recientes[2].id(), cerrada.id());
    EXPECT_EQ(repo.listar_recientes(2).size(), 2u);
}

TEST_F(SqlCajaRepositoryTest, UnaReferenciaAUnaVentaInexistenteFallaAlEscribir) {
    Caja caja = abrir();
    MovimientoCaja m = mov(TipoMovimientoCaja::VENTA, "10", usuario);
    m.venta_id = 12345;
    caja.registrar_movimiento(m);
    // The error comes from the save itself, before any commit, so the caller learns at once that
    // the sale does not exist.
    EXPECT_THROW(repo.guardar(caja), ErrorIntegridad);
}

TEST_F(SqlCajaRepositoryTest, AgregarMovimientoDevuelveLoQueUnaLecturaDaYSoloEnUnaCajaAbierta) {
    Caja caja = abrir("1000.00");
    caja.registrar_movimiento(mov(TipoMovimientoCaja::INGRESO, "10.00", usuario, "Fondo"));
    caja = repo.guardar(caja);

    // Adds one movement by register id, without handing over the whole register. What it returns
    // must match a later read field by field, including the amount, which goes in as 1234.5 and
    // comes out with two decimals.
    const auto agregado =
        repo.agregar_movimiento(*caja.id(), mov(TipoMovimientoCaja::EGRESO, "1234.5", supervisor, "Proveedor"));
    ASSERT_TRUE(agregado);
    const Caja leida = *repo.obtener_por_id(*caja.id());
    ASSERT_EQ(leida.movimientos().size(), 2u);
    const MovimientoCaja& guardado = leida.movimientos().back();
    EXPECT_EQ(agregado->id, guardado.id);
    EXPECT_EQ(agregado->fecha, guardado.fecha);
    EXPECT_EQ(agregado->monto, guardado.monto);
    EXPECT_EQ(agregado->monto.monto().to_string(), "1234.50");
    EXPECT_EQ(agregado->tipo, guardado.tipo);
    EXPECT_EQ(agregado->concepto, guardado.concepto);
    EXPECT_EQ(agregado->usuario_id, guardado.usuario_id);
    EXPECT_EQ(agregado->venta_id, guardado.venta_id);
    EXPECT_EQ(agregado->anulado_de_id, guardado.anulado_de_id);
    EXPECT_EQ(leida.estado(), EstadoCaja::ABIERTA);
    EXPECT_EQ(leida.fecha_apertura(), caja.fecha_apertura());
    EXPECT_FALSE(leida.fecha_cierre());

    // A register that is no longer open, or none at all, takes nothing.
    Caja cerrada = cerrada_en(sys_days{2024y / 3 / 15} + 20h);
    Caja pendiente = abrir();
    // Declaring 0 against an expected 1000.00 leaves the register waiting for approval.
    pendiente.cerrar(Dinero("0"), usuario);
    pendiente = repo.guardar(pendiente);
    ASSERT_EQ(pendiente.estado(), EstadoCaja::PENDIENTE_APROBACION);
    const int64_t movimientos = contar("movimientos_caja");
    // Closed, waiting and unknown registers are all refused with an empty result instead of an
    // exception, so callers have to check it. The row count taken before the loop proves that
    // nothing was written.
    for (const int64_t id : {*cerrada.id(), *pendiente.id(), int64_t{999}}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(repo.agregar_movimiento(id, mov(TipoMovimientoCaja::VENTA, "5", usuario)));
    }
    EXPECT_EQ(contar("movimientos_caja"), movimientos);
    EXPECT_EQ(repo.obtener_por_id(*cerrada.id())->estado(), EstadoCaja::CERRADA);
    EXPECT_EQ(repo.obtener_por_id(*pendiente.id())->estado(), EstadoCaja::PENDIENTE_APROBACION);
}

// Reuses the register fixture, whose context is ready before these repositories are built, and
// adds a small set of denominations.
class SqlArqueoYDenominacionesTest : public SqlCajaRepositoryTest {
  protected:
    SqlArqueoYDenominacionesTest() : denominaciones(*ctx), arqueo(*ctx) {
        struct Fila {
            const char* valor;
            const char* tipo;
            int orden;
            bool activo;
        };
        // Stored out of display order on purpose.
        const Fila filas[] = {{"1", "moneda", 14, true},
                              {"20000", "billete", 1, true},
                              {"5000", "billete", 2, false},
                              {"1000", "billete", 4, true},
                              {"0.1", "moneda", 15, true}};
        // Rows take ids 1 to 5 in array order, and the tests rely on it: 2 is the 20000 note, 3
        // the inactive 5000 and 4 the 1000. Reordering the array would break them.
        for (const auto& f : filas)
            ctx->preparar(
                   "INSERT INTO denominaciones (valor, tipo, activo, orden_visualizacion) VALUES "
                   "(?, ?, ?, ?)")
                .vincular_todos(Decimal(f.valor), f.tipo, f.activo, f.orden)
                .ejecutar();
        ctx->commit();
    }

    SqlDenominacionRepository denominaciones;
    SqlArqueoDetalleRepository arqueo;
};

TEST_F(SqlArqueoYDenominacionesTest, LasActivasVanEnOrdenDeVisualizacionYLaInactivaSeObtienePorId) {
    auto activas = denominaciones.listar_activas();
    std::vector<std::string> valores;
    for (const auto& d : activas) valores.push_back(d.valor.to_string());
    // Display positions 1, 4, 14 and 15 give this order; the 5000 note at position 2 is left out
    // because it is inactive.
    EXPECT_EQ(valores, (std::vector<std::string>{"20000.00", "1000.00", "1.00", "0.10"}));
    EXPECT_EQ(activas.front().tipo, "billete");
    // The insert names no currency, so this value comes from a default.
    EXPECT_EQ(activas.front().moneda, "ARS");

    auto inactiva = denominaciones.obtener_por_id(3);
    ASSERT_TRUE(inactiva);
    EXPECT_FALSE(inactiva->activo);
    EXPECT_EQ(inactiva->valor, Decimal(5000));
    EXPECT_FALSE(denominaciones.obtener_por_id(99));
}

TEST_F(SqlArqueoYDenominacionesTest, ElConteoSeGuardaYSeListaPorCajaEnElOrdenGuardado) {
    Caja caja = abrir();
    Caja otra = abrir();
    // The caller works out the subtotal: 3 notes of 1000 make 3000 here, and 2 of 20000 make 40000
    // below.
    DetalleArqueo primero = arqueo.registrar(
        {.caja_id = *caja.id(), .denominacion_id = 4, .cantidad = 3, .subtotal = Dinero("3000")});
    arqueo.registrar(
        {.caja_id = *otra.id(), .denominacion_id = 2, .cantidad = 1, .subtotal = Dinero("20000")});
    arqueo.registrar(
        {.caja_id = *caja.id(), .denominacion_id = 2, .cantidad = 2, .subtotal = Dinero("40000")});
    ASSERT_TRUE(primero.id);
    EXPECT_EQ(primero.subtotal, Dinero("3000.00"));

    // Rows come back in the order saved, so denomination 4 precedes 2, and the count stored for
    // the other register between them is left out.
    auto filas = arqueo.listar_por_caja(*caja.id());
    ASSERT_EQ(filas.size(), 2u);
    EXPECT_EQ(filas[0].id, primero.id);
    EXPECT_EQ(filas[0].cantidad, 3);
    EXPECT_EQ(filas[1].denominacion_id, 2);
    EXPECT_EQ(filas[1].subtotal, Dinero("40000.00"));
}

}  // namespace
}  // namespace varnel
