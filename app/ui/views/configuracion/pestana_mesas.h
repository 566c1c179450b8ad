#pragma once

#include <functional>

#include <QPixmap>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "domain/config/secciones.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace varnel {

class ComanderasView;
class MozosView;

// The tab "Mesas": its cards 16 px apart, each collapsible under its title, free space below:
// the salon options (section `mesas`), the waiters' web app (its switch and port, the link with
// its QR code, copy, browser and share, the LAN change notice, the connection test and the
// firewall offer), the waiters list and the kitchen printers list, whose controllers the main
// window builds.
class PestanaMesas : public QWidget {
    Q_OBJECT
public:
    using AbrirUrl = std::function<void(const QUrl&)>;

    // Message of the share link, followed by the waiters' link.
    static constexpr const char* MENSAJE_COMPARTIR = "Entrá a cargar las comandas desde el celular: ";

    explicit PestanaMesas(QWidget* parent = nullptr);

    MozosView* mozos_view() const { return mozos_; }
    ComanderasView* comanderas_view() const { return comanderas_; }

    // Fills the salon card, then enables the two picking boxes after `exigir_codigo_mozo`.
    void cargar_mesas(const MesasConfig& datos);
    // The salon section as the fields show it (the closing text trimmed).
    MesasConfig datos_mesas() const;
    // Keeps `mozos` as the loaded section and shows its switch, port, status and `url`; the link's
    // buttons, the QR code and the connection test only while the app is on.
    void cargar_enlace_comanda(const MozosConfig& mozos, const QString& url);
    // The diagnosis (plain text, hidden while empty) and the firewall button when offered.
    void mostrar_diagnostico_comanda(const QString& mensaje, bool ofrecer_permiso);
    // The LAN change notice, hidden while empty.
    void mostrar_aviso_ip_comanda(const QString& mensaje);

    // The chat-link share address that carries MENSAJE_COMPARTIR and `enlace` in its key `text`.
    static QUrl url_compartir(const QString& enlace);
    // The QR code of `texto`: smallest version, a quiet border of 2 modules, 6 px per module,
    // black on a white square. Null when it cannot be encoded.
    static QPixmap _qr_pixmap(const QString& texto);

    // Opens an address in the system's web browser; tests replace it.
    AbrirUrl abrir_url;

    QCheckBox* mesas_habilitado() const { return habilitado_; }
    QSpinBox* cantidad() const { return cantidad_; }
    QSpinBox* minutos_inactividad() const { return minutos_; }
    QCheckBox* exigir_codigo_mozo() const { return exigir_codigo_; }
    QCheckBox* vincular_app() const { return vincular_app_; }
    QCheckBox* vincular_web() const { return vincular_web_; }
    QCheckBox* impresion_automatica() const { return impresion_automatica_; }
    QPlainTextEdit* texto_cierre() const { return texto_cierre_; }
    QCheckBox* mostrar_montos() const { return mostrar_montos_; }
    QCheckBox* permitir_cerrar() const { return permitir_cerrar_; }
    QCheckBox* permitir_trasladar() const { return permitir_trasladar_; }
    QCheckBox* bloquear_cierre_caja() const { return bloquear_cierre_caja_; }
    QPushButton* boton_guardar_mesas() const { return guardar_mesas_; }

    QCheckBox* app_habilitada() const { return app_habilitada_; }
    QSpinBox* puerto() const { return puerto_; }
    QPushButton* boton_guardar_mozos() const { return guardar_mozos_; }
    QLabel* estado() const { return estado_; }
    QLineEdit* enlace() const { return enlace_; }
    QPushButton* boton_copiar() const { return copiar_; }
    QPushButton* boton_abrir() const { return abrir_; }
    QPushButton* boton_compartir() const { return compartir_; }
    QLabel* qr() const { return qr_; }
    QLabel* aviso_ip() const { return aviso_ip_; }
    QPushButton* boton_probar() const { return probar_; }
    QPushButton* boton_firewall() const { return firewall_; }
    QLabel* diagnostico() const { return diagnostico_; }
    // Puts "Copiar enlace" back 1500 ms after a copy.
    QTimer* temporizador_copiado() const { return copiado_; }

signals:
    void guardar_mesas(const varnel::MesasConfig& datos);
    // The loaded section with the switch and the port of the fields.
    void guardar_mozos(const varnel::MozosConfig& datos);
    void probar_conexion_comanda();
    void permitir_firewall_comanda();

private:
    QWidget* crear_tarjeta_mesas();
    QWidget* crear_tarjeta_app();
    void pedir_guardar_mozos();
    void copiar_enlace();
    void abrir(const QUrl& url);

    QCheckBox* habilitado_;
    QSpinBox* cantidad_;
    QSpinBox* minutos_;
    QCheckBox* exigir_codigo_;
    QCheckBox* vincular_app_;
    QCheckBox* vincular_web_;
    QCheckBox* impresion_automatica_;
    QPlainTextEdit* texto_cierre_;
    QCheckBox* mostrar_montos_;
    QCheckBox* permitir_cerrar_;
    QCheckBox* permitir_trasladar_;
    QCheckBox* bloquear_cierre_caja_;
    QPushButton* guardar_mesas_;

    MozosConfig mozos_cargado_{};
    QCheckBox* app_habilitada_;
    QSpinBox* puerto_;
    QPushButton* guardar_mozos_;
    QLabel* estado_;
    QLineEdit* enlace_;
    QPushButton* copiar_;
    QPushButton* abrir_;
    QPushButton* compartir_;
    QLabel* qr_;
    QLabel* aviso_ip_;
    QPushButton* probar_;
    QPushButton* firewall_;
    QLabel* diagnostico_;
    QTimer* copiado_;

    MozosView* mozos_;
    ComanderasView* comanderas_;
};

}  // namespace varnel
