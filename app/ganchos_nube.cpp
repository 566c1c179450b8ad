/*
 * Fills the main window's hooks with closures over the container's services, so the window can
 * call them without knowing the container. Each closure does its work when called, not when it is
 * installed. The support hook holds the container by reference, so the container must outlive the
 * window's use of that hook.
 */
#include "ganchos_nube.h"

#include <string>
#include <utility>

#include "container.h"
#include "infrastructure/clima/clima_open_meteo.h"
#include "infrastructure/http/tls_nube.h"
#include "infrastructure/soporte_http/envio_soporte.h"
#include "infrastructure/version/version.h"
#include "services/update_service.h"
#include "ui/main_window/main_window.h"
#include "ui/views/nube/actualizacion_dialog.h"
#include "ui/views/nube/envio_soporte_dialog.h"

namespace varnel {

CrearAvisoActualizacion crear_aviso_actualizacion(std::shared_ptr<UpdateService> service, ManifiestoVersion manifiesto) {
    // The closure owns its copies and hands the dialog a copy of the manifest, so it can be called
    // more than once.
    return [service = std::move(service), manifiesto = std::move(manifiesto)](QWidget* parent) -> QWidget* {
        auto* aviso = new ActualizacionDialog(manifiesto, service, QString::fromStdString(service->version_instalada()),
                                              parent);
        // The notice frees itself on closing; a caller must not use the pointer after that.
        aviso->setAttribute(Qt::WA_DeleteOnClose);
        return aviso;
    };
}

void agregar_ganchos_nube(DependenciasVentana& d, Container& c) {
    d.version_instalada = QString::fromStdString(obtener_version());
    d.obtener_clima = [config = c.config](const std::string& localidad) {
        return obtener_clima_actual(localidad, 6, servicio_clima(tls_nube(*config)));
    };
    // Without a service the hook stays unset.
    if (c.update_service) {
        d.buscar_actualizacion = [service = c.update_service]() -> std::optional<CrearAvisoActualizacion> {
            auto manifiesto = service->buscar();
            if (!manifiesto) return std::nullopt;
            return crear_aviso_actualizacion(service, std::move(*manifiesto));
        };
    }
    d.abrir_envio_soporte = [&c](QWidget* parent) {
        std::string usuario;
        // With a parent that is not a MainWindow, the user's name is sent empty.
        if (const auto* ventana = qobject_cast<MainWindow*>(parent)) {
            usuario = ventana->usuario().nombre_completo + " (" + ventana->usuario().username + ")";
        }
        // Modal, and it cannot close while the upload runs: the container outlives the worker.
        EnvioSoporteDialog dialogo(
            [&c, usuario](const std::string& comentario) {
                EnvioSoporte envio;
                // Address and TLS settings are read at sending time, so a change made since
                // startup counts.
                envio.servidor_url = c.config->copia(&AppConfig::portal).servidor_url;
                envio.usuario = usuario;
                envio.version = obtener_version();
                envio.comentario = comentario;
                envio.tls = tls_nube(*c.config);
                return enviar_log_a_soporte(*c.cuenta_portal, envio);
            },
            parent);
        dialogo.exec();
    };
}

}  // namespace varnel
