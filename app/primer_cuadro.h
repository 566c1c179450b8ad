#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace varnel {

// Runs a task once, right after the first window of the process has painted its first frame
// (queued behind that paint pass, children and flush included). Work the first screen does not
// need waits here so that it does not delay that frame.
class AlPrimerCuadro : public QObject {
  public:
    // Of two hooks, the one installed later runs first (Qt asks the filter installed last first).
    static void ejecutar(std::function<void()> tarea) { new AlPrimerCuadro(std::move(tarea)); }

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() == QEvent::Paint && objeto->isWidgetType() &&
            static_cast<QWidget*>(objeto)->isWindow()) {
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                tarea_();
                deleteLater();
            });
        }
        return false;
    }

  private:
    explicit AlPrimerCuadro(std::function<void()> tarea)
        : QObject(QCoreApplication::instance()), tarea_(std::move(tarea)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    std::function<void()> tarea_;
};

// Start-up measurement: when VARNEL_PRIMER_CUADRO names a file, that file is written once the
// first window has painted its first frame, and the program quits. It holds the process's
// resident memory at that moment, "VmRSS: <kB>", and appears complete (written beside it, then
// renamed). Nothing happens when the variable is unset.
struct AvisoPrimerCuadro {
    static void instalar() {
        const char* ruta = std::getenv("VARNEL_PRIMER_CUADRO");
        if (!ruta || !*ruta) return;
        AlPrimerCuadro::ejecutar([ruta = std::string(ruta)] {
            const std::string parcial = ruta + ".parcial";
            std::ofstream(parcial) << "VmRSS: " << memoria_residente_kb() << "\n";
            std::rename(parcial.c_str(), ruta.c_str());
            QCoreApplication::quit();
        });
    }

    // The "VmRSS:" line of /proc/self/status, in kB; 0 where there is none.
    static long memoria_residente_kb() {
        std::ifstream estado("/proc/self/status");
        std::string linea;
        while (std::getline(estado, linea)) {
            if (linea.rfind("VmRSS:", 0) == 0) return std::strtol(linea.c_str() + 6, nullptr, 10);
        }
        return 0;
    }
};

}  // namespace varnel
