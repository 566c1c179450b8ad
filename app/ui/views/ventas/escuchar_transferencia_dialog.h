#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

#include "domain/mercado_pago/mercado_pago_client.h"
#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/dinero.h"

class QDialogButtonBox;
class QLabel;
class QPushButton;

namespace varnel {

class MercadoPagoService;
class Spinner;

// Waits for a bank transfer of the amount to the business's alias or CVU: polls the received
// payments since shortly before it opened and, on a match, shows the payer's data for the
// cashier to confirm (accepted, with payment_id()). Before a detection it expires; after one it
// waits for the cashier. Payments that `ya_registrado` claims (already a stored payment's
// reference) are never offered.
class EscucharTransferenciaDialog : public QDialog {
    Q_OBJECT
public:
    EscucharTransferenciaDialog(const Dinero& monto, MercadoPagoService& servicio, QWidget* parent = nullptr,
                                IMercadoPagoClient::PagoYaRegistrado ya_registrado = {},
                                std::shared_ptr<const IReloj> reloj = nullptr);

    // The confirmed transfer's payment id; empty otherwise.
    QString payment_id() const { return payment_id_; }

    InstanteUtc desde() const { return desde_; }
    const std::optional<TransferenciaRecibida>& detectada() const { return detectada_; }
    const QTimer& temporizador_sondeo() const { return sondeo_; }
    const QTimer& temporizador_vencimiento() const { return vencimiento_; }
    QLabel* etiqueta_estado() const { return estado_; }
    QLabel* detalle() const { return detalle_; }
    Spinner* spinner() const { return spinner_; }
    // "Confirmar cobro", present once a transfer was detected.
    QPushButton* boton_confirmar() const { return confirmar_; }

    // Texts of the confirmation, one per line.
    static QStringList lineas_confirmacion(const TransferenciaRecibida& t);

public slots:
    void sondear();
    void vencer();
    void reject() override;
    void done(int resultado) override;

private:
    void mostrar_confirmacion();
    void detener();

    MercadoPagoService& servicio_;
    Dinero monto_;
    IMercadoPagoClient::PagoYaRegistrado ya_registrado_;
    InstanteUtc desde_;
    std::optional<TransferenciaRecibida> detectada_;
    QString payment_id_;
    bool cerrado_ = false;
    QLabel* estado_;
    QLabel* detalle_;
    Spinner* spinner_;
    QDialogButtonBox* botones_;
    QPushButton* confirmar_ = nullptr;
    QTimer sondeo_;
    QTimer vencimiento_;
};

}  // namespace varnel
