#pragma once

#include <QApplication>

namespace varnel {

// The application object of the desktop process. Its one addition is the last guard of the
// event loop: an exception that escapes an event handler (a controller catches DomainError, so
// only the unexpected get here) is logged and shown as "Ocurrió un error inesperado", and the
// loop goes on instead of aborting.
class AplicacionVarnel : public QApplication {
public:
    AplicacionVarnel(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receptor, QEvent* evento) override;

private:
    void error_inesperado(int tipo_evento, const char* detalle);

    bool avisando_ = false;
};

inline constexpr const char* TEXTO_ERROR_INESPERADO = "Ocurrió un error inesperado";

}  // namespace varnel
