/*
 * Starts the child, waits for it up to a limit and collects its output, blocking the calling
 * thread throughout.
 */
#include "infrastructure/red/ejecutor_powershell.h"

#include <stdexcept>

#include <QProcess>
#include <QStringList>

namespace varnel {

ResultadoPowershell EjecutorPowershell::ejecutar(const std::vector<std::string>& argumentos,
                                                std::chrono::seconds tiempo_maximo) {
    QStringList lista;
    for (const std::string& a : argumentos) lista << QString::fromStdString(a);
    QProcess proceso;
    proceso.setStandardErrorFile(QProcess::nullDevice());
    proceso.start(QStringLiteral("powershell.exe"), lista);
    if (!proceso.waitForStarted()) throw std::runtime_error("No se pudo iniciar powershell.exe");
    // The limit is passed in milliseconds: 15 s becomes 15000.
    if (!proceso.waitForFinished(static_cast<int>(tiempo_maximo.count() * 1000))) {
        proceso.kill();
        // Gives the killed process time to end before `proceso` is destroyed.
        proceso.waitForFinished();
        throw std::runtime_error("powershell.exe no terminó a tiempo");
    }
    // A crash leaves no meaningful exit code, so it throws; an ordinary non-zero code is returned.
    if (proceso.exitStatus() != QProcess::NormalExit) {
        throw std::runtime_error("powershell.exe terminó de forma anormal");
    }
    return {proceso.exitCode(), proceso.readAllStandardOutput().toStdString()};
}

}  // namespace varnel
