/*
 * Collects the data of a new or existing user and checks it before the dialog may close as
 * accepted. Whether a user was passed fixes creando_, which decides if the username and password
 * are required or locked. The constructor first builds all fields and then fills them from the
 * user; getters read the widgets directly, and aceptar() relies on those same getters. Nothing is
 * saved here, so the caller reads the values after acceptance.
 */
#include "ui/views/usuarios/usuario_form_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/mensajes.h"
#include "ui/resources/sombra_modal.h"
#include "ui/resources/validadores.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

UsuarioFormDialog::UsuarioFormDialog(const std::vector<Rol>& roles, const std::optional<Usuario>& usuario,
                                     QWidget* parent, bool rol_editable)
    : QDialog(parent), creando_(!usuario) {
    setModal(true);
    setWindowTitle(creando_ ? QStringLiteral("Nuevo usuario") : QStringLiteral("Editar usuario"));
    setMinimumWidth(360);
    aplicar_sombra_modal(this);

    auto* disposicion = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    disposicion->addLayout(form);

    username_ = new QLineEdit(this);
    form->addRow(QStringLiteral("Usuario*"), username_);

    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    if (creando_) {
        password_->setPlaceholderText(QStringLiteral("Contraseña inicial"));
    } else {
        // On edit the field is only a locked placeholder, and aceptar() skips the password check
        // to match.
        password_->setEnabled(false);
        password_->setPlaceholderText(QStringLiteral("No se puede cambiar acá"));
    }
    form->addRow(creando_ ? QStringLiteral("Contraseña*") : QStringLiteral("Contraseña"), password_);

    nombre_ = new QLineEdit(this);
    form->addRow(QStringLiteral("Nombre completo*"), nombre_);

    rol_ = new QComboBox(this);
    // The id is stored as qint64 so that findData below and toLongLong in rol_id() work with the
    // same type.
    for (const Rol& r : roles) rol_->addItem(QString::fromStdString(r.nombre), QVariant::fromValue<qint64>(r.id));
    if (!rol_editable) {
        rol_->setEnabled(false);
        rol_->setToolTip(QStringLiteral("No podés cambiar tu propio rol"));
    }
    form->addRow(QStringLiteral("Rol*"), rol_);

    // The starting text is already a valid percentage, so a new user can be saved without touching
    // this field.
    tope_ = new QLineEdit(QStringLiteral("0.00"), this);
    tope_->setValidator(validador_decimal(Decimal(0), Decimal(100), 2, tope_));
    form->addRow(QStringLiteral("Tope de descuento manual (%)"), tope_);

    codigo_ = new QLineEdit(this);
    codigo_->setEchoMode(QLineEdit::Password);
    codigo_->setPlaceholderText(QStringLiteral("Para reabrir mesas, anular comandas y cambiar promociones"));
    // An absent hash and an empty one both mean that the user has no code, and then quitar_ is
    // never created.
    const bool tiene_codigo = usuario && usuario->codigo_supervisor_hash && !usuario->codigo_supervisor_hash->empty();
    if (tiene_codigo) {
        auto* fila = new QWidget(this);
        auto* h = new QHBoxLayout(fila);
        h->setContentsMargins(0, 0, 0, 0);
        quitar_ = new QCheckBox(QStringLiteral("Quitar código"), fila);
        // Adding codigo_ to this layout moves it from the dialog to fila, so the field and its
        // check box share one form row.
        h->addWidget(codigo_, 1);
        h->addWidget(quitar_);
        form->addRow(QStringLiteral("Código de supervisor"), fila);
        auto* ayuda = new QLabel(QStringLiteral("Dejalo vacío para conservar el código actual."), this);
        ayuda->setWordWrap(true);
        form->addRow(QString(), ayuda);
        // Ticking the box only disables the field; text typed before stays in it. The caller
        // therefore has to look at quitar_codigo_supervisor() as well as codigo_supervisor().
        connect(quitar_, &QCheckBox::toggled, codigo_, [this](bool quitar) { codigo_->setEnabled(!quitar); });
    } else {
        form->addRow(QStringLiteral("Código de supervisor"), codigo_);
    }

    // Must come after the combo is filled, as the role is searched among its items.
    if (usuario) {
        username_->setText(QString::fromStdString(usuario->username));
        username_->setEnabled(false);
        nombre_->setText(QString::fromStdString(usuario->nombre_completo));
        const int indice = rol_->findData(QVariant::fromValue<qint64>(usuario->rol_id));
        // findData gives -1 for a role that is not listed, and passing that on would clear the
        // selection.
        if (indice >= 0) rol_->setCurrentIndex(indice);
        // Rounded to the two decimals the validator accepts, so 12.5 is shown as 12.50.
        tope_->setText(QString::fromStdString(usuario->tope_descuento.cuantizar(2).to_string()));
    }

    botones_ = botones_guardar_cancelar(this);
    disposicion->addWidget(botones_);
    connect(botones_, &QDialogButtonBox::accepted, this, &UsuarioFormDialog::aceptar);
    connect(botones_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QPushButton* UsuarioFormDialog::boton_ok() const { return botones_->button(QDialogButtonBox::Ok); }

QString UsuarioFormDialog::username() const { return username_->text().trimmed(); }
QString UsuarioFormDialog::password() const { return password_->text(); }
QString UsuarioFormDialog::nombre_completo() const { return nombre_->text().trimmed(); }

// The index is -1 when there are no roles to choose from; aceptar() then refuses to close.
std::optional<int64_t> UsuarioFormDialog::rol_id() const {
    if (rol_->currentIndex() < 0) return std::nullopt;
    return rol_->currentData().toLongLong();
}

// Reads the text with the same function that aceptar() checks it with, so after acceptance the
// fallback of 0 does not come into play.
Decimal UsuarioFormDialog::tope_descuento() const { return porcentaje_escrito(tope_->text()).value_or(Decimal(0)); }

QString UsuarioFormDialog::codigo_supervisor() const { return codigo_->text().trimmed(); }

// Also false when the box was never created, that is for a new user or one without a code.
bool UsuarioFormDialog::quitar_codigo_supervisor() const { return quitar_ && quitar_->isChecked(); }

// Stops at the first problem, warns and leaves the dialog open with its contents. Name and role
// are needed in both modes, username and password only on creation, and the discount limit is
// checked last.
void UsuarioFormDialog::aceptar() {
    const auto aviso = [this](const char* titulo, const char* texto) {
        mensajes().advertencia(this, QString::fromUtf8(titulo), QString::fromUtf8(texto));
    };
    if (nombre_completo().isEmpty() || !rol_id()) {
        return aviso("Datos incompletos", "Nombre completo y rol son obligatorios");
    }
    if (creando_ && username().isEmpty()) return aviso("Datos incompletos", "El usuario es obligatorio");
    // Counts Unicode code points rather than UTF-16 units: four letters and one emoji are 6 units
    // but 5 characters, and are refused. Blanks count, since the password is not trimmed.
    if (creando_ && password().toUcs4().size() < 6) {
        return aviso("Contraseña muy corta", "La contraseña debe tener al menos 6 caracteres");
    }
    // The validator limits typing but lets unfinished text stand, such as an empty field, so the
    // value is checked once more here.
    if (!porcentaje_escrito(tope_->text())) return aviso("Datos inválidos", "El tope de descuento debe estar entre 0 y 100");
    accept();
}

}  // namespace varnel
