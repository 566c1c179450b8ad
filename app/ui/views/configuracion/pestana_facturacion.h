#pragma once

#include <functional>

#include <QString>
#include <QWidget>

#include "domain/config/secciones.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace varnel {

// The settings tab "Facturación": ARCA invoicing, its key and certificate request, the sale cart's
// options, the fiscal monitor and the connection test.
class PestanaFacturacion : public QWidget {
    Q_OBJECT
public:
    explicit PestanaFacturacion(QWidget* parent = nullptr);

    // Keeps `datos` as the loaded section and fills every row.
    void cargar(const FacturacionConfig& datos);
    // Puts the path of the generated key into the key field.
    void mostrar_clave_generada(const QString& ruta);
    // The section as the rows show it, with the keys the tab does not show from the loaded one.
    FacturacionConfig datos() const;
    // The alias as the certificate request uses it: trimmed, "tolvek" when empty.
    QString alias() const;

    QLabel* resultado() const { return resultado_; }
    QCheckBox* habilitada() const { return habilitada_; }
    QLineEdit* alias_certificado() const { return alias_; }
    QComboBox* ambiente() const { return ambiente_; }
    QLineEdit* certificado() const { return certificado_; }
    QLineEdit* clave_privada() const { return clave_; }
    QSpinBox* timeout() const { return timeout_; }
    QCheckBox* editar_cantidad() const { return editar_cantidad_; }
    QCheckBox* editar_precio() const { return editar_precio_; }
    QCheckBox* impuestos_por_linea() const { return impuestos_linea_; }
    QSpinBox* monto_maximo_ticket() const { return maximo_ticket_; }
    QSpinBox* monto_maximo_consumidor_final() const { return maximo_consumidor_; }
    QPushButton* boton_guia() const { return guia_; }
    QPushButton* boton_examinar() const { return examinar_; }
    QPushButton* boton_generar_clave() const { return generar_clave_; }
    QPushButton* boton_generar_csr() const { return generar_csr_; }
    QPushButton* boton_guardar() const { return guardar_; }
    QPushButton* boton_monitor() const { return monitor_; }
    QPushButton* boton_probar() const { return probar_; }

    // Shows the certificate guide (modal by default); tests replace it.
    std::function<void(QDialog&)> mostrar_guia;

signals:
    void guardar_facturacion(const varnel::FacturacionConfig& datos);
    void generar_clave_privada_arca();
    void generar_csr_arca(const QString& alias);
    void probar_arca();
    void abrir_monitor_fiscal();

private:
    FacturacionConfig cargada_;
    QCheckBox* habilitada_;
    QLineEdit* alias_;
    QComboBox* ambiente_;
    QLineEdit* certificado_;
    QLineEdit* clave_;
    QSpinBox* timeout_;
    QCheckBox* editar_cantidad_;
    QCheckBox* editar_precio_;
    QCheckBox* impuestos_linea_;
    QSpinBox* maximo_ticket_;
    QSpinBox* maximo_consumidor_;
    QPushButton* guia_;
    QPushButton* examinar_;
    QPushButton* generar_clave_;
    QPushButton* generar_csr_;
    QPushButton* guardar_;
    QPushButton* monitor_;
    QPushButton* probar_;
    QLabel* resultado_;
};

}  // namespace varnel
