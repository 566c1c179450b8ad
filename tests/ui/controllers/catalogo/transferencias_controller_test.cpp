/*
 * Exercises the stock transfer screen at three levels: the table view alone, the receive dialog
 * alone, and the controller wired to a view, a stock service and an SQL store. The view and dialog
 * tests feed in hand-built values and read widgets back. The controller tests load portal-style
 * JSON into the store, emit the view's signals directly, and then compare stock, the states in the
 * table, the scripted message boxes and a reload counter. Answers to questions are queued before
 * the signal that triggers them, because the reply is needed while the signal is being handled.
 */
#include "ui/controllers/catalogo/transferencias_controller.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include "infrastructure/sync/sql_transferencias_store.h"
#include "ui/views/catalogo/catalogo_ui_fixture.h"
#include "ui/views/catalogo/recibir_transferencia_dialog.h"
#include "ui/views/catalogo/transferencias_view.h"
#include "ui/widgets/spin_decimal.h"

namespace varnel {
namespace {

using Json = ISyncClient::Json;
using Tipo = MensajesGuionados::Tipo;

// Depot id that plays this terminal: listada puts it at one end of the transfer and registrar
// passes it to the store.
constexpr int64_t ESTE = 4;

// The enviar flag swaps the two ends: true makes this depot the origin of a pending dispatch,
// false makes it the destination of goods in transit.
Json listada(int64_t portal_id, bool enviar, Json items) {
    const Json este = {{"id", ESTE}, {"nombre", "Central"}};
    const Json otro = {{"id", 9}, {"nombre", "Depósito Sur"}};
    return Json{{"id", portal_id},
                {"estado", enviar ? "pendiente_envio" : "en_transito"},
                {"deposito_origen", enviar ? este : otro},
                {"deposito_destino", enviar ? otro : este},
                {"nota", enviar ? "Urgente" : ""},
                {"items", std::move(items)}};
}

// The leading 1 is the id the view's signals carry. It is the same for each row built here, so
// these rows can be told apart by state but not by id.
TransferenciaVista vista_de(std::string estado, std::vector<ItemTransferencia> items, std::optional<std::string> nota = {}) {
    return {1, 10, "origen", std::move(estado), "Central", "Sur", std::move(nota), std::move(items)};
}

// A cell without an item reads as an empty string, so a missing cell and a blank one compare
// equal.
QStringList fila(const QTableWidget* t, int f) {
    QStringList r;
    for (int c = 0; c < t->columnCount(); ++c) r << (t->item(f, c) ? t->item(f, c)->text() : QString());
    return r;
}

TEST(TransferenciasView, MuestraUnaFilaPorTransferenciaYElBotonSigueALaSeleccion) {
    TransferenciasView v;
    EXPECT_TRUE(v.aviso()->wordWrap());
    EXPECT_EQ(v.aviso()->text(), "Las transferencias se crean en el portal web. Acá se confirma el envío (descuenta "
                                 "stock) o la recepción (suma stock).");
    QStringList cabeceras;
    for (int c = 0; c < v.tabla()->columnCount(); ++c) cabeceras << v.tabla()->horizontalHeaderItem(c)->text();
    EXPECT_EQ(cabeceras, (QStringList{"Origen", "Destino", "Productos", "Estado", "Nota"}));

    // The rows cover the display rules: trailing zeros are dropped, an empty name falls back to
    // the code (B2), a received quantity replaces the sent one (4.25, not 5), and an unknown state
    // is shown as it came.
    v.mostrar({
        vista_de("por_enviar", {{"A1", "Yerba", Decimal("2.500"), std::nullopt}, {"B2", "", Decimal("3.000"), std::nullopt}},
                 "Urgente"),
        vista_de("recibida", {{"A1", "Yerba", Decimal("5.000"), Decimal("4.250")}}),
        vista_de("por_recibir", {}),
        vista_de("en_revision", {}),
    });
    EXPECT_EQ(fila(v.tabla(), 0), (QStringList{"Central", "Sur", "2.5 × Yerba, 3 × B2", "Por enviar", "Urgente"}));
    EXPECT_EQ(fila(v.tabla(), 1), (QStringList{"Central", "Sur", "4.25 × Yerba", "Recibida", ""}));
    EXPECT_EQ(fila(v.tabla(), 3)[3], "en_revision");

    QSignalSpy envios(&v, &TransferenciasView::confirmar_envio);
    QSignalSpy recepciones(&v, &TransferenciasView::confirmar_recepcion);
    struct Caso {
        int fila;
        const char* texto;
        bool habilitado;
    };
    // Row -1 stands for no selection. Only the two pending states enable the button and give it a
    // specific label; the rest fall back to a disabled "Confirmar".
    for (const Caso c : {Caso{-1, "Confirmar", false}, Caso{0, "Confirmar envío", true}, Caso{1, "Confirmar", false},
                         Caso{2, "Recibir…", true}, Caso{3, "Confirmar", false}}) {
        if (c.fila < 0) v.tabla()->clearSelection();
        else v.tabla()->selectRow(c.fila);
        EXPECT_EQ(v.boton_accion()->text(), c.texto) << c.fila;
        EXPECT_EQ(v.boton_accion()->isEnabled(), c.habilitado) << c.fila;
    }
    v.tabla()->selectRow(0);
    v.boton_accion()->click();
    v.tabla()->selectRow(2);
    v.boton_accion()->click();
    // Stops the test here if the count is wrong, since the next line indexes the first captured
    // signal. One click per row must reach only the signal matching that row's state.
    ASSERT_EQ(envios.size(), 1);
    EXPECT_EQ(envios[0][0].toInt(), 1);
    EXPECT_EQ(recepciones.size(), 1);

    v.mostrar({});  // a new list clears the selection
    EXPECT_FALSE(v.boton_accion()->isEnabled());
}

TEST(RecibirTransferenciaDialog, UnCampoPorLineaDeCeroALoEnviado) {
    TransferenciaVista t = vista_de("por_recibir", {{"A1", "Yerba", Decimal("5.000"), std::nullopt},
                                                    {"B2", "", Decimal("2.500"), std::nullopt}});
    // Markup in a depot name has to appear literally, which is why the label's format must be
    // plain text.
    t.deposito_origen = "Depósito <b>Sur</b>";
    RecibirTransferenciaDialog d(t);
    EXPECT_EQ(d.windowTitle(), "Recibir transferencia");
    EXPECT_EQ(d.minimumWidth(), 420);
    EXPECT_EQ(d.texto()->text(), "Desde Depósito <b>Sur</b>. Ajustá las cantidades si llegó menos de lo enviado.");
    EXPECT_EQ(d.texto()->textFormat(), Qt::PlainText);
    ASSERT_EQ(d.campos().size(), 2u);
    EXPECT_EQ(d.campos()[0]->valor(), Decimal("5.000"));
    EXPECT_EQ(d.campos()[1]->accessibleName(), "B2");
    QStringList textos;
    for (auto* l : d.findChildren<QLabel*>()) textos << l->text();
    EXPECT_TRUE(textos.contains("Yerba"));
    EXPECT_TRUE(textos.contains("  de 5"));
    EXPECT_TRUE(textos.contains("  de 2.5"));

    // Selects the prefilled 5 so that typing replaces it. The comma is accepted as decimal
    // separator: "4,25" becomes 4.25.
    QTest::keyClick(d.campos()[0], Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(d.campos()[0], "4,25");
    d.campos()[1]->establecer_valor(Decimal("9"));  // held to the sent quantity
    // Results are keyed by product code, and the 9 set on B2 comes back as 2.5.
    EXPECT_EQ(d.recibido(), (std::map<std::string, Decimal>{{"A1", Decimal("4.25")}, {"B2", Decimal("2.5")}}));
}

class TransferenciasControllerTest : public pruebas::CatalogoUiTest {
protected:
    // Starts with 10 units of A1, a dispatch of 4 and a receipt of 5. The receipt is registered
    // last, so it is row 0 in the table.
    TransferenciasControllerTest() {
        yerba = producto("A1", "Yerba", "10");
        envio = registrar(listada(70, true, Json::array({{{"codigo_interno", "A1"}, {"nombre", "Yerba"}, {"cantidad", 4}}})));
        recepcion =
            registrar(listada(71, false, Json::array({{{"codigo_interno", "A1"}, {"nombre", "Yerba"}, {"cantidad", 5}}})));
    }

    // Returns the local id, not the portal's. Taking front() works because the newest transfer is
    // listed first.
    int64_t registrar(const Json& datos) {
        EXPECT_TRUE(store.registrar_desde_portal(datos, ESTE));
        ctx->commit();
        return store.listar(false).front().id;
    }

    // Called by each test so it can choose the user. The table is already filled on return, and
    // the callback counts stock reloads.
    void construir(const Usuario& quien) {
        controlador = std::make_unique<TransferenciasController>(vista, servicio, quien, [this] { ++recargas_stock; });
    }

    QStringList estados() const {
        QStringList r;
        for (int f = 0; f < vista.tabla()->rowCount(); ++f) r << vista.tabla()->item(f, 3)->text();
        return r;
    }

    // Declaration order matters: store must exist before servicio is built from it, and
    // controlador, declared after the view and service it uses, is destroyed before them.
    SqlTransferenciasStore store{*ctx};
    TransferenciaStockService servicio{store, productos, stock, autorizador, uow, nullptr};
    TransferenciasView vista;
    std::unique_ptr<TransferenciasController> controlador;
    Producto yerba;
    int64_t envio = 0;
    int64_t recepcion = 0;
    int recargas_stock = 0;
};

TEST_F(TransferenciasControllerTest, ConfirmaElEnvioSoloSiLaRespuestaEsSi) {
    construir(admin);
    EXPECT_EQ(estados(), (QStringList{"Por recibir", "Por enviar"}));  // newest first

    guion.responder_pregunta(false);
    emit vista.confirmar_envio(static_cast<int>(envio));
    ASSERT_EQ(guion.mostrados.size(), 1u);
    EXPECT_EQ(guion.mostrados[0].tipo, Tipo::PREGUNTA);
    EXPECT_EQ(guion.mostrados[0].titulo, "Confirmar envío");
    EXPECT_EQ(guion.mostrados[0].texto,
              "Se descuenta del stock de esta terminal lo que figura en la transferencia. ¿Confirmar el envío?");
    // Declining the question leaves the stock untouched.
    EXPECT_EQ(stock_de(*yerba.id), Decimal("10"));

    guion.responder_pregunta(true);
    emit vista.confirmar_envio(static_cast<int>(envio));
    // 10 in stock minus the 4 dispatched.
    EXPECT_EQ(stock_de(*yerba.id), Decimal("6"));
    EXPECT_EQ(estados(), (QStringList{"Por recibir", "Enviada"}));
    EXPECT_EQ(recargas_stock, 1);
    EXPECT_TRUE(guion.guion_agotado());

    // Again: refused, shown as it is, nothing else happens.
    guion.responder_pregunta(true);
    emit vista.confirmar_envio(static_cast<int>(envio));
    ASSERT_EQ(guion.mostrados.back().tipo, Tipo::ADVERTENCIA);
    EXPECT_EQ(guion.mostrados.back().titulo, "Transferencia");
    EXPECT_EQ(guion.mostrados.back().texto, "Esa transferencia ya no está pendiente en esta terminal.");
    EXPECT_EQ(recargas_stock, 1);
}

TEST_F(TransferenciasControllerTest, RecibeLoQueSeCargaEnElDialogo) {
    construir(admin);
    int dialogos = 0;
    // Stands in for running the dialog, so no modal loop blocks the test. The same 3.5 is entered
    // both times, but the first run returns Rejected, which shows that cancelling discards the
    // quantity.
    controlador->ejecutar_dialogo = [&](QDialog& d) {
        ++dialogos;
        auto& recibir = dynamic_cast<RecibirTransferenciaDialog&>(d);
        recibir.campos()[0]->establecer_valor(Decimal("3.5"));
        return dialogos == 1 ? int(QDialog::Rejected) : int(QDialog::Accepted);
    };

    emit vista.confirmar_recepcion(static_cast<int>(recepcion));  // cancelled
    EXPECT_EQ(stock_de(*yerba.id), Decimal("10"));
    emit vista.confirmar_recepcion(999);  // not listed: nothing
    EXPECT_EQ(dialogos, 1);

    emit vista.confirmar_recepcion(static_cast<int>(recepcion));
    // 10 plus the 3.5 entered, not the 5 that were sent.
    EXPECT_EQ(stock_de(*yerba.id), Decimal("13.5"));
    EXPECT_EQ(estados(), (QStringList{"Recibida", "Por enviar"}));
    EXPECT_EQ(vista.tabla()->item(0, 2)->text(), "3.5 × Yerba");
    EXPECT_EQ(recargas_stock, 1);
    EXPECT_TRUE(guion.mostrados.empty());
}

TEST_F(TransferenciasControllerTest, SinPermisoLaTablaQuedaVacia) {
    construir(cajero);
    // Without permission the list is just empty; no warning pops up.
    EXPECT_EQ(vista.tabla()->rowCount(), 0);
    EXPECT_TRUE(guion.mostrados.empty());

    // A product missing here refuses the dispatch with the service's message.
    construir(admin);
    // Renames the code of all products, so the transfer's A1 line no longer matches anything.
    ctx->preparar("UPDATE productos SET codigo_interno = 'OTRO'").ejecutar();
    ctx->commit();
    guion.responder_pregunta(true);
    emit vista.confirmar_envio(static_cast<int>(envio));
    EXPECT_EQ(guion.mostrados.back().texto, "Estos productos no existen en esta terminal: Yerba (A1). Cargalos (mismo "
                                            "código interno) y volvé a intentar.");
    // A refused dispatch must not trigger a stock reload.
    EXPECT_EQ(recargas_stock, 0);
}

}  // namespace
}  // namespace varnel
