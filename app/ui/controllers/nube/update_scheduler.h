#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include <QObject>

#include "domain/actualizaciones/manifiesto_version.h"
#include "ui/relevo_hilo.h"

class QTimer;

namespace varnel {

class UpdateService;

// The update checks of the process: a first one 20 s after it is built, then every 6 hours, each
// on a worker thread and never two at once. A version found is announced once per process.
// Without an update service it does nothing at all.
class UpdateScheduler : public QObject {
    Q_OBJECT
public:
    static constexpr int MS_PRIMER_CHEQUEO = 20000;
    static constexpr int MS_ENTRE_CHEQUEOS = 21600000;

    explicit UpdateScheduler(std::shared_ptr<UpdateService> update_service, QObject* parent = nullptr,
                             LanzarEnHilo lanzar_en_hilo = {});
    ~UpdateScheduler() override;

    // Runs a check now, unless one is still running or there is no update service.
    void chequear();
    bool chequeo_en_curso() const { return en_curso_; }

    // None without an update service.
    QTimer* timer_primer_chequeo() const { return primero_; }
    QTimer* timer_periodico() const { return periodico_; }

signals:
    void actualizacion_disponible(const varnel::ManifiestoVersion& manifiesto);

private:
    void on_resultado(const std::optional<ManifiestoVersion>& manifiesto);

    std::shared_ptr<UpdateService> service_;
    LanzarEnHilo lanzar_;
    QTimer* primero_ = nullptr;
    QTimer* periodico_ = nullptr;
    bool en_curso_ = false;
    std::set<std::string> anunciadas_;
    std::shared_ptr<RelevoHilo> relevo_;
};

}  // namespace varnel
