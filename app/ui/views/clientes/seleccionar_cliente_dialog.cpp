/*
 * Loads the active customers once, keeps them sorted in memory and redraws the list from that copy
 * each time the search text changes. List rows store a position in the vector, not a customer, so
 * whatever reorders the vector must be followed by filtrar. Accepting copies the current row's
 * customer into the result, and rejecting empties it.
 */
#include "ui/views/clientes/seleccionar_cliente_dialog.h"

#include <algorithm>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "domain/exceptions/errores.h"
#include "ui/busqueda.h"
#include "ui/mensajes.h"
#include "ui/resources/sombra_modal.h"
#include "ui/views/clientes/cliente_form_dialog.h"
#include "ui/widgets/selector_de_lista.h"

namespace varnel {

namespace {

// Holds the row's index in clientes_, which differs from the row number once a filter hides
// customers.
constexpr int ROL_INDICE = Qt::UserRole;

QString texto_fila(const Cliente& c) {
    QString texto = QString::fromStdString(c.razon_social);
    if (c.nro_doc && !c.nro_doc->empty()) {
        texto += QStringLiteral(" — ") + QString::fromStdString(c.tipo_doc) + QLatin1Char(' ') +
                 QString::fromStdString(*c.nro_doc);
    }
    return texto;
}

}  // namespace

SeleccionarClienteDialog::SeleccionarClienteDialog(ClienteService& cliente_service, const Usuario& usuario,
                                                   QWidget* parent)
    : QDialog(parent),
      ejecutar_formulario([](ClienteFormDialog& d) { return d.exec() == QDialog::Accepted; }),
      servicio_(cliente_service),
      usuario_(usuario) {
    clientes_ = servicio_.listar(usuario_);
    std::erase_if(clientes_, [](const Cliente& c) { return !c.activo; });
    ordenar();

    setWindowTitle(QStringLiteral("Seleccionar cliente"));
    setMinimumSize(360, 420);
    aplicar_sombra_modal(this);

    const PartesSelector partes = armar_selector_de_lista(
        this, QStringLiteral("Buscar cliente..."),
        [this] {
            nuevo_ = new QPushButton(QStringLiteral("Nuevo cliente"), this);
            nuevo_->setAutoDefault(false);
            return nuevo_;
        },
        [this] { filtrar(); }, [this] { aceptar(); });
    // These members must be set before filtrar runs below, since it reads the search box and fills
    // the list.
    busqueda_ = partes.busqueda;
    lista_ = partes.lista;
    ok_ = partes.ok;
    connect(nuevo_, &QPushButton::clicked, this, &SeleccionarClienteDialog::nuevo);

    filtrar();
    busqueda_->setFocus();
}

void SeleccionarClienteDialog::ordenar() {
    std::stable_sort(clientes_.begin(), clientes_.end(), [](const Cliente& a, const Cliente& b) {
        // The default customer sorts first whatever its name; the names decide only between two
        // customers with the same flag.
        if (a.es_predeterminado != b.es_predeterminado) return a.es_predeterminado;
        return a.razon_social < b.razon_social;  // UTF-8 bytes compare in code-point order
    });
}

void SeleccionarClienteDialog::filtrar() {
    const QString consulta = busqueda_->text();
    lista_->clear();
    for (int i = 0; i < static_cast<int>(clientes_.size()); ++i) {
        if (!coincide_busqueda(consulta, {QString::fromStdString(clientes_[i].razon_social)})) continue;
        auto* fila = new QListWidgetItem(texto_fila(clientes_[i]), lista_);
        fila->setData(ROL_INDICE, i);
    }
    // Selecting the first match lets the user type and accept without touching the list.
    if (lista_->count() > 0) lista_->setCurrentRow(0);
}

void SeleccionarClienteDialog::aceptar() {
    // Cleared first, so accepting with no current row returns none and not an earlier choice.
    seleccionado_.reset();
    if (const QListWidgetItem* fila = lista_->currentItem()) {
        seleccionado_ = clientes_[static_cast<std::size_t>(fila->data(ROL_INDICE).toInt())];
    }
    accept();
}

void SeleccionarClienteDialog::reject() {
    seleccionado_.reset();
    QDialog::reject();
}

void SeleccionarClienteDialog::nuevo() {
    ClienteFormDialog form(std::nullopt, this);
    if (!ejecutar_formulario(form)) return;
    Cliente creado;
    try {
        creado = servicio_.crear(usuario_, form.datos());
    } catch (const DomainError& e) {
        mensajes().advertencia(this, QStringLiteral("No se pudo crear el cliente"), QString::fromStdString(e.mensaje()));
        return;
    }
    clientes_.push_back(creado);
    ordenar();
    // Clearing the box would otherwise trigger filtrar by signal; it is called once by hand below.
    // The search must be emptied, or the new customer could be filtered out of the list.
    busqueda_->blockSignals(true);
    busqueda_->clear();
    busqueda_->blockSignals(false);
    filtrar();
    // Sorting moved the new customer to an unknown position, so its row is found again by id.
    for (int r = 0; r < lista_->count(); ++r) {
        if (clientes_[static_cast<std::size_t>(lista_->item(r)->data(ROL_INDICE).toInt())].id == creado.id) {
            lista_->setCurrentRow(r);
        }
    }
}

}  // namespace varnel
