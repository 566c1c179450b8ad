/*
 * Shows the customers that the account service lists with their balances and opens the account
 * detail of one of them. The service returns the whole list and the search text is applied here,
 * row by row. The text is remembered so that reloading or closing the detail keeps the same
 * filter. Listings the user asked for warn about a refused permission; the others stay silent.
 */
#include "ui/controllers/clientes/cuenta_corriente_controller.h"

#include <utility>
#include <vector>

#include <QLineEdit>

#include "domain/exceptions/errores.h"
#include "services/caja_service.h"
#include "services/cuenta_corriente_service.h"
#include "ui/busqueda.h"
#include "ui/mensajes.h"
#include "ui/views/clientes/cuenta_corriente_detalle_dialog.h"
#include "ui/views/clientes/cuentas_corrientes_view.h"
#include "ui/views/clientes/textos_cuenta.h"

namespace varnel {

CuentaCorrienteController::CuentaCorrienteController(
    CuentasCorrientesView& view, CuentaCorrienteService& cuenta_corriente_service, CobranzaService& cobranza_service,
    IClienteRepository& cliente_repo, FormaPagoService& forma_pago_service, CajaService& caja_service,
    IImpresora& impresora, Usuario usuario, AbrirDetalleVenta abrir_detalle_venta, QObject* parent)
    : QObject(parent),
      ejecutar_detalle([](CuentaCorrienteDetalleDialog& d) { d.exec(); }),
      view_(view),
      cuentas_(cuenta_corriente_service),
      cobranzas_(cobranza_service),
      clientes_(cliente_repo),
      formas_(forma_pago_service),
      caja_service_(caja_service),
      impresora_(impresora),
      usuario_(std::move(usuario)),
      abrir_detalle_venta_(std::move(abrir_detalle_venta)) {
    connect(&view_, &CuentasCorrientesView::buscar, this, [this](const QString& texto) { listar(texto, true); });
    connect(&view_, &CuentasCorrientesView::solicitar_ver_detalle, this, [this](qint64 id) { ver_detalle(id); });
    listar(QString(), false);
}

void CuentaCorrienteController::recargar() { listar(ultimo_texto_, true); }

void CuentaCorrienteController::enfocar_busqueda() {
    view_.busqueda_input->setFocus();
    view_.busqueda_input->selectAll();
}

void CuentaCorrienteController::listar(const QString& texto, bool informar) {
    // Stored before the service is asked, so a refused search is still the one that `recargar`
    // repeats.
    ultimo_texto_ = texto;
    std::vector<ClienteConSaldo> lista;
    try {
        lista = cuentas_.listar_clientes_con_saldo(usuario_);
    } catch (const PermisoDenegadoError& e) {
        if (informar) mensajes().advertencia(&view_, QStringLiteral("Sin permiso"), QString::fromStdString(e.mensaje()));
        // The rows already shown stay in place when the permission is refused.
        return;
    }
    std::vector<FilaCuentaCorriente> filas;
    for (const ClienteConSaldo& c : lista) {
        const QString razon_social = QString::fromStdString(c.cliente.razon_social);
        // Only the business name is compared; an empty text skips the comparison and keeps every
        // customer.
        if (!texto.isEmpty() && !coincide_busqueda(texto, {razon_social})) continue;
        filas.push_back({*c.cliente.id, razon_social, texto_documento(c.cliente), texto_dinero(c.saldo)});
    }
    view_.refrescar(filas);
}

void CuentaCorrienteController::ver_detalle(int64_t cliente_id) {
    const std::optional<Cliente> cliente = clientes_.obtener_por_id(cliente_id);
    if (!cliente) {
        mensajes().advertencia(&view_, QStringLiteral("No encontrado"),
                               QStringLiteral("El cliente %1 no existe").arg(cliente_id));
        // Silent, so that a refused listing does not add a second warning to the one just shown.
        return listar(ultimo_texto_, false);
    }
    CuentaCorrienteDetalleDialog::AbrirDetalleVenta abrir;
    // With no sale opener, `abrir` stays empty and the dialog receives an empty function.
    // Otherwise the wrapper supplies the view as the parent, leaving the dialog to pass only the
    // sale id.
    if (abrir_detalle_venta_) {
        abrir = [this](int64_t venta_id) { abrir_detalle_venta_(venta_id, &view_); };
    }
    CuentaCorrienteDetalleDialog detalle(*cliente, cuentas_, cobranzas_, formas_, caja_service_.obtener_caja_abierta(),
                                         usuario_, impresora_, &view_, std::move(abrir));
    ejecutar_detalle(detalle);
    // Collections can be made from the detail, so the balances are read again once it closes.
    listar(ultimo_texto_, false);
}

}  // namespace varnel
