/*
 * Lists customers with their balances and opens the collection dialog for the chosen one. The last
 * search text is kept, so a reload, a closed dialog or a customer that is no longer found all
 * repeat the same search. Customers come from the repository and balances from the account
 * service, and each listing reads both again.
 */
#include "ui/controllers/clientes/cobranza_controller.h"

#include <utility>
#include <vector>

#include <QLineEdit>

#include "services/caja_service.h"
#include "services/cuenta_corriente_service.h"
#include "ui/mensajes.h"
#include "ui/views/clientes/cobranza_dialog.h"
#include "ui/views/clientes/cobranzas_view.h"
#include "ui/views/clientes/textos_cuenta.h"

namespace varnel {

CobranzaController::CobranzaController(CobranzasView& view, CobranzaService& cobranza_service,
                                       IClienteRepository& cliente_repo,
                                       CuentaCorrienteService& cuenta_corriente_service,
                                       FormaPagoService& forma_pago_service, CajaService& caja_service,
                                       IImpresora& impresora, Usuario usuario, QObject* parent)
    : QObject(parent),
      ejecutar_cobranza([](CobranzaDialog& d) { d.exec(); }),
      view_(view),
      cobranzas_(cobranza_service),
      clientes_(cliente_repo),
      cuentas_(cuenta_corriente_service),
      formas_(forma_pago_service),
      caja_service_(caja_service),
      impresora_(impresora),
      usuario_(std::move(usuario)) {
    connect(&view_, &CobranzasView::buscar, this, &CobranzaController::listar);
    connect(&view_, &CobranzasView::solicitar_registrar, this, [this](qint64 id) { registrar(id); });
    listar(QString());
}

void CobranzaController::recargar() { listar(ultimo_texto_); }

void CobranzaController::enfocar_busqueda() {
    view_.busqueda_input->setFocus();
    view_.busqueda_input->selectAll();
}

void CobranzaController::listar(const QString& texto) {
    // `recargar` and `registrar` pass this same member, so the assignment may be to itself, which
    // QString allows.
    ultimo_texto_ = texto;
    // An empty text means the active customers; any other text is left to the repository's search.
    const std::vector<Cliente> lista =
        texto.isEmpty() ? clientes_.listar_activos() : clientes_.buscar_por_texto(texto.toStdString());
    std::vector<FilaCobranzaCliente> filas;
    for (const Cliente& c : lista) {
        // Both uses of the id need it to be set, so the repository must return stored customers.
        // The balance is asked for once per row.
        filas.push_back({*c.id, c.codigo ? QString::fromStdString(*c.codigo) : QStringLiteral("-"),
                         QString::fromStdString(c.razon_social), texto_documento(c),
                         texto_dinero(cuentas_.saldo(*c.id))});
    }
    view_.refrescar(filas);
}

void CobranzaController::registrar(int64_t cliente_id) {
    const std::optional<Cliente> cliente = clientes_.obtener_por_id(cliente_id);
    if (!cliente) {
        mensajes().advertencia(&view_, QStringLiteral("No encontrado"),
                               QStringLiteral("El cliente %1 no existe").arg(cliente_id));
        return listar(ultimo_texto_);
    }
    // The customer and the open register are read just before the dialog is built, so it does not
    // depend on what the table showed.
    CobranzaDialog dialogo(*cliente, cobranzas_, cuentas_, formas_, caja_service_.obtener_caja_abierta(), usuario_,
                           impresora_, &view_);
    ejecutar_cobranza(dialogo);
    // Runs however the dialog ended, as `ejecutar_cobranza` reports no result; a collection made
    // there shows in the new balance.
    listar(ultimo_texto_);
}

}  // namespace varnel
