/*
 * Checks the life of a cash register: opening, movements, closing with or without an automatic
 * withdrawal, approval of a difference, and voiding of movements. A test usually acts on a
 * register object and then reads the stored one back, because the two can differ. Recording a sale
 * or income movement leaves the transaction to the caller, while manual movements commit by
 * themselves. For refusals the exact message is compared, since it shows which rule was checked
 * first.
 */
#include "services/caja_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "support/filas_minimas.h"
#include "services/caja_fixture.h"

namespace varnel {
namespace {

using pruebas::CajaTest;
using test::mensaje_de;

// Recording, adding and closing with a withdrawal all refuse with this same text.
constexpr const char* NO_ABIERTA = "No se pueden registrar movimientos en una caja que no está abierta";

class CajaServiceTest : public CajaTest {
protected:
    // The administrator opens it, with 1000 unless the test needs another amount; most expected
    // figures start from that.
    Caja abrir(const char* monto = "1000") { return caja_service.abrir_caja(Dinero(monto), admin); }
};

// The difference is declared minus expected, and exactly 100 either way still closes. With 1000
// expected, declaring 1100.00 gives 100.00 and closes, while 1100.01 gives 100.01 and waits for
// approval.
TEST_F(CajaServiceTest, LaToleranciaDeCienPesosDecideEntreCerradaYPendienteEnAmbosLados) {
    struct Caso {
        const char* declarado;
        EstadoCaja estado;
        const char* diferencia;
    };
    const Caso casos[] = {
        {"1000.00", EstadoCaja::CERRADA, "0.00"},
        {"1100.00", EstadoCaja::CERRADA, "100.00"},
        {"900.00", EstadoCaja::CERRADA, "-100.00"},
        {"1100.01", EstadoCaja::PENDIENTE_APROBACION, "100.01"},
        {"899.99", EstadoCaja::PENDIENTE_APROBACION, "-100.01"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.declarado);
        // Each case opens a new register, which works because neither a closed nor a pending one
        // blocks the next opening.
        Caja caja = abrir("1000");
        const Caja cerrada = caja_service.cerrar_caja(caja, Dinero(c.declarado), cajero);
        // Read back from the data base, so the checks cover what was stored as well as the
        // returned object.
        const Caja guardada = *caja_service.obtener_por_id(*caja.id());
        EXPECT_EQ(guardada.estado(), c.estado);
        EXPECT_EQ(cerrada.estado(), c.estado);
        EXPECT_EQ(guardada.diferencia(), Dinero(c.diferencia));
        // No movement was recorded, so the expected amount is the opening amount.
        EXPECT_EQ(guardada.monto_final_sistema(), Dinero("1000"));
        EXPECT_EQ(guardada.monto_final_declarado(), Dinero(c.declarado));
        // The clock stands still unless a test moves it, so exact equality holds.
        EXPECT_EQ(guardada.fecha_cierre(), base.reloj().ahora_utc());
        // A pending close leaves the closing user empty; approval fills it in later.
        if (c.estado == EstadoCaja::CERRADA)
            EXPECT_EQ(guardada.usuario_cierre_id(), cajero.id);
        else
            EXPECT_FALSE(guardada.usuario_cierre_id().has_value());
    }
    // The cashier's own role allows closing, even with a difference over the limit.
    EXPECT_TRUE(pedidos_supervisor.empty());
}

TEST_F(CajaServiceTest, SoloUnaCajaAbiertaYUnaPendienteNoCuentaComoAbiertaNiTomaMovimientos) {
    Caja primera = abrir();
    EXPECT_EQ(rechazo<CajaCerradaError>([&] { abrir(); }),
              "Ya hay una caja abierta; cerrala antes de abrir una nueva");

    // Declaring 0 against 1000 gives -1000, well past the tolerance.
    Caja pendiente = caja_service.cerrar_caja(primera, Dinero("0"), admin);
    ASSERT_EQ(pendiente.estado(), EstadoCaja::PENDIENTE_APROBACION);
    EXPECT_FALSE(caja_service.obtener_caja_abierta().has_value());

    // Can be opened although the first one still awaits approval.
    const Caja segunda = abrir("250");
    EXPECT_EQ(caja_service.obtener_caja_abierta()->id(), segunda.id());
    EXPECT_EQ(segunda.fecha_apertura(), base.reloj().ahora_utc());
    EXPECT_EQ(rechazo<CajaCerradaError>([&] {
                  caja_service.registrar_movimiento(pendiente, TipoMovimientoCaja::VENTA, Dinero("10"),
                                                    "Venta", admin);
              }),
              NO_ABIERTA);
    ctx->rollback();

    // Both registers were opened at the same clock reading, so the opening date alone cannot tell
    // which one is newer.
    const auto recientes = caja_service.listar_cajas_recientes(1);
    ASSERT_EQ(recientes.size(), 1U);
    EXPECT_EQ(recientes[0].id(), segunda.id());
}

// The movement is written in the caller's transaction and not committed, so that a sale and its
// cash movement can be kept or undone together.
TEST_F(CajaServiceTest, RegistrarMovimientoSeUneALaTransaccionDelLlamador) {
    Caja caja = abrir();
    const Caja guardada = caja_service.registrar_movimiento(caja, TipoMovimientoCaja::INGRESO, Dinero("40"),
                                                            "Cobranza", cajero);
    ASSERT_EQ(guardada.movimientos().size(), 1U);
    // The id is already assigned before any commit.
    EXPECT_TRUE(guardada.movimientos()[0].id.has_value());
    EXPECT_TRUE(ctx->en_transaccion());
    ctx->rollback();
    // Had the service committed by itself, the rollback would have undone nothing and this would
    // be 1.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM movimientos_caja"), 0);
    EXPECT_TRUE(pedidos_supervisor.empty());
}

// Unlike registrar_movimiento, this call returns just the new movement and leaves the register
// passed to it as it was.
TEST_F(CajaServiceTest, AgregarMovimientoMiraLaCajaGuardadaYSeUneALaTransaccionDelLlamador) {
    Caja caja = abrir();
    const MovimientoCaja m =
        caja_service.agregar_movimiento(caja, TipoMovimientoCaja::INGRESO, Dinero("40"), "Cobranza", cajero);
    EXPECT_TRUE(m.id.has_value());
    EXPECT_EQ(m.usuario_id, *cajero.id);
    EXPECT_TRUE(caja.movimientos().empty());
    EXPECT_TRUE(ctx->en_transaccion());
    ctx->rollback();
    EXPECT_EQ(contar("SELECT COUNT(*) FROM movimientos_caja"), 0);
    EXPECT_TRUE(pedidos_supervisor.empty());

    // The record passed still says open; the stored register decides.
    Caja guardada = *caja_service.obtener_por_id(*caja.id());
    // Closes through a second object on purpose: caja keeps its old open state in memory while the
    // stored row is closed.
    caja_service.cerrar_caja(guardada, Dinero("1000"), admin);
    ASSERT_EQ(caja.estado(), EstadoCaja::ABIERTA);
    // A register without an id has no stored row to look up, and is refused with the same message.
    const Caja sin_id(std::nullopt, Dinero("0"), *admin.id);
    // The cast gives both pointers the same type, which the braced list needs for its element type
    // to be deduced.
    for (const Caja* c : {static_cast<const Caja*>(&caja), &sin_id}) {
        EXPECT_EQ(mensaje_de<CajaCerradaError>([&] {
                      caja_service.agregar_movimiento(*c, TipoMovimientoCaja::VENTA, Dinero("10"), "Venta", admin);
                  }),
                  NO_ABIERTA);
    }
    ctx->rollback();
    EXPECT_EQ(contar("SELECT COUNT(*) FROM movimientos_caja"), 0);
}

// The first call breaks all three rules at once (no permission, blank reason, zero amount), so its
// message shows that permission comes first.
TEST_F(CajaServiceTest, MovimientoManualRevisaPermisoMotivoYMontoEnEseOrden) {
    Caja caja = abrir();
    // The cashier's role lacks the permission; the supervisor declines.
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] {
                  caja_service.registrar_movimiento_manual(caja, TipoMovimientoCaja::EGRESO, Dinero("0"), " ",
                                                           cajero);
              }),
              "Tu usuario no tiene permiso para registrar ingresos/egresos manuales de caja.");
    // One request for one attempt, and it names the permission the role lacks.
    EXPECT_EQ(pedidos_supervisor, std::vector<std::string>{"caja.movimiento_manual"});

    struct Caso {
        const char* concepto;
        const char* monto;
        const char* mensaje;
    };
    // The first row has both a blank reason and a zero amount, and the reason is reported. Tabs
    // and spaces count as blank.
    const Caso casos[] = {
        {" \t ", "0", "El motivo es obligatorio para un movimiento manual de caja"},
        {"Flete", "0", "El monto debe ser mayor a cero"},
        {"Flete", "-5", "El monto debe ser mayor a cero"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.concepto);
        EXPECT_EQ(rechazo<DatosInvalidosError>([&] {
                      caja_service.registrar_movimiento_manual(caja, TipoMovimientoCaja::EGRESO, Dinero(c.monto),
                                                               c.concepto, admin);
                  }),
                  c.mensaje);
    }

    // The same cashier now gets through with the supervisor's approval.
    supervisor_autoriza = true;
    const Caja guardada =
        caja_service.registrar_movimiento_manual(caja, TipoMovimientoCaja::EGRESO, Dinero("30"), " Flete ", cajero);
    // A manual movement commits by itself, unlike registrar_movimiento.
    EXPECT_FALSE(ctx->en_transaccion());
    ASSERT_EQ(guardada.movimientos().size(), 1U);
    // The reason is kept with its outer spaces; they are ignored just for deciding whether it is
    // blank.
    EXPECT_EQ(guardada.movimientos()[0].concepto, " Flete ");
    // The movement belongs to the cashier who made it, not to the supervisor who approved it.
    EXPECT_EQ(guardada.movimientos()[0].usuario_id, cajero.id);
    // 1000 at opening less the 30 taken out.
    EXPECT_EQ(guardada.calcular_monto_esperado(), Dinero("970"));
    // The refused attempts above left no rows.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM movimientos_caja"), 1);
}

// The withdrawal takes out the declared amount and the close then declares 0, which keeps the
// difference. Here 25000 - 24950 = 50 before; afterwards the expected amount is 24950 - 25000 =
// -50, and 0 - (-50) is again 50.
TEST_F(CajaServiceTest, RetiroAutomaticoSacaLoDeclaradoYCierraEnCeroConLaMismaDiferencia) {
    Caja caja = abrir("24950");
    const CierreConRetiro cierre = caja_service.cerrar_caja_con_retiro_automatico(caja, Dinero("25000"), cajero);

    const Caja guardada = *caja_service.obtener_por_id(*caja.id());
    EXPECT_EQ(guardada.estado(), EstadoCaja::CERRADA);
    EXPECT_EQ(guardada.monto_final_declarado(), Dinero("0"));
    EXPECT_EQ(guardada.monto_final_sistema(), Dinero("-50"));
    EXPECT_EQ(guardada.diferencia(), Dinero("50"));
    ASSERT_EQ(guardada.movimientos().size(), 1U);
    const MovimientoCaja& egreso = guardada.movimientos()[0];
    EXPECT_EQ(egreso.tipo, TipoMovimientoCaja::EGRESO);
    EXPECT_EQ(egreso.monto, Dinero("25000"));
    EXPECT_EQ(egreso.concepto, "Retiro automático de cierre de caja");
    EXPECT_EQ(egreso.usuario_id, cajero.id);
    // The withdrawal belongs to the close and to no sale, so it carries no sale id.
    EXPECT_FALSE(egreso.venta_id.has_value());
    ASSERT_TRUE(cierre.retiro.has_value());
    EXPECT_EQ(cierre.retiro->id, egreso.id);
    EXPECT_EQ(cierre.caja.id(), caja.id());

    Caja otra = abrir("0");
    // With 0 declared there is nothing to take out: no movement is written, the optional stays
    // empty and the register closes.
    const CierreConRetiro sin_retiro = caja_service.cerrar_caja_con_retiro_automatico(otra, Dinero("0"), cajero);
    EXPECT_FALSE(sin_retiro.retiro.has_value());
    EXPECT_TRUE(sin_retiro.caja.movimientos().empty());
    EXPECT_EQ(sin_retiro.caja.estado(), EstadoCaja::CERRADA);
}

TEST_F(CajaServiceTest, CerrarUnaCajaQueNoEstaAbiertaNoGuardaNadaYDejaElObjetoComoEstaba) {
    Caja caja = abrir();
    // 5000 against 1000 leaves it pending, so it is no longer open for any of the calls below.
    Caja pendiente = caja_service.cerrar_caja(caja, Dinero("5000"), admin);
    // With money declared the withdrawal movement is tried first, so the refusal is the one for
    // movements. With 0 there is no movement and the close itself refuses, with its own text.
    EXPECT_EQ(rechazo<CajaCerradaError>(
                  [&] { caja_service.cerrar_caja_con_retiro_automatico(pendiente, Dinero("10"), admin); }),
              NO_ABIERTA);
    // The object must not keep a withdrawal that was not stored.
    EXPECT_TRUE(pendiente.movimientos().empty());
    EXPECT_EQ(rechazo<CajaCerradaError>(
                  [&] { caja_service.cerrar_caja_con_retiro_automatico(pendiente, Dinero("0"), admin); }),
              "La caja ya está cerrada");
    EXPECT_EQ(rechazo<CajaCerradaError>([&] { caja_service.cerrar_caja(pendiente, Dinero("5000"), admin); }),
              "La caja ya está cerrada");
    EXPECT_EQ(pendiente.estado(), EstadoCaja::PENDIENTE_APROBACION);
}

// Closing and approving are separate rights: the cashier may close with a difference but not
// approve it.
TEST_F(CajaServiceTest, AprobarSoloUnaPendienteYConElPermisoPropio) {
    Caja abierta = abrir();
    EXPECT_EQ(rechazo<CajaCerradaError>([&] { caja_service.aprobar_cierre_con_diferencia(abierta, admin); }),
              "La caja no está pendiente de aprobación");

    // 1200 - 1000 = 200, over the tolerance, so it stays pending.
    Caja pendiente = caja_service.cerrar_caja(abierta, Dinero("1200"), cajero);
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { caja_service.aprobar_cierre_con_diferencia(pendiente, cajero); }),
              "Tu usuario no tiene permiso para aprobar cierre de caja con diferencia.");
    // A refused approval leaves the object's state alone as well as the stored row.
    EXPECT_EQ(pendiente.estado(), EstadoCaja::PENDIENTE_APROBACION);

    // Approval sets the state and the closing user; the declared amount and the difference stay as
    // they were at the close.
    const Caja aprobada = caja_service.aprobar_cierre_con_diferencia(pendiente, admin);
    EXPECT_EQ(aprobada.estado(), EstadoCaja::CERRADA);
    EXPECT_EQ(aprobada.usuario_cierre_id(), admin.id);
    EXPECT_EQ(aprobada.diferencia(), Dinero("200"));
    EXPECT_EQ(aprobada.monto_final_declarado(), Dinero("1200"));
}

// Each case breaks its own rule and, except the last, later ones too, so the message shows which
// check runs first.
TEST_F(CajaServiceTest, LaAnulacionRevisaEstadoExistenciaVentaAnulacionPreviaYMotivoEnEseOrden) {
    const int64_t venta_id = pruebas::insertar_venta(*ctx, *admin.id);
    Caja caja = abrir();
    // This call leaves its transaction open, and the manual movement that follows commits both.
    caja = caja_service.registrar_movimiento(caja, TipoMovimientoCaja::VENTA, Dinero("80"), "Venta", admin, venta_id);
    caja = caja_service.registrar_movimiento_manual(caja, TipoMovimientoCaja::INGRESO, Dinero("40"), "Cambio", admin);
    caja = caja_service.registrar_movimiento_manual(caja, TipoMovimientoCaja::EGRESO, Dinero("500"), "Proveedor", admin);
    const int64_t id_venta = *caja.movimientos()[0].id;
    const int64_t id_ingreso = *caja.movimientos()[1].id;
    const int64_t id_egreso = *caja.movimientos()[2].id;
    // This void appends a reversal, so the expense already counts as voided in the cases below.
    caja = caja_service.anular_movimiento(caja, id_egreso, "error de carga", admin);

    // Closed in memory alone; the stored register is still open. The refusal therefore comes from
    // the state of the object passed, unlike agregar_movimiento, which goes by the stored row.
    Caja otra_cerrada = caja;
    otra_cerrada.cerrar(Dinero("0"), *admin.id);

    struct Caso {
        Caja* caja;
        int64_t movimiento_id;
        const char* motivo;
        std::string mensaje;
    };
    const Caso casos[] = {
        {&otra_cerrada, 999, " ", "No se pueden anular movimientos de una caja que no está abierta"},
        {&caja, 999, " ", "El movimiento 999 no existe en esta caja"},
        {&caja, id_venta, " ", "Este movimiento pertenece a una venta — anulá la venta, no el movimiento."},
        {&caja, id_egreso, " ", "Este movimiento ya fue anulado"},
        {&caja, id_ingreso, " \n ", "La anulación de un movimiento requiere un motivo"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensaje);
        // Caught as DomainError, so one loop can serve the whole table and the message tells the
        // rules apart.
        const std::string mensaje = rechazo<DomainError>(
            [&] { caja_service.anular_movimiento(*c.caja, c.movimiento_id, c.motivo, admin); });
        EXPECT_EQ(mensaje, c.mensaje);
    }
    // Three movements and one reversal; none of the refused voids added another.
    EXPECT_EQ(caja.movimientos().size(), 4U);

    // Without the permission nothing is looked at.
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { caja_service.anular_movimiento(caja, 999, "", cajero); }),
              "Tu usuario no tiene permiso para anular movimientos manuales de caja.");
}

// Voiding deletes nothing: it appends a movement of the opposite type and equal amount that points
// to the voided one.
TEST_F(CajaServiceTest, AnularUnEgresoAgregaElIngresoOpuestoYSuRegistroDeAuditoria) {
    Caja caja = abrir();
    caja = caja_service.registrar_movimiento_manual(caja, TipoMovimientoCaja::EGRESO, Dinero("500"), "Proveedor", admin);
    const int64_t id_egreso = *caja.movimientos()[0].id;

    caja = caja_service.anular_movimiento(caja, id_egreso, "  mal cargado ", admin);
    ASSERT_EQ(caja.movimientos().size(), 2U);
    const MovimientoCaja& reverso = caja.movimientos()[1];
    EXPECT_EQ(reverso.tipo, TipoMovimientoCaja::INGRESO);
    EXPECT_EQ(reverso.monto, Dinero("500"));
    EXPECT_EQ(reverso.anulado_de_id, id_egreso);
    // The reason is trimmed in this text, while the audit record below keeps it as typed.
    EXPECT_EQ(reverso.concepto, "Anulación de mov. #" + std::to_string(id_egreso) + " (Proveedor): mal cargado");
    // 1000 - 500 + 500: the register is back at its opening amount.
    EXPECT_EQ(caja.calcular_monto_esperado(), Dinero("1000"));

    {
        auto s = ctx->preparar("SELECT usuario_id, accion, entidad, entidad_id, detalle_json FROM auditoria");
        ASSERT_TRUE(s.siguiente());
        EXPECT_EQ(s.entero(0), *admin.id);
        EXPECT_EQ(s.texto(1), "anular_movimiento_caja");
        EXPECT_EQ(s.texto(2), "movimiento_caja");
        // The audit record names the voided movement, not the reversal.
        EXPECT_EQ(s.entero(3), id_egreso);
        EXPECT_EQ(s.texto(4), "{\"motivo\": \"  mal cargado \", \"caja_id\": " + std::to_string(*caja.id()) + "}");
        // Exactly one record in the whole test so far: the opening and the manual movement leave
        // none.
        EXPECT_FALSE(s.siguiente());
    }

    // The reversal itself may be voided once.
    caja = caja_service.anular_movimiento(caja, *reverso.id, "otra vez", admin);
    // The reversal was income, so voiding it gives an expense.
    EXPECT_EQ(caja.movimientos().back().tipo, TipoMovimientoCaja::EGRESO);
    EXPECT_EQ(rechazo<DatosInvalidosError>(
                  [&] { caja_service.anular_movimiento(caja, *caja.movimientos()[1].id, "x", admin); }),
              "Este movimiento ya fue anulado");
}

}  // namespace
}  // namespace varnel
