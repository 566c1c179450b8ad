#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <QDialog>
#include <QPointer>
#include <QString>

#include "domain/actualizaciones/manifiesto_version.h"
#include "ui/relevo_hilo.h"
#include "ui/views/ayuda/acerca_dialog.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace varnel {

class UpdateService;

// What the notice uses of its surroundings; tests replace them.
struct EntornoAvisoActualizacion {
    AbrirUrl abrir_url;            // none: the system's web browser
    std::function<void()> salir;   // quits the program; none: QCoreApplication::quit
    LanzarEnHilo lanzar_en_hilo;   // none: a detached thread
};

// The non-modal notice of a new version: "Actualizar ahora" downloads and verifies the installer
// on a worker thread, starts it and quits (or opens its address in the browser when automatic
// installation is off); "Más tarde" closes it, and is not offered for a mandatory version.
class ActualizacionDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int MS_ESPERA_AL_CERRAR = 2000;

    ActualizacionDialog(ManifiestoVersion manifiesto, std::shared_ptr<UpdateService> update_service,
                        const QString& version_instalada, QWidget* parent = nullptr,
                        EntornoAvisoActualizacion entorno = {});
    ~ActualizacionDialog() override;

    const ManifiestoVersion& manifiesto() const { return manifiesto_; }
    QLabel* encabezado() const { return encabezado_; }
    QPlainTextEdit* changelog() const { return changelog_; }
    QLabel* aviso_obligatoria() const { return aviso_obligatoria_; }
    QProgressBar* barra() const { return barra_; }
    QLabel* estado() const { return estado_; }
    QPushButton* boton_mas_tarde() const { return boton_mas_tarde_; }
    QPushButton* boton_actualizar() const { return boton_actualizar_; }
    bool descargando() const { return static_cast<bool>(descarga_); }

protected:
    void reject() override;

private:
    // A running download, shared with its worker: the notice shows its end while it is visible;
    // once the notice was closed the installer still starts and the program quits.
    struct Descarga;

    void actualizar_ahora();
    void on_progreso(int porcentaje);
    void on_descarga_terminada(const std::optional<std::filesystem::path>& instalador, const QString& error);
    void mostrar_fallo(const QString& mensaje);
    // Waits a bounded time for a running download before the notice goes.
    void esperar_descarga();

    ManifiestoVersion manifiesto_;
    std::shared_ptr<UpdateService> service_;
    EntornoAvisoActualizacion entorno_;
    QLabel* encabezado_ = nullptr;
    QPlainTextEdit* changelog_ = nullptr;
    QLabel* aviso_obligatoria_ = nullptr;
    QProgressBar* barra_ = nullptr;
    QLabel* estado_ = nullptr;
    QPushButton* boton_mas_tarde_ = nullptr;
    QPushButton* boton_actualizar_ = nullptr;
    std::shared_ptr<Descarga> descarga_;
};

// The text of the warning of a failed update.
QString texto_fallo_actualizacion(const QString& mensaje);

}  // namespace varnel
