#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "domain/entities/usuario.h"
#include "services/primer_ingreso_service.h"
#include "ui/views/acceso/primer_ingreso_view.h"

namespace varnel {

enum class ModoPrimerIngreso { PRIMER_INGRESO, RECUPERACION_ACCESO };

// Drives a PrimerIngresoView: checks the typed e-mail and password, then creates the first
// administrator (first run) or recovers the access through the cloud account.
class PrimerIngresoController : public QObject {
    Q_OBJECT
public:
    PrimerIngresoController(PrimerIngresoView* view, PrimerIngresoService& service, ModoPrimerIngreso modo,
                            QObject* parent = nullptr);

    ModoPrimerIngreso modo() const { return modo_; }

signals:
    void autenticado(const varnel::Usuario& usuario);

private:
    void intentar(const QString& email, const QString& password);

    QPointer<PrimerIngresoView> view_;
    PrimerIngresoService& service_;
    ModoPrimerIngreso modo_;
    bool en_curso_ = false;
};

}  // namespace varnel
