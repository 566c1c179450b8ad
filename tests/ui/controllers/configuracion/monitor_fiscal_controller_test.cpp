/*
 * Drives the fiscal monitor dialog end to end: a real invoicing client issues an invoice against a
 * fake agency, and the dialog then queries it and issues a credit note on it. The fixture wires
 * the shared register, the client, an authorised user and the settings service, and the dialog's
 * actions go through that service. Work the dialog hands to a thread runs through `correr`, so a
 * test clicks, delivers the posted events and only then reads the labels. Counters in the fake
 * agency show which operations reached it.
 */
#include "ui/controllers/configuracion/monitor_fiscal_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "domain/permisos/permisos.h"
#include "infrastructure/arca/arca_wsaa_client.h"
#include "infrastructure/arca/arca_wsfev1_client.h"
#include "infrastructure/arca/registro_fiscal.h"
#include "infrastructure/fecha/fecha.h"
#include "infrastructure/security/proteccion_datos.h"
#include "services/autorizacion.h"
#include "services/configuracion_service.h"
#include "support/arca_falsa.h"
#include "support/base_usuarios.h"
#include "support/carpeta_temporal.h"
#include "support/reloj_controlable.h"
#include "support/wsfe_falso.h"
#include "ui/views/facturacion/ajuste_fiscal_dialog.h"

namespace varnel {
namespace {

// The monitor as the settings page opens it, over the real invoicing client and its fiscal
// register, talking to the fake agency over HTTPS.
class MonitorFiscalControllerTest : public ::testing::Test, public pruebas::BaseUsuarios {
protected:
    MonitorFiscalControllerTest() {
        // The zone is set outside the fixture object, so the destructor calls this again with a
        // default zone; otherwise Buenos Aires time would carry over into later tests.
        fijar_zona_local(QTimeZone("America/Argentina/Buenos_Aires"));
        wsfe.instalar(arca);
        arca.iniciar();
        auto config = pruebas::facturacion_de_prueba(arca, ca, carpeta.ruta());
        config.wsfe_wsdl_url = wsfe.wsdl(arca);
        auto facturacion = std::make_shared<const FacturacionConfig>(config);
        auto entorno = pruebas::entorno_de_prueba(ca, reloj);
        entorno.proteccion = proteccion;
        auto wsaa = std::make_shared<ArcaWsaaClient>(facturacion, std::move(entorno));
        cliente = std::make_shared<ArcaWsfeV1Client>(facturacion, "20-12345678-9", wsaa, registro, [] {
            EmpresaConfig e;
            e.razon_social = "Almacén Sur SA";
            e.cuit = "20-12345678-9";
            return e;
        });
        // The user holds the billing settings permission plus the three fiscal ones, so the credit
        // note is issued under a real role instead of around the permission check.
        const Rol rol = agregar_rol("Fiscal", {permisos::CONFIGURACION_FACTURACION, permisos::FISCAL_NOTA_CREDITO,
                                               permisos::FISCAL_NOTA_DEBITO, permisos::FISCAL_RESOLVER_RECHAZO});
        usuario = agregar_usuario("fiscal", rol.id);
        // The service keeps company with a plain pointer to `autorizador`; that member is declared
        // earlier, so it is destroyed after the service.
        servicio = std::make_unique<ConfiguracionService>(DependenciasConfiguracion{
            .config = std::make_shared<AppConfig>(), .arca_client = cliente, .autorizador = &autorizador});
    }
    ~MonitorFiscalControllerTest() override { fijar_zona_local(QTimeZone()); }

    std::unique_ptr<MonitorFiscalDialog> monitor() {
        auto d = std::make_unique<MonitorFiscalDialog>(
            acciones_monitor_fiscal(*servicio, usuario, servicio->preparar_consulta_fiscal(usuario)),
            QStringLiteral("HOMOLOGACION · CUIT 20-12345678-9"));
        // Replaces the dialog's thread launcher, which makes the end of the work predictable for
        // the test.
        d->lanzar_en_hilo = [this](std::function<void()> t) { correr(std::move(t)); };
        return d;
    }

    // A worker on a thread of its own; its reports are delivered once it has ended.
    static void correr(std::function<void()> trabajo) {
        // Joining here means the work has finished when the click returns, while it still ran
        // outside the interface thread.
        std::thread(std::move(trabajo)).join();
    }

    // Declaration order matters: the authority writes under this folder and the fake agency is
    // built from the authority, so each is constructed after what it needs and destroyed before
    // it.
    pruebas::CarpetaTemporal carpeta;
    pruebas::AutoridadPrueba ca{carpeta.ruta()};
    pruebas::ArcaFalsa arca{ca};
    pruebas::WsfeFalso wsfe;
    std::shared_ptr<pruebas::RelojControlable> reloj = std::make_shared<pruebas::RelojControlable>();
    ProteccionDatos proteccion{AlcanceProteccion::MAQUINA, carpeta / "proteccion_maquina.key"};
    std::shared_ptr<RegistroFiscal> registro = std::make_shared<RegistroFiscal>(base.factory());
    std::shared_ptr<ArcaWsfeV1Client> cliente;
    Autorizador autorizador{autorizacion};
    std::unique_ptr<ConfiguracionService> servicio;
    Usuario usuario;
};

TEST_F(MonitorFiscalControllerTest, ConsultaSinLlamarAArcaYEmiteUnaNotaSobreLaFactura) {
    const ResultadoAutorizacion factura = cliente->solicitar_cae(pruebas::venta_wsfe(1), pruebas::consumidor_wsfe());
    // Baseline count, because the invoice itself already cost one authorisation request.
    const int emisiones = arca.llamadas("FECAESolicitar");

    auto d = monitor();
    ASSERT_EQ(d->tabla()->rowCount(), 1);
    EXPECT_EQ(d->tabla()->item(0, 0)->text(), QStringLiteral("Factura B 2-1"));
    EXPECT_EQ(d->tabla()->item(0, 2)->text(), QStringLiteral("autorizado"));
    d->tabla()->selectRow(0);
    d->boton_consultar()->click();
    // Reports posted from the worker wait in the queue until this call; without it the label would
    // be read too early.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(d->etiqueta_estado()->text(), QStringLiteral("Autorización recuperada: CAE ") + QString::fromStdString(factura.cae));
    // Neither a new authorisation nor a lookup reached the agency, so the recovered CAE came from
    // local data.
    EXPECT_EQ(arca.llamadas("FECAESolicitar"), emisiones);
    EXPECT_EQ(arca.llamadas("FECompConsultar"), 0);

    // A credit note through the note dialog, on its worker thread.
    QString nota_estado;
    // The hook receives the note dialog and plays the user's part in it. The status text is copied
    // out because the dialog belongs to the caller.
    d->abrir_ajuste = [&nota_estado](AjusteFiscalDialog& nota) {
        nota.lanzar_en_hilo = correr;
        nota.campo_importe()->setText(QStringLiteral("210,00"));
        nota.campo_motivo()->setText(QStringLiteral("Bonificación"));
        nota.boton_emitir()->click();
        QCoreApplication::sendPostedEvents();
        nota_estado = nota.etiqueta_estado()->text();
    };
    d->boton(QStringLiteral("Bonificación (NC)"))->click();
    EXPECT_TRUE(nota_estado.startsWith(QStringLiteral("Nota autorizada Nº 1 · CAE "))) << nota_estado.toStdString();
    EXPECT_EQ(arca.llamadas("FECAESolicitar"), emisiones + 1);
    ASSERT_EQ(d->tabla()->rowCount(), 2);
    // The note takes row 0, above the invoice. Both end in 2-1, since the note is number 1 of its
    // own voucher type.
    EXPECT_EQ(d->tabla()->item(0, 0)->text(), QStringLiteral("NC B 2-1"));
    EXPECT_EQ(d->tabla()->item(0, 3)->text(), QStringLiteral("210.00"));
    // The amount typed as 210,00 is shown as 210.00 and counts as credited against the original
    // sale.
    EXPECT_EQ(cliente->resumen_venta(pruebas::venta_wsfe(1)).acreditado, Decimal("210.00"));

    // The note's historical document opens from its row.
    QString titulo;
    d->abrir_documento = [&titulo](QDialog& documento) { titulo = documento.windowTitle(); };
    d->tabla()->selectRow(0);
    d->boton(QStringLiteral("Ver comprobante / Imprimir / PDF"))->click();
    EXPECT_EQ(titulo, QStringLiteral("Comprobante histórico · Impresión / PDF"));
}

}  // namespace
}  // namespace varnel
