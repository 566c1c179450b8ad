/*
 * Runs one recovery pass on a worker thread and reports its outcome by signal, with a failed pass
 * travelling as an absent pending count that the status text shows as "por verificar".
 */
#include "ui/recuperacion_fiscal.h"

#include <exception>

#include "log/log.h"

namespace varnel {

QString texto_estado_fiscal(const ResultadoRecuperacionFiscal& r) {
    // An empty optional does not equal 0, so a failed pass still gets a text.
    if (r.recuperadas == 0 && r.pendientes == 0) return {};
    const QString pendientes = r.pendientes ? QString::number(*r.pendientes) : QStringLiteral("por verificar");
    return QStringLiteral("ARCA: %1 autorizaciones recuperadas; %2 pendientes. Revisá el monitor fiscal.")
        .arg(r.recuperadas)
        .arg(pendientes);
}

RecuperacionFiscal::RecuperacionFiscal(Recuperar recuperar, QObject* parent)
    : QThread(parent), recuperar_(std::move(recuperar)) {
    qRegisterMetaType<ResultadoRecuperacionFiscal>();
}

// Waiting here keeps `recuperar_` alive while `run` uses it; Qt does not allow destroying a
// running QThread.
RecuperacionFiscal::~RecuperacionFiscal() { detener(); }

void RecuperacionFiscal::detener() {
    requestInterruption();
    wait();
}

void RecuperacionFiscal::run() {
    ResultadoRecuperacionFiscal r{.recuperadas = 0, .pendientes = std::nullopt};
    try {
        const ResultadoRecuperacion pasada = recuperar_([this] { return isInterruptionRequested(); });
        r = {.recuperadas = pasada.recuperadas, .pendientes = pasada.pendientes};
    } catch (const std::exception& e) {
        log_excepcion(e, "La recuperación fiscal falló");
    } catch (...) {
        log_warning("La recuperación fiscal falló");
    }
    emit resultado(r);
}

}  // namespace varnel
