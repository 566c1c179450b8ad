#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QObject>
#include <QString>

#include "domain/entities/caja.h"
#include "domain/entities/cliente.h"
#include "domain/entities/usuario.h"
#include "domain/repositories/cliente_repository.h"
#include "services/caja_service.h"
#include "services/cliente_service.h"

class QWidget;

namespace varnel {

class ClientesView;
class ClienteFormDialog;

// Drives the "Clientes" page for the signed-in user through ClienteService: formats the rows,
// runs the form until the service accepts its data, and opens the account dialogs of a
// customer through the openers the page function fills.
class ClienteController : public QObject {
    Q_OBJECT
public:
    // Opens a customer's account statement or collection dialog, modal over `padre`, with the
    // open register (none when no register is open).
    using AbrirDialogoCliente = std::function<void(const Cliente&, const std::optional<Caja>&, QWidget* padre)>;

    // Connects every view request but the loading into the sale, and fills the table silently.
    ClienteController(ClientesView& view, ClienteService& cliente_service, IClienteRepository& cliente_repo,
                      CajaService& caja_service, Usuario usuario, QObject* parent = nullptr);

    // Lists again with the search text, trimmed (F5).
    void recargar();
    // Ctrl+F.
    void enfocar_busqueda();

    // "Cuenta corriente" and the form's "Ver cuenta corriente"; unset: nothing opens.
    AbrirDialogoCliente abrir_cuenta_corriente;
    // The form's "Registrar cobranza"; unset: nothing opens.
    AbrirDialogoCliente abrir_cobranza;

    // Shows the form modally; true when accepted. Replaceable for tests.
    std::function<bool(ClienteFormDialog&)> ejecutar_formulario;

private:
    void refrescar(const QString& texto, bool informar);
    void nuevo();
    void editar(int64_t cliente_id);
    // Runs a row action; a DomainError is shown under `titulo`; success lists again.
    void accion(const QString& titulo, const std::function<void()>& operacion);
    void abrir(const AbrirDialogoCliente& abridor, int64_t cliente_id, QWidget* padre);
    QString texto_busqueda() const;

    ClientesView& view_;
    ClienteService& servicio_;
    IClienteRepository& clientes_;
    CajaService& caja_;
    Usuario usuario_;
};

}  // namespace varnel
