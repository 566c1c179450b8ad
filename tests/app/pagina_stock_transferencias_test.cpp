/*
 * Drives the stock page of a real container, from its construction to the sending of a transfer.
 * pagina_stock registers the view and its actions in PaginasVentana; the test then calls "entrar"
 * and "recargar" itself, as the window would. Sending a transfer writes through the same session,
 * and the stock table must show the new quantity without another call.
 */
#include <gtest/gtest.h>

#include <QTableView>
#include <QTableWidget>

#include "base_migrada.h"
#include "con_aplicacion_qt.h"
#include "container.h"
#include "dependencias_ventana.h"
#include "infrastructure/persistence/contexto.h"
#include "paginas.h"
#include "services/primer_ingreso_service.h"
#include "services/producto_service.h"
#include "support/carpeta_temporal.h"
#include "support/mensajes_guionados.h"
#include "support/sentencias_durante.h"
#include "ui/main_window/main_window.h"
#include "ui/views/catalogo/stock_view.h"
#include "ui/views/catalogo/transferencias_view.h"

namespace varnel {
namespace {

using Json = ISyncClient::Json;

class PaginaStockTransferenciasTest : public pruebas::ConAplicacionQt {
protected:
    PaginaStockTransferenciasTest() : container(pruebas::config_con_base_migrada(carpeta.ruta()), carpeta / "config.yaml") {
        admin = container.primer_ingreso_service->completar("admin@negocio.com.ar", "clave-segura");
        DatosProducto agua;
        agua.codigo_interno = "1";
        agua.nombre = "Agua";
        agua.precio_venta = Decimal(100);
        agua.alicuota_iva = Decimal(21);
        // The product starts with a stock of 3, the figure the stock table shows before the
        // transfer is sent.
        container.producto_service->crear(agua, Decimal(3), admin);
    }
    ~PaginaStockTransferenciasTest() override { container.cerrar(); }

    // A transfer from this terminal's depot, as the sync cycle registers it.
    void registrar(int64_t portal_id) {
        const Json t = {{"id", portal_id},
                        {"estado", "pendiente_envio"},
                        {"deposito_origen", {{"id", 4}, {"nombre", "Central"}}},
                        {"deposito_destino", {{"id", 5}, {"nombre", "Sur"}}},
                        {"items", {{{"codigo_interno", "1"}, {"nombre", "Agua"}, {"cantidad", 2}}}}};
        // The 4 matches the id of the origin depot in the JSON, which makes this an outgoing
        // transfer, and the item's code "1" is that of the product created by the fixture.
        ASSERT_TRUE(container.transferencias_store->registrar_desde_portal(t, 4));
        container.session->commit();
    }

    // The order matters: the container is built from the folder's path, so the folder has to be
    // initialised first and destroyed last.
    pruebas::CarpetaTemporal carpeta;
    Container container;
    Usuario admin;
};

TEST_F(PaginaStockTransferenciasTest, LaPestanaSeLlenaAlEntrarYUnEnvioRecargaElStock) {
    registrar(30);
    DependenciasVentana d = dependencias_ventana(container);
    d.hay_conexion = [] { return true; };
    // Background work runs at once in the calling thread, so its results can be checked right
    // after a click or an action.
    d.lanzar_en_hilo = [](std::function<void()> f) { f(); };
    auto ventana = std::make_unique<MainWindow>(std::move(d), admin);
    PaginasVentana paginas;
    ContextoPaginas contexto{container, *ventana, admin, paginas};
    // Building the page must not run a single SQL statement; loading is left to the "entrar"
    // action.
    EXPECT_TRUE(pruebas::sentencias_durante(*container.session, [&] { pagina_stock(contexto); }).empty());
    const PaginaModulo& pagina = paginas.paginas.at(Modulo::STOCK);
    // The view is not placed in the window here, so the test owns it; declared after `ventana`, it
    // is destroyed before it.
    std::unique_ptr<QWidget> vista(pagina.vista);
    auto* stock = qobject_cast<StockView*>(pagina.vista);
    ASSERT_NE(stock, nullptr);
    TransferenciasView* transferencias = stock->transferencias_view;
    EXPECT_EQ(stock->pestanas()->widget(3), transferencias);
    // A transfer is already registered, so the empty table shows that the view has not loaded yet.
    EXPECT_EQ(transferencias->tabla()->rowCount(), 0);

    pagina.acciones.at("entrar")();
    ASSERT_EQ(transferencias->tabla()->rowCount(), 1);
    EXPECT_EQ(stock->tabla_existencias()->model()->index(0, 3).data().toString(), "3");

    // Listed again at each entry and F5.
    registrar(31);
    pagina.acciones.at("recargar")();
    EXPECT_EQ(transferencias->tabla()->rowCount(), 2);

    MensajesGuionadosInstalados instalados;
    // Sending asks for confirmation; the scripted answer is yes, so no real box waits for the
    // user.
    instalados.guion.responder_pregunta(true);
    transferencias->tabla()->selectRow(1);
    transferencias->boton_accion()->click();
    EXPECT_EQ(transferencias->tabla()->item(1, 3)->text(), "Enviada");
    // Of the 3 units in stock the transfer takes 2, which leaves 1.
    EXPECT_EQ(stock->tabla_existencias()->model()->index(0, 3).data().toString(), "1");  // the stock page reloaded
}

}  // namespace
}  // namespace varnel
