/*
 * Puts a guard around Qt's event delivery: an exception that leaves a handler is logged, announced
 * in a box, and the event is answered as not handled.
 */
#include "aplicacion_varnel.h"

#include <QEvent>
#include <exception>
#include <spdlog/spdlog.h>

#include "ui/mensajes.h"

namespace varnel {

bool AplicacionVarnel::notify(QObject* receptor, QEvent* evento) {
    // Read before delivery, so that the catch blocks need not touch the event after a handler has
    // thrown.
    const int tipo = evento->type();
    try {
        return QApplication::notify(receptor, evento);
    } catch (const std::exception& e) {
        error_inesperado(tipo, e.what());
    } catch (...) {
        error_inesperado(tipo, "excepción desconocida");
    }
    return false;
}

void AplicacionVarnel::error_inesperado(int tipo_evento, const char* detalle) {
    spdlog::error("Error inesperado al atender un evento de tipo {}: {}", tipo_evento, detalle);
    // The box runs its own loop; a failure inside it is only logged.
    if (avisando_) return;
    avisando_ = true;
    try {
        // Runs inside a try of its own, so that a failing box cannot throw out of notify().
        mensajes().critico(activeWindow(), QStringLiteral("Error"), QString::fromUtf8(TEXTO_ERROR_INESPERADO));
    } catch (...) {
        spdlog::error("No se pudo mostrar el aviso de error inesperado");
    }
    avisando_ = false;
}

}  // namespace varnel
