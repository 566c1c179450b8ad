#pragma once

#include <array>
#include <memory>
#include <optional>

#include <QDialog>
#include <QString>

#include "domain/entities/cliente.h"
#include "domain/padron/datos_padron.h"
#include "services/cliente_service.h"
#include "ui/relevo_hilo.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace varnel {

class CampoMonto;

// The 24 provinces in the order of the province list, after its no-province entry.
extern const std::array<const char*, 24> PROVINCIAS;
inline constexpr const char* SIN_PROVINCIA = "— Seleccionar provincia —";

// The one form for creating and editing a customer: gathers the data, marks a CUIT with a wrong
// check digit, fills itself from the taxpayer registry in the background and hands DatosCliente
// to its caller; it never writes to the store. The registry lookup runs on a worker that holds
// the registry port by shared ownership; its answer is dropped when the form is gone.
class ClienteFormDialog : public QDialog {
    Q_OBJECT
public:
    // `cliente` empty: a new customer. Without a service there is no registry lookup.
    explicit ClienteFormDialog(const std::optional<Cliente>& cliente, QWidget* parent = nullptr,
                               ClienteService* cliente_service = nullptr, const QString& codigo_sugerido = QString());
    ~ClienteFormDialog() override;

    // What is on screen; may be called again after a refused save.
    DatosCliente datos() const;
    bool cliente_activo() const;

    // Asks before closing without saving (Cancelar, Esc, the window's close).
    void reject() override;

    // Starts the lookup worker; replaceable for tests.
    LanzarEnHilo lanzar_en_hilo;

    QLineEdit* codigo_input() const { return codigo_; }
    QLineEdit* documento_input() const { return documento_; }
    QLineEdit* razon_social_input() const { return razon_social_; }
    QLineEdit* nombre_fantasia_input() const { return nombre_fantasia_; }
    QLineEdit* domicilio_input() const { return domicilio_; }
    QLineEdit* localidad_input() const { return localidad_; }
    QComboBox* provincia_combo() const { return provincia_; }
    QLineEdit* codigo_postal_input() const { return codigo_postal_; }
    QLineEdit* telefono_input() const { return telefono_; }
    QLineEdit* email_input() const { return email_; }
    QComboBox* condicion_iva_combo() const { return condicion_iva_; }
    QLineEdit* tope_input() const { return tope_; }
    QCheckBox* credito_check() const { return credito_; }
    CampoMonto* limite_input() const { return limite_; }
    QCheckBox* activo_check() const { return activo_; }
    QLabel* estado_padron() const { return estado_padron_; }
    QPushButton* boton_buscar() const { return buscar_; }
    QPushButton* boton_guardar() const { return guardar_; }
    QPushButton* boton_cancelar() const { return cancelar_; }
    // Only when editing; else nullptr.
    QPushButton* boton_ver_cuenta_corriente() const { return ver_cuenta_; }
    QPushButton* boton_registrar_cobranza() const { return registrar_cobranza_; }

signals:
    void solicitar_ver_cuenta_corriente(qint64 cliente_id);
    void solicitar_registrar_cobranza(qint64 cliente_id);

private:
    void construir(const std::optional<Cliente>& cliente);
    void cargar(const Cliente& cliente);
    void bloquear_para_consumidor_final();
    void ajustar_tamano();
    void seleccionar_provincia(const QString& provincia);
    void reevaluar_buscar();
    void consultar_padron();
    void recibir_padron(const std::optional<DatosPadron>& respuesta);
    void marcar_documento();
    void guardar();
    bool eventFilter(QObject* objeto, QEvent* evento) override;

    ClienteService* servicio_;
    std::shared_ptr<RelevoHilo> relevo_;
    bool consultando_ = false;

    QLineEdit* codigo_ = nullptr;
    QLineEdit* documento_ = nullptr;
    QPushButton* buscar_ = nullptr;
    QLineEdit* razon_social_ = nullptr;
    QLineEdit* nombre_fantasia_ = nullptr;
    QLabel* estado_padron_ = nullptr;
    QLineEdit* domicilio_ = nullptr;
    QLineEdit* localidad_ = nullptr;
    QComboBox* provincia_ = nullptr;
    QLineEdit* codigo_postal_ = nullptr;
    QLineEdit* telefono_ = nullptr;
    QLineEdit* email_ = nullptr;
    QComboBox* condicion_iva_ = nullptr;
    QLineEdit* tope_ = nullptr;
    QCheckBox* credito_ = nullptr;
    CampoMonto* limite_ = nullptr;
    QCheckBox* activo_ = nullptr;
    QPushButton* guardar_ = nullptr;
    QPushButton* cancelar_ = nullptr;
    QPushButton* ver_cuenta_ = nullptr;
    QPushButton* registrar_cobranza_ = nullptr;
};

}  // namespace varnel
