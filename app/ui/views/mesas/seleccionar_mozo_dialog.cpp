#include "ui/views/mesas/seleccionar_mozo_dialog.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/atajos.h"
#include "ui/resources/iconos.h"
#include "ui/resources/sombra_modal.h"

namespace varnel {

namespace {

constexpr int ROL_INDICE = Qt::UserRole;

QString plegado(const std::string& texto) { return QString::fromStdString(texto).toCaseFolded(); }

}  // namespace

SeleccionarMozoDialog::SeleccionarMozoDialog(std::vector<Mozo> mozos, QWidget* parent)
    : QDialog(parent), mozos_(std::move(mozos)) {
    std::stable_sort(mozos_.begin(), mozos_.end(),
                     [](const Mozo& a, const Mozo& b) { return plegado(a.nombre) < plegado(b.nombre); });

    setWindowTitle(QStringLiteral("Asignar mozo a la mesa"));
    setMinimumSize(340, 400);
    aplicar_sombra_modal(this);

    auto* raiz = new QVBoxLayout(this);
    busqueda_ = new QLineEdit(this);
    busqueda_->setPlaceholderText(QStringLiteral("Buscar mozo..."));
    busqueda_->addAction(icon("search", 18, QStringLiteral("#475569")), QLineEdit::LeadingPosition);
    raiz->addWidget(busqueda_);

    lista_ = new QListWidget(this);
    raiz->addWidget(lista_, 1);
    navegar_lista_con_flechas(busqueda_, lista_);

    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = botones->button(QDialogButtonBox::Ok);
    ok_->setDefault(true);
    raiz->addWidget(botones);

    connect(busqueda_, &QLineEdit::textChanged, this, &SeleccionarMozoDialog::filtrar);
    connect(botones, &QDialogButtonBox::accepted, this, &SeleccionarMozoDialog::aceptar);
    connect(botones, &QDialogButtonBox::rejected, this, &SeleccionarMozoDialog::reject);
    connect(lista_, &QListWidget::itemDoubleClicked, this, &SeleccionarMozoDialog::aceptar);

    filtrar();
    busqueda_->setFocus();
}

void SeleccionarMozoDialog::filtrar() {
    const QString consulta = busqueda_->text().trimmed().toCaseFolded();
    lista_->clear();
    for (int i = 0; i < static_cast<int>(mozos_.size()); ++i) {
        if (!consulta.isEmpty() && !plegado(mozos_[i].nombre).contains(consulta)) continue;
        auto* fila = new QListWidgetItem(QString::fromStdString(mozos_[i].nombre), lista_);
        fila->setData(ROL_INDICE, i);
    }
    if (lista_->count() > 0) lista_->setCurrentRow(0);
}

void SeleccionarMozoDialog::aceptar() {
    const QListWidgetItem* fila = lista_->currentItem();
    if (!fila) return;
    mozo_id_ = mozos_[static_cast<std::size_t>(fila->data(ROL_INDICE).toInt())].id;
    accept();
}

void SeleccionarMozoDialog::reject() {
    mozo_id_.reset();
    QDialog::reject();
}

}  // namespace varnel
