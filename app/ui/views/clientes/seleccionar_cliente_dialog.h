#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QDialog>

#include "domain/entities/cliente.h"
#include "domain/entities/usuario.h"
#include "services/cliente_service.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace varnel {

class ClienteFormDialog;

// The customer picker of the screens that assign a customer: the active customers, the default
// one first, filtered by razón social as the user types; a customer can be created on the spot.
class SeleccionarClienteDialog : public QDialog {
    Q_OBJECT
public:
    // Reads the customers once; raises PermisoDenegadoError without "clientes.ver".
    SeleccionarClienteDialog(ClienteService& cliente_service, const Usuario& usuario, QWidget* parent = nullptr);

    // After an accepted run, the customer of the current row (none for an empty list); none
    // after a rejected run.
    std::optional<Cliente> cliente_seleccionado() const { return seleccionado_; }

    // Shows the new customer's form modally; true when accepted. Replaceable for tests.
    std::function<bool(ClienteFormDialog&)> ejecutar_formulario;

    QLineEdit* busqueda_input() const { return busqueda_; }
    QListWidget* lista() const { return lista_; }
    QPushButton* boton_nuevo() const { return nuevo_; }
    QPushButton* boton_ok() const { return ok_; }

    void reject() override;

private:
    void filtrar();
    void aceptar();
    void nuevo();
    void ordenar();

    ClienteService& servicio_;
    Usuario usuario_;
    std::vector<Cliente> clientes_;
    std::optional<Cliente> seleccionado_;
    QLineEdit* busqueda_;
    QListWidget* lista_;
    QPushButton* nuevo_;
    QPushButton* ok_;
};

}  // namespace varnel
