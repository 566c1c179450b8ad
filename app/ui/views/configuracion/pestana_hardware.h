#pragma once

#include <map>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "domain/config/secciones.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace varnel {

// The settings tab "Hardware": ticket printer, scale, barcode reader and cash drawer, each with
// its connection test and result field.
class PestanaHardware : public QWidget {
    Q_OBJECT
public:
    explicit PestanaHardware(QWidget* parent = nullptr);

    // Refills the printer list ("Seleccione una impresora" first) keeping the text shown.
    void cargar_impresoras_disponibles(const QStringList& nombres);
    void mostrar_estado_impresora(const QString& texto);
    void cargar(const HardwareConfig& datos);
    // The section as the fields show it.
    HardwareConfig datos() const;
    // The result field of "impresora", "balanza", "lector" or "cajon"; nullptr for another name.
    QLabel* resultado(const QString& dispositivo) const;

    QCheckBox* impresora_habilitada() const { return impresora_habilitada_; }
    QCheckBox* impresora_escpos() const { return escpos_; }
    QComboBox* impresora_nombre() const { return impresora_nombre_; }
    QLabel* impresora_estado() const { return impresora_estado_; }
    QComboBox* codepage() const { return codepage_; }
    QCheckBox* balanza_habilitada() const { return balanza_habilitada_; }
    QLineEdit* balanza_puerto() const { return balanza_puerto_; }
    QLineEdit* balanza_protocolo() const { return balanza_protocolo_; }
    QCheckBox* lector_habilitado() const { return lector_habilitado_; }
    QLineEdit* lector_modo() const { return lector_modo_; }
    QCheckBox* pesable_habilitado() const { return pesable_habilitado_; }
    QLineEdit* pesable_inicio() const { return pesable_inicio_; }
    QCheckBox* cajon_habilitado() const { return cajon_habilitado_; }
    QLineEdit* cajon_via() const { return cajon_via_; }
    QPushButton* boton_probar(const QString& dispositivo) const;
    QPushButton* boton_guardar() const { return guardar_; }

signals:
    void guardar_hardware(const varnel::HardwareConfig& datos);
    // The printer field's text, or the empty text for "Seleccione una impresora".
    void impresora_seleccionada(const QString& nombre);
    void probar_impresora();
    void probar_balanza();
    void probar_lector();
    void probar_cajon();

private:
    QString nombre_impresora() const;

    QCheckBox* impresora_habilitada_;
    QCheckBox* escpos_;
    QComboBox* impresora_nombre_;
    QLabel* impresora_estado_;
    QComboBox* codepage_;
    QCheckBox* balanza_habilitada_;
    QLineEdit* balanza_puerto_;
    QLineEdit* balanza_protocolo_;
    QCheckBox* lector_habilitado_;
    QLineEdit* lector_modo_;
    QCheckBox* pesable_habilitado_;
    QLineEdit* pesable_inicio_;
    QCheckBox* cajon_habilitado_;
    QLineEdit* cajon_via_;
    QPushButton* guardar_;
    std::map<QString, QLabel*> resultados_;
    std::map<QString, QPushButton*> pruebas_;
};

}  // namespace varnel
