/*
 * Keeps the customer table in step with the service: searches, row actions and the customer form
 * all end in the same listing routine, which builds the rows and the set of protected ids
 * together. Creating and editing repeat one form until the service accepts its data or the user
 * cancels. Domain errors become warnings and leave the current rows in place. Account dialogs are
 * opened through replaceable functions that receive a freshly read customer and the open register.
 */
#include "ui/controllers/clientes/cliente_controller.h"

#include <set>
#include <vector>

#include <QLineEdit>

#include "domain/exceptions/errores.h"
#include "ui/mensajes.h"
#include "ui/resources/etiquetas.h"
#include "ui/views/clientes/cliente_form_dialog.h"
#include "ui/views/clientes/clientes_view.h"

namespace varnel {

namespace {

const QString REVISA_LOS_DATOS = QStringLiteral("Revisá los datos del cliente");

void avisar(QWidget* padre, const QString& titulo, const DomainError& e) {
    mensajes().advertencia(padre, titulo, QString::fromStdString(e.mensaje()));
}

}  // namespace

ClienteController::ClienteController(ClientesView& view, ClienteService& cliente_service,
                                     IClienteRepository& cliente_repo, CajaService& caja_service, Usuario usuario,
                                     QObject* parent)
    : QObject(parent),
      ejecutar_formulario([](ClienteFormDialog& d) { return d.exec() == QDialog::Accepted; }),
      view_(view),
      servicio_(cliente_service),
      clientes_(cliente_repo),
      caja_(caja_service),
      usuario_(std::move(usuario)) {
    connect(&view_, &ClientesView::buscar, this, [this](const QString& texto) { refrescar(texto, true); });
    connect(&view_, &ClientesView::solicitar_nuevo, this, &ClienteController::nuevo);
    connect(&view_, &ClientesView::solicitar_editar, this, [this](qint64 id) { editar(id); });
    // The operation captures `id` by reference, which is sound because `accion` runs it before
    // returning.
    connect(&view_, &ClientesView::solicitar_baja, this, [this](qint64 id) {
        accion(QStringLiteral("No se pudo dar de baja"), [&] { servicio_.dar_de_baja(usuario_, id); });
    });
    connect(&view_, &ClientesView::solicitar_reactivar, this, [this](qint64 id) {
        accion(QStringLiteral("No se pudo reactivar"), [&] { servicio_.reactivar(usuario_, id); });
    });
    connect(&view_, &ClientesView::solicitar_marcar_predeterminado, this, [this](qint64 id) {
        accion(QStringLiteral("No se pudo marcar como predeterminado"),
               [&] { servicio_.marcar_predeterminado(usuario_, id); });
    });
    // The opener is read when the signal arrives, not when it is connected, so it can be assigned
    // after construction.
    connect(&view_, &ClientesView::solicitar_ver_cuenta_corriente, this,
            [this](qint64 id) { abrir(abrir_cuenta_corriente, id, &view_); });
    refrescar(QString(), false);
}

QString ClienteController::texto_busqueda() const { return view_.busqueda_input->text().trimmed(); }

void ClienteController::recargar() { refrescar(texto_busqueda(), true); }

void ClienteController::enfocar_busqueda() {
    view_.busqueda_input->setFocus(Qt::ShortcutFocusReason);
    view_.busqueda_input->selectAll();
}

void ClienteController::refrescar(const QString& texto, bool informar) {
    std::vector<Cliente> lista;
    try {
        lista = servicio_.listar(usuario_, texto.toStdString());
    } catch (const DomainError& e) {
        if (informar) avisar(&view_, QStringLiteral("Sin permiso"), e);
        // Returns before touching the view, so a refused listing leaves the earlier rows and
        // protected ids on screen.
        return;
    }
    std::vector<FilaCliente> filas;
    std::set<int64_t> protegidos;
    for (const Cliente& c : lista) {
        // A customer without an id gets 0; the row and the protected set use the same value, so
        // they always match.
        const int64_t id = c.id.value_or(0);
        filas.push_back({id, c.codigo ? QString::fromStdString(*c.codigo) : QStringLiteral("-"),
                         QString::fromStdString(c.razon_social),
                         QString::fromStdString(ETIQUETAS_CONDICION_IVA.etiqueta(to_string(c.condicion_iva))),
                         QString::fromStdString(c.email.value_or("")), c.activo, c.es_predeterminado});
        if (c.es_consumidor_final_sistema()) protegidos.insert(id);
    }
    view_.refrescar(filas);
    view_.establecer_protegidos(std::move(protegidos));
}

// Only a DomainError is handled here; any other exception passes through to the caller. After a
// refusal the table is not listed again.
void ClienteController::accion(const QString& titulo, const std::function<void()>& operacion) {
    try {
        operacion();
    } catch (const DomainError& e) {
        return avisar(&view_, titulo, e);
    }
    refrescar(texto_busqueda(), true);
}

void ClienteController::nuevo() {
    QString codigo;
    // The proposed code is only a convenience: if the service refuses it, the form opens with an
    // empty code instead of blocking the creation.
    try {
        codigo = QString::fromStdString(servicio_.proximo_codigo());
    } catch (const DomainError&) {
    }
    // Built once, outside the loop, so what the user typed is still there when the service rejects
    // the data and the form is shown again.
    ClienteFormDialog form(std::nullopt, &view_, &servicio_, codigo);
    while (ejecutar_formulario(form)) {
        try {
            servicio_.crear(usuario_, form.datos());
        } catch (const DomainError& e) {
            avisar(&view_, REVISA_LOS_DATOS, e);
            continue;
        }
        // Ends the loop after a successful creation; cancelling leaves it without listing, since
        // nothing was saved.
        return refrescar(texto_busqueda(), true);
    }
}

void ClienteController::editar(int64_t cliente_id) {
    // Read from the repository rather than from the table row, which may be out of date or lack
    // fields the form needs.
    const std::optional<Cliente> cliente = clientes_.obtener_por_id(cliente_id);
    if (!cliente) {
        mensajes().advertencia(&view_, QStringLiteral("No encontrado"),
                               QStringLiteral("El cliente %1 no existe").arg(cliente_id));
        return refrescar(texto_busqueda(), true);
    }
    ClienteFormDialog form(cliente, &view_, &servicio_);
    // The form is captured as the parent of the account dialog. It is also the sender, so the
    // connection ends with it and the reference cannot outlive it.
    connect(&form, &ClienteFormDialog::solicitar_ver_cuenta_corriente, this,
            [this, &form](qint64 id) { abrir(abrir_cuenta_corriente, id, &form); });
    connect(&form, &ClienteFormDialog::solicitar_registrar_cobranza, this,
            [this, &form](qint64 id) { abrir(abrir_cobranza, id, &form); });
    // The status on opening is the reference for every attempt. For example, a customer opened as
    // active and accepted as inactive gives false != true, so `dar_de_baja` follows the update;
    // with an equal status neither status call is made.
    const bool activo_al_abrir = cliente->activo;
    bool guardado = false;
    while (ejecutar_formulario(form)) {
        try {
            servicio_.actualizar(usuario_, cliente_id, form.datos());
            // Set between the two service calls because they can fail separately: if the update
            // succeeds and the status change is refused, the form returns, and cancelling it must
            // still refresh the table.
            guardado = true;
            if (form.cliente_activo() != activo_al_abrir) {
                if (form.cliente_activo()) {
                    servicio_.reactivar(usuario_, cliente_id);
                } else {
                    servicio_.dar_de_baja(usuario_, cliente_id);
                }
            }
        } catch (const DomainError& e) {
            avisar(&view_, REVISA_LOS_DATOS, e);
            continue;
        }
        return refrescar(texto_busqueda(), true);
    }
    // An update saved before a refused status change still shows.
    if (guardado) refrescar(texto_busqueda(), true);
}

// Does nothing when the opener is unset or the customer no longer exists. The register is looked
// up on each call, so the dialog gets the one open at that moment.
void ClienteController::abrir(const AbrirDialogoCliente& abridor, int64_t cliente_id, QWidget* padre) {
    if (!abridor) return;
    const std::optional<Cliente> cliente = clientes_.obtener_por_id(cliente_id);
    if (!cliente) return;
    abridor(*cliente, caja_.obtener_caja_abierta(), padre);
}

}  // namespace varnel
