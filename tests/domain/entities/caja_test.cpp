/*
 * Exercises the life of a cash register: movements are added while it is open, closing compares
 * the declared amount with the expected one, and a large difference waits for approval. Most tests
 * start from the same three-movement register, whose expected amount is 3000.00, and then close
 * it, approve it or reverse a movement. A reversal is a new movement pointing at the old one
 * through anulado_de_id, so the history grows and is not edited. Refused operations are checked
 * both for their message and for leaving the state as it was.
 */
#include "domain/entities/caja.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "domain/exceptions/errores.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

using namespace std::chrono;
using test::mensaje_de;

// Returns the same instant on every call, so the closing date can be compared for exact equality.
class RelojFijo : public IReloj {
  public:
    explicit RelojFijo(InstanteUtc t) : t_(t) {}
    InstanteUtc ahora_utc() const override { return t_; }

  private:
    InstanteUtc t_;
};

// An empty id stands for a movement that has not been stored yet, and an empty venta_id for one
// that belongs to no sale. Both matter to anular_movimiento, which finds its target by id and
// refuses sale movements.
MovimientoCaja mov(TipoMovimientoCaja tipo, const char* monto, std::optional<int64_t> id = {},
                   std::optional<int64_t> venta_id = {}, std::string concepto = "x") {
    MovimientoCaja m{
        .tipo = tipo, .monto = Dinero(monto), .concepto = std::move(concepto), .usuario_id = 1};
    m.id = id;
    m.venta_id = venta_id;
    return m;
}

// Opened with 1000.00; a sale of 2500.00, an income of 300.00 and an expense of 800.00.
Caja caja_con_movimientos() {
    // The expected amount is 1000 + 2500 + 300 - 800 = 3000. Later tests depend on these ids: 1
    // belongs to sale 40 and cannot be reversed by itself, while 2 is a plain income that can.
    Caja caja(5, Dinero("1000.00"), 1);
    caja.registrar_movimiento(mov(TipoMovimientoCaja::VENTA, "2500.00", 1, 40));
    caja.registrar_movimiento(mov(TipoMovimientoCaja::INGRESO, "300.00", 2, {}, "Cambio"));
    caja.registrar_movimiento(mov(TipoMovimientoCaja::EGRESO, "800.00", 3));
    return caja;
}

const InstanteUtc CIERRE = sys_days{2024y / 3 / 9} + 2h + 30min;

TEST(Caja, ElEsperadoSumaIngresosYVentasYRestaEgresos) {
    Caja caja = caja_con_movimientos();
    EXPECT_EQ(caja.calcular_monto_esperado(), Dinero("3000.00"));
    EXPECT_EQ(caja.estado(), EstadoCaja::ABIERTA);
    // With no movements the expected amount is just the opening one.
    EXPECT_EQ(Caja(std::nullopt, Dinero("12.50"), 1).calcular_monto_esperado(), Dinero("12.50"));
}

// The tolerance applies to the size of the difference, whatever its sign, and its limit is
// included: 100.00 over or under closes the register, while 100.01 leaves it pending approval.
TEST(Caja, ElCierreGuardaLasCifrasYDecideElEstadoPorLaTolerancia) {
    struct Caso {
        const char* declarado;
        EstadoCaja estado;
        const char* diferencia;
        bool con_usuario;
    };
    const Caso casos[] = {
        {"3000.00", EstadoCaja::CERRADA, "0.00", true},
        {"3100.00", EstadoCaja::CERRADA, "100.00", true},
        {"2900.00", EstadoCaja::CERRADA, "-100.00", true},
        {"3100.01", EstadoCaja::PENDIENTE_APROBACION, "100.01", false},
        {"2850.00", EstadoCaja::PENDIENTE_APROBACION, "-150.00", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.declarado);
        Caja caja = caja_con_movimientos();
        // The difference is declared minus expected, so a shortage is negative: 2900.00 - 3000.00
        // = -100.00. The same value is returned and kept in the register.
        const Dinero diferencia =
            caja.cerrar(Dinero(c.declarado), 7, TOLERANCIA_DIFERENCIA_DEFAULT, RelojFijo(CIERRE));
        EXPECT_EQ(diferencia, Dinero(c.diferencia));
        EXPECT_EQ(caja.estado(), c.estado);
        EXPECT_EQ(caja.diferencia(), Dinero(c.diferencia));
        EXPECT_EQ(caja.monto_final_sistema(), Dinero("3000.00"));
        EXPECT_EQ(caja.monto_final_declarado(), Dinero(c.declarado));
        EXPECT_EQ(caja.fecha_cierre(), CIERRE);
        // A register left pending has no closing user yet, although its figures and date are
        // already stored; approval fills that field in.
        EXPECT_EQ(caja.usuario_cierre_id(),
                  c.con_usuario ? std::optional<int64_t>(7) : std::nullopt);
    }
}

TEST(Caja, LaAprobacionCierraConLasCifrasDelCierre) {
    Caja caja = caja_con_movimientos();
    caja.cerrar(Dinero("2850.00"), 7, TOLERANCIA_DIFERENCIA_DEFAULT, RelojFijo(CIERRE));
    // The approver (9) is recorded as the closing user, not the one who declared the amount (7).
    // The date and the three figures stay as cerrar left them, because approval does not
    // recalculate anything.
    caja.aprobar_cierre_con_diferencia(9);
    EXPECT_EQ(caja.estado(), EstadoCaja::CERRADA);
    EXPECT_EQ(caja.usuario_cierre_id(), 9);
    EXPECT_EQ(caja.fecha_cierre(), CIERRE);
    EXPECT_EQ(caja.diferencia(), Dinero("-150.00"));
    EXPECT_EQ(caja.monto_final_declarado(), Dinero("2850.00"));
    EXPECT_EQ(caja.monto_final_sistema(), Dinero("3000.00"));
}

// Every refused operation leaves the register exactly as it was.
void esperar_sin_cambios(const Caja& antes, const Caja& despues) {
    EXPECT_EQ(despues.estado(), antes.estado());
    EXPECT_EQ(despues.movimientos().size(), antes.movimientos().size());
    EXPECT_EQ(despues.fecha_cierre(), antes.fecha_cierre());
    EXPECT_EQ(despues.usuario_cierre_id(), antes.usuario_cierre_id());
    EXPECT_EQ(despues.diferencia(), antes.diferencia());
    EXPECT_EQ(despues.monto_final_declarado(), antes.monto_final_declarado());
}

TEST(Caja, FueraDeAbiertaRechazaMovimientosCierresYAprobacionesSinCambiarNada) {
    Caja abierta = caja_con_movimientos();
    Caja pendiente = caja_con_movimientos();
    pendiente.cerrar(Dinero("2850.00"), 7, TOLERANCIA_DIFERENCIA_DEFAULT, RelojFijo(CIERRE));
    Caja cerrada = caja_con_movimientos();
    cerrada.cerrar(Dinero("3000.00"), 7, TOLERANCIA_DIFERENCIA_DEFAULT, RelojFijo(CIERRE));

    // Each case owns a copy of its register, so an action run for one row cannot affect another
    // that starts from the same state.
    struct Caso {
        const char* nombre;
        Caja caja;
        std::function<void(Caja&)> accion;
        std::string mensaje;
    };
    const std::string no_registra =
        "No se pueden registrar movimientos en una caja que no está abierta";
    const std::string no_anula = "No se pueden anular movimientos de una caja que no está abierta";
    auto registrar = [](Caja& c) { c.registrar_movimiento(mov(TipoMovimientoCaja::INGRESO, "1")); };
    // Movement 2 is reversible in an open register and the reason is not blank, so the register's
    // state is the only ground for refusal here.
    auto anular = [](Caja& c) { c.anular_movimiento(2, "error", 1); };
    auto cerrar = [](Caja& c) { c.cerrar(Dinero("3000"), 1); };
    auto aprobar = [](Caja& c) { c.aprobar_cierre_con_diferencia(1); };
    Caso casos[] = {
        {"registrar en pendiente", pendiente, registrar, no_registra},
        {"registrar en cerrada", cerrada, registrar, no_registra},
        {"anular en pendiente", pendiente, anular, no_anula},
        {"anular en cerrada", cerrada, anular, no_anula},
        {"cerrar pendiente", pendiente, cerrar, "La caja ya está cerrada"},
        {"cerrar cerrada", cerrada, cerrar, "La caja ya está cerrada"},
        {"aprobar abierta", abierta, aprobar, "La caja no está pendiente de aprobación"},
        {"aprobar cerrada", cerrada, aprobar, "La caja no está pendiente de aprobación"},
    };
    for (auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const Caja antes = c.caja;
        EXPECT_EQ(mensaje_de<CajaCerradaError>([&] { c.accion(c.caja); }), c.mensaje);
        esperar_sin_cambios(antes, c.caja);
    }
}

TEST(Caja, AnularUnIngresoAgregaUnEgresoQueLoApuntaYRestableceElEsperado) {
    Caja caja = caja_con_movimientos();
    const Dinero antes = caja.calcular_monto_esperado();
    caja.registrar_movimiento(mov(TipoMovimientoCaja::INGRESO, "500.00", 4, {}, "Fondo"));

    // The reversal takes the opposite type and the same amount, trims the reason and builds its
    // concept from the original id and concept. It is appended to the register and also returned,
    // still without an id because it has not been stored.
    const MovimientoCaja reverso = caja.anular_movimiento(4, "  cargado dos veces \n", 8);

    EXPECT_EQ(reverso.tipo, TipoMovimientoCaja::EGRESO);
    EXPECT_EQ(reverso.monto, Dinero("500.00"));
    EXPECT_EQ(reverso.concepto, "Anulación de mov. #4 (Fondo): cargado dos veces");
    EXPECT_EQ(reverso.usuario_id, 8);
    EXPECT_EQ(reverso.anulado_de_id, 4);
    EXPECT_FALSE(reverso.venta_id);
    EXPECT_FALSE(reverso.id);
    // Three initial movements, the income of 500.00 and its reversal make five. The expected
    // amount goes from 3000.00 to 3500.00 and back.
    ASSERT_EQ(caja.movimientos().size(), 5u);
    EXPECT_EQ(caja.movimientos().back().concepto, reverso.concepto);
    EXPECT_EQ(caja.calcular_monto_esperado(), antes);

    // The reversal added above already points at movement 4, which is enough to refuse a second
    // one.
    EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { caja.anular_movimiento(4, "otra vez", 8); }),
              "Este movimiento ya fue anulado");
}

TEST(Caja, UnaAnulacionSePuedeAnularUnaVez) {
    MovimientoCaja egreso = mov(TipoMovimientoCaja::EGRESO, "200.00", 10, {}, "Proveedor");
    MovimientoCaja reverso = mov(TipoMovimientoCaja::INGRESO, "200.00", 11);
    reverso.anulado_de_id = 10;
    // Rebuilds a register whose history already holds expense 10 and its reversal 11, with both
    // ids set. The two cancel out, so the expected amount starts at 0.
    Caja caja = Caja::reconstruir(1, Dinero("0"), 1, EstadoCaja::ABIERTA, {}, {}, {}, {}, {}, {},
                                  {egreso, reverso});

    const MovimientoCaja segundo = caja.anular_movimiento(11, "sí era", 1);
    EXPECT_EQ(segundo.tipo, TipoMovimientoCaja::EGRESO);
    EXPECT_EQ(segundo.anulado_de_id, 11);
    // Reversing 11 adds another expense of 200.00, so the effect of the original expense returns:
    // 0 - 200 + 200 - 200 = -200.
    EXPECT_EQ(caja.calcular_monto_esperado(), Dinero("-200.00"));
    // Movement 10 still counts as reversed because 11 points at it, even though 11 has itself been
    // reversed.
    EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { caja.anular_movimiento(10, "y otra", 1); }),
              "Este movimiento ya fue anulado");
}

// The first three cases also pass an empty reason, so their messages show that existence, sale
// ownership and earlier reversal are tested before the reason. A reason made only of spaces and
// tabs counts as missing.
TEST(Caja, LasPruebasDeLaAnulacionVanEnOrdenYNoCambianNada) {
    Caja base = caja_con_movimientos();
    base.registrar_movimiento(mov(TipoMovimientoCaja::INGRESO, "50.00", 5));
    base.anular_movimiento(5, "mal", 1);
    // Neither this income nor the reversal of 5 has an id, so the search by id has to cope with
    // movements that lack one.
    base.registrar_movimiento(mov(TipoMovimientoCaja::INGRESO, "70.00"));  // not stored yet

    struct Caso {
        int64_t id;
        const char* motivo;
        std::string mensaje;
    };
    const Caso casos[] = {
        {99, "", "El movimiento 99 no existe en esta caja"},
        {1, "", "Este movimiento pertenece a una venta — anulá la venta, no el movimiento."},
        {5, "", "Este movimiento ya fue anulado"},
        {2, " \t ", "La anulación de un movimiento requiere un motivo"},
        {2, "", "La anulación de un movimiento requiere un motivo"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensaje);
        Caja caja = base;
        EXPECT_EQ(
            mensaje_de<DatosInvalidosError>([&] { caja.anular_movimiento(c.id, c.motivo, 1); }),
            c.mensaje);
        esperar_sin_cambios(base, caja);
    }
}

// Belonging to a sale is decided by venta_id and not by the type, so an expense that refunds a
// sale is refused just like the sale's own income.
TEST(Caja, UnaDevolucionDeAnulacionDeVentaLlevaSuVentaYNoSeAnula) {
    Caja caja(1, Dinero("0"), 1);
    caja.registrar_movimiento(mov(TipoMovimientoCaja::EGRESO, "120.00", 3, 77));
    EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { caja.anular_movimiento(3, "x", 1); }),
              "Este movimiento pertenece a una venta — anulá la venta, no el movimiento.");
}

}  // namespace
}  // namespace varnel
