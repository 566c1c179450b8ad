/*
 * Exercises the functions that build the main window's pages, running real services over a
 * migrated data base in a temporary folder and checking what the widgets show. Tests take one of
 * two routes, and some take both: they call the page functions beside a window and inspect the
 * PaginasVentana that results, or let the window build the pages through construir_paginas and
 * drive it with the sidebar, signals and keys. Data is often written through a service behind a
 * page's back, so a table has to stay stale until its reload action or an entry to the page reads
 * again. Modal dialogs and messages would block a test, so their answers are set up before the
 * step that opens them.
 */
#include "paginas.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QDateEdit>
#include <QTimeZone>

#include "base_migrada.h"
#include "con_aplicacion_qt.h"
#include "container.h"
#include "dependencias_ventana.h"
#include "infrastructure/cambios_mesas/cambios_mesas.h"
#include "services/caja_service.h"
#include "services/comanda_service.h"
#include "ui/views/mesas/mesas_view.h"
#include "ui/views/mesas/pagina_salon.h"
#include "ui/views/mesas/tarjeta_mesa.h"
#include "services/cliente_service.h"
#include "services/comandera_service.h"
#include "services/mozo_service.h"
#include "services/primer_ingreso_service.h"
#include "services/producto_service.h"
#include "services/stock_service.h"
#include "services/compra_service.h"
#include "services/cuenta_corriente_service.h"
#include "services/configuracion_service.h"
#include "services/forma_pago_service.h"
#include "services/proveedor_service.h"
#include "services/rol_service.h"
#include "services/usuario_service.h"
#include "support/mensajes_guionados.h"
#include "support/carpeta_temporal.h"
#include "support/sentencias_durante.h"
#include "ui/main_window/main_window.h"
#include "services/motor_promociones_service.h"
#include "ui/views/compras/compras_view.h"
#include "ui/views/compras/proveedores_view.h"
#include "ui/views/caja/caja_view.h"
#include "ui/views/catalogo/productos_view.h"
#include "ui/views/catalogo/cambio_precio_masivo_view.h"
#include "ui/views/catalogo/precios_masivos_view.h"
#include "ui/views/catalogo/stock_view.h"
#include "ui/views/clientes/clientes_view.h"
#include "ui/views/clientes/cobranzas_view.h"
#include "ui/views/clientes/cuentas_corrientes_view.h"
#include "ui/views/configuracion/configuracion_view.h"
#include "ui/views/configuracion/formas_pago_view.h"
#include "ui/views/configuracion/pestana_diseno.h"
#include "ui/views/configuracion/pestana_parametros.h"
#include "ui/views/mesas/comanderas_view.h"
#include "ui/views/mesas/mozos_view.h"
#include "ui/apariencia.h"
#include "infrastructure/config/archivo_config.h"
#include <QCheckBox>
#include <QScrollArea>
#include "ui/views/facturacion/monitor_fiscal_dialog.h"
#include "ui/views/promociones/promociones_view.h"
#include "ui/views/reportes/reportes_view.h"
#include "ui/views/usuarios/roles_view.h"
#include "ui/views/usuarios/usuario_form_dialog.h"
#include "ui/views/usuarios/usuarios_view.h"
#include "ui/controllers/usuarios/usuario_controller.h"
#include "ui/controllers/ventas/venta_controller.h"
#include "ui/views/ventas/celdas_carrito.h"
#include "ui/widgets/lista_perezosa.h"
#include "ui/widgets/tabla_carrito.h"
#include "ui/views/ventas/cobro_dialog.h"
#include "ui/views/ventas/venta_view.h"
#include <QComboBox>
#include "ui/views/ventas/ventas_view.h"
#include "ui/views/ventas/detalle_venta_dialog.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/fecha/fecha.h"

namespace varnel {
namespace {

// Gives each test its own folder, data base and first administrator, so row counts start from the
// seeded data alone. Nothing written by one test reaches the next through the data base.
class PaginasTest : public pruebas::ConAplicacionQt {
protected:
    // The configuration file lies in the same temporary folder as the data base, so tests that
    // save settings change only their own copy. Completing the first-run step yields the user that
    // the tests sign in with.
    PaginasTest() : container(pruebas::config_con_base_migrada(carpeta.ruta()), carpeta / "config.yaml") {
        admin = container.primer_ingreso_service->completar("admin@negocio.com.ar", "clave-segura");
    }
    // Runs before any member is destroyed, so the container closes while its folder still exists
    // and the views in vistas are still alive.
    ~PaginasTest() override { container.cerrar(); }

    // A window for tests that call the page functions themselves. It leaves construir_paginas as
    // dependencias_ventana returned it, and only replaces the connection check and the thread
    // launcher.
    std::unique_ptr<MainWindow> ventana() {
        DependenciasVentana d = dependencias_ventana(container);
        d.hay_conexion = [] { return true; };
        // Runs the work on the spot instead of in a thread: it has finished when the launcher
        // returns, so the assertions need no waiting.
        d.lanzar_en_hilo = [](std::function<void()> f) { f(); };
        return std::make_unique<MainWindow>(std::move(d), admin);
    }

    // One product, "Agua", with 3 in stock.
    void crear_agua() {
        DatosProducto agua;
        agua.codigo_interno = "1";
        agua.nombre = "Agua";
        agua.precio_venta = Decimal(100);
        agua.alicuota_iva = Decimal(21);
        // The internal code "1" given above is the key by which the salon test later finds this
        // product in the repository.
        container.producto_service->crear(agua, Decimal(3), admin);
    }

    // The window with every page built by the page functions.
    std::unique_ptr<MainWindow> con_paginas() {
        DependenciasVentana d = dependencias_ventana(container);
        d.hay_conexion = [] { return true; };
        d.lanzar_en_hilo = [](std::function<void()> f) { f(); };
        // The window passes itself to the callback, because the page functions need it for their
        // context. The lambda keeps the fixture's this, so the window must not outlive the test
        // body.
        d.construir_paginas = [this](MainWindow& w) { return construir_paginas(container, w, admin); };
        return std::make_unique<MainWindow>(std::move(d), admin);
    }

    // Every page for the admin; the test owns their views.
    PaginasVentana construidas(MainWindow& v) {
        PaginasVentana paginas = construir_paginas(container, v, admin);
        // The unique_ptr takes over the view, while the returned PaginasVentana keeps a plain
        // pointer to it that stays valid until the fixture ends. A view from here must not get a
        // second owner. Pages built through con_paginas don't pass through vistas, as there they
        // sit in the window's own stack.
        for (auto& [modulo, pagina] : paginas.paginas) vistas.emplace_back(pagina.vista);
        return paginas;
    }

    // Declaration order matters: container is built from this folder's path, so the folder has to
    // come first, and it is also the last of the four to be destroyed.
    pruebas::CarpetaTemporal carpeta;
    Container container;
    Usuario admin;
    std::vector<std::unique_ptr<QWidget>> vistas;
};

// Binds the two tabs to views held on the stack, without a settings page around them, so the
// reload entries can be checked by their tab titles alone.
TEST_F(PaginasTest, LasPestanasDeUsuariosYRolesCarganSusListasYSeRecarganPorSuTitulo) {
    auto v = ventana();
    PaginasVentana paginas;
    ContextoPaginas ctx{container, *v, admin, paginas};
    UsuariosView usuarios;
    RolesView roles;
    enlazar_pestanas_usuarios_y_roles(ctx, usuarios, roles);

    EXPECT_EQ(usuarios.tabla()->rowCount(), 1);
    // The number of seeded roles is taken as a baseline, so the test holds when the seed gains or
    // loses a role.
    const int roles_al_abrir = roles.tabla()->rowCount();
    EXPECT_GT(roles_al_abrir, 0);
    ASSERT_EQ(paginas.enlaces.recargar_pestana.size(), 2u);

    container.rol_service->crear(admin, DatosRol{"Cajero", std::nullopt, {}, {}});
    // The service writes to the data base without telling the view, so the table keeps its old
    // count. Only the reload entry below brings it to baseline + 1.
    EXPECT_EQ(roles.tabla()->rowCount(), roles_al_abrir);
    paginas.enlaces.recargar_pestana.at(QStringLiteral("Roles"))();
    EXPECT_EQ(roles.tabla()->rowCount(), roles_al_abrir + 1);
    paginas.enlaces.recargar_pestana.at(QStringLiteral("Usuarios"))();
    EXPECT_EQ(usuarios.tabla()->rowCount(), 1);
}

// The footer's user-and-register line.
QString pie_de(const MainWindow& ventana) {
    // Looks the label up by object name. A missing label gives an empty string, which makes the
    // text checks of the callers fail instead of dereferencing null.
    const auto* l = ventana.findChild<QLabel*>(QStringLiteral("LineaEstado"));
    return l ? l->text() : QString();
}

TEST_F(PaginasTest, UnaCajaYaAbiertaSeVeEnElPieYEnLaPaginaAlConstruirLaVentana) {
    // The register has to be open before the window exists, since the test is about the state
    // found at construction and not about an opening announced later.
    container.caja_service->abrir_caja(Dinero("2500"), admin);
    DependenciasVentana d = dependencias_ventana(container);
    d.hay_conexion = [] { return true; };
    d.lanzar_en_hilo = [](std::function<void()> f) { f(); };
    d.construir_paginas = [this](MainWindow& v) { return construir_paginas(container, v, admin); };
    MainWindow ventana(std::move(d), admin);

    EXPECT_TRUE(pie_de(ventana).contains("caja abierta (")) << pie_de(ventana).toStdString();

    auto* caja = qobject_cast<CajaView*>(ventana.paginas()->widget(ventana.indice_de(Modulo::CAJA)));
    ASSERT_NE(caja, nullptr);
    EXPECT_EQ(caja->panel()->currentWidget(), caja->panel_abierta());

    // Entering the page reloads it, and its register reaches the footer.
    Caja abierta = *container.caja_service->obtener_caja_abierta();
    // Closes through the service, so neither the cash page nor the footer has heard of it when the
    // row changes below.
    container.caja_service->cerrar_caja(abierta, Dinero("2500"), admin);
    // indice_de serves both as sidebar row and as index in the page stack. Changing the row is
    // what enters the page, so the two checks below follow from that entry alone.
    ventana.sidebar_nav()->setCurrentRow(ventana.indice_de(Modulo::CAJA));
    EXPECT_EQ(caja->panel()->currentWidget(), caja->panel_cerrada());
    EXPECT_TRUE(pie_de(ventana).endsWith("sin caja abierta")) << pie_de(ventana).toStdString();
}

// Renaming the signed-in user in the "Usuarios" tab reaches the avatar, the footer and the cash
// page at once; the cash receipts take the operator from that page.
TEST_F(PaginasTest, RenombrarAlUsuarioDeLaSesionLlegaAlPieYALaPaginaDeCaja) {
    container.caja_service->abrir_caja(Dinero("2500"), admin);
    auto v = con_paginas();
    EXPECT_TRUE(pie_de(*v).startsWith("Usuario: " + QString::fromStdString(admin.nombre_completo)));

    auto* usuarios = v->paginas()->widget(v->indice_de(Modulo::CONFIGURACION))->findChild<UsuariosView*>();
    ASSERT_NE(usuarios, nullptr);
    auto* controlador = usuarios->findChild<UsuarioController*>();
    ASSERT_NE(controlador, nullptr);
    // Takes the place of running the edit form: it types the new name and returns true, as if the
    // user had accepted. It must be set before the signal below, which leads the controller to
    // this callback.
    controlador->ejecutar_formulario = [](UsuarioFormDialog& f) {
        f.nombre_input()->setText("Marta Ríos");
        return true;
    };
    emit usuarios->solicitar_editar(*admin.id);

    // Compared whole, so the three spaces on each side of the bar count, as does the money format:
    // Dinero("2500") is written $ 2.500,00, with a point for thousands and a comma for decimals.
    EXPECT_EQ(pie_de(*v), "Usuario: Marta Ríos   |   caja abierta ($ 2.500,00)");
    auto* avatar = v->findChild<QPushButton*>(QStringLiteral("Avatar"));
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->toolTip(), "Marta Ríos");
    // The avatar shows initials, one from each word: Marta Ríos gives MR.
    EXPECT_EQ(avatar->text(), "MR");
    auto* caja = qobject_cast<CajaView*>(v->paginas()->widget(v->indice_de(Modulo::CAJA)));
    ASSERT_NE(caja, nullptr);
    EXPECT_TRUE(caja->subtitulo()->text().startsWith("Operador: Marta Ríos")) << caja->subtitulo()->text().toStdString();
}

// Covers the list, its search and the two ways out of the customers page: a double click leads to
// the sale page and the button leads to the account statement.
TEST_F(PaginasTest, ClientesListaYCargaElClienteEnLaVenta) {
    DependenciasVentana d = dependencias_ventana(container);
    d.hay_conexion = [] { return true; };
    d.lanzar_en_hilo = [](std::function<void()> f) { f(); };
    d.construir_paginas = [this](MainWindow& v) { return construir_paginas(container, v, admin); };
    MainWindow ventana(std::move(d), admin);
    auto* clientes = qobject_cast<ClientesView*>(ventana.paginas()->widget(ventana.indice_de(Modulo::CLIENTES)));
    ASSERT_NE(clientes, nullptr);
    ASSERT_EQ(clientes->tabla()->rowCount(), 2);  // the seeded customers

    DatosCliente nuevo;
    nuevo.razon_social = "Nuevo";
    container.cliente_service->crear(admin, nuevo);
    EXPECT_EQ(clientes->tabla()->rowCount(), 2);
    // QLineEdit emits textEdited for typing and not for setText, so the signal is emitted by hand.
    // The empty text matches everyone, and the search reads the data base again: 2 seeded
    // customers + 1 new = 3.
    emit clientes->busqueda_input->textEdited(QString());
    ASSERT_EQ(clientes->tabla()->rowCount(), 3);

    // Rows count from 0, so this is the third row, which exists only after the search above; hence
    // the ASSERT on the count.
    emit clientes->tabla()->cellDoubleClicked(2, 1);
    EXPECT_EQ(ventana.paginas()->currentIndex(), ventana.indice_de(Modulo::VENTA));

    // "Cuenta corriente" opens the statement of the selected customer, modal.
    clientes->tabla()->selectRow(2);
    QString abierto;
    // Has to be queued before the click, because the dialog's modal loop keeps click() from
    // returning. The timer fires inside that loop, notes the class and closes the dialog, and only
    // then does the test go on.
    QTimer::singleShot(0, [&abierto] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            abierto = QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    clientes->boton_cuenta_corriente()->click();
    // The meta-object gives the class name with its namespace, so varnel:: is part of the expected
    // text.
    EXPECT_EQ(abierto, "varnel::CuentaCorrienteDetalleDialog");
}

// Pins the tab order and titles of the settings page, then shows that reloading one tab by its
// title refreshes the lists inside it.
TEST_F(PaginasTest, ConfiguracionTieneParametrosConLasFormasDePagoYLasPestanasDeUsuarios) {
    auto v = ventana();
    PaginasVentana paginas = construidas(*v);
    auto* configuracion = qobject_cast<ConfiguracionView*>(paginas.paginas.at(Modulo::CONFIGURACION).vista);
    ASSERT_NE(configuracion, nullptr);
    QTabWidget* pestanas = configuracion->pestanas();
    QStringList titulos;
    for (int i = 0; i < pestanas->count(); ++i) titulos << pestanas->tabText(i);
    // Other checks address tabs by position in this list: 1 is Parámetros, 5 is Facturación, 8 is
    // Mesas and 10 is Usuarios. A tab inserted in the middle shifts those numbers here and in the
    // other tests that use them.
    EXPECT_EQ(titulos, (QStringList{"Empresa", "Parámetros", "Diseño", "Productos", "Hardware", "Facturación",
                                    "Mercado Pago", "Ticket", "Mesas", "Roles", "Usuarios", "Backups"}));
    EXPECT_EQ(paginas.enlaces.titulo_pestana_actual(), "Empresa");
    pestanas->setCurrentIndex(10);
    EXPECT_EQ(paginas.enlaces.titulo_pestana_actual(), "Usuarios");
    // Only five of the twelve tabs register a reload. The map is keyed by the visible title, so
    // renaming a tab means renaming its key as well.
    EXPECT_EQ(paginas.enlaces.recargar_pestana.size(), 5u);
    EXPECT_TRUE(paginas.enlaces.alternar_modo_oscuro);

    auto* formas = pestanas->widget(1)->findChild<FormasPagoView*>();
    ASSERT_NE(formas, nullptr);
    // Three payment methods are seeded. "Cheque" makes four, and shows up only after the reload by
    // title.
    EXPECT_EQ(formas->tabla()->rowCount(), 3);
    container.forma_pago_service->crear(admin, "Cheque", TipoAplicacionPago::EFECTIVO, {});
    paginas.enlaces.recargar_pestana.at(QStringLiteral("Parámetros"))();
    EXPECT_EQ(formas->tabla()->rowCount(), 4);

    // "Mesas" holds the waiters and the kitchen printers, each reloaded with the tab.
    auto* mozos = pestanas->widget(8)->findChild<MozosView*>();
    auto* comanderas = pestanas->widget(8)->findChild<ComanderasView*>();
    ASSERT_NE(mozos, nullptr);
    ASSERT_NE(comanderas, nullptr);
    EXPECT_EQ(mozos->tabla()->rowCount(), 0);
    container.mozo_service->crear(admin, "Ana", "1");
    container.comandera_service->crear(admin, {.codigo = "1", .nombre = "Cocina", .impresora = "Cocina 1"});
    paginas.enlaces.recargar_pestana.at(QStringLiteral("Mesas"))();
    EXPECT_EQ(mozos->tabla()->rowCount(), 1);
    EXPECT_EQ(comanderas->tabla()->rowCount(), 1);
}

// Saving the appearance on the settings screen reaches the window: the sale page's quick panel
// and the header's mode button follow the saved section at once.
TEST_F(PaginasTest, GuardarLaAparienciaActualizaElPanelRapidoYElBotonDeModo) {
    // Collects messages in guion.mostrados instead of waiting for a user. It must be alive before
    // the save button is clicked, since saving reports its result in a message.
    MensajesGuionadosInstalados mensajes;
    auto ventana_completa = con_paginas();
    MainWindow& v = *ventana_completa;
    auto* configuracion = v.findChild<ConfiguracionView*>();
    auto* venta = v.findChild<VentaView*>();
    ASSERT_NE(configuracion, nullptr);
    ASSERT_NE(venta, nullptr);
    // isHidden tells whether the widget itself was hidden. isVisible would be false here in any
    // case, because the window is never shown.
    EXPECT_FALSE(venta->panel_rapido()->isHidden());
    EXPECT_EQ(v.boton_modo_oscuro()->toolTip(), QStringLiteral("Modo oscuro"));

    // The two options live on different tabs, Parámetros and Diseño, yet the one button below
    // saves both.
    configuracion->pestana_parametros()->panel_rapido()->setChecked(false);
    configuracion->pestana_diseno()->casilla_modo_oscuro()->setChecked(true);
    configuracion->pestana_parametros()->boton_guardar_opciones()->click();
    ASSERT_EQ(mensajes.guion.mostrados.size(), 1u);
    EXPECT_EQ(mensajes.guion.mostrados[0].texto, QStringLiteral("Apariencia actualizada."));
    EXPECT_TRUE(venta->panel_rapido()->isHidden());
    EXPECT_EQ(v.boton_modo_oscuro()->toolTip(), QStringLiteral("Modo claro"));
    // Reads the file again from disk, which proves that the choice was saved and not just applied
    // in memory.
    EXPECT_TRUE(cargar_config(container.config_path).apariencia->modo_oscuro);
    // The appearance is set without naming a window, so light mode is put back here to keep the
    // dark one from carrying over to later tests in the same process.
    aplicar_apariencia(QStringLiteral("verde"), false);
}

// The invoicing tab's button: refused in a warning while invoicing is off, else the monitor
// over the fiscal register of the data base, with the environment and tax id as context.
TEST_F(PaginasTest, ElBotonDelMonitorFiscalAbreElMonitorOAvisaPorQueNo) {
    MensajesGuionadosInstalados mensajes;
    auto v = ventana();
    PaginasVentana paginas = construidas(*v);
    auto* configuracion = qobject_cast<ConfiguracionView*>(paginas.paginas.at(Modulo::CONFIGURACION).vista);
    ASSERT_NE(configuracion, nullptr);
    QPushButton* boton = nullptr;
    // Searches by text within tab 5, Facturación. A changed caption leaves boton null and stops
    // the test at the ASSERT below.
    for (auto* b : configuracion->pestanas()->widget(5)->findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Monitor fiscal ARCA")) boton = b;
    }
    ASSERT_NE(boton, nullptr);

    boton->click();
    ASSERT_EQ(mensajes.guion.mostrados.size(), 1u);
    EXPECT_EQ(mensajes.guion.mostrados[0].tipo, MensajesGuionados::Tipo::ADVERTENCIA);
    EXPECT_EQ(mensajes.guion.mostrados[0].titulo, QStringLiteral("Monitor fiscal"));
    EXPECT_EQ(mensajes.guion.mostrados[0].texto, QStringLiteral("La facturación ARCA no está habilitada"));

    // Sections are changed by copying, editing and replacing them whole, never in place. The page
    // was built before this change and the same button is clicked again, so the handler must read
    // the configuration at the click and not at construction.
    FacturacionConfig facturacion = container.config->copia(&AppConfig::facturacion);
    facturacion.habilitada = true;
    facturacion.ambiente = "homologacion";
    container.config->reemplazar(&AppConfig::facturacion, facturacion);
    EmpresaConfig empresa = container.config->copia(&AppConfig::empresa);
    empresa.cuit = "20-12345678-9";
    container.config->reemplazar(&AppConfig::empresa, empresa);
    QStringList visto;
    // Runs inside the monitor's modal loop and writes down what it shows in a fixed order: title,
    // labels, row count, then button texts. The expected list below follows that order, so moving
    // a widget in the dialog can change it.
    QTimer::singleShot(0, [&visto] {
        auto* monitor = qobject_cast<MonitorFiscalDialog*>(QApplication::activeModalWidget());
        // The cast gives null both when no modal is open and when it is another dialog. visto then
        // stays empty and the comparison below fails.
        if (!monitor) return;
        visto << monitor->windowTitle();
        for (auto* l : monitor->findChildren<QLabel*>()) visto << l->text();
        visto << QString::number(monitor->tabla()->rowCount());
        for (auto* b : monitor->findChildren<QPushButton*>()) visto << b->text();
        // Ends the modal loop, which lets click() return.
        monitor->reject();
    });
    boton->click();
    // Still the one warning from the first click, so the second click opened the monitor without
    // another message.
    EXPECT_EQ(mensajes.guion.mostrados.size(), 1u);
    // The context line joins both edited sections: the environment "homologacion" appears in
    // capitals, followed by the tax id. The "0" is the row count of a register with no operations
    // yet.
    EXPECT_EQ(visto, (QStringList{"Monitor fiscal ARCA", "HOMOLOGACION · CUIT 20-12345678-9",
                                  "La consulta recupera autorizaciones; no emite nuevos comprobantes.", "0",
                                  "Consultar operación seleccionada en ARCA",
                                  "Verificar en ARCA y liberar la serie trabada", "Ver comprobante / Imprimir / PDF",
                                  "Bonificación (NC)", "Cargo proporcional (ND)"}));
}

// The salon page exists only with tables enabled; its map shows a change written elsewhere within
// one tick of the change counter, and its keys reach the controller.
TEST_F(PaginasTest, ElSalonSoloConMesasHabilitadasYSeEnteraDeLosCambiosDelMozo) {
    {
        // Scoped so that this window is gone before the configuration changes. Its views stay in
        // vistas until the fixture ends.
        auto v = ventana();
        EXPECT_FALSE(construidas(*v).paginas.contains(Modulo::MESAS));
    }
    MesasConfig mesas = container.config->copia(&AppConfig::mesas);
    mesas.habilitado = true;
    mesas.cantidad = 4;
    // Whether the page exists is decided while the pages are built, so the section has to be
    // replaced before the second window.
    container.config->reemplazar(&AppConfig::mesas, mesas);
    crear_agua();

    auto v = ventana();
    PaginasVentana paginas = construidas(*v);
    PaginaModulo& pagina = paginas.paginas.at(Modulo::MESAS);
    auto* salon = qobject_cast<MesasView*>(pagina.vista);
    ASSERT_NE(salon, nullptr);
    ASSERT_TRUE(paginas.enlaces.mesas_set_caja);
    // The window reaches a page through these string keys, so a key renamed on one side only would
    // leave the action without effect.
    for (const char* accion : {"recargar", "enfocar_busqueda", "enviar_comanda", "quitar_item_seleccionado",
                               "editar_nota_seleccionada", "volver_al_salon", "cambiar_cliente"})
        EXPECT_TRUE(pagina.acciones.contains(accion)) << accion;
    // Four tables give five cards: tables 1 to 4 stand at indexes 1 to 4, and one further card
    // takes index 0. That is why detalle can use the table number directly as an index.
    ASSERT_EQ(salon->pagina_salon()->tarjetas_visibles().size(), 5u);
    const auto detalle = [&](int numero) {
        // A card without a detail label counts as "libre", so a null pointer is an expected state
        // here.
        QLabel* l = salon->pagina_salon()->tarjetas_visibles()[static_cast<std::size_t>(numero)]->etiqueta_detalle();
        return l ? l->text() : QString("libre");
    };
    EXPECT_EQ(detalle(2), "libre");

    const Producto agua = *container.producto_repo->obtener_por_codigo_interno("1");
    // Adds the item through the service, as another terminal would, so the salon view gets no
    // signal of it. The view learns of it only through the counter that notificar moves for this
    // data base path.
    container.comanda_service->agregar_item(2, agua, Decimal(1), admin);
    cambios_mesas::notificar(container.config->copia(&AppConfig::database).ruta);
    // qWait keeps the event loop running, which the view's periodic check needs; a plain sleep
    // would hold it back. The 400 ms have to stay longer than one period of that check.
    QTest::qWait(400);
    EXPECT_TRUE(detalle(2).contains("1 ítem")) << detalle(2).toStdString();

    emit salon->mesa_abierta(2);
    EXPECT_FALSE(salon->esta_en_salon());
    pagina.acciones.at("volver_al_salon")();
    EXPECT_TRUE(salon->esta_en_salon());
}

// One promotion exists before the pages are built and another is added afterwards, which separates
// the load at construction from the load by the "recargar" action.
TEST_F(PaginasTest, PromocionesListaAlConstruirseYSeRecargaConSuAccion) {
    Promocion p;
    p.nombre = "Happy hour";
    p.valor_descuento = Decimal(10);
    p.fecha_desde = std::chrono::year{2024} / 1 / 1;
    p.fecha_hasta = std::chrono::year{2030} / 12 / 31;
    container.motor_promociones_service->crear(p, admin);

    auto v = ventana();
    PaginasVentana paginas = construidas(*v);
    PaginaModulo& pagina = paginas.paginas.at(Modulo::PROMOCIONES);
    auto* promociones = qobject_cast<PromocionesView*>(pagina.vista);
    ASSERT_NE(promociones, nullptr);
    ASSERT_EQ(promociones->tabla()->rowCount(), 1);
    EXPECT_EQ(promociones->tabla()->item(0, 1)->text(), "Happy hour");

    // The same struct is used again with another name. crear adds a second promotion and leaves
    // the first alone, hence two rows after the reload.
    p.nombre = "Almuerzo";
    container.motor_promociones_service->crear(p, admin);
    EXPECT_EQ(promociones->tabla()->rowCount(), 1);
    pagina.acciones.at("recargar")();
    ASSERT_EQ(promociones->tabla()->rowCount(), 2);
    // The later promotion stands in row 0, so the list isn't in order of creation.
    EXPECT_EQ(promociones->tabla()->item(0, 1)->text(), "Almuerzo");
}

// Construction generates the sales report, the first one shown. Other reports wait for "recargar",
// which acts on the tab shown at that moment.
TEST_F(PaginasTest, ReportesGeneraLaPestanaMostradaConSuAccion) {
    auto v = ventana();
    PaginasVentana paginas = construidas(*v);
    PaginaModulo& pagina = paginas.paginas.at(Modulo::REPORTES);
    auto* reportes = qobject_cast<ReportesView*>(pagina.vista);
    ASSERT_NE(reportes, nullptr);
    EXPECT_EQ(reportes->resumen(REPORTE_VENTAS)->text(), "0 registros     Total: $ 0,00");

    container.caja_service->abrir_caja(Dinero("500"), admin);
    // Switching tabs generates nothing: the open register exists already, yet the table stays at 0
    // rows until the action runs.
    reportes->pestanas()->setCurrentIndex(REPORTE_CAJAS);
    EXPECT_EQ(reportes->tabla(REPORTE_CAJAS)->rowCount(), 0);
    pagina.acciones.at("recargar")();
    ASSERT_EQ(reportes->tabla(REPORTE_CAJAS)->rowCount(), 1);
    EXPECT_EQ(reportes->tabla(REPORTE_CAJAS)->item(0, 4)->text(), "$ 500,00");
    // The count is singular for one row, and this report's summary has no total, unlike that of
    // sales.
    EXPECT_EQ(reportes->resumen(REPORTE_CAJAS)->text(), "1 registro");
}

// Both lists are filled at construction and read again only through their actions. The supplier is
// created first because the purchase needs its id.
TEST_F(PaginasTest, ProveedoresYComprasCarganSusListasYSeRecarganConF5) {
    auto v = ventana();
    PaginasVentana paginas = construidas(*v);
    auto* proveedores = qobject_cast<ProveedoresView*>(paginas.paginas.at(Modulo::PROVEEDORES).vista);
    auto* compras = qobject_cast<ComprasView*>(paginas.paginas.at(Modulo::COMPRAS).vista);
    ASSERT_NE(proveedores, nullptr);
    ASSERT_NE(compras, nullptr);
    EXPECT_EQ(proveedores->tabla()->rowCount(), 0);

    DatosProveedor datos;
    datos.razon_social = "Distribuidora";
    const Proveedor p = container.proveedor_service->crear(admin, datos);
    DatosCompra compra;
    compra.proveedor_id = *p.id;
    compra.nro_comprobante = "A-1";
    compra.fecha = std::chrono::year{2026} / 3 / 1;
    // The first field is left empty and the line carries the text "Flete", so the purchase needs
    // no product in the catalogue: this test creates none.
    compra.items.push_back(ItemCompra{std::nullopt, Decimal(1), Decimal(10), std::string("Flete")});
    container.compra_service->crear(admin, compra);

    paginas.paginas.at(Modulo::PROVEEDORES).acciones.at("recargar")();
    paginas.paginas.at(Modulo::COMPRAS).acciones.at("recargar")();
    EXPECT_EQ(proveedores->tabla()->rowCount(), 1);
    EXPECT_EQ(compras->tabla()->rowCount(), 1);
    // No result is checked for these two. at() throws when a key is missing, so the calls prove
    // that the actions exist and run without the window.
    paginas.paginas.at(Modulo::COMPRAS).acciones.at("enfocar_busqueda")();
    paginas.paginas.at(Modulo::PROVEEDORES).acciones.at("enfocar_busqueda")();
}

// The two pages list different sets: the accounts page starts empty although customers are seeded,
// and gains a row once one has a charge, while the collections page gains a row for the new
// customer.
TEST_F(PaginasTest, CuentasCorrientesYCobranzasSeRecarganYEnfocanSuBusqueda) {
    auto v = ventana();
    PaginasVentana paginas = construidas(*v);

    auto* cuentas = qobject_cast<CuentasCorrientesView*>(paginas.paginas.at(Modulo::CUENTAS_CORRIENTES).vista);
    auto* cobranzas = qobject_cast<CobranzasView*>(paginas.paginas.at(Modulo::COBRANZAS).vista);
    ASSERT_NE(cuentas, nullptr);
    ASSERT_NE(cobranzas, nullptr);
    EXPECT_EQ(cuentas->tabla()->rowCount(), 0);
    const int clientes_al_abrir = cobranzas->tabla()->rowCount();

    Cliente ana;
    ana.razon_social = "Ana";
    // guardar returns the stored customer, and the copy is assigned back because the charge below
    // needs the id it now carries.
    ana = container.cliente_repo->guardar(ana);
    container.cuenta_corriente_service->registrar_cargo(*ana.id, Dinero("10"), "Venta #1", admin);
    // The customer was written straight through the repository, so the test commits the unit of
    // work itself before the pages read.
    container.unit_of_work->commit();
    for (Modulo modulo : {Modulo::CUENTAS_CORRIENTES, Modulo::COBRANZAS}) {
        const PaginaModulo& pagina = paginas.paginas.at(modulo);
        pagina.acciones.at("recargar")();
        pagina.acciones.at("enfocar_busqueda")();
    }
    EXPECT_EQ(cuentas->tabla()->rowCount(), 1);
    EXPECT_EQ(cobranzas->tabla()->rowCount(), clientes_al_abrir + 1);
    // focusWidget gives the child that last asked for focus, even in a view that was never shown,
    // so no active window is needed here.
    EXPECT_EQ(cuentas->focusWidget(), static_cast<QWidget*>(cuentas->busqueda_input));
    EXPECT_EQ(cobranzas->focusWidget(), static_cast<QWidget*>(cobranzas->busqueda_input));
}

// A user without the permission must not be asked for a code while the window starts. The question
// comes when the tab is opened, and a valid code then fills the list.
TEST_F(PaginasTest, ParametrosSeRecargaAlAbrirseParaQuienLlegaConCodigoDeSupervisor) {
    int64_t rol_cajero = 0;
    for (const Rol& r : container.rol_service->listar(admin)) {
        if (r.nombre == "Cajero") rol_cajero = r.id;
    }
    // The last field is the supervisor code. The cashier has none, while the user created next
    // holds the administrator's role and the code 4321 that is typed later.
    const Usuario cajero =
        container.usuario_service->crear(admin, DatosUsuario{"caja", "clave-segura", "Caja", rol_cajero, Decimal(0), ""});
    container.usuario_service->crear(admin,
                                     DatosUsuario{"jefa", "clave-segura", "Jefa", admin.rol_id, Decimal(0), "4321"});

    MensajesGuionadosInstalados m;
    DependenciasVentana d = dependencias_ventana(container);
    d.hay_conexion = [] { return true; };
    d.lanzar_en_hilo = [](std::function<void()> f) { f(); };
    // Pages and window must get the same user. Building the pages for admin would fill the list at
    // once and no code would be asked for.
    d.construir_paginas = [&](MainWindow& w) { return construir_paginas(container, w, cajero); };
    MainWindow v(std::move(d), cajero);
    auto* formas = v.findChild<FormasPagoView*>();
    ASSERT_NE(formas, nullptr);
    EXPECT_EQ(formas->tabla()->rowCount(), 0);  // built with elevation suspended
    EXPECT_TRUE(m.guion.mostrados.empty());

    // The page opens on "Empresa"; the payment methods load when "Parámetros" is opened.
    v.boton_configuracion()->click();
    EXPECT_TRUE(m.guion.mostrados.empty());
    auto* configuracion = v.findChild<ConfiguracionView*>();
    ASSERT_NE(configuracion, nullptr);
    // The answer is queued before the tab changes, because the question is asked while
    // setCurrentIndex runs.
    m.guion.responder_texto(QStringLiteral("4321"));
    configuracion->pestanas()->setCurrentIndex(1);
    // Exactly one question for opening the tab, after which the three seeded payment methods are
    // loaded.
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Autorización de supervisor");
    EXPECT_EQ(formas->tabla()->rowCount(), 3);
}

// Checks the page's actions on pages built beside a window, then uses a second, complete window
// for the jump to the sale page.
TEST_F(PaginasTest, ProductosTieneSusAccionesElEnlaceDeEdicionYCargaEnVentaAlActivarUnaFila) {
    crear_agua();
    {
        auto v = ventana();
        PaginasVentana paginas = construidas(*v);
        const auto& acciones = paginas.paginas.at(Modulo::PRODUCTOS).acciones;
        for (const char* accion : {"recargar", "restablecer", "limpiar_busqueda", "enfocar_busqueda"})
            EXPECT_TRUE(acciones.count(accion)) << accion;
        EXPECT_TRUE(paginas.enlaces.editar_producto);
    }
    auto ventana_completa = con_paginas();
    MainWindow& v = *ventana_completa;
    auto* productos = v.findChild<ProductosView*>();
    ASSERT_NE(productos, nullptr);
    ASSERT_EQ(productos->modelo()->rowCount(), 1);
    // Leaves for the products page first, so that ending on the sale page can only come from the
    // activated row.
    v.sidebar_nav()->setCurrentRow(v.indice_de(Modulo::PRODUCTOS));
    emit productos->tabla()->activated(productos->modelo()->index(0, 1));
    EXPECT_EQ(v.paginas()->currentIndex(), v.indice_de(Modulo::VENTA));
}

// The two price pages know each other only through the window: a signal from one opens the other,
// and Esc leads back. Each reads the catalogue when it is entered.
TEST_F(PaginasTest, PreciosYCambioMasivoSeLlamanEntreSiYVuelvenConEsc) {
    crear_agua();
    auto ventana_completa = con_paginas();
    MainWindow& v = *ventana_completa;
    auto* precios = v.findChild<PreciosMasivosView*>();
    auto* masivo = v.findChild<CambioPrecioMasivoView*>();
    ASSERT_NE(precios, nullptr);
    ASSERT_NE(masivo, nullptr);
    // Neither page has read the catalogue before it is first shown.
    EXPECT_EQ(precios->grilla()->model()->rowCount(), 0);
    EXPECT_EQ(masivo->tabla_afectados()->rowCount(), 0);
    v.sidebar_nav()->setCurrentRow(v.indice_de(Modulo::PRECIOS));
    EXPECT_EQ(v.paginas()->currentIndex(), v.indice_de(Modulo::PRECIOS));
    EXPECT_EQ(precios->grilla()->model()->rowCount(), 1);
    // Emitted by hand in place of the button. The affected list has its one row straight after, so
    // the change of page also loads it.
    emit precios->solicitar_cambio_masivo();
    EXPECT_EQ(v.paginas()->currentIndex(), v.indice_de(Modulo::CAMBIO_MASIVO));
    EXPECT_EQ(masivo->tabla_afectados()->rowCount(), 1);
    QTest::keyClick(masivo->busqueda(), Qt::Key_Escape);
    EXPECT_EQ(v.paginas()->currentIndex(), v.indice_de(Modulo::PRECIOS));
}

// Reading the catalogue for pages that may never be opened would slow the start of the window, so
// building them must not touch the data base at all.
TEST_F(PaginasTest, LasPaginasDePreciosNoLeenAlConstruirse) {
    crear_agua();
    auto v = ventana();
    PaginasVentana paginas;
    ContextoPaginas contexto{container, *v, admin, paginas};
    // sentencias_durante gathers the statements the session runs during the call, so an empty
    // result means no query whatever, even one whose rows were thrown away.
    EXPECT_TRUE(pruebas::sentencias_durante(*container.session, [&] {
                    pagina_precios(contexto);
                    pagina_cambio_masivo(contexto);
                }).empty());
    // Pages built one by one don't pass through construidas, so their views are handed to the
    // fixture here.
    for (Modulo m : {Modulo::PRECIOS, Modulo::CAMBIO_MASIVO}) vistas.emplace_back(paginas.paginas.at(m).vista);
}

// Follows the page through its states: no statement at construction, lists filled by "entrar", and
// new data or settings taken up by "recargar".
TEST_F(PaginasTest, StockNoLeeAlConstruirseSeLlenaAlEntrarYSeRecargaConF5) {
    DatosProducto agua;
    agua.codigo_interno = "1";
    agua.nombre = "Agua";
    agua.precio_venta = Decimal(100);
    agua.alicuota_iva = Decimal(21);
    // Keeps the created product, which crear_agua doesn't return, because the manual adjustment
    // below needs it.
    Producto creado = container.producto_service->crear(agua, Decimal(3), admin);
    auto v = ventana();
    PaginasVentana paginas;
    ContextoPaginas contexto{container, *v, admin, paginas};
    EXPECT_TRUE(pruebas::sentencias_durante(*container.session, [&] { pagina_stock(contexto); }).empty());
    const PaginaModulo& pagina = paginas.paginas.at(Modulo::STOCK);
    vistas.emplace_back(pagina.vista);
    auto* stock = qobject_cast<StockView*>(pagina.vista);
    ASSERT_NE(stock, nullptr);
    QStringList pestanas;
    for (int i = 0; i < stock->pestanas()->count(); ++i) pestanas << stock->pestanas()->tabText(i);
    EXPECT_EQ(pestanas, (QStringList{"Movimientos", "Existencias", "Inventario", "Transferencias"}));
    EXPECT_EQ(stock->tabla_existencias()->model()->rowCount(), 0);
    EXPECT_EQ(stock->tabla_inventario()->model()->rowCount(), 0);
    // The action that stands for showing the page, called directly because this page isn't placed
    // in the window.
    pagina.acciones.at("entrar")();
    EXPECT_EQ(stock->tabla_existencias()->model()->rowCount(), 1);
    EXPECT_EQ(stock->tabla_inventario()->model()->rowCount(), 1);

    // An adjustment adds to the stock and doesn't set it: 3 + 2 = 5, read below from column 3. The
    // movements table then has one row, so the opening 3 has none of its own there.
    container.stock_service->ajustar_manual(creado, Decimal(2), "Conteo", admin);
    pagina.acciones.at("recargar")();
    EXPECT_EQ(stock->tabla_movimientos()->rowCount(), 1);
    EXPECT_EQ(stock->tabla_existencias()->model()->index(0, 3).data().toString(), "5");
    EXPECT_TRUE(stock->indicador_compartido()->isHidden());

    // A terminal of a sharing depot shows its status, read from this data base, at the next F5.
    TerminalConfig terminal;
    terminal.stock_compartido = true;
    terminal.deposito_id = 4;
    terminal.deposito_nombre = "Central";
    terminal.punto_venta_asignado = 2;
    container.config->reemplazar(&AppConfig::terminal, terminal);
    pagina.acciones.at("recargar")();
    EXPECT_FALSE(stock->indicador_compartido()->isHidden());
    EXPECT_EQ(stock->indicador_compartido()->text(),
              "Stock compartido con las otras cajas de «Central»: esperando el saldo inicial del depósito.");
    pagina.acciones.at("enfocar_busqueda")();

    // In the whole window the page fills when the sidebar first shows it.
    auto ventana_completa = con_paginas();
    MainWindow& w = *ventana_completa;
    auto* en_ventana = w.findChild<StockView*>();
    ASSERT_NE(en_ventana, nullptr);
    EXPECT_EQ(en_ventana->tabla_existencias()->model()->rowCount(), 0);
    w.sidebar_nav()->setCurrentRow(w.indice_de(Modulo::STOCK));
    ASSERT_EQ(w.paginas()->currentWidget(), en_ventana);
    ASSERT_EQ(en_ventana->tabla_existencias()->model()->rowCount(), 1);
    EXPECT_EQ(en_ventana->tabla_existencias()->model()->index(0, 3).data().toString(), "5");
    EXPECT_EQ(en_ventana->tabla_inventario()->model()->rowCount(), 1);
    EXPECT_EQ(en_ventana->tabla_movimientos()->rowCount(), 1);
}

// The search field and the window both answer to Esc and Ctrl+E. The field takes a key while it
// has something to do with it, and otherwise leaves it to the window.
TEST_F(PaginasTest, VentaEsLaPaginaDeVentaYSuBusquedaSeQuedaConEscYCtrlEAntesQueLaVentana) {
    int cancelaciones = 0;
    DependenciasVentana d = dependencias_ventana(container);
    d.hay_conexion = [] { return true; };
    d.lanzar_en_hilo = [](std::function<void()> f) { f(); };
    d.construir_paginas = [this, &cancelaciones](MainWindow& w) {
        PaginasVentana p = construir_paginas(container, w, admin);
        // Replaces the page's own action by a counter before the window receives the pages, so an
        // Esc that reaches the window is counted and no sale is cancelled.
        p.paginas[Modulo::VENTA].acciones["cancelar_venta_actual"] = [&cancelaciones] { ++cancelaciones; };
        return p;
    };
    MainWindow v(std::move(d), admin);
    auto* venta = qobject_cast<VentaView*>(v.paginas()->widget(v.indice_de(Modulo::VENTA)));
    ASSERT_NE(venta, nullptr);
    // isVisibleTo asks whether the button would show if its page did, so it works before show().
    EXPECT_TRUE(venta->boton_editar_producto()->isVisibleTo(venta)) << "the admin may edit products";
    v.show();
    QApplication::setActiveWindow(&v);
    // Qt matches shortcuts only for the active window, so without this wait the key presses below
    // could find no shortcut.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    v.sidebar_nav()->setCurrentRow(v.indice_de(Modulo::VENTA));
    // No register was opened in this test, so the page is enabled by hand. A disabled field would
    // take neither focus nor keys.
    venta->set_habilitada(true);
    venta->busqueda_input->setFocus();

    QShortcut* ctrl_e = nullptr;
    for (auto* atajo : v.findChildren<QShortcut*>()) {
        if (atajo->key() == QKeySequence(QStringLiteral("Ctrl+E"))) ctrl_e = atajo;
    }
    ASSERT_NE(ctrl_e, nullptr);
    // Counts how often the window's Ctrl+E fires. Qt offers each key to the focused widget first,
    // and QTest does the same, so 0 means that the field claimed it.
    QSignalSpy ventana_ctrl_e(ctrl_e, &QShortcut::activated);

    std::vector<int64_t> editados;
    QObject::connect(venta, &VentaView::solicitar_editar_producto, venta,
                     [&](const Producto& p) { editados.push_back(p.id.value_or(0)); });
    Producto sin_id;
    sin_id.nombre = "Sin guardar";
    // With a suggestion on display, Ctrl+E asks to edit that product. This one was never saved,
    // hence value_or(0) in the slot above.
    venta->mostrar_sugerencias({sin_id});
    QTest::keyClick(venta->busqueda_input, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(ventana_ctrl_e.size(), 0);
    EXPECT_EQ(editados.size(), 1u);

    // The first Esc has text to clear and stops there. The second finds the field empty and passes
    // on to the window, which raises the counter from 0 to 1.
    QTest::keyClicks(venta->busqueda_input, QStringLiteral("coca"));
    QTest::keyClick(venta->busqueda_input, Qt::Key_Escape);
    EXPECT_EQ(venta->busqueda_input->text(), QString());
    EXPECT_EQ(cancelaciones, 0) << "Esc only cleared the search";
    QTest::keyClick(venta->busqueda_input, Qt::Key_Escape);
    EXPECT_EQ(cancelaciones, 1) << "an empty field lets Esc reach the window";
    QTest::keyClick(venta->busqueda_input, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(ventana_ctrl_e.size(), 1) << "no list: Ctrl+E is the window's";
}

// Follows one sale from the barcode to the stored data: the cart, a payment in two parts, the
// stock, the cash movement, and what the cash page shows afterwards.
TEST_F(PaginasTest, VentaCobraConDosFormasDesdeLaVentanaYRecargaLaCaja) {
    DatosProducto agua;
    agua.codigo_interno = "1";
    agua.nombre = "Agua";
    agua.precio_venta = Decimal(100);
    agua.alicuota_iva = Decimal(21);
    agua.codigo_barras = "7790001000019";
    const Producto creado = container.producto_service->crear(agua, Decimal(10), admin);
    // Changed in the live configuration before the sale, so that confirming it sends nothing to a
    // printer.
    container.config->ticket->modo_impresion = "no_imprimir";
    // Opened before the window is built: the cash page announces the register at construction, and
    // that is what enables the sale page.
    const Caja caja = container.caja_service->abrir_caja(Dinero("1000"), admin);
    DependenciasVentana d = dependencias_ventana(container);
    d.hay_conexion = [] { return true; };
    d.lanzar_en_hilo = [](std::function<void()> f) { f(); };
    d.construir_paginas = [this](MainWindow& w) { return construir_paginas(container, w, admin); };
    MainWindow v(std::move(d), admin);
    auto* venta = qobject_cast<VentaView*>(v.paginas()->widget(v.indice_de(Modulo::VENTA)));
    ASSERT_NE(venta, nullptr);
    auto* controlador = venta->findChild<VentaController*>();
    ASSERT_NE(controlador, nullptr);
    ASSERT_TRUE(controlador->caja()) << "the cash page announced its register at start";
    EXPECT_TRUE(venta->habilitada());
    v.show();
    QApplication::setActiveWindow(&v);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    v.sidebar_nav()->setCurrentRow(v.indice_de(Modulo::VENTA));

    // Typed into the field and ended with Return, the way a barcode reader acting as a keyboard
    // enters a code.
    QTest::keyClicks(venta->busqueda_input, QStringLiteral("7790001000019"));
    QTest::keyClick(venta->busqueda_input, Qt::Key_Return);
    ASSERT_EQ(venta->carrito_tabla->filas(), 1);
    auto* stepper = venta->carrito_tabla->findChild<_StepperCantidad*>();
    ASSERT_NE(stepper, nullptr);
    stepper->boton_mas()->click();
    QApplication::processEvents();
    // The scan put in one unit and the stepper a second, so the total to pay is 2 × 100 = 200.
    ASSERT_EQ(controlador->pestanas().at(0).venta->items.at(0).cantidad, Decimal(2));

    // F12 through the window's shortcut: the real payment dialog, $ 50 by card and the rest in
    // cash.
    bool pagado = false;
    // Gets the real dialog in place of its modal run and pays 50 by card + 150 in cash = 200.
    // Returning true counts as accepting, and the count of payments is taken here because the
    // dialog is only at hand inside the callback.
    controlador->ejecutar_cobro = [&](CobroDialog& dialogo) {
        dialogo.combo_forma()->setCurrentIndex(dialogo.combo_forma()->findText("Tarjeta"));
        dialogo.campo_monto()->setText("50");
        dialogo.boton_agregar()->click();
        dialogo.combo_forma()->setCurrentIndex(dialogo.combo_forma()->findText("Efectivo"));
        dialogo.campo_monto()->setText("150");
        dialogo.boton_agregar()->click();
        pagado = dialogo.pagos().size() == 2;
        return true;
    };
    QTest::keyClick(&v, Qt::Key_F12);
    EXPECT_TRUE(pagado);
    ASSERT_TRUE(controlador->ultima_venta());
    // Read back through the repository, so these checks hold for the stored sale and not for the
    // controller's copy.
    const auto guardada = container.venta_repo->obtener_por_id(*controlador->ultima_venta()->id);
    ASSERT_TRUE(guardada);
    EXPECT_EQ(guardada->estado, EstadoVenta::CONFIRMADA);
    EXPECT_EQ(guardada->pagos.size(), 2u);
    // Confirming the sale took the two units from the stock: 10 - 2 = 8.
    EXPECT_EQ(container.producto_repo->obtener_por_id(*creado.id)->stock_actual, Decimal(8));
    const auto movimientos = container.caja_service->obtener_por_id(*caja.id())->movimientos();
    // Looks for a movement of this sale for 150.00, the cash part alone. The 50 paid by card must
    // not be counted as money in the drawer.
    EXPECT_TRUE(std::any_of(movimientos.begin(), movimientos.end(), [&](const MovimientoCaja& m) {
        return m.venta_id == guardada->id && m.monto == Dinero("150.00");
    }));
    // The tab was renewed and the same register announced again: kept. The hidden cash page
    // shows the sale's cash movement once it is shown.
    EXPECT_FALSE(controlador->pestanas().at(0).venta);
    auto* caja_vista = qobject_cast<CajaView*>(v.paginas()->widget(v.indice_de(Modulo::CAJA)));
    ASSERT_NE(caja_vista, nullptr);
    EXPECT_EQ(controlador->caja()->id(), caja.id());
    QLabel* venta_total = caja_vista->etiqueta("venta_total");
    ASSERT_NE(venta_total, nullptr);
    // Taken while the page is still hidden. The test only asks that the text differs once the page
    // is entered, so it doesn't depend on how the total is written.
    const QString antes = venta_total->text();
    v.sidebar_nav()->setCurrentRow(v.indice_de(Modulo::CAJA));
    EXPECT_NE(venta_total->text(), antes) << antes.toStdString();
}

// The page doesn't search at construction, so its table is empty although a sale exists. The
// period is set first and "recargar" then lists it.
TEST_F(PaginasTest, VentasNoBuscaAlConstruirseYSuRecargaListaLasVentasDelPeriodo) {
    // The displayed time depends on the local zone, so it is fixed here and doesn't follow the
    // machine that runs the test.
    fijar_zona_local(QTimeZone("America/Argentina/Buenos_Aires"));
    const Venta venta = container.venta_repo->guardar(
        Venta{.punto_venta = 1, .usuario_id = *admin.id, .estado = EstadoVenta::CONFIRMADA});
    // Sets the stored date to a known instant, since the sale was saved without one. The id is
    // bound to the statement's only placeholder.
    container.session->preparar("UPDATE ventas SET fecha = '2026-03-06 15:00:00.000000' WHERE id = ?")
        .vincular(1, *venta.id)
        .ejecutar();
    container.unit_of_work->commit();

    auto v = ventana();
    PaginasVentana paginas = construidas(*v);
    PaginaModulo& pagina = paginas.paginas.at(Modulo::VENTAS);
    auto* ventas = qobject_cast<VentasView*>(pagina.vista);
    ASSERT_NE(ventas, nullptr);
    EXPECT_EQ(ventas->tabla()->rowCount(), 0);
    // From and to are the same day, so the period takes in its last day as well: the sale at noon
    // falls within it.
    ventas->desde()->setDate(QDate(2026, 3, 6));
    ventas->hasta()->setDate(QDate(2026, 3, 6));
    pagina.acciones.at("recargar")();
    ASSERT_EQ(ventas->tabla()->rowCount(), 1);
    EXPECT_EQ(ventas->tabla()->item(0, 2)->text(), numero_comprobante(1, venta.numero));
    // The stored 15:00 is UTC, and Buenos Aires is three hours behind, which gives 12:00 on the
    // same day.
    EXPECT_EQ(ventas->tabla()->item(0, 0)->text(), "06/03/2026 12:00");
    // Replaces the fixed zone with a default one, so that Buenos Aires doesn't carry over to later
    // tests in the same process.
    fijar_zona_local(QTimeZone());
}

}  // namespace
}  // namespace varnel
