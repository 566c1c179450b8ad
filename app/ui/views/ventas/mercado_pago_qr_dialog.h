#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <string>

#include "domain/value_objects/dinero.h"

class QLabel;

namespace varnel {

class MercadoPagoService;

// Charge on the store's fixed QR: attaches an order of the amount when built, then polls its
// state until a payment is approved (accepted, with payment_id()), refused, expired or
// cancelled (rejected). Expiring or cancelling while an order may exist makes one last state
// query, so a payment approved meanwhile is not lost.
class MercadoPagoQrDialog : public QDialog {
    Q_OBJECT
public:
    MercadoPagoQrDialog(const Dinero& monto, MercadoPagoService& servicio, QWidget* parent = nullptr);

    // The provider's payment id once approved; empty otherwise.
    QString payment_id() const { return payment_id_; }

    const QTimer& temporizador_sondeo() const { return sondeo_; }
    const QTimer& temporizador_vencimiento() const { return vencimiento_; }
    QLabel* etiqueta_estado() const { return estado_; }
    QLabel* area_imagen() const { return imagen_; }
    bool orden_creada() const { return orden_creada_; }

public slots:
    // One state query (the poll timer's tick).
    void sondear();
    // The wait is over (the expiry timer's tick).
    void vencer();
    // Cancel, Esc and closing the window.
    void reject() override;
    void done(int resultado) override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void iniciar_cobro();
    void mostrar_imagen();
    void detener();
    // Closes rejected; with `ultima_consulta`, an order that may exist is asked about once more.
    void rechazar(bool ultima_consulta);

    MercadoPagoService& servicio_;
    Dinero monto_;
    std::string referencia_;
    bool orden_creada_ = false;
    bool orden_incierta_ = false;  // its request got no answer: it may exist at the provider
    bool cerrado_ = false;
    QString payment_id_;
    QPixmap qr_;
    QLabel* estado_;
    QLabel* imagen_;
    QTimer sondeo_;
    QTimer vencimiento_;
};

}  // namespace varnel
