#include "paginas.h"

#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "container.h"
#include "domain/entities/usuario.h"
#include "services/forma_pago_service.h"
#include "ui/controllers/configuracion/forma_pago_controller.h"
#include "ui/controllers/configuracion/monitor_fiscal_controller.h"
#include "ui/main_window/main_window.h"
#include "ui/views/configuracion/formas_pago_view.h"
#include "ui/views/usuarios/roles_view.h"
#include "ui/views/usuarios/usuarios_view.h"

namespace varnel {

namespace {

// The "Parámetros" tab: a scrolling area holding the payment methods card.
QWidget* pestana_parametros(FormasPagoView*& formas_pago) {
    auto* area = new QScrollArea();
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    auto* contenido = new QWidget(area);
    auto* bloques = new QVBoxLayout(contenido);
    bloques->setContentsMargins(24, 24, 24, 24);
    bloques->setSpacing(16);
    formas_pago = new FormasPagoView(contenido);
    bloques->addWidget(formas_pago);
    bloques->addStretch(1);
    area->setWidget(contenido);
    return area;
}

// The "Facturación" tab: for now only the fiscal monitor's button.
QWidget* pestana_facturacion(ConfiguracionService& servicio, const Usuario& usuario) {
    auto* pestana = new QWidget();
    auto* bloques = new QVBoxLayout(pestana);
    bloques->setContentsMargins(24, 24, 24, 24);
    auto* monitor = new QPushButton(QStringLiteral("Monitor fiscal ARCA"), pestana);
    bloques->addWidget(monitor, 0, Qt::AlignLeft);
    bloques->addStretch(1);
    QObject::connect(monitor, &QPushButton::clicked, pestana,
                     [&servicio, usuario, pestana] { abrir_monitor_fiscal(servicio, usuario, pestana); });
    return pestana;
}

}  // namespace

void pagina_configuracion(ContextoPaginas& ctx) {
    auto* pestanas = new QTabWidget();
    FormasPagoView* formas_pago = nullptr;
    pestanas->addTab(pestana_parametros(formas_pago), QStringLiteral("Parámetros"));
    pestanas->addTab(pestana_facturacion(*ctx.container.configuracion_service, ctx.usuario),
                     QStringLiteral("Facturación"));
    auto* roles = new RolesView();
    auto* usuarios = new UsuariosView();
    pestanas->addTab(roles, QStringLiteral("Roles"));
    pestanas->addTab(usuarios, QStringLiteral("Usuarios"));

    enlazar_pestanas_usuarios_y_roles(ctx, *usuarios, *roles);
    QPointer<FormaPagoController> formas_pago_controller =
        new FormaPagoController(*formas_pago, *ctx.container.forma_pago_service, ctx.usuario, formas_pago);

    EnlacesPaginas& enlaces = ctx.paginas.enlaces;
    enlaces.recargar_pestana[QStringLiteral("Parámetros")] = [formas_pago_controller] {
        if (formas_pago_controller) formas_pago_controller->recargar();
    };
    QPointer<QTabWidget> vista = pestanas;
    enlaces.titulo_pestana_actual = [vista] { return vista ? vista->tabText(vista->currentIndex()) : QString(); };
    QObject::connect(pestanas, &QTabWidget::currentChanged, &ctx.ventana,
                     &MainWindow::on_pestana_configuracion_cambiada);
    ctx.paginas.paginas[Modulo::CONFIGURACION].vista = pestanas;
}

}  // namespace varnel
