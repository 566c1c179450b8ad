/*
 * Opens a shared library on the first request for one of its functions and looks up addresses in
 * it. The constructor only stores the candidate names; `direccion` tries them in order under the
 * mutex, and the first that loads serves the later lookups. If none loads, `abierta_` stays false
 * and the next request tries the whole list again.
 */
#include "infrastructure/bibliotecas/biblioteca_diferida.h"

#include <QCoreApplication>

#include <stdexcept>

namespace varnel {

BibliotecaDiferida::BibliotecaDiferida(std::string descripcion, std::vector<std::string> archivos)
    : descripcion_(std::move(descripcion)), archivos_(std::move(archivos)) {
    // Never unloaded: callers keep the function addresses for the life of the process.
    biblioteca_.setLoadHints(QLibrary::PreventUnloadHint);
}

std::string archivo_modulo(const char* nombre) {
#if defined(Q_OS_WIN)
    const char* extension = ".dll";
#else
    const char* extension = ".so";
#endif
    return QCoreApplication::applicationDirPath().toStdString() + "/" + nombre + extension;
}

QFunctionPointer BibliotecaDiferida::direccion(const char* simbolo) {
    std::lock_guard lock(mutex_);
    if (!abierta_) {
        std::string motivos;
        for (const auto& archivo : archivos_) {
            biblioteca_.setFileName(QString::fromStdString(archivo));
            if (biblioteca_.load()) {
                abierta_ = true;
                break;
            }
            // With two failed candidates the message ends in "reason1; reason2"; the reasons are
            // discarded if a later one loads.
            if (!motivos.empty()) motivos += "; ";
            motivos += biblioteca_.errorString().toStdString();
        }
        if (!abierta_) {
            throw std::runtime_error("No se pudo cargar la biblioteca " + descripcion_ + ": " + motivos);
        }
    }
    const QFunctionPointer funcion = biblioteca_.resolve(simbolo);
    if (funcion == nullptr) {
        throw std::runtime_error("La biblioteca " + descripcion_ + " no tiene la función " + simbolo);
    }
    return funcion;
}

}  // namespace varnel
