#pragma once

#include <QString>
#include <QWidget>

#include "domain/config/secciones.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace varnel {

// The settings tab "Empresa": the company section's fields and its "Guardar cambios".
class PestanaEmpresa : public QWidget {
    Q_OBJECT
public:
    explicit PestanaEmpresa(QWidget* parent = nullptr);

    // Fills every field; an unknown VAT condition keeps the selection.
    void cargar(const EmpresaConfig& datos);
    // Disables the point of sale, assigned by the cloud portal (and the depot's name, if any).
    void bloquear_punto_venta(const QString& deposito_nombre = {});
    // The section as the fields show it: texts trimmed; `logo_path` is left empty.
    EmpresaConfig datos() const;

    QLineEdit* razon_social() const { return razon_social_; }
    QLineEdit* nombre_fantasia() const { return nombre_fantasia_; }
    QLineEdit* domicilio() const { return domicilio_; }
    QComboBox* condicion_iva() const { return condicion_iva_; }
    QLineEdit* cuit() const { return cuit_; }
    QLineEdit* inicio_actividades() const { return inicio_actividades_; }
    QLineEdit* ingresos_brutos() const { return ingresos_brutos_; }
    QLineEdit* pais() const { return pais_; }
    QLineEdit* provincia() const { return provincia_; }
    QLineEdit* localidad() const { return localidad_; }
    QSpinBox* cantidad_listas_precios() const { return cantidad_listas_; }
    QSpinBox* punto_venta() const { return punto_venta_; }
    QCheckBox* exigir_codigo_admin() const { return exigir_codigo_; }
    QPushButton* boton_guardar() const { return guardar_; }

signals:
    // "Guardar cambios" was pressed.
    void guardar_pedido();

private:
    QLineEdit* razon_social_;
    QLineEdit* nombre_fantasia_;
    QLineEdit* domicilio_;
    QComboBox* condicion_iva_;
    QLineEdit* cuit_;
    QLineEdit* inicio_actividades_;
    QLineEdit* ingresos_brutos_;
    QLineEdit* pais_;
    QLineEdit* provincia_;
    QLineEdit* localidad_;
    QSpinBox* cantidad_listas_;
    QSpinBox* punto_venta_;
    QCheckBox* exigir_codigo_;
    QPushButton* guardar_;
};

}  // namespace varnel
