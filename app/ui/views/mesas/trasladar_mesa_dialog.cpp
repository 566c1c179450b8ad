/*
 * Builds the table-picking dialog and turns the picked row into a table number. The constructor
 * reduces the salon once to the tables that can receive the move; after that each change of the
 * search text runs filtrar(), which rebuilds the visible rows from them. Row i of the list widget
 * and visibles_[i] describe the same table, and accept() relies on that to store the choice.
 * Callers read mesa_destino() and es_unificacion() after the dialog closes.
 */
#include "ui/views/mesas/trasladar_mesa_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/atajos.h"
#include "ui/resources/iconos.h"
#include "ui/resources/sombra_modal.h"

namespace varnel {

QString _texto_mesa(int numero) {
    return numero == 0 ? QStringLiteral("Mostrador") : QStringLiteral("Mesa %1").arg(numero);
}

TrasladarMesaDialog::TrasladarMesaDialog(int origen, const std::vector<EstadoMesa>& estados,
                                         const std::optional<QString>& item, QWidget* parent)
    : QDialog(parent) {
    for (const EstadoMesa& e : estados) {
        // With origin 5 and tables 5, 6 (waiting for payment) and 7, only 7 becomes a destination.
        if (e.numero == origen || e.a_pagar()) continue;
        destinos_.push_back(DestinoMesa{.numero = e.numero, .ocupada = e.ocupada});
    }

    setWindowTitle(QStringLiteral("Trasladar %1 a…").arg(item ? *item : _texto_mesa(origen)));
    setMinimumSize(340, 420);
    aplicar_sombra_modal(this);

    auto* raiz = new QVBoxLayout(this);
    ayuda_ = new QLabel(QStringLiteral("Elegí la mesa destino. Si está ocupada, %1 los que ya tiene (quedan marcados "
                                       "como «de %2»).")
                            .arg(item ? QStringLiteral("el ítem se suma a")
                                      : QStringLiteral("los ítems trasladados se unifican con"),
                                 _texto_mesa(origen)),
                        this);
    ayuda_->setWordWrap(true);
    raiz->addWidget(ayuda_);

    busqueda_ = new QLineEdit(this);
    busqueda_->setPlaceholderText(QStringLiteral("Nº de mesa…"));
    busqueda_->addAction(icon("search", 18, QStringLiteral("#475569")), QLineEdit::LeadingPosition);
    raiz->addWidget(busqueda_);

    lista_ = new QListWidget(this);
    // Roomy rows and a selection that reads in light and dark mode alike.
    lista_->setStyleSheet(QStringLiteral("QListWidget::item { padding: 6px 8px; }"
                                         "QListWidget::item:selected { background-color: #16a34a; color: #ffffff; }"));
    raiz->addWidget(lista_, 1);
    navegar_lista_con_flechas(busqueda_, lista_);

    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    trasladar_ = botones->button(QDialogButtonBox::Ok);
    trasladar_->setText(QStringLiteral("Trasladar"));
    trasladar_->setDefault(true);
    raiz->addWidget(botones);

    connect(busqueda_, &QLineEdit::textChanged, this, &TrasladarMesaDialog::filtrar);
    connect(botones, &QDialogButtonBox::accepted, this, &TrasladarMesaDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &TrasladarMesaDialog::reject);
    connect(lista_, &QListWidget::itemDoubleClicked, this, &TrasladarMesaDialog::accept);

    // The first fill is explicit: nothing has been typed yet, so textChanged has not fired.
    filtrar();
    busqueda_->setFocus();
}

void TrasladarMesaDialog::filtrar() {
    const QString texto = busqueda_->text().trimmed();
    visibles_.clear();
    lista_->clear();
    for (const DestinoMesa& d : destinos_) {
        // Matches part of the number: "1" keeps tables 1, 10 and 21. The counter is found by "0",
        // not by its word.
        if (!texto.isEmpty() && !QString::number(d.numero).contains(texto)) continue;
        visibles_.push_back(d);
        lista_->addItem(QStringLiteral("%1 — %2").arg(
            _texto_mesa(d.numero), d.ocupada ? QStringLiteral("Ocupada — se unifica") : QStringLiteral("Libre")));
    }
    // Preselects the first match, so that Enter after typing takes it. With no match there is no
    // current row and accept() does nothing.
    if (lista_->count() > 0) lista_->setCurrentRow(0);
}

void TrasladarMesaDialog::accept() {
    const int fila = lista_->currentRow();
    // Without a usable choice the dialog stays open. The selection is tested apart from the
    // current row because Ctrl+click can deselect a row that remains current.
    if (fila < 0 || fila >= static_cast<int>(visibles_.size()) || !lista_->currentItem()->isSelected()) return;
    elegido_ = visibles_[static_cast<std::size_t>(fila)];
    QDialog::accept();
}

void TrasladarMesaDialog::reject() {
    // Drops a choice left by an earlier accept, so that a dialog shown again and cancelled reports
    // no destination.
    elegido_.reset();
    QDialog::reject();
}

std::optional<int> TrasladarMesaDialog::mesa_destino() const {
    if (!elegido_) return std::nullopt;
    return elegido_->numero;
}

bool TrasladarMesaDialog::es_unificacion() const { return elegido_ && elegido_->ocupada; }

}  // namespace varnel
