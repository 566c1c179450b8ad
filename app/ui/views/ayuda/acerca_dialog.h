#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDialog>
#include <QString>
#include <QUrl>

#include "domain/config/app_config.h"
#include "domain/entities/usuario.h"
#include "domain/repositories/rol_repository.h"
#include "domain/tiempo/tiempo.h"
#include "ui/relevo_hilo.h"

class QPushButton;

namespace varnel {

// Builds the new-version notice for a parent (not shown yet).
using CrearAvisoActualizacion = std::function<QWidget*(QWidget* parent)>;
// Blocking check for a newer version of the channel: the notice of the version found, or none
// (also for an unreachable server). Safe off the user-interface thread.
using BuscarActualizacion = std::function<std::optional<CrearAvisoActualizacion>()>;
// Opens an address in the system's web browser.
using AbrirUrl = std::function<void(const QUrl&)>;

inline constexpr const char* DESARROLLADOR = "Caprelo SRL";

struct DependenciasAcerca {
    std::shared_ptr<AppConfig> config;
    IRolRepository* rol_repo = nullptr;
    QString version_instalada;
    BuscarActualizacion buscar_actualizacion;  // none without an update service
    AbrirUrl abrir_url;                        // none: QDesktopServices
    LanzarEnHilo lanzar_en_hilo;               // none: a detached thread
    std::function<FechaHoraLocal()> ahora_local;  // none: the machine's local time
};

// "recién", "hace N min", "hace H h M min" or "hace D día(s)" for the whole minutes elapsed.
QString texto_antiguedad_sesion(FechaHoraLocal inicio, FechaHoraLocal ahora);

// "Acerca de": version, channel, user and session, system, portal and manual update check.
class AcercaDialog : public QDialog {
    Q_OBJECT
public:
    AcercaDialog(DependenciasAcerca dependencias, const Usuario& usuario, FechaHoraLocal sesion_iniciada,
                 QWidget* parent = nullptr);
    ~AcercaDialog() override;

    QPushButton* boton_portal() const { return boton_portal_; }
    QPushButton* boton_actualizacion() const { return boton_actualizacion_; }
    QPushButton* boton_cerrar() const { return boton_cerrar_; }
    // The label showing the value of a row ("Versión", "Canal", "Nombre", "Rol", ...).
    QString valor(const QString& fila) const;

private:
    void buscar_actualizacion();
    void on_resultado_actualizacion(std::optional<CrearAvisoActualizacion> aviso);

    DependenciasAcerca deps_;
    QWidget* padre_;
    QPushButton* boton_portal_ = nullptr;
    QPushButton* boton_actualizacion_ = nullptr;
    QPushButton* boton_cerrar_ = nullptr;
    std::shared_ptr<RelevoHilo> relevo_;
};

}  // namespace varnel
