#pragma once

#include <QWidget>

#include "domain/config/secciones.h"

class QCheckBox;
class QPushButton;
class QSpinBox;

namespace varnel {

class FormasPagoView;

// The settings tab "Parámetros": the general options of the appearance section, the sync card and
// the payment methods list.
class PestanaParametros : public QWidget {
    Q_OBJECT
public:
    explicit PestanaParametros(QWidget* parent = nullptr);

    // The five check boxes from the appearance section.
    void cargar_opciones(const AparienciaConfig& datos);
    // Writes the five check boxes into `datos`.
    void escribir_opciones(AparienciaConfig& datos) const;
    void cargar_sync(bool habilitado, int intervalo_minutos);

    FormasPagoView* formas_pago_view() const { return formas_pago_; }
    QCheckBox* panel_rapido() const { return panel_rapido_; }
    QCheckBox* ventana_vuelto() const { return vuelto_; }
    QCheckBox* agrupar_items() const { return agrupar_; }
    QCheckBox* retiro_automatico() const { return retiro_; }
    QCheckBox* codigo_quitar_promo() const { return codigo_promo_; }
    QPushButton* boton_guardar_opciones() const { return guardar_opciones_; }
    QCheckBox* sync_habilitado() const { return sync_habilitado_; }
    QSpinBox* sync_intervalo() const { return sync_intervalo_; }
    QPushButton* boton_guardar_sync() const { return guardar_sync_; }

signals:
    // The "Guardar cambios" of "Opciones generales" was pressed.
    void guardar_apariencia_pedido();
    void guardar_sync(bool habilitado, int intervalo_minutos);

private:
    QCheckBox* panel_rapido_;
    QCheckBox* vuelto_;
    QCheckBox* agrupar_;
    QCheckBox* retiro_;
    QCheckBox* codigo_promo_;
    QPushButton* guardar_opciones_;
    QCheckBox* sync_habilitado_;
    QSpinBox* sync_intervalo_;
    QPushButton* guardar_sync_;
    FormasPagoView* formas_pago_;
};

}  // namespace varnel
