/*
 * Shows a customer's account movements and lets a collection be taken from there. refrescar loads
 * the balance, the movements and a settled flag for each one; dibujar only paints that cached
 * data, so the check box can show or hide settled rows without asking the services again.
 * movimiento_saldado decides each flag from the pending sales and from which sales each collection
 * was applied to. After an accepted collection the whole cycle runs again, since balance and flags
 * may have changed.
 */
#include "ui/views/clientes/cuenta_corriente_detalle_dialog.h"

#include <algorithm>
#include <utility>

#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "domain/exceptions/errores.h"
#include "services/cobranza_service.h"
#include "services/cuenta_corriente_service.h"
#include "ui/mensajes.h"
#include "ui/resources/iconos.h"
#include "ui/resources/sombra_modal.h"
#include "ui/views/clientes/cobranza_dialog.h"
#include "ui/views/clientes/textos_cuenta.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

namespace {

// Red marks charges and green marks payments, in both the type and the amount cells.
const QColor COLOR_CARGO(QStringLiteral("#dc2626"));
const QColor COLOR_PAGO(QStringLiteral("#16a34a"));

}  // namespace

// Decides whether a movement can be hidden as settled. When there is no link to a sale or
// collection to judge by, the answer is no, so the movement stays visible.
bool movimiento_saldado(const MovimientoCuentaCorriente& movimiento, const std::set<int64_t>& ventas_pendientes,
                        const std::unordered_map<int64_t, std::vector<int64_t>>& aplicaciones) {
    // A charge is settled once its sale is no longer pending; a charge without a sale never counts
    // as settled.
    if (movimiento.tipo == TipoMovimientoCuentaCorriente::CARGO)
        return movimiento.venta_id && !ventas_pendientes.contains(*movimiento.venta_id);
    if (!movimiento.cobranza_id) return false;
    const auto ventas = aplicaciones.find(*movimiento.cobranza_id);
    // A collection applied to no sale, such as one left wholly as credit, has nothing to be
    // settled against and stays visible.
    if (ventas == aplicaciones.end() || ventas->second.empty()) return false;
    // All the sales it paid must be closed. A collection applied to sales 3 and 5 stays visible
    // while 5 is pending, and is settled when neither is.
    return std::none_of(ventas->second.begin(), ventas->second.end(),
                        [&](int64_t venta_id) { return ventas_pendientes.contains(venta_id); });
}

// The services and the printer are kept as references and must outlive the dialog. The customer
// needs an id, because refrescar dereferences it. abrir_detalle_venta may be empty, in which case
// double clicks do nothing.
CuentaCorrienteDetalleDialog::CuentaCorrienteDetalleDialog(Cliente cliente,
                                                           CuentaCorrienteService& cuenta_corriente_service,
                                                           CobranzaService& cobranza_service,
                                                           FormaPagoService& forma_pago_service,
                                                           std::optional<Caja> caja, Usuario usuario,
                                                           IImpresora& impresora, QWidget* parent,
                                                           AbrirDetalleVenta abrir_detalle_venta)
    : QDialog(parent),
      ejecutar_cobranza([](CobranzaDialog& d) { return d.exec() == QDialog::Accepted; }),
      cliente_(std::move(cliente)),
      cuentas_(cuenta_corriente_service),
      cobranzas_(cobranza_service),
      formas_(forma_pago_service),
      caja_(std::move(caja)),
      usuario_(std::move(usuario)),
      impresora_(impresora),
      abrir_detalle_venta_(std::move(abrir_detalle_venta)) {
    setWindowTitle(QStringLiteral("Cuenta corriente — %1").arg(QString::fromStdString(cliente_.razon_social)));
    setModal(true);
    setMinimumSize(680, 620);
    aplicar_sombra_modal(this);

    auto* capas = new QVBoxLayout(this);
    auto* linea_saldo = new QHBoxLayout();
    linea_saldo->addWidget(new QLabel(QStringLiteral("Saldo: "), this));
    saldo_label_ = new QLabel(this);
    saldo_label_->setProperty("monto", QStringLiteral("true"));
    linea_saldo->addWidget(saldo_label_);
    linea_saldo->addStretch(1);
    capas->addLayout(linea_saldo);

    auto* linea_limite = new QHBoxLayout();
    limite_label_ = new QLabel(this);
    // The caption is added only when a limit exists; without one the label holds the full sentence
    // by itself.
    if (cliente_.limite_credito) {
        linea_limite->addWidget(new QLabel(QStringLiteral("Límite de crédito: "), this));
        limite_label_->setText(texto_dinero(Dinero(*cliente_.limite_credito)));
    } else {
        limite_label_->setText(QStringLiteral("Sin límite de crédito"));
    }
    linea_limite->addWidget(limite_label_);
    linea_limite->addStretch(1);
    capas->addLayout(linea_limite);

    saldados_ = new QCheckBox(QStringLiteral("Mostrar comprobantes saldados"), this);
    capas->addWidget(saldados_);

    tabla_ = tabla_de_gestion({QStringLiteral("Fecha"), QStringLiteral("Tipo"), QStringLiteral("Concepto"),
                               QStringLiteral("Monto")},
                              2, {150, 90, -1, 150}, this);
    capas->addWidget(tabla_, 1);

    auto* botones = new QHBoxLayout();
    cobranza_ = boton_con_icono(QStringLiteral("Registrar cobranza"), "payments", QStringLiteral("#ffffff"),
                                QStringLiteral("BotonPrimario"), this);
    auto* cerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    // The close button keeps Qt's auto-default, so Enter does not start a collection by accident.
    cobranza_->setAutoDefault(false);
    botones->addStretch(1);
    botones->addWidget(cobranza_);
    botones->addWidget(cerrar);
    capas->addLayout(botones);

    // Goes to dibujar and not refrescar, because toggling changes only which loaded movements are
    // shown.
    connect(saldados_, &QCheckBox::toggled, this, &CuentaCorrienteDetalleDialog::dibujar);
    connect(cobranza_, &QPushButton::clicked, this, &CuentaCorrienteDetalleDialog::registrar_cobranza);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    // The sale id is read from the date cell, whichever column was clicked. The row number cannot
    // index movimientos_, since hidden settled movements make the two differ.
    connect(tabla_, &QTableWidget::cellDoubleClicked, this, [this](int fila, int) {
        const QTableWidgetItem* fecha = tabla_->item(fila, 0);
        if (!fecha || !abrir_detalle_venta_) return;
        const QVariant venta = fecha->data(Qt::UserRole);
        if (venta.isValid()) abrir_detalle_venta_(venta.toLongLong());
    });
    // Comes last because it writes to the labels, the check box's table and the cached lists set
    // up above.
    refrescar();
}

void CuentaCorrienteDetalleDialog::refrescar() {
    const int64_t cliente_id = *cliente_.id;
    saldo_label_->setText(texto_dinero(cuentas_.saldo(cliente_id)));
    // Emptied first, so a refused listing leaves an empty table and not the movements of an
    // earlier load.
    movimientos_.clear();
    try {
        movimientos_ = cuentas_.listar_movimientos(usuario_, cliente_id);
    } catch (const PermisoDenegadoError& e) {
        mensajes().advertencia(this, QStringLiteral("Sin permiso"), QString::fromStdString(e.mensaje()));
    }
    // Sized before the second permission check, because dibujar reads one flag per movement even
    // when that check fails.
    saldados_flags_.assign(movimientos_.size(), false);
    try {
        std::set<int64_t> pendientes;
        for (const ComprobantePendienteCobranza& p : cobranzas_.listar_comprobantes_pendientes(usuario_, cliente_id))
            pendientes.insert(p.venta_id);
        // Both lists are fetched before any flag is set, so a refusal by either one leaves every
        // flag false.
        const auto aplicaciones = cobranzas_.listar_aplicaciones_de_cliente(usuario_, cliente_id);
        for (std::size_t i = 0; i < movimientos_.size(); ++i)
            saldados_flags_[i] = movimiento_saldado(movimientos_[i], pendientes, aplicaciones);
    } catch (const PermisoDenegadoError&) {
        // Without "cobranzas.ver" every movement stays visible.
    }
    dibujar();
}

// Rebuilds the table from the cached lists, which must have the same length.
void CuentaCorrienteDetalleDialog::dibujar() {
    tabla_->clearContents();
    tabla_->setRowCount(0);
    QFont seminegrita = tabla_->font();
    seminegrita.setWeight(QFont::DemiBold);
    for (std::size_t i = 0; i < movimientos_.size(); ++i) {
        if (saldados_flags_[i] && !saldados_->isChecked()) continue;
        const MovimientoCuentaCorriente& m = movimientos_[i];
        const bool cargo = m.tipo == TipoMovimientoCuentaCorriente::CARGO;
        const QColor& color = cargo ? COLOR_CARGO : COLOR_PAGO;
        // The row is counted from the table and not from i, as skipped movements leave no gap. If
        // movement 0 is hidden, movement 1 goes to row 0.
        const int fila = tabla_->rowCount();
        tabla_->insertRow(fila);
        auto* fecha = new QTableWidgetItem(m.fecha ? texto_fecha_local(*m.fecha, true) : QString());
        // Left unset for movements without a sale; the double click tests for that and opens
        // nothing.
        if (m.venta_id) fecha->setData(Qt::UserRole, QVariant::fromValue<qint64>(*m.venta_id));
        tabla_->setItem(fila, 0, fecha);
        auto* tipo = new QTableWidgetItem(cargo ? QStringLiteral("Cargo") : QStringLiteral("Pago"));
        tipo->setForeground(color);
        tipo->setFont(seminegrita);
        tabla_->setItem(fila, 1, tipo);
        tabla_->setItem(fila, 2, new QTableWidgetItem(QString::fromStdString(m.concepto)));
        // The sign is added as text by type: a charge shows a minus and a payment a plus.
        auto* monto = new QTableWidgetItem((cargo ? QStringLiteral("\u2212 ") : QStringLiteral("+ ")) +
                                           texto_dinero(m.monto));
        monto->setForeground(color);
        monto->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tabla_->setItem(fila, 3, monto);
    }
}

// The collection dialog lives on the stack and gets this dialog's customer, cash register and
// user, so it acts in the same context.
void CuentaCorrienteDetalleDialog::registrar_cobranza() {
    CobranzaDialog dialogo(cliente_, cobranzas_, cuentas_, formas_, caja_, usuario_, impresora_, this);
    // The run goes through a replaceable callable, which by default executes the dialog modally.
    // It must return true only when a collection was accepted; a cancelled one changes nothing
    // here and skips the reload.
    if (ejecutar_cobranza(dialogo)) refrescar();
}

}  // namespace varnel
