/*
 * Builds the set of functions the fiscal monitor works with and opens its dialog. The functions
 * hold the service by reference and their own copy of the user, so the service must outlive the
 * set while the caller's user need not. The query is prepared beforehand and moved into the set;
 * the other operations reach the service when they are called.
 */
#include "ui/controllers/configuracion/monitor_fiscal_controller.h"

#include <QString>
#include <string>
#include <utility>

#include "services/configuracion_service.h"
#include "ui/mensajes.h"

namespace varnel {

AccionesMonitorFiscal acciones_monitor_fiscal(ConfiguracionService& servicio, const Usuario& usuario,
                                              ConsultaMonitorFiscal consulta) {
    return AccionesMonitorFiscal{
        .listar = [&servicio, usuario] { return servicio.listar_operaciones_fiscales(usuario); },
        .recuperar = std::move(consulta),
        .preparar_ajuste = [&servicio, usuario](const std::string& clase) -> EmitirAjusteFiscal {
            return servicio.preparar_ajuste_fiscal(usuario, clase);
        },
        .obtener_documento = [&servicio, usuario](const std::string& clave) {
            return servicio.obtener_documento_fiscal(usuario, clave);
        },
        .preparar_resolucion = [&servicio, usuario]() -> ResolucionMonitorFiscal {
            return servicio.preparar_resolucion_rechazo(usuario);
        },
    };
}

void abrir_monitor_fiscal(ConfiguracionService& servicio, const Usuario& usuario, QWidget* parent) {
    avisar_si_falla(parent, QStringLiteral("Monitor fiscal"), [&] {
        // Prepared before the dialog is built, so a failure here skips the rest and no window
        // opens.
        ConsultaMonitorFiscal consulta = servicio.preparar_consulta_fiscal(usuario);
        const AppConfig& config = *servicio.config();
        const QString contexto = QString::fromStdString(config.copia(&AppConfig::facturacion).ambiente).toUpper() +
                                 QStringLiteral(" · CUIT ") +
                                 QString::fromStdString(config.copia(&AppConfig::empresa).cuit);
        MonitorFiscalDialog monitor(acciones_monitor_fiscal(servicio, usuario, std::move(consulta)), contexto, parent);
        // Blocks until the monitor closes, which keeps the dialog and its functions alive
        // meanwhile.
        monitor.exec();
    });
}

}  // namespace varnel
