#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace varnel {

// Start-up measurement: when VARNEL_PRIMER_CUADRO names a file, that file is written once the
// first window has painted its first frame, and the program quits. It holds the process's
// resident memory at that moment, "VmRSS: <kB>", and appears complete (written beside it, then
// renamed). Nothing happens when the variable is unset.
class AvisoPrimerCuadro : public QObject {
  public:
    explicit AvisoPrimerCuadro(std::string ruta) : QObject(QCoreApplication::instance()), ruta_(std::move(ruta)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    static void instalar() {
        const char* ruta = std::getenv("VARNEL_PRIMER_CUADRO");
        if (ruta && *ruta) new AvisoPrimerCuadro(ruta);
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

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() == QEvent::Paint && objeto->isWidgetType() &&
            static_cast<QWidget*>(objeto)->isWindow()) {
            QCoreApplication::instance()->removeEventFilter(this);
            // Queued: runs once this paint pass, children and flush included, is over.
            QTimer::singleShot(0, this, [this] {
                const std::string parcial = ruta_ + ".parcial";
                std::ofstream(parcial) << "VmRSS: " << memoria_residente_kb() << "\n";
                std::rename(parcial.c_str(), ruta_.c_str());
                QCoreApplication::quit();
            });
        }
        return false;
    }

  private:
    std::string ruta_;
};

}  // namespace varnel
