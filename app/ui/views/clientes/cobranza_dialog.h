/*
 * Declares the dialog and the state its slots share. pendientes_ is loaded once and lineas_ grows
 * and shrinks with the user's edits; the tables and labels are views of these, except for the
 * ticks, which live only in the table. The public accessors expose the widgets and the lines
 * without handing over ownership.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QDialog>

#include "domain/entities/caja.h"
#include "domain/entities/cliente.h"
#include "domain/entities/cobranza.h"
#include "domain/entities/forma_pago.h"
#include "domain/entities/usuario.h"
#include "domain/hardware/impresora.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace varnel {

class CobranzaService;
class CuentaCorrienteService;
class FormaPagoService;

// Takes one collection from a customer: the pending sales on account to tick, the payment
// lines, a preview of how the total applies, then the record, the receipt and acceptance.
class CobranzaDialog : public QDialog {
    Q_OBJECT
public:
    // The services and the printer are held or used by reference: cobranza_service and impresora
    // must outlive the dialog, while the other two services are used only during construction. The
    // customer must have an id.
    CobranzaDialog(Cliente cliente, CobranzaService& cobranza_service, CuentaCorrienteService& cuenta_corriente_service,
                   FormaPagoService& forma_pago_service, std::optional<Caja> caja, Usuario usuario,
                   IImpresora& impresora, QWidget* parent = nullptr);

    QTableWidget* tabla_pendientes() const { return pendientes_tabla_; }
    QTableWidget* tabla_pagos() const { return pagos_tabla_; }
    QComboBox* forma_combo() const { return forma_combo_; }
    QLineEdit* monto_input() const { return monto_input_; }
    QLineEdit* referencia_input() const { return referencia_input_; }
    QPushButton* boton_agregar() const { return agregar_; }
    QPushButton* boton_confirmar() const { return confirmar_; }
    QLabel* etiqueta_saldo() const { return saldo_label_; }
    QLabel* etiqueta_total() const { return total_label_; }
    QLabel* etiqueta_resumen() const { return resumen_label_; }
    // Read-only view of the added lines; the reference is valid only while the dialog lives.
    const std::vector<LineaPagoCobranza>& lineas() const { return lineas_; }

private:
    void llenar_pendientes();
    void al_tildar();
    void agregar_linea();
    // Takes a position in lineas_, which is also the row in the payments table.
    void quitar_linea(std::size_t indice);
    void redibujar_pagos();
    void redibujar_resumen();
    void confirmar();
    std::vector<int64_t> tildadas() const;
    QString nombre_forma(int64_t forma_pago_id) const;
    Dinero suma_lineas() const;

    Cliente cliente_;
    CobranzaService& cobranzas_;
    std::optional<Caja> caja_;
    Usuario usuario_;
    IImpresora& impresora_;
    // Active forms except the on-account one, in the combo's order.
    std::vector<FormaPago> formas_;
    // Kept in table row order; ticks are matched to sales by position.
    std::vector<ComprobantePendienteCobranza> pendientes_;
    std::vector<LineaPagoCobranza> lineas_;

    // The widgets are children of the dialog, so Qt deletes them with it.
    QLabel* saldo_label_;
    QTableWidget* pendientes_tabla_;
    QTableWidget* pagos_tabla_;
    QComboBox* forma_combo_;
    QLineEdit* monto_input_;
    QLineEdit* referencia_input_;
    QPushButton* agregar_;
    QLabel* total_label_;
    QLabel* resumen_label_;
    QPushButton* confirmar_;
};

}  // namespace varnel
