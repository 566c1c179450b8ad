/*
 * Connects the suppliers page with ProveedorService and lists again after a successful change.
 * Searching is left to the service, which receives the text; the rows are only converted for
 * display here. Creating and editing differ in how the form is prepared and which service call
 * saves it, and both hand those to guardar_en_bucle.
 */
#include "ui/controllers/compras/proveedor_controller.h"

#include <optional>
#include <vector>

#include <QLineEdit>

#include "domain/exceptions/errores.h"
#include "ui/mensajes.h"
#include "ui/resources/etiquetas.h"
#include "ui/views/compras/proveedor_form_dialog.h"
#include "ui/views/compras/proveedores_view.h"

namespace varnel {

namespace {

// An absent optional value becomes an empty cell.
QString texto(const std::optional<std::string>& valor) { return QString::fromStdString(valor.value_or("")); }

}  // namespace

ProveedorController::ProveedorController(ProveedoresView& view, ProveedorService& proveedor_service,
                                         IProveedorRepository& proveedor_repo, Usuario usuario, QObject* parent)
    : QObject(parent),
      ejecutar_formulario([](ProveedorFormDialog& d) { return d.exec() == QDialog::Accepted; }),
      view_(view),
      servicio_(proveedor_service),
      proveedores_(proveedor_repo),
      usuario_(std::move(usuario)) {
    connect(&view_, &ProveedoresView::buscar, this, [this](const QString& t) { cargar(t, true); });
    connect(&view_, &ProveedoresView::solicitar_nuevo, this, &ProveedorController::nuevo);
    connect(&view_, &ProveedoresView::solicitar_editar, this, [this](qint64 id) { editar(id); });
    connect(&view_, &ProveedoresView::solicitar_baja, this, [this](qint64 id) { cambiar_estado(id, false); });
    connect(&view_, &ProveedoresView::solicitar_reactivar, this, [this](qint64 id) { cambiar_estado(id, true); });
    cargar(QString(), false);
}

void ProveedorController::recargar() { cargar(view_.busqueda_input->text().trimmed(), true); }

void ProveedorController::enfocar_busqueda() { view_.busqueda_input->setFocus(Qt::ShortcutFocusReason); }

// A denied permission returns before the view is refreshed, so the rows already shown remain;
// avisar decides whether a warning appears.
void ProveedorController::cargar(const QString& texto_busqueda, bool avisar) {
    std::vector<Proveedor> lista;
    try {
        lista = servicio_.listar(usuario_, texto_busqueda.toStdString());
    } catch (const PermisoDenegadoError& e) {
        if (avisar) mensajes().advertencia(&view_, QStringLiteral("Sin permiso"), QString::fromStdString(e.mensaje()));
        return;
    }
    std::vector<FilaProveedor> filas;
    for (const Proveedor& p : lista) {
        // The id is dereferenced unchecked, so listed suppliers must have one.
        filas.push_back({*p.id, texto(p.codigo), QString::fromStdString(p.razon_social), texto(p.cuit),
                         QString::fromStdString(ETIQUETAS_CONDICION_IVA.etiqueta(to_string(p.condicion_iva))),
                         texto(p.telefono), p.activo});
    }
    view_.refrescar(filas);
}

void ProveedorController::guardar_en_bucle(ProveedorFormDialog& form,
                                           const std::function<void(const DatosProveedor&)>& guardar) {
    // One form object serves every round, which is what keeps the typed values. A DomainError goes
    // back to this condition and shows the form again, a successful save reloads and returns, and
    // cancelling ends the loop without a reload. Other exceptions leave the loop and reach the
    // caller.
    while (ejecutar_formulario(form)) {
        try {
            guardar(form.datos());
        } catch (const DomainError& e) {
            mensajes().advertencia(&view_, QStringLiteral("Revisá los datos del proveedor"),
                                   QString::fromStdString(e.mensaje()));
            continue;
        }
        cargar(QString(), true);
        return;
    }
}

void ProveedorController::nuevo() {
    // The suggested code is a convenience: if the service refuses with a DomainError, the form
    // opens without one.
    std::optional<QString> sugerido;
    try {
        sugerido = QString::fromStdString(servicio_.proximo_codigo());
    } catch (const DomainError&) {
    }
    ProveedorFormDialog form(std::nullopt, &view_, sugerido);
    guardar_en_bucle(form, [this](const DatosProveedor& d) { servicio_.crear(usuario_, d); });
}

void ProveedorController::editar(int64_t proveedor_id) {
    // Read from the repository when the form is about to open, so it starts from the stored data
    // and not from the table's row.
    const std::optional<Proveedor> proveedor = proveedores_.obtener_por_id(proveedor_id);
    if (!proveedor) {
        mensajes().advertencia(&view_, QStringLiteral("No encontrado"),
                               QStringLiteral("El proveedor %1 no existe").arg(proveedor_id));
        cargar(QString(), true);
        return;
    }
    ProveedorFormDialog form(proveedor, &view_);
    guardar_en_bucle(form, [this, proveedor_id](const DatosProveedor& d) {
        servicio_.actualizar(usuario_, proveedor_id, d);
    });
}

// Serves both deactivation (false) and reactivation (true). A refusal shows a title matching the
// action and keeps the list; success reloads it without search text.
void ProveedorController::cambiar_estado(int64_t proveedor_id, bool activo) {
    try {
        if (activo)
            servicio_.reactivar(usuario_, proveedor_id);
        else
            servicio_.dar_de_baja(usuario_, proveedor_id);
    } catch (const DomainError& e) {
        mensajes().advertencia(&view_, activo ? QStringLiteral("No se pudo reactivar") : QStringLiteral("No se pudo dar de baja"),
                               QString::fromStdString(e.mensaje()));
        return;
    }
    cargar(QString(), true);
}

}  // namespace varnel
