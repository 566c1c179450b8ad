#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QIcon>
#include <QString>

#include "domain/entities/forma_pago.h"
#include "domain/entities/pago.h"
#include "domain/value_objects/dinero.h"
#include "services/motor_promociones_service.h"

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QWidget;

namespace varnel {

class MercadoPagoService;

// What the promotion callback answers for a list of payment methods.
struct RespuestaPromocionesCobro {
    std::vector<PromocionCandidata> candidatas;
    std::optional<PromocionCandidata> aplicada;
    Dinero total;
};

// Receives the method id of each payment that would be used, in order; recomputes the sale's
// promotions under them and answers the candidates, the applied one and the sale's new total.
using EvaluadorPromocionesCobro = std::function<RespuestaPromocionesCobro(const std::vector<int64_t>&)>;

// "Cobrar": turns the amount due into payment lines (cash with change, capped card amounts,
// instalment plans, Mercado Pago QR and transfers through their own dialogs), re-evaluating the
// promotions that depend on the methods chosen. Stores nothing; the caller reads pagos().
class CobroDialog : public QDialog {
    Q_OBJECT
public:
    CobroDialog(Dinero total, std::vector<FormaPago> formas_pago, std::optional<std::string> forma_sugerida,
                QWidget* parent = nullptr, MercadoPagoService* mercado_pago_service = nullptr,
                std::vector<PromocionCandidata> candidatas_promocion = {},
                std::optional<PromocionCandidata> promocion_aplicada = std::nullopt,
                EvaluadorPromocionesCobro evaluador_promociones = {});

    // Makes the dialog ready for another collection as a new one would open with these
    // arguments: no lines, the amount following the total, the methods filled again, 980 px
    // wide. One dialog can so serve every collection of a screen.
    void preparar(Dinero total, std::vector<FormaPago> formas_pago, std::optional<std::string> forma_sugerida,
                  MercadoPagoService* mercado_pago_service = nullptr,
                  std::vector<PromocionCandidata> candidatas_promocion = {},
                  std::optional<PromocionCandidata> promocion_aplicada = std::nullopt,
                  EvaluadorPromocionesCobro evaluador_promociones = {});

    // The lines in the order added (cash lines still include the change).
    std::vector<Pago> pagos() const { return lineas_; }

    // Runs a provider dialog for the amount and answers its payment id once accepted; none
    // otherwise. By default the Mercado Pago QR or transfer dialog, run modally.
    std::function<std::optional<QString>(const FormaPago&, const Dinero&)> ejecutar_cobro_proveedor;

    const Dinero& total_actual() const { return total_; }
    Dinero saldo_pendiente() const;

    QLabel* aviso_promocion() const { return aviso_promo_; }
    QTableWidget* tabla() const { return tabla_; }
    QComboBox* combo_forma() const { return combo_forma_; }
    QComboBox* combo_cuotas() const { return combo_cuotas_; }
    QWidget* columna_cuotas() const { return columna_cuotas_; }
    QLabel* etiqueta_recargo() const { return recargo_; }
    QLabel* etiqueta_monto() const { return titulo_monto_; }
    QLineEdit* campo_monto() const { return monto_; }
    QLabel* aviso_tope() const { return aviso_tope_; }
    QLineEdit* campo_referencia() const { return referencia_; }
    QPushButton* boton_agregar() const { return agregar_; }
    QLabel* titulo_panel() const { return titulo_panel_; }
    QLabel* monto_panel() const { return monto_panel_; }
    QLabel* ayuda_panel() const { return ayuda_panel_; }
    QLabel* venta_panel() const { return venta_panel_; }
    QLabel* interes_panel() const { return interes_panel_; }
    QLabel* cuotas_panel() const { return cuotas_panel_; }
    QLabel* etiqueta_saldo() const { return saldo_; }
    QPushButton* boton_confirmar() const { return confirmar_; }
    QPushButton* boton_cancelar() const { return cancelar_; }
    QScrollArea* zona_entrada() const { return zona_; }
    bool paneles_lado_a_lado() const;

    // Adds a line from the form ("Agregar").
    void agregar_linea();
    // Removes the line at `indice` (its row's delete button).
    void quitar_linea(int indice);

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void construir();
    const FormaPago* forma_seleccionada() const;
    const FormaPago* forma_por_id(int64_t id) const;
    std::optional<CuotaFormaPago> cuota_seleccionada() const;
    Dinero suma_lineas() const;
    std::vector<int64_t> formas_de_lineas() const;

    void al_cambiar_forma();
    void actualizar_referencia();
    void actualizar_titulo_monto();
    void actualizar_cuotas();
    void aplicar_tope();
    bool preguntar_promociones(const std::vector<int64_t>& formas);
    void mostrar_aviso_promocion();
    void sugerir_saldo();
    void reconstruir_tabla();
    void actualizar_saldo();
    void mover_foco();
    void actualizar_panel();
    void programar_altura();
    void ajustar_altura();
    std::optional<QString> cobrar_con_proveedor(const FormaPago& forma, const Dinero& monto);
    // A line paid through the provider (its payment id in `referencia`).
    bool es_pago_proveedor(const Pago& pago) const;

    Dinero total_;
    std::vector<FormaPago> formas_;
    MercadoPagoService* mercado_pago_ = nullptr;
    std::vector<PromocionCandidata> candidatas_;
    std::optional<PromocionCandidata> aplicada_;
    EvaluadorPromocionesCobro evaluador_;
    std::vector<Pago> lineas_;
    bool monto_automatico_ = true;
    bool altura_programada_ = false;
    QIcon icono_quitar_;  // drawn once: every rebuild of the table gives each row its button

    QLabel* aviso_promo_;
    QTableWidget* tabla_;
    QScrollArea* zona_;
    QBoxLayout* mitades_;
    QComboBox* combo_forma_;
    QWidget* columna_cuotas_;
    QComboBox* combo_cuotas_;
    QLabel* recargo_;
    QLabel* titulo_monto_;
    QLineEdit* monto_;
    QLabel* aviso_tope_;
    QLineEdit* referencia_;
    QPushButton* agregar_;
    QLabel* titulo_panel_;
    QLabel* monto_panel_;
    QLabel* ayuda_panel_;
    QLabel* venta_panel_;
    QLabel* interes_panel_;
    QLabel* cuotas_panel_;
    QLabel* saldo_;
    QPushButton* confirmar_;
    QPushButton* cancelar_;
    QWidget* botones_;
};

}  // namespace varnel
