#pragma once

#include <QString>
#include <QWidget>

#include "domain/config/secciones.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace varnel {

class SpinDecimal;

// Public site of the payment provider behind the help links.
inline constexpr const char* SITIO_MERCADO_PAGO = "https://www.mercadopago.com.ar";

// The settings tab "Mercado Pago": the account's token and ids, the fixed QR, the transfer alias,
// the account discovery and the connection test.
class PestanaMercadoPago : public QWidget {
    Q_OBJECT
public:
    explicit PestanaMercadoPago(QWidget* parent = nullptr);

    // Keeps `datos` as the loaded section and fills every field, the token masked.
    void cargar(const MercadoPagoConfig& datos);
    void mostrar_user_id_detectado(const QString& user_id);
    void mostrar_pos_id_detectado(const QString& external_id);
    // The section as the fields show it, with the keys the tab does not show from the loaded one.
    MercadoPagoConfig datos() const;

    QLabel* ayuda() const { return ayuda_; }
    QLabel* resultado() const { return resultado_; }
    QCheckBox* habilitada() const { return habilitada_; }
    QLineEdit* access_token() const { return token_; }
    QLineEdit* user_id() const { return user_id_; }
    QLineEdit* pos_id() const { return pos_id_; }
    QLineEdit* qr_imagen() const { return qr_; }
    QLineEdit* alias_cvu() const { return alias_; }
    SpinDecimal* tolerancia() const { return tolerancia_; }
    QPushButton* boton_detectar() const { return detectar_; }
    QPushButton* boton_buscar() const { return buscar_; }
    QPushButton* boton_elegir_qr() const { return elegir_qr_; }
    QPushButton* boton_guardar() const { return guardar_; }
    QPushButton* boton_probar() const { return probar_; }

signals:
    void guardar_mercado_pago(const varnel::MercadoPagoConfig& datos);
    void detectar_mercado_pago_user_id(const QString& access_token);
    void buscar_puntos_venta_mercado_pago(const QString& access_token);
    void probar_mercado_pago();

private:
    MercadoPagoConfig cargada_;
    QLabel* ayuda_;
    QCheckBox* habilitada_;
    QLineEdit* token_;
    QLineEdit* user_id_;
    QLineEdit* pos_id_;
    QLineEdit* qr_;
    QLineEdit* alias_;
    SpinDecimal* tolerancia_;
    QPushButton* detectar_;
    QPushButton* buscar_;
    QPushButton* elegir_qr_;
    QPushButton* guardar_;
    QPushButton* probar_;
    QLabel* resultado_;
};

}  // namespace varnel
