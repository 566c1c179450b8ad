/*
 * Looks for a new version on a one-shot timer and then on a repeating one, both leading to
 * chequear(). The search runs in a job outside that call, and its result returns through the relay
 * to on_resultado(), which frees the next check and emits the signal.
 */
#include "ui/controllers/nube/update_scheduler.h"

#include <exception>
#include <utility>

#include <QTimer>

#include "log/log.h"
#include "services/update_service.h"

namespace varnel {

UpdateScheduler::UpdateScheduler(std::shared_ptr<UpdateService> update_service, QObject* parent,
                                 LanzarEnHilo lanzar_en_hilo)
    : QObject(parent), service_(std::move(update_service)), lanzar_(std::move(lanzar_en_hilo)),
      relevo_(std::make_shared<RelevoHilo>(this)) {
    if (!service_) {
        log_info("Chequeo de actualizaciones deshabilitado (actualizaciones.servidor_url vacío)");
        return;
    }
    primero_ = new QTimer(this);
    primero_->setSingleShot(true);
    connect(primero_, &QTimer::timeout, this, &UpdateScheduler::chequear);
    primero_->start(MS_PRIMER_CHEQUEO);
    // Counts from construction, not from the first check; a tick that finds a check still running
    // is dropped by chequear().
    periodico_ = new QTimer(this);
    connect(periodico_, &QTimer::timeout, this, &UpdateScheduler::chequear);
    periodico_->start(MS_ENTRE_CHEQUEOS);
    log_info("Chequeo de actualizaciones programado cada 6 h");
}

// A job may still be pending with a raw pointer to this object, so the relay is released before
// the members go.
UpdateScheduler::~UpdateScheduler() { relevo_->soltar(); }

void UpdateScheduler::chequear() {
    if (!service_ || en_curso_) return;
    en_curso_ = true;
    // The job shares ownership of the service and the relay, so both last until it ends, even if
    // the scheduler goes first.
    auto trabajo = [service = service_, relevo = relevo_, programador = this] {
        std::optional<ManifiestoVersion> manifiesto;
        try {
            manifiesto = service->buscar();
        } catch (const std::exception& e) {
            log_excepcion(e, "Chequeo de actualizaciones falló");
        } catch (...) {
            log_error("Chequeo de actualizaciones falló");
        }
        // Delivered after a failure too, with no manifest; otherwise en_curso_ would stay true and
        // block every later check.
        relevo->entregar([programador, manifiesto] { programador->on_resultado(manifiesto); });
    };
    if (lanzar_) lanzar_(std::move(trabajo)); else lanzar_hilo_desprendido(std::move(trabajo));
}

void UpdateScheduler::on_resultado(const std::optional<ManifiestoVersion>& manifiesto) {
    en_curso_ = false;
    if (!manifiesto) return;
    // A version found by two checks is announced once; a different one is announced again.
    if (!anunciadas_.insert(manifiesto->version).second) return;
    emit actualizacion_disponible(*manifiesto);
}

}  // namespace varnel
