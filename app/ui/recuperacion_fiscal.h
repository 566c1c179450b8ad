#pragma once

#include <QMetaType>
#include <QString>
#include <QThread>
#include <functional>
#include <optional>

#include "domain/arca/capacidades_arca.h"

namespace varnel {

// What one recovery pass reports: the authorisations it confirmed and the operations still
// pending, none when the pass failed as a whole and the count is unknown.
struct ResultadoRecuperacionFiscal {
    int recuperadas = 0;
    std::optional<int> pendientes{};

    friend bool operator==(const ResultadoRecuperacionFiscal&, const ResultadoRecuperacionFiscal&) = default;
};

// The status text of a pass: "" when it confirmed nothing and left nothing pending.
QString texto_estado_fiscal(const ResultadoRecuperacionFiscal& resultado);

// One pass over the fiscal register's pending operations on a thread of its own, at start-up.
// It only calls the agency client, whose register opens its own data base contexts, and reports
// through `resultado`, queued to the receiver's thread. Never restarted.
class RecuperacionFiscal : public QThread {
    Q_OBJECT
public:
    // The client's `recuperar_pendientes`: takes the stop predicate, checked between operations.
    using Recuperar = std::function<ResultadoRecuperacion(const std::function<bool()>& detener)>;

    RecuperacionFiscal(Recuperar recuperar, QObject* parent = nullptr);
    // Stops and waits when still running.
    ~RecuperacionFiscal() override;

    // Requests the stop and waits, without a time limit, until the thread has ended.
    void detener();

signals:
    void resultado(const varnel::ResultadoRecuperacionFiscal& resultado);

protected:
    void run() override;

private:
    Recuperar recuperar_;
};

}  // namespace varnel

Q_DECLARE_METATYPE(varnel::ResultadoRecuperacionFiscal)
