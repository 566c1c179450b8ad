/*
 * Announces a new version and carries the update through: download on a worker, start of the
 * installer, end of the program. actualizar_ahora() creates a Descarga, whose shared ownership
 * lets the worker outlast this dialog, and the worker sends progress and result through its
 * RelevoHilo. While the notice is visible the result goes to on_descarga_terminada(); otherwise
 * Descarga::terminado() starts the installer itself. Both paths go through intentar_aplicar() and
 * then quit, or show the failure as a warning. A set descarga_ is what marks a download as
 * running.
 */
#include "ui/views/nube/actualizacion_dialog.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "domain/exceptions/errores.h"
#include "log/log.h"
#include "services/update_service.h"
#include "ui/mensajes.h"
#include "ui/resources/sombra_modal.h"

namespace varnel {

namespace {

constexpr const char* TITULO_FALLO = "No se pudo actualizar";

// The test is needed because calling an empty std::function throws std::bad_function_call.
void salir_de(const std::function<void()>& salir) {
    if (salir) salir(); else QCoreApplication::quit();
}

}  // namespace

QString texto_fallo_actualizacion(const QString& mensaje) {
    return mensaje + QStringLiteral("\n\nPodés reintentar más tarde o descargar la versión nueva desde el portal.");
}

namespace {

// Starts a verified installer; the text of its failure, or none when it started.
std::optional<QString> intentar_aplicar(UpdateService& service, const std::filesystem::path& instalador) {
    // Exceptions become text here so that both callers can branch on an optional. A DomainError's
    // message is passed on as it is; other standard exceptions get an explanatory prefix.
    try {
        service.aplicar(instalador);
        return std::nullopt;
    } catch (const DomainError& e) {
        log_warning("No se pudo iniciar el instalador: {}", e.what());
        return QString::fromStdString(e.what());
    } catch (const std::exception& e) {
        log_excepcion(e, "No se pudo iniciar el instalador");
        return QStringLiteral("No se pudo iniciar el instalador: ") + QString::fromStdString(e.what());
    }
}

}  // namespace

// Lives on the user-interface thread from the start of a download to its end; the worker
// reaches it through `relevo`.
struct ActualizacionDialog::Descarga {
    // QPointers, since either widget can be destroyed while the download runs; each then reads as
    // null.
    QPointer<ActualizacionDialog> aviso;
    QPointer<QWidget> padre;
    std::shared_ptr<UpdateService> service;
    std::function<void()> salir;
    std::shared_ptr<RelevoHilo> relevo;

    // Guards `terminada` alone, the one field that the worker writes and the interface thread
    // reads.
    std::mutex mutex;
    std::condition_variable fin;
    bool terminada = false;

    // Target of the worker's deliveries; owned by the application so that it outlives a closed
    // notice, and released when it goes.
    struct Destino : QObject {
        using QObject::QObject;
    };
    Destino* destino = nullptr;

    void marcar_terminada() {
        std::lock_guard lock(mutex);
        terminada = true;
        fin.notify_all();
    }
    // True when the download ended within `limite`, false on timeout. The predicate also covers an
    // end that came before the wait began, and spurious wake-ups.
    bool esperar(std::chrono::milliseconds limite) {
        std::unique_lock lock(mutex);
        return fin.wait_for(lock, limite, [this] { return terminada; });
    }
    // A destroyed notice gives null and a closed one is hidden; both count as closed.
    bool aviso_visible() const { return aviso && aviso->isVisible(); }

    void progreso(int porcentaje) {
        if (aviso_visible()) aviso->on_progreso(porcentaje);
    }
    // `error` is looked at only when `instalador` is empty.
    void terminado(const std::optional<std::filesystem::path>& instalador, const QString& error) {
        if (aviso_visible()) {
            aviso->on_descarga_terminada(instalador, error);
        } else {
            // The notice was closed: the installer still starts and the program quits.
            const auto fallo = instalador ? intentar_aplicar(*service, *instalador) : std::optional<QString>(error);
            if (fallo) {
                // The warning belongs to the notice's parent, because the notice is no longer on
                // screen; if the parent is gone too, it has none.
                mensajes().advertencia(padre, QString::fromUtf8(TITULO_FALLO), texto_fallo_actualizacion(*fallo));
            } else {
                salir_de(salir);
            }
        }
        // The hand-off is released before its target goes. deleteLater() postpones the deletion to
        // the event loop, as this call may itself be running in a delivery to that target.
        relevo->soltar();
        if (destino) destino->deleteLater();
        destino = nullptr;
    }
};

ActualizacionDialog::ActualizacionDialog(ManifiestoVersion manifiesto, std::shared_ptr<UpdateService> update_service,
                                         const QString& version_instalada, QWidget* parent,
                                         EntornoAvisoActualizacion entorno)
    : QDialog(parent), manifiesto_(std::move(manifiesto)), service_(std::move(update_service)),
      entorno_(std::move(entorno)) {
    setWindowTitle(QStringLiteral("Actualización disponible"));
    setModal(false);
    setMinimumWidth(460);
    aplicar_sombra_modal(this);

    auto* raiz = new QVBoxLayout(this);
    encabezado_ = new QLabel(this);
    encabezado_->setTextFormat(Qt::RichText);
    encabezado_->setWordWrap(true);
    // The label renders rich text, so both versions are escaped: a "<" in one shows as a character
    // instead of opening a tag.
    encabezado_->setText(QStringLiteral("Hay una versión nueva de Varnel: <b>%1</b>&nbsp;"
                                        "<span style=\"color:#6b7280\">(tenés la %2)</span>")
                             .arg(QString::fromStdString(manifiesto_.version).toHtmlEscaped(),
                                  version_instalada.toHtmlEscaped()));
    raiz->addWidget(encabezado_);

    if (!manifiesto_.changelog.empty()) {
        changelog_ = new QPlainTextEdit(this);
        changelog_->setReadOnly(true);
        changelog_->setPlainText(QString::fromStdString(manifiesto_.changelog));
        changelog_->setFixedHeight(140);
        raiz->addWidget(changelog_);
    }
    if (manifiesto_.obligatoria) {
        aviso_obligatoria_ = new QLabel(QStringLiteral("Esta actualización es obligatoria para seguir usando el sistema."), this);
        aviso_obligatoria_->setObjectName(QStringLiteral("CajaInfo"));
        aviso_obligatoria_->setWordWrap(true);
        aviso_obligatoria_->setMargin(8);
        raiz->addWidget(aviso_obligatoria_);
    }

    barra_ = new QProgressBar(this);
    barra_->setRange(0, 100);
    barra_->setValue(0);
    barra_->hide();
    raiz->addWidget(barra_);
    estado_ = new QLabel(this);
    estado_->setObjectName(QStringLiteral("CajaInfo"));
    estado_->setTextFormat(Qt::PlainText);
    estado_->setWordWrap(true);
    estado_->setMargin(8);
    estado_->hide();
    raiz->addWidget(estado_);

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    // boton_mas_tarde_ stays null for a mandatory version, which is why the code that enables or
    // disables it tests it first.
    if (!manifiesto_.obligatoria) {
        boton_mas_tarde_ = new QPushButton(QStringLiteral("Más tarde"), this);
        // Otherwise the button would become the default while focused and Enter would postpone the
        // update.
        boton_mas_tarde_->setAutoDefault(false);
        connect(boton_mas_tarde_, &QPushButton::clicked, this, &ActualizacionDialog::reject);
        botones->addWidget(boton_mas_tarde_);
    }
    boton_actualizar_ = new QPushButton(QStringLiteral("Actualizar ahora"), this);
    boton_actualizar_->setDefault(true);
    connect(boton_actualizar_, &QPushButton::clicked, this, &ActualizacionDialog::actualizar_ahora);
    botones->addWidget(boton_actualizar_);
    raiz->addLayout(botones);
}

// Neither waits for a running download nor cancels it; the worker holds its own reference to
// Descarga.
ActualizacionDialog::~ActualizacionDialog() = default;

void ActualizacionDialog::actualizar_ahora() {
    if (descarga_) return;
    // With automatic installation off nothing is downloaded here. Closing through accept() also
    // skips the wait that reject() makes.
    if (!service_->auto_instalar()) {
        const QUrl url(QString::fromStdString(manifiesto_.url_instalador));
        if (entorno_.abrir_url) entorno_.abrir_url(url); else QDesktopServices::openUrl(url);
        accept();
        return;
    }
    if (boton_mas_tarde_) boton_mas_tarde_->setEnabled(false);
    boton_actualizar_->setEnabled(false);
    barra_->setValue(0);
    barra_->show();
    estado_->setText(QStringLiteral("Descargando la actualización..."));
    estado_->show();

    // All that the worker and the closed-notice path need is copied out of the dialog, so neither
    // has to touch `this` once it may be gone.
    auto descarga = std::make_shared<Descarga>();
    descarga->aviso = this;
    descarga->padre = parentWidget();
    descarga->service = service_;
    descarga->salir = entorno_.salir;
    descarga->destino = new Descarga::Destino(QCoreApplication::instance());
    descarga->relevo = std::make_shared<RelevoHilo>(descarga->destino);
    // The target's end releases the hand-off, so nothing is queued to it afterwards.
    QObject::connect(descarga->destino, &QObject::destroyed, [relevo = descarga->relevo] { relevo->soltar(); });
    // Stored before the launch: an end delivered early must find it in order to clear it, and
    // storing it afterwards would leave the dialog marked as downloading.
    descarga_ = descarga;

    auto trabajo = [descarga, manifiesto = manifiesto_] {
        std::optional<std::filesystem::path> instalador;
        QString error;
        // -1 differs from a first report of 0, so that one is delivered too. Reports of 0, 0, 1,
        // 1, 2 then deliver 0, 1, 2, which spares the interface thread the repeats.
        int ultimo = -1;
        try {
            instalador = descarga->service->descargar(manifiesto, [&](int porcentaje) {
                if (porcentaje == ultimo) return;
                ultimo = porcentaje;
                descarga->relevo->entregar([descarga, porcentaje] { descarga->progreso(porcentaje); });
            });
        } catch (const ActualizacionNoDisponibleError& e) {
            error = QString::fromStdString(e.what());
        } catch (const std::exception& e) {
            log_excepcion(e, "Descarga de la actualización falló");
            error = QStringLiteral("No se pudo completar la descarga: ") + QString::fromStdString(e.what());
        } catch (...) {
            // Nothing may escape the job: an exception leaving a thread's function ends the whole
            // process.
            log_error("Descarga de la actualización falló");
            error = QStringLiteral("No se pudo completar la descarga: error desconocido");
        }
        // The result is handed over before the end is marked, so whoever is woken by esperar()
        // knows that it is already on its way.
        descarga->relevo->entregar([descarga, instalador, error] { descarga->terminado(instalador, error); });
        descarga->marcar_terminada();
    };
    if (entorno_.lanzar_en_hilo) entorno_.lanzar_en_hilo(std::move(trabajo)); else lanzar_hilo_desprendido(std::move(trabajo));
}

void ActualizacionDialog::on_progreso(int porcentaje) { barra_->setValue(porcentaje); }

void ActualizacionDialog::on_descarga_terminada(const std::optional<std::filesystem::path>& instalador,
                                                const QString& error) {
    // Only the dialog's reference goes; the delivery that is calling this still holds the
    // Descarga.
    descarga_.reset();
    if (!instalador) {
        mostrar_fallo(error);
        return;
    }
    estado_->setText(QStringLiteral("Descarga verificada. Cerrando Varnel para instalar..."));
    // If the installer does not start, the notice stays open, and another try downloads it again.
    if (const auto fallo = intentar_aplicar(*service_, *instalador)) {
        mostrar_fallo(*fallo);
        return;
    }
    salir_de(entorno_.salir);
}

// Puts the notice back as it was before the download. descarga_ must be empty by now, or the
// re-enabled button would return at once from actualizar_ahora().
void ActualizacionDialog::mostrar_fallo(const QString& mensaje) {
    barra_->hide();
    estado_->hide();
    if (boton_mas_tarde_) boton_mas_tarde_->setEnabled(true);
    boton_actualizar_->setEnabled(true);
    mensajes().advertencia(this, QString::fromUtf8(TITULO_FALLO), texto_fallo_actualizacion(mensaje));
}

void ActualizacionDialog::esperar_descarga() {
    // The result is ignored, since closing goes on either way; a timeout does not stop the worker.
    if (descarga_) descarga_->esperar(std::chrono::milliseconds(MS_ESPERA_AL_CERRAR));
}

// The window's close control, Esc and "Más tarde" all end here.
void ActualizacionDialog::reject() {
    // Blocks the interface thread for up to 2000 ms. A result queued meanwhile is handled once the
    // notice is hidden, so it takes the closed-notice path of terminado().
    esperar_descarga();
    QDialog::reject();
}

}  // namespace varnel
