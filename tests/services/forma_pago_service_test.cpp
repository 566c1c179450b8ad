/*
 * Checks the payment-method service against SQL storage, looking both at what calls return and at
 * what a second context reads once they have committed. The fixture builds repository, authorizer
 * and service over one shared context, so a refused call can be tested for leftovers: the stored
 * methods are compared before and after, and no transaction may stay open. The tests go through
 * creating, editing, hidden methods, deactivating, permissions and, with a repository that throws
 * after writing, the undoing of a half-done save. Expected messages are compared whole, so
 * rewording one in the service breaks a test here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "domain/texto.h"
#include "infrastructure/repositories/sql_forma_pago_repository.h"
#include "services/autorizacion.h"
#include "services/forma_pago_service.h"
#include "support/base_formas_pago.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

using test::mensaje_de;

constexpr const char* NO_GESTIONABLE =
    "Esta forma de pago no se gestiona desde acá — Mercado Pago se configura en Configuración > Mercado Pago y "
    "Cuenta Corriente es fija por cliente.";

// Coefficients are compared as text so that their scale is checked too: "1.17" goes in and
// "1.1700" comes out. The order of the plan is kept, which lets the tests see that it comes back
// sorted by number of instalments.
std::vector<std::pair<int, std::string>> plan_de(const FormaPago& f) {
    std::vector<std::pair<int, std::string>> r;
    for (const auto& c : f.cuotas) r.emplace_back(c.cantidad_cuotas, c.coeficiente.to_string());
    return r;
}

std::vector<std::string> nombres(const std::vector<FormaPago>& formas) {
    std::vector<std::string> r;
    for (const auto& f : formas) r.push_back(f.nombre);
    return r;
}

// Members are built after the base class and in the order declared: the repository needs ctx, and
// the service needs the repository and the authorizer. One test changes the authorizer after the
// service exists and expects the service to follow, so both must be using the same object.
class FormaPagoServiceTest : public ::testing::Test, public pruebas::BaseFormasPago {
protected:
    // The message of a refused operation, after checking that nothing was stored and that no
    // transaction is left open.
    template <class Error>
    std::string rechazo(const std::function<void()>& operacion) {
        const std::string antes = formas_confirmadas();
        const std::string mensaje = mensaje_de<Error>(operacion);
        EXPECT_EQ(formas_confirmadas(), antes);
        EXPECT_FALSE(ctx->en_transaccion());
        return mensaje;
    }

    // The method as committed.
    FormaPago confirmada(int64_t id) const {
        // A context of its own can't see what ctx has written but not committed, so a forgotten
        // commit shows up as an old or missing method. The id must be stored: the optional is
        // dereferenced without a test.
        auto otro = base.contexto();
        return *SqlFormaPagoRepository(*otro).obtener_por_id(id);
    }

    Autorizador autorizador{autorizacion};
    SqlFormaPagoRepository repo{*ctx};
    FormaPagoService servicio{repo, autorizador, uow};
};

TEST_F(FormaPagoServiceTest, ReglasDeNombreYPlanAlCrear) {
    // Deactivated first so that the row "TRANSFERENCIA" proves an inactive method still holds its
    // name. The next line stores accented letters, so "CHEQUE ÑANDÚ" matches only if the
    // comparison folds case beyond ASCII.
    servicio.dar_de_baja(encargado, id_de("Transferencia"));
    servicio.crear(encargado, "Cheque Ñandú", TipoAplicacionPago::EFECTIVO, {});
    const auto D = [](const char* t) { return Decimal(t); };
    const auto C = TipoAplicacionPago::CREDITO;
    struct Caso {
        const char* nombre;
        TipoAplicacionPago tipo;
        CuotasPedidas cuotas;
        std::string error;  // empty: accepted
        std::vector<std::pair<int, std::string>> plan{};
    };
    // The rows run in order on one database: the refused "Visa" rows must precede the one that
    // stores it, as the name is taken from then on. Several rows break two rules to fix which is
    // reported: {3, 1.1}, {-2, 0} names the quantity, not the coefficient, and {3, 1.1}, {3, 0}
    // the coefficient, not the repeat. A bad name wins over a bad plan. For DEBITO the plan isn't
    // examined, so {0, -1} twice is accepted and none of it is stored.
    const Caso casos[] = {
        {" \t ", C, {{0, D("1")}}, "La forma de pago necesita un nombre."},
        {" efectivo ", C, {{0, D("1")}}, "Ya existe una forma de pago llamada \"efectivo\"."},
        {"TRANSFERENCIA", TipoAplicacionPago::EFECTIVO, {}, "Ya existe una forma de pago llamada \"TRANSFERENCIA\"."},
        {"mercado pago", TipoAplicacionPago::DEBITO, {}, "Ya existe una forma de pago llamada \"mercado pago\"."},
        {"CHEQUE ÑANDÚ", TipoAplicacionPago::EFECTIVO, {}, "Ya existe una forma de pago llamada \"CHEQUE ÑANDÚ\"."},
        {"Visa", C, {{0, D("1.1")}, {3, D("1")}, {3, D("1")}}, "La cantidad de cuotas debe ser al menos 1."},
        {"Visa", C, {{3, D("1.1")}, {-2, D("0")}}, "La cantidad de cuotas debe ser al menos 1."},
        {"Visa", C, {{3, D("1.1")}, {3, D("0")}}, "El coeficiente de cada cuota debe ser mayor a cero."},
        {"Visa", C, {{6, D("-0.5")}}, "El coeficiente de cada cuota debe ser mayor a cero."},
        {"Visa", C, {{3, D("1.1")}, {6, D("1.2")}, {3, D("1.3")}}, "La cantidad de cuotas 3 está repetida."},
        {"  Visa  ", C, {{6, D("1.2500")}, {3, D("1.1700")}, {12, D("1.6")}}, "",
         {{3, "1.1700"}, {6, "1.2500"}, {12, "1.6000"}}},
        {"Visa Débito", TipoAplicacionPago::DEBITO, {{0, D("-1")}, {0, D("-1")}}, ""},
        {"Naranja", C, {}, ""},
        {"Sin tope", C, {{99, D("250")}}, "", {{99, "250.0000"}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        if (!c.error.empty()) {
            const std::string msg = c.error.starts_with("Ya existe")
                                        ? rechazo<RegistroDuplicadoError>(
                                              [&] { servicio.crear(encargado, c.nombre, c.tipo, c.cuotas); })
                                        : rechazo<DatosInvalidosError>(
                                              [&] { servicio.crear(encargado, c.nombre, c.tipo, c.cuotas); });
            EXPECT_EQ(msg, c.error);
            continue;
        }
        const FormaPago f = servicio.crear(encargado, c.nombre, c.tipo, c.cuotas);
        EXPECT_FALSE(ctx->en_transaccion());
        const FormaPago guardada = confirmada(*f.id);
        EXPECT_EQ(guardada, f);
        EXPECT_EQ(guardada.nombre, recortar(c.nombre));
        // A new method takes its tipo from the kind it is created with; edits leave tipo alone, as
        // the next test shows with "tarjeta".
        EXPECT_EQ(guardada.tipo, to_string(c.tipo));
        EXPECT_EQ(guardada.tipo_aplicacion, c.tipo);
        EXPECT_TRUE(guardada.activa);
        EXPECT_EQ(plan_de(guardada), c.plan);
    }
}

TEST_F(FormaPagoServiceTest, EditarConservaTipoYEstadoYReemplazaElPlan) {
    const int64_t tarjeta = id_de("Tarjeta");
    // The new name differs from the method's own just by case and spaces, so the duplicate check
    // has to leave out the method being edited. The plan goes in as 12, 3 and must come back as 3,
    // 12.
    const FormaPago editada = servicio.actualizar(encargado, tarjeta, " TARJETA ", TipoAplicacionPago::CREDITO,
                                                  {{12, Decimal("1.5")}, {3, Decimal("1.17")}});
    EXPECT_EQ(confirmada(tarjeta), editada);
    EXPECT_EQ(editada.nombre, "TARJETA");
    EXPECT_EQ(editada.tipo, "tarjeta");
    EXPECT_TRUE(editada.activa);
    EXPECT_EQ(plan_de(editada), (std::vector<std::pair<int, std::string>>{{3, "1.1700"}, {12, "1.5000"}}));

    // A refused edit leaves the stored plan as it was.
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] {
                  servicio.actualizar(encargado, tarjeta, "Tarjeta", TipoAplicacionPago::CREDITO,
                                      {{1, Decimal("1")}, {1, Decimal("1")}});
              }),
              "La cantidad de cuotas 1 está repetida.");
    EXPECT_EQ(rechazo<RegistroDuplicadoError>([&] {
                  servicio.actualizar(encargado, tarjeta, "efectivo", TipoAplicacionPago::CREDITO, {});
              }),
              "Ya existe una forma de pago llamada \"efectivo\".");

    // Inactive stays inactive; leaving "credito" drops the plan without looking at the rows.
    servicio.dar_de_baja(encargado, tarjeta);
    // {0, 0} breaks both the quantity and the coefficient rule and would be refused under CREDITO.
    const FormaPago debito = servicio.actualizar(encargado, tarjeta, "Tarjeta", TipoAplicacionPago::DEBITO,
                                                 {{0, Decimal("0")}});
    EXPECT_FALSE(debito.activa);
    EXPECT_EQ(debito.tipo, "tarjeta");
    EXPECT_TRUE(confirmada(tarjeta).cuotas.empty());
}

TEST_F(FormaPagoServiceTest, LasTresOcultasNoSeListanNiSeTocan) {
    EXPECT_EQ(nombres(servicio.listar(encargado)), (std::vector<std::string>{"Efectivo", "Tarjeta", "Transferencia"}));
    for (const char* nombre : {"Mercado Pago", "Transferencia Mercado Pago", "Cuenta Corriente"}) {
        SCOPED_TRACE(nombre);
        const int64_t id = id_de(nombre);
        EXPECT_EQ(rechazo<DatosInvalidosError>([&] {
                      servicio.actualizar(encargado, id, "Otra", TipoAplicacionPago::EFECTIVO, {});
                  }),
                  NO_GESTIONABLE);
        EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio.dar_de_baja(encargado, id); }), NO_GESTIONABLE);
        EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio.reactivar(encargado, id); }), NO_GESTIONABLE);
    }
    // An unknown id gets a different exception from a hidden one, so a caller can tell a method
    // that isn't there from one it may not manage. 999 must stay outside the ids the base stores.
    EXPECT_EQ(rechazo<RegistroNoEncontradoError>([&] {
                  servicio.actualizar(encargado, 999, "Otra", TipoAplicacionPago::EFECTIVO, {});
              }),
              "La forma de pago 999 no existe");
    EXPECT_EQ(rechazo<RegistroNoEncontradoError>([&] { servicio.dar_de_baja(encargado, 999); }),
              "La forma de pago 999 no existe");
    EXPECT_EQ(rechazo<RegistroNoEncontradoError>([&] { servicio.reactivar(encargado, 999); }),
              "La forma de pago 999 no existe");
}

TEST_F(FormaPagoServiceTest, EfectivoSeDaDeBajaYVuelve) {
    const int64_t efectivo = id_de("Efectivo");
    const FormaPago baja = servicio.dar_de_baja(encargado, efectivo);
    EXPECT_FALSE(baja.activa);
    EXPECT_EQ(baja.nombre, "Efectivo");
    EXPECT_FALSE(confirmada(efectivo).activa);
    const auto listadas = servicio.listar(encargado);
    // An inactive method keeps its place at the head of the management list, while listar_activas
    // drops it. The three hidden methods do appear among the active ones.
    EXPECT_EQ(listadas.front(), baja);
    EXPECT_EQ(nombres(servicio.listar_activas()),
              (std::vector<std::string>{"Tarjeta", "Transferencia", "Mercado Pago", "Transferencia Mercado Pago",
                                        "Cuenta Corriente"}));

    EXPECT_TRUE(servicio.reactivar(encargado, efectivo).activa);
    EXPECT_TRUE(confirmada(efectivo).activa);
    EXPECT_EQ(servicio.listar_activas().front().nombre, "Efectivo");
}

TEST_F(FormaPagoServiceTest, ElPermisoSeMiraPrimeroYUnSupervisorPuedeDarlo) {
    const std::string sin_permiso = "Tu usuario no tiene permiso para configurar el color principal de la interfaz.";
    std::vector<std::string> pedidos;
    bool otorgar = false;
    // Plays the supervisor, who is asked when the user lacks the permission. Both variables are
    // captured by reference, so changing otorgar later changes the answer without a new function.
    autorizador.elevador = [&](const Usuario&, const std::string& permiso) {
        pedidos.push_back(permiso);
        return otorgar;
    };
    // Four of the five calls carry input that would fail for another reason (a blank name, an
    // unknown id, a hidden method), so getting the permission message proves that the permission
    // is looked at first.
    const std::vector<std::function<void()>> operaciones = {
        [&] { servicio.listar(cajero); },
        [&] { servicio.crear(cajero, " ", TipoAplicacionPago::EFECTIVO, {}); },
        [&] { servicio.actualizar(cajero, 999, "X", TipoAplicacionPago::EFECTIVO, {}); },
        [&] { servicio.dar_de_baja(cajero, id_de("Mercado Pago")); },
        [&] { servicio.reactivar(cajero, 999); },
    };
    for (const auto& operacion : operaciones) EXPECT_EQ(rechazo<PermisoDenegadoError>(operacion), sin_permiso);
    EXPECT_EQ(pedidos, std::vector<std::string>(operaciones.size(), permisos::CONFIGURACION_APARIENCIA));

    otorgar = true;
    const FormaPago cheque = servicio.crear(cajero, "Cheque", TipoAplicacionPago::EFECTIVO, {});
    EXPECT_EQ(cheque.tipo, "efectivo");
    EXPECT_EQ(nombres(servicio.listar(cajero)).back(), "Cheque");
    autorizador.elevador = nullptr;
    EXPECT_EQ(nombres(servicio.listar_activas()).back(), "Cheque");  // no user, no check
}

// Stores through the real repository, then fails: what was written must not stay.
class RepoQueFallaAlGuardar final : public IFormaPagoRepository {
public:
    explicit RepoQueFallaAlGuardar(IFormaPagoRepository& real) : real_(real) {}
    std::vector<FormaPago> listar() override { return real_.listar(); }
    std::vector<FormaPago> listar_activas() override { return real_.listar_activas(); }
    std::optional<FormaPago> obtener_por_id(int64_t id) override { return real_.obtener_por_id(id); }
    FormaPago guardar(const FormaPago& f) override {
        // The write comes before the throw so that the transaction holds something to undo;
        // throwing first would pass even without a rollback.
        real_.guardar(f);
        throw DatosInvalidosError("falla simulada");
    }

private:
    IFormaPagoRepository& real_;
};

TEST_F(FormaPagoServiceTest, UnaFallaAlGuardarDeshaceCabeceraYPlan) {
    const int64_t tarjeta = id_de("Tarjeta");
    // A known plan, committed before the failures, gives the last check something to find: 3 at
    // 1.1000, and no trace of the 6 at 1.3.
    servicio.actualizar(encargado, tarjeta, "Tarjeta", TipoAplicacionPago::CREDITO, {{3, Decimal("1.1")}});
    RepoQueFallaAlGuardar falla(repo);
    FormaPagoService fallido{falla, autorizador, uow};
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] {
                  fallido.actualizar(encargado, tarjeta, "Visa", TipoAplicacionPago::CREDITO, {{6, Decimal("1.3")}});
              }),
              "falla simulada");
    EXPECT_EQ(rechazo<DatosInvalidosError>(
                  [&] { fallido.crear(encargado, "Naranja", TipoAplicacionPago::CREDITO, {{2, Decimal("1")}}); }),
              "falla simulada");
    EXPECT_EQ(plan_de(confirmada(tarjeta)), (std::vector<std::pair<int, std::string>>{{3, "1.1000"}}));
}

}  // namespace
}  // namespace varnel
