/*
 * Asks which kind of reset is wanted and answers its key, without carrying out any of it. The
 * table in opciones() drives the constructor, which makes one radio button and one description per
 * entry and records key and button in botones_opcion_. The lookups by selection and by key both
 * walk that vector, and elegir_opcion wraps the whole exchange in one modal call.
 */
#include "ui/views/acceso/reiniciar_instalacion_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/resources/sombra_modal.h"

namespace varnel {

const std::vector<ReiniciarInstalacionDialog::Opcion>& ReiniciarInstalacionDialog::opciones() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order here is the order on screen, and the first entry is the one preselected.
    static const std::vector<Opcion> lista = {
        {ACCESO, QStringLiteral("Solo recuperar el acceso"),
         QStringLiteral("Desactiva el usuario local de esta PC — la próxima vez hay que ingresar de nuevo con el "
                        "email y contraseña de la cuenta del portal. Ventas, productos, clientes y configuración "
                        "quedan intactos.")},
        {RESTAURAR, QStringLiteral("Restaurar desde un backup"),
         QStringLiteral("Reemplaza la base de esta PC por un backup descargado del portal (hace falta el archivo "
                        ".enc y la clave .key). Se guarda un respaldo de seguridad de la base actual antes de "
                        "reemplazarla.")},
        {RESTAURAR_NUEVA, QStringLiteral("Restaurar como terminal nueva"),
         QStringLiteral("Para sumar otra PC al mismo negocio: trae productos, precios, clientes, proveedores y "
                        "usuarios del backup, pero NO cajas, ventas, compras ni stock — esta terminal empieza con "
                        "caja, ventas y stock propios en cero. Hace falta el archivo .enc y la clave .key.")},
        {BORRAR, QStringLiteral("Borrar todos los datos y empezar de cero"),
         QStringLiteral("Ventas, productos, clientes, caja y usuarios se borran — no se puede deshacer. Se guarda "
                        "un respaldo de seguridad de la base actual antes de borrar.")},
    };
    return lista;
}

ReiniciarInstalacionDialog::ReiniciarInstalacionDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Reiniciar instalación"));
    setModal(true);
    setMinimumWidth(440);
    aplicar_sombra_modal(this);

    auto* layout = new QVBoxLayout(this);
    // Makes the buttons mutually exclusive: checking one clears the others, and a click cannot
    // uncheck the current one.
    grupo_ = new QButtonGroup(this);
    for (const Opcion& opcion : opciones()) {
        auto* boton = new QRadioButton(opcion.titulo, this);
        grupo_->addButton(boton);
        layout->addWidget(boton);
        auto* descripcion = new QLabel(opcion.descripcion, this);
        descripcion->setWordWrap(true);
        descripcion->setContentsMargins(24, 0, 0, 12);
        layout->addWidget(descripcion);
        // Stores a plain pointer; the dialog owns the button as its parent. The key is copied into
        // a std::string, so later comparisons are by content.
        botones_opcion_.emplace_back(opcion.clave, boton);
    }
    // With one button checked from the start, OK has a key to answer.
    if (!botones_opcion_.empty()) botones_opcion_.front().second->setChecked(true);

    botones_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(botones_);
    connect(botones_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::optional<std::string> ReiniciarInstalacionDialog::elegir_opcion(QWidget* parent) {
    ReiniciarInstalacionDialog dialogo(parent);
    // Escape and the window's close button also end as a rejection, so they give no key.
    if (dialogo.exec() != QDialog::Accepted) return std::nullopt;
    return dialogo.opcion_elegida();
}

std::string ReiniciarInstalacionDialog::opcion_elegida() const {
    for (const auto& [clave, boton] : botones_opcion_)
        if (boton->isChecked()) return clave;
    // Reached when no button is checked, which the preselection prevents as long as the table has
    // entries.
    return {};
}

QRadioButton* ReiniciarInstalacionDialog::boton_opcion(const std::string& clave) const {
    for (const auto& [c, boton] : botones_opcion_)
        if (c == clave) return boton;
    return nullptr;
}

QPushButton* ReiniciarInstalacionDialog::boton_ok() const { return botones_->button(QDialogButtonBox::Ok); }

}  // namespace varnel
