#pragma once

#include <cstdint>
#include <functional>

#include <QObject>
#include <QString>

#include "domain/entities/usuario.h"
#include "domain/hardware/impresora.h"
#include "domain/repositories/cliente_repository.h"

namespace varnel {

class CajaService;
class CobranzaDialog;
class CobranzaService;
class CobranzasView;
class CuentaCorrienteService;
class FormaPagoService;

// Drives the "Cobranzas" page: the customer search with balances and the collection dialog.
class CobranzaController : public QObject {
    Q_OBJECT
public:
    // Connects the view and fills the list with the active customers.
    CobranzaController(CobranzasView& view, CobranzaService& cobranza_service, IClienteRepository& cliente_repo,
                       CuentaCorrienteService& cuenta_corriente_service, FormaPagoService& forma_pago_service,
                       CajaService& caja_service, IImpresora& impresora, Usuario usuario, QObject* parent = nullptr);

    // The last search again (F5).
    void recargar();
    // Focus to the search field (Ctrl+F).
    void enfocar_busqueda();

    // Shows the collection dialog modally. Replaceable for tests.
    std::function<void(CobranzaDialog&)> ejecutar_cobranza;

private:
    void listar(const QString& texto);
    void registrar(int64_t cliente_id);

    CobranzasView& view_;
    CobranzaService& cobranzas_;
    IClienteRepository& clientes_;
    CuentaCorrienteService& cuentas_;
    FormaPagoService& formas_;
    CajaService& caja_service_;
    IImpresora& impresora_;
    Usuario usuario_;
    QString ultimo_texto_;
};

}  // namespace varnel
