/*
 * Runs sync cycles from timers or on request, with at most one worker thread at a time. Worker
 * cycles pass through `iniciar`, which checks availability, copies the settings into a request and
 * starts a thread; a full cycle's result returns through the event queue to `on_terminado`. The
 * cycle before an inventory runs in the caller instead, once a running worker has ended. The
 * callback must therefore be able to run on either thread.
 */
#include "ui/sync_scheduler.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "log/log.h"

namespace varnel {

SyncWorker::SyncWorker(EjecutarCicloSync ejecutar, PedidoCicloSync pedido, QObject* parent)
    : QThread(parent), ejecutar_(std::move(ejecutar)), pedido_(std::move(pedido)) {}

void SyncWorker::run() {
    std::optional<bool> resultado;
    // Nothing leaves the thread but the result.
    try {
        resultado = ejecutar_(pedido_);
    } catch (const std::exception& e) {
        log_excepcion(e, "Sync automático falló");
        // An exception counts as a failed cycle, not as "none", because `on_terminado` ignores
        // none and would report nothing.
        resultado = false;
    } catch (...) {
        log_error("Sync automático falló: error desconocido");
        resultado = false;
    }
    emit terminado(resultado);
}

SyncScheduler::SyncScheduler(DependenciasSyncScheduler deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    // Qt needs both optional types registered by name to carry them as arguments of queued
    // signals.
    qRegisterMetaType<std::optional<bool>>("std::optional<bool>");
    qRegisterMetaType<std::optional<InstanteUtc>>("std::optional<varnel::InstanteUtc>");
    primero_.setSingleShot(true);
    primero_.setTimerType(Qt::PreciseTimer);  // 5 s, not "about 5 s"
    connect(&completo_, &QTimer::timeout, this, [this] { sincronizar_ahora(); });
    connect(&primero_, &QTimer::timeout, this, [this] { sincronizar_ahora(); });
    connect(&stock_, &QTimer::timeout, this, [this] { iniciar(TipoCicloSync::STOCK); });
    reprogramar(true);
}

SyncScheduler::~SyncScheduler() {
    completo_.stop();
    stock_.stop();
    primero_.stop();
    // The worker uses the composition root's parts: it ends before they go.
    esperar();
}

void SyncScheduler::esperar() {
    if (worker_) worker_->wait();
}

bool SyncScheduler::disponible() const {
    if (!deps_.hay_cliente || !deps_.config) return false;
    // The lock covers the read of the live section, which other threads may share; it is released
    // on return, before any cycle starts.
    std::lock_guard lock(mutex_config());
    return deps_.config->sync->habilitado;
}

void SyncScheduler::reprogramar(bool primera_vez) {
    completo_.stop();
    stock_.stop();
    if (!disponible()) {
        log_info("Sync automático deshabilitado (sin servidor configurado o sync.habilitado=false)");
        // Both repeating timers stay stopped on this path. A pending first shot is not cancelled
        // here, but `iniciar` tests `disponible` again when it fires.
        return;
    }
    const SyncConfig sync = deps_.config->copia(&AppConfig::sync);
    // The floor of 1 matters because a QTimer with interval 0 fires on every pass of the event
    // loop; a setting of 0 gives one minute here and one second for stock below.
    const int minutos = std::max(1, sync.intervalo_minutos);
    completo_.start(std::chrono::minutes(minutos));
    stock_.start(std::chrono::seconds(std::max(1, sync.intervalo_stock_segundos)));
    if (primera_vez) primero_.start(PRIMER_CICLO);
    log_info("Sync automático programado cada {} minuto(s)", minutos);
}

bool SyncScheduler::sincronizar_ahora() { return iniciar(TipoCicloSync::COMPLETO); }

bool SyncScheduler::iniciar(TipoCicloSync tipo) {
    if (!disponible() || !deps_.ejecutar) return false;
    if (en_curso()) return false;  // dropped, not queued
    if (worker_) worker_->wait();  // ended; its result may still be queued to this object
    // The request holds copies, so settings edited during the cycle do not change the company or
    // address it was started with.
    PedidoCicloSync pedido;
    pedido.tipo = tipo;
    pedido.empresa = deps_.config->copia(&AppConfig::empresa);
    pedido.destino = deps_.config->copia(&AppConfig::portal).servidor_url;
    auto worker = std::make_unique<SyncWorker>(deps_.ejecutar, std::move(pedido));
    // Stock cycles are left unconnected: their result changes neither `ultima_` nor the announced
    // state. The queued connection makes the slot run on the scheduler's thread rather than the
    // worker's.
    if (tipo == TipoCicloSync::COMPLETO)
        connect(worker.get(), &SyncWorker::terminado, this, &SyncScheduler::on_terminado, Qt::QueuedConnection);
    // The previous worker may still have its result queued: it is deleted by the event loop after it.
    if (worker_) worker_.release()->deleteLater();
    worker_ = std::move(worker);
    worker_->start();
    return true;
}

void SyncScheduler::on_terminado(std::optional<bool> resultado) {
    if (!resultado) return;
    // Only a success moves the time. After a success at 10:00 and a failure at 10:15, the signal
    // carries 10:00 with false.
    if (*resultado) ultima_ = (deps_.reloj ? *deps_.reloj : static_cast<const IReloj&>(reloj_sistema_)).ahora_utc();
    emit estado_cambiado(ultima_, *resultado);
}

std::optional<bool> SyncScheduler::sincronizar_stock_ya() {
    if (!disponible() || !deps_.ejecutar) return std::nullopt;
    // Both would move the same checkpoints.
    esperar();
    try {
        return deps_.ejecutar(PedidoCicloSync{TipoCicloSync::STOCK_YA, std::nullopt, {}});
    } catch (const std::exception& e) {
        log_excepcion(e, "Sync de stock antes del inventario falló");
    } catch (...) {
        log_error("Sync de stock antes del inventario falló: error desconocido");
    }
    // Reached from both handlers, so a failure gives false while an unavailable sync gives none.
    return false;
}

}  // namespace varnel
