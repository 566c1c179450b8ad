#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include <QDialog>

#include "domain/entities/caja.h"
#include "domain/entities/cliente.h"
#include "domain/entities/movimiento_cuenta_corriente.h"
#include "domain/entities/usuario.h"
#include "domain/hardware/impresora.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace varnel {

class CobranzaDialog;
class CobranzaService;
class CuentaCorrienteService;
class FormaPagoService;

// Whether a movement counts as settled on the statement: a charge whose sale is no longer
// pending; a payment whose collection was applied to sales none of which is still pending.
bool movimiento_saldado(const MovimientoCuentaCorriente& movimiento, const std::set<int64_t>& ventas_pendientes,
                        const std::unordered_map<int64_t, std::vector<int64_t>>& aplicaciones);

// A customer's account statement: balance, limit and movements, the settled ones hidden
// unless asked for. It writes nothing; a collection is taken through CobranzaDialog.
class CuentaCorrienteDetalleDialog : public QDialog {
    Q_OBJECT
public:
    // Opens a sale's read-only detail by its id.
    using AbrirDetalleVenta = std::function<void(int64_t)>;

    CuentaCorrienteDetalleDialog(Cliente cliente, CuentaCorrienteService& cuenta_corriente_service,
                                 CobranzaService& cobranza_service, FormaPagoService& forma_pago_service,
                                 std::optional<Caja> caja, Usuario usuario, IImpresora& impresora,
                                 QWidget* parent = nullptr, AbrirDetalleVenta abrir_detalle_venta = {});

    // Reads balance, movements and settled flags again, then draws.
    void refrescar();

    // Shows the collection dialog modally; true when accepted. Replaceable for tests.
    std::function<bool(CobranzaDialog&)> ejecutar_cobranza;

    QLabel* etiqueta_saldo() const { return saldo_label_; }
    QLabel* etiqueta_limite() const { return limite_label_; }
    QCheckBox* mostrar_saldados() const { return saldados_; }
    QTableWidget* tabla() const { return tabla_; }
    QPushButton* boton_cobranza() const { return cobranza_; }

private:
    void dibujar();
    void registrar_cobranza();

    Cliente cliente_;
    CuentaCorrienteService& cuentas_;
    CobranzaService& cobranzas_;
    FormaPagoService& formas_;
    std::optional<Caja> caja_;
    Usuario usuario_;
    IImpresora& impresora_;
    AbrirDetalleVenta abrir_detalle_venta_;
    std::vector<MovimientoCuentaCorriente> movimientos_;
    std::vector<bool> saldados_flags_;

    QLabel* saldo_label_;
    QLabel* limite_label_;
    QCheckBox* saldados_;
    QTableWidget* tabla_;
    QPushButton* cobranza_;
};

}  // namespace varnel
