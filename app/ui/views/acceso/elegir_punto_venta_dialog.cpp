/*
 * Shows a modal list of points of sale and returns the entry picked for this terminal. Rows are
 * added in the order of `opciones_`, so a row number is also the index of its option; both must
 * stay in step. Selection changes update the OK button through `opcion_elegida`, which also
 * supplies the result after acceptance.
 */
#include "ui/views/acceso/elegir_punto_venta_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "ui/resources/sombra_modal.h"

namespace varnel {

ElegirPuntoVentaDialog::ElegirPuntoVentaDialog(std::vector<OpcionPuntoVenta> opciones, QWidget* parent)
    : QDialog(parent), opciones_(std::move(opciones)) {
    setWindowTitle(QStringLiteral("Punto de venta de esta terminal"));
    setModal(true);
    setMinimumWidth(420);
    aplicar_sombra_modal(this);

    auto* layout = new QVBoxLayout(this);
    auto* texto = new QLabel(QStringLiteral("Elegí el punto de venta y el depósito que va a usar esta PC. "
                                            "Se crean en el portal web y cada terminal necesita los suyos."),
                             this);
    texto->setWordWrap(true);
    layout->addWidget(texto);

    lista_ = new QComboBox(this);
    // A combo box uses a QStandardItemModel by default, and its items are what allow single rows
    // to be disabled.
    auto* modelo = qobject_cast<QStandardItemModel*>(lista_->model());
    int primera_libre = -1;
    for (size_t i = 0; i < opciones_.size(); ++i) {
        lista_->addItem(texto_opcion(opciones_[i]));
        const int fila = static_cast<int>(i);
        if (opciones_[i].en_uso) {
            if (modelo) modelo->item(fila)->setEnabled(false);
        } else if (primera_libre < 0) {
            // Keeps the first free row only: with entries in use, free, free the result is 1.
            primera_libre = fila;
        }
    }
    // Overrides the row the combo box selects by itself when its first item is added. With no
    // options, or all of them in use, -1 leaves nothing selected and OK disabled.
    lista_->setCurrentIndex(primera_libre);
    layout->addWidget(lista_);

    botones_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(botones_);
    connect(botones_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lista_, &QComboBox::currentIndexChanged, this, [this] { actualizar_ok(); });
    // The initial selection was made before the connection above, so the button needs this first
    // update.
    actualizar_ok();
}

std::optional<OpcionPuntoVenta> ElegirPuntoVentaDialog::elegir(const std::vector<OpcionPuntoVenta>& opciones,
                                                              QWidget* parent) {
    ElegirPuntoVentaDialog dialogo(opciones, parent);
    if (dialogo.exec() != QDialog::Accepted) return std::nullopt;
    // Returns a copy, since the dialog and its options are destroyed on leaving this function.
    return dialogo.opcion_elegida();
}

std::optional<OpcionPuntoVenta> ElegirPuntoVentaDialog::opcion_elegida() const {
    const int fila = lista_->currentIndex();
    if (fila < 0 || fila >= static_cast<int>(opciones_.size())) return std::nullopt;
    // Disabling a row only stops the user; code can still select it through `lista()`, so the
    // option itself is tested again.
    if (opciones_[static_cast<size_t>(fila)].en_uso) return std::nullopt;
    return opciones_[static_cast<size_t>(fila)];
}

QString ElegirPuntoVentaDialog::texto_opcion(const OpcionPuntoVenta& opcion) {
    // A missing depot name and an empty one both show "sin depósito".
    const bool con_deposito = opcion.deposito_nombre && !opcion.deposito_nombre->empty();
    QString texto = QStringLiteral("Punto de venta %1 — %2")
                        .arg(opcion.punto_venta)
                        .arg(con_deposito ? QString::fromStdString(*opcion.deposito_nombre)
                                          : QStringLiteral("sin depósito"));
    if (opcion.en_uso) texto += QStringLiteral(" (en uso por otra terminal)");
    return texto;
}

QPushButton* ElegirPuntoVentaDialog::boton_ok() const { return botones_->button(QDialogButtonBox::Ok); }

void ElegirPuntoVentaDialog::actualizar_ok() { boton_ok()->setEnabled(opcion_elegida().has_value()); }

}  // namespace varnel
