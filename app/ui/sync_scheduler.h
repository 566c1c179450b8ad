#pragma once

#include <QObject>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "domain/config/app_config.h"
#include "domain/tiempo/tiempo.h"

namespace varnel {

enum class TipoCicloSync {
    COMPLETO,  // the full cycle, on the worker
    STOCK,     // the shared-stock cycle, on the worker
    STOCK_YA,  // the shared-stock cycle before an inventory, on the calling thread
};

// What one cycle is run with: the company data copied when the worker was built and the cloud's
// address read then (both empty for the cycle before an inventory).
struct PedidoCicloSync {
    TipoCicloSync tipo = TipoCicloSync::COMPLETO;
    std::optional<EmpresaConfig> empresa;
    std::string destino;
};

// Opens a data base context of its own, runs the cycle on it and closes it; what the cycle
// answers (none, true, false). Failures escape to the caller.
using EjecutarCicloSync = std::function<std::optional<bool>(const PedidoCicloSync& pedido)>;

struct DependenciasSyncScheduler {
    bool hay_cliente = false;             // the cloud service's client exists
    std::shared_ptr<AppConfig> config;    // live; its section `sync` is read at every decision
    EjecutarCicloSync ejecutar;
    const IReloj* reloj = nullptr;        // null: the system clock
};

// The worker thread of one cycle; `terminado` reaches the scheduler through the event queue.
class SyncWorker : public QThread {
    Q_OBJECT
public:
    SyncWorker(EjecutarCicloSync ejecutar, PedidoCicloSync pedido, QObject* parent = nullptr);
    const PedidoCicloSync& pedido() const { return pedido_; }

signals:
    void terminado(std::optional<bool> resultado);

protected:
    void run() override;

private:
    EjecutarCicloSync ejecutar_;
    PedidoCicloSync pedido_;
};

// Decides when sync cycles run: a full cycle every `sync.intervalo_minutos` (the first one 5 s
// after creation) and a shared-stock cycle every `sync.intervalo_stock_segundos`, each on a
// worker thread, one at a time (a tick that finds one running is dropped). Created once per
// process on the user-interface thread; a running worker is waited for at destruction.
class SyncScheduler : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds PRIMER_CICLO{5000};

    explicit SyncScheduler(DependenciasSyncScheduler deps, QObject* parent = nullptr);
    ~SyncScheduler() override;

    // Stops both timers and, with a client and sync on, starts them again from the current
    // settings; `primera_vez` also fires one full cycle 5 s later.
    void reprogramar(bool primera_vez = false);
    // Starts a full cycle on a worker; false (starting nothing) without a client, with sync off
    // or while a worker runs.
    bool sincronizar_ahora();
    // The shared-stock cycle on the calling thread, after waiting for a running worker: none
    // without a client, with sync off, without token or shared stock; false when it failed.
    std::optional<bool> sincronizar_stock_ya();

    // The last full cycle that succeeded; none before one does. UTC; shown in local time.
    std::optional<InstanteUtc> ultima_sincronizacion() const { return ultima_; }
    bool en_curso() const { return worker_ && worker_->isRunning(); }
    // Waits for the running worker, if any (tests and shutdown).
    void esperar();

    const QTimer& timer_completo() const { return completo_; }
    const QTimer& timer_stock() const { return stock_; }
    const QTimer& timer_primero() const { return primero_; }

signals:
    // After every full cycle with an outcome: the last success (none before the first) and
    // whether this cycle succeeded.
    void estado_cambiado(std::optional<varnel::InstanteUtc> ultima, bool ok);

private:
    bool iniciar(TipoCicloSync tipo);
    bool disponible() const;
    void on_terminado(std::optional<bool> resultado);

    DependenciasSyncScheduler deps_;
    RelojSistema reloj_sistema_;
    QTimer completo_;
    QTimer stock_;
    QTimer primero_;
    std::unique_ptr<SyncWorker> worker_;
    std::optional<InstanteUtc> ultima_;
};

}  // namespace varnel
