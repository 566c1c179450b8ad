/*
 * Checks the account detail window: which movements it lists, how each cell looks and when it
 * reloads. The ledger is built through the real services, then the window is opened and read
 * through its table. Settled movements are hidden until a box is ticked, which depends on how
 * collections were applied to sales and on whether the user may see collections. Opening a sale
 * and running the collection dialog go through callbacks that the tests replace with their own.
 */
#include "ui/views/clientes/cuenta_corriente_detalle_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimeZone>

#include "infrastructure/fecha/fecha.h"
#include "services/cuentas_corrientes_fixture.h"
#include "support/impresora_grabadora.h"
#include "support/mensajes_guionados.h"
#include "ui/views/clientes/cobranza_dialog.h"

namespace varnel {
namespace {

class CuentaCorrienteDetalleDialogTest : public pruebas::CuentasCorrientesTest {
protected:
    // The time column is printed in local time, so the zone is fixed here and put back by the
    // destructor, as it is shared by the whole process.
    CuentaCorrienteDetalleDialogTest() { fijar_zona_local(QTimeZone("America/Argentina/Buenos_Aires")); }
    ~CuentaCorrienteDetalleDialogTest() override { fijar_zona_local(QTimeZone()); }

    std::unique_ptr<CuentaCorrienteDetalleDialog> detalle(const Cliente& c, const Usuario& u) {
        // The last argument is called with the id of the sale to open; here it only notes the id.
        // It captures this, so the window must not outlive the fixture.
        auto d = std::make_unique<CuentaCorrienteDetalleDialog>(
            c, cuenta_service, cobranza_service, forma_pago_service, std::nullopt, u, impresora, nullptr,
            [this](int64_t venta_id) { abiertas.push_back(venta_id); });
        d->show();
        return d;
    }
    static QStringList conceptos(const CuentaCorrienteDetalleDialog& d) {
        QStringList r;
        for (int f = 0; f < d.tabla()->rowCount(); ++f) r << d.tabla()->item(f, 2)->text();
        return r;
    }
    // Registers a collection straight through the service, so a window that is already open does
    // not learn of it. It pays by card and so can go without a register.
    Cobranza cobrar(const Cliente& c, const char* monto) {
        return cobranza_service.registrar(*c.id, {{.forma_pago_id = tarjeta, .monto = Dinero(monto)}}, std::nullopt,
                                          admin);
    }

    MensajesGuionadosInstalados m;
    pruebas::ImpresoraGrabadora impresora;
    std::vector<int64_t> abiertas;
};

TEST_F(CuentaCorrienteDetalleDialogTest, LosSaldadosSeOcultanHastaPedirlos) {
    // Each case builds a small ledger and sets the concepts shown without and with the settled
    // ones.
    struct Caso {
        // The function fills in the ledger and also the two expected lists, because sale ids and
        // collection numbers are known only once they exist. It must therefore run before the
        // lists are compared.
        const char* nombre;
        std::function<void(const Cliente&)> armar;
        bool sin_cobranzas_ver = false;
    };
    const auto v = [](int64_t id) { return QStringLiteral("Venta #%1").arg(id); };
    const auto cob = [](const Cobranza& c) { return QStringLiteral("Cobranza #%1").arg(c.numero); };
    QStringList visibles, todos;
    const std::vector<Caso> casos = {
        {"venta pagada por completo",
         [&](const Cliente& c) {
             // The collection covers the sale exactly, so both are settled and nothing is left to
             // show by default. The lists go from newest to oldest.
             const int64_t a = venta(c, {{a_cuenta, "100.00"}}, 1);
             const Cobranza pago = cobrar(c, "100.00");
             visibles = {};
             todos = {cob(pago), v(a)};
         }},
        {"cobranza sin aplicar y venta pagada en parte",
         [&](const Cliente& c) {
             // When the 50 was collected there was no sale to apply it to, so it stays as open
             // credit. The later 30 leaves 70 of the sale unpaid, so nothing here is settled and
             // both lists match.
             const Cobranza credito = cobrar(c, "50.00");
             const int64_t a = venta(c, {{a_cuenta, "100.00"}}, 1);
             const Cobranza parcial = cobrar(c, "30.00");
             visibles = {cob(parcial), v(a), cob(credito)};
             todos = visibles;
         }},
        {"una cobranza aplicada a una venta pagada y a otra pendiente",
         [&](const Cliente& c) {
             const int64_t a = venta(c, {{a_cuenta, "100.00"}}, 1);
             const int64_t b = venta(c, {{a_cuenta, "100.00"}}, 2);
             // The 150 pays the first sale in full and 50 of the second. The collection stays
             // visible because one of its sales is still pending, while the paid sale is hidden.
             const Cobranza pago = cobrar(c, "150.00");
             visibles = {cob(pago), v(b)};
             todos = {cob(pago), v(b), v(a)};
         }},
        {"venta anulada",
         [&](const Cliente& c) {
             const int64_t a = venta(c, {{a_cuenta, "100.00"}}, 1);
             anular(a);
             // The annulled sale counts as settled, but its reversal stays visible. The concept is
             // shown as it was stored, which is why the expected text is the same literal.
             cuenta_service.registrar_reversion(*c.id, Dinero("100.00"), "Anulación de venta #1", admin, a);
             ctx->commit();
             visibles = {"Anulación de venta #1"};
             todos = {"Anulación de venta #1", v(a)};
         }},
        {"sin permiso de cobranzas",
         [&](const Cliente& c) {
             const int64_t a = venta(c, {{a_cuenta, "100.00"}}, 1);
             const Cobranza pago = cobrar(c, "100.00");
             // The same ledger as in the first case, but this user may not see collections, so the
             // paid sale is not treated as settled and everything stays in view.
             visibles = {cob(pago), v(a)};
             todos = visibles;
         },
         true},
    };
    ctx->preparar("INSERT INTO roles (nombre) VALUES ('Solo saldos')").ejecutar();
    // Read right after the insert, since another one would change the last id. The role then gets
    // a single permission, to see accounts, and is committed before a user is given it.
    const int64_t rol = ctx->ultimo_id();
    ctx->preparar("INSERT INTO rol_permisos (rol_id, permiso_id) SELECT ?, id FROM permisos WHERE codigo ="
                  " 'cuentas_corrientes.ver'")
        .vincular(1, rol)
        .ejecutar();
    ctx->commit();
    const Usuario solo_saldos = usuario("saldos", "Solo saldos");
    int n = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // A new customer for each case keeps one ledger from mixing with the next.
        const Cliente c = cliente("Cliente " + std::to_string(n++));
        caso.armar(c);
        base.reloj().avanzar(std::chrono::minutes(1));
        auto d = detalle(c, caso.sin_cobranzas_ver ? solo_saldos : cajero);
        EXPECT_EQ(conceptos(*d), visibles);
        // The box is switched on and off in the same window, so hiding again must give exactly the
        // first list.
        d->mostrar_saldados()->setChecked(true);
        EXPECT_EQ(conceptos(*d), todos);
        d->mostrar_saldados()->setChecked(false);
        EXPECT_EQ(conceptos(*d), visibles);
    }
    // Lacking the collections permission changes the list without a message, even for the
    // restricted user.
    EXPECT_TRUE(m.guion.mostrados.empty());
}

TEST_F(CuentaCorrienteDetalleDialogTest, LasCeldasMuestranFechaLocalTipoColoreadoYMontoConSigno) {
    const Cliente ana = cliente("Ana", "5000");
    const int64_t a = venta(ana, {{a_cuenta, "1000.00"}}, 1);
    // The five minutes give the two movements different times, so the payment is surely the newer
    // one and comes first.
    base.reloj().avanzar(std::chrono::minutes(5));
    const Cobranza pago = cobrar(ana, "250.00");
    auto d = detalle(ana, cajero);

    EXPECT_EQ(d->windowTitle(), "Cuenta corriente — Ana");
    // The balance is 1000 - 250 = 750 out of a limit of 5000.
    EXPECT_EQ(d->etiqueta_saldo()->text(), "$ 750,00");
    EXPECT_EQ(d->etiqueta_limite()->text(), "$ 5.000,00");
    ASSERT_EQ(d->tabla()->rowCount(), 2);
    QTableWidget* t = d->tabla();
    // 2024-03-15 12:05 UTC is 09:05 in Buenos Aires.
    EXPECT_EQ(t->item(0, 0)->text(), "15/03/2024 09:05");
    EXPECT_EQ(t->item(0, 1)->text(), "Pago");
    EXPECT_EQ(t->item(0, 1)->foreground().color(), QColor("#16a34a"));
    EXPECT_EQ(t->item(0, 3)->text(), "+ $ 250,00");
    EXPECT_EQ(t->item(1, 0)->text(), "15/03/2024 09:00");
    EXPECT_EQ(t->item(1, 1)->text(), "Cargo");
    // The sign of a charge is the typographic minus U+2212, not a hyphen, so a comparison with a
    // plain "-" would fail.
    EXPECT_EQ(t->item(1, 3)->text(), QStringLiteral("\u2212 $ 1.000,00"));
    EXPECT_EQ(t->item(1, 3)->foreground().color(), QColor("#dc2626"));
    EXPECT_EQ(t->item(1, 3)->textAlignment(), Qt::AlignRight | Qt::AlignVCenter);

    const Cliente sin_limite = cliente("Beto");
    EXPECT_EQ(detalle(sin_limite, cajero)->etiqueta_limite()->text(), "Sin límite de crédito");

    // Only a movement with a sale opens it.
    emit t->cellDoubleClicked(0, 2);
    emit t->cellDoubleClicked(1, 2);
    EXPECT_EQ(abiertas, std::vector<int64_t>{a});
    EXPECT_TRUE(pago.id);
}

TEST_F(CuentaCorrienteDetalleDialogTest, RegistrarCobranzaAbreElDialogoYRefrescaSoloSiSeAcepta) {
    const Cliente ana = cliente("Ana");
    venta(ana, {{a_cuenta, "100.00"}}, 1);
    auto d = detalle(ana, cajero);
    bool aceptar = false;
    int abiertos = 0;
    // This hook takes the place of running the dialog, and what it returns counts as accepted or
    // not. It registers 40 on each call, whatever it returns, so the ledger changes even when the
    // dialog is said to be cancelled.
    d->ejecutar_cobranza = [&](CobranzaDialog& c) {
        ++abiertos;
        EXPECT_EQ(c.windowTitle(), "Registrar cobranza — Ana");
        cobrar(ana, "40.00");
        return aceptar;
    };
    d->boton_cobranza()->click();
    // The ledger is already down to 60, but the window still says 100: a cancelled dialog must not
    // trigger a reload.
    EXPECT_EQ(d->etiqueta_saldo()->text(), "$ 100,00");
    aceptar = true;
    d->boton_cobranza()->click();
    EXPECT_EQ(abiertos, 2);
    // The reload brings in both collections, 100 - 40 - 40 = 20. The sale is still pending, so all
    // three movements are visible.
    EXPECT_EQ(d->etiqueta_saldo()->text(), "$ 20,00");
    EXPECT_EQ(d->tabla()->rowCount(), 3);

    const Usuario inventario = usuario("inv", "Inventario");
    auto sin = detalle(ana, inventario);
    EXPECT_EQ(sin->tabla()->rowCount(), 0);
    // The list must not be empty before its last entry is read. Without permission the window
    // still opens, with an empty table and a message.
    ASSERT_FALSE(m.guion.mostrados.empty());
    EXPECT_EQ(m.guion.mostrados.back().titulo, "Sin permiso");
}

}  // namespace
}  // namespace varnel
