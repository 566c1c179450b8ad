#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <fstream>
#include <string>

namespace varnel {

// Start-up measurement: when VARNEL_PRIMER_CUADRO names a file, that file is written once the
// first window has painted its first frame, and the program quits. Nothing happens when the
// variable is unset.
class AvisoPrimerCuadro : public QObject {
  public:
    explicit AvisoPrimerCuadro(std::string ruta) : QObject(QCoreApplication::instance()), ruta_(std::move(ruta)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    static void instalar() {
        const char* ruta = std::getenv("VARNEL_PRIMER_CUADRO");
        if (ruta && *ruta) new AvisoPrimerCuadro(ruta);
    }

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() == QEvent::Paint && objeto->isWidgetType() &&
            static_cast<QWidget*>(objeto)->isWindow()) {
            QCoreApplication::instance()->removeEventFilter(this);
            // Queued: runs once this paint pass, children and flush included, is over.
            QTimer::singleShot(0, this, [this] {
                std::ofstream(ruta_) << "1\n";
                QCoreApplication::quit();
            });
        }
        return false;
    }

  private:
    std::string ruta_;
};

}  // namespace varnel
