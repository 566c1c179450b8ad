#pragma once

#include <functional>
#include <optional>
#include <string>
#include <tuple>

#include <QString>

#include "domain/arca/resultado_autorizacion.h"
#include "domain/value_objects/decimal.h"
#include "ui/views/facturacion/dialogo_con_trabajador.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace varnel {

// Issues a note: (invoice key, amount as decimal text, reason, operation identifier); answers
// the note's authorisation or raises. Runs on the dialog's worker thread. The executors of the
// invoicing service (EjecutorNota) and of the settings service have this type.
using EmitirAjusteFiscal = std::function<ResultadoAutorizacion(
    const std::string& original_clave, const std::string& importe, const std::string& motivo,
    const std::string& operacion_uuid)>;

// A credit note (a discount), a debit note (a proportional charge) or, with `importe_fijo`, the
// credit note that voids the invoice's whole balance. One operation identifier for the life of
// the dialog: the data are fixed at the first valid send and every later send repeats them, so
// a retry continues or queries the same fiscal operation.
class AjusteFiscalDialog : public DialogoConTrabajador {
    Q_OBJECT
public:
    // (invoice key, amount, trimmed reason, identifier).
    using DatosAjuste = std::tuple<std::string, Decimal, std::string, std::string>;

    AjusteFiscalDialog(std::string original, std::string clase, EmitirAjusteFiscal emitir,
                       QWidget* parent = nullptr, std::optional<QString> resumen = std::nullopt,
                       std::optional<Decimal> importe_fijo = std::nullopt);

    QLineEdit* campo_importe() const { return importe_; }
    QLineEdit* campo_motivo() const { return motivo_; }
    QPushButton* boton_emitir() const { return boton_; }
    QLabel* etiqueta_estado() const { return estado_; }
    const std::string& operacion_uuid() const { return uuid_; }
    const std::optional<DatosAjuste>& datos_fijados() const { return datos_; }
    bool autorizada() const { return autorizada_; }

public slots:
    // The button: fixes the data at the first valid send and runs the executor with them.
    void emitir();

signals:
    // The worker's one report, delivered on the user-interface thread.
    void informado(const QString& mensaje, bool autorizada);
    // The worker has ended.
    void terminado();

private:
    void on_informado(const QString& mensaje, bool autorizada);
    void on_terminado();

    std::string original_;
    EmitirAjusteFiscal emitir_;
    std::string uuid_;
    std::optional<DatosAjuste> datos_;
    bool autorizada_ = false;
    QLineEdit* importe_;
    QLineEdit* motivo_;
    QLabel* estado_;
    QPushButton* boton_;
};

}  // namespace varnel
