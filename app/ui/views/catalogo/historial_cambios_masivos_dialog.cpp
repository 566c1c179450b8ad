/*
 * A read-only browser of past mass price changes, with the batches on the left and the rows of the
 * selected one on the right. The constructor loads user names, builds the widgets, connects the
 * selection signal and only then calls cargar_lotes(), whose selection of the first row makes
 * on_lote_elegido() fill the table. The batch id travels between the two methods inside each list
 * item. Both reads pass the user to the service, and a DomainError from either becomes a warning.
 */
#include "ui/views/catalogo/historial_cambios_masivos_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "domain/exceptions/errores.h"
#include "infrastructure/fecha/fecha.h"
#include "services/precio_masivo_service.h"
#include "ui/mensajes.h"
#include "ui/resources/sombra_modal.h"
#include "ui/textos_fecha.h"
#include "ui/views/catalogo/cambio_precio_masivo_view.h"

namespace varnel {

namespace {
const QString TITULO_FALLO = QStringLiteral("No se pudo leer el historial");
}

HistorialCambiosMasivosDialog::HistorialCambiosMasivosDialog(PrecioMasivoService& service, const Usuario& usuario,
                                                             IUsuarioRepository& usuario_repo, QWidget* parent)
    : QDialog(parent), service_(service), usuario_(usuario) {
    setWindowTitle(QStringLiteral("Historial de cambios masivos de precio"));
    setModal(true);
    resize(980, 560);
    aplicar_sombra_modal(this);
    // Only active users are listed, so a batch made by someone no longer active has no entry here
    // and falls back to its number later.
    for (const Usuario& u : usuario_repo.listar_activos())
        if (u.id) nombres_[*u.id] = u.nombre_completo;

    auto* capa = new QVBoxLayout(this);
    auto* cuerpo = new QHBoxLayout();
    lotes_ = new QListWidget(this);
    lotes_->setMinimumWidth(260);
    cuerpo->addWidget(lotes_);
    auto* derecha = new QVBoxLayout();
    titulo_ = new QLabel(QStringLiteral("Elegí un lote para ver el detalle"), this);
    titulo_->setObjectName(QStringLiteral("TituloSeccion"));
    detalle_ = new QTableWidget(0, 5, this);
    detalle_->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Producto"), QStringLiteral("Tipo"),
                                         QStringLiteral("Precio anterior"), QStringLiteral("Precio nuevo")});
    detalle_->verticalHeader()->setVisible(false);
    detalle_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    detalle_->setAlternatingRowColors(true);
    // The product name, column 1, takes the spare width, while the other columns fit their
    // contents.
    for (int c = 0; c < 5; ++c)
        detalle_->horizontalHeader()->setSectionResizeMode(c, c == 1 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    derecha->addWidget(titulo_);
    derecha->addWidget(detalle_, 1);
    cuerpo->addLayout(derecha, 1);
    capa->addLayout(cuerpo, 1);
    auto* botones = new QDialogButtonBox(this);
    QPushButton* cerrar = botones->addButton(QStringLiteral("Cerrar"), QDialogButtonBox::RejectRole);
    capa->addWidget(botones);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
    // Must come before cargar_lotes(), or the initial selection would go unnoticed and the table
    // would start empty.
    connect(lotes_, &QListWidget::currentRowChanged, this, &HistorialCambiosMasivosDialog::on_lote_elegido);
    cargar_lotes();
}

void HistorialCambiosMasivosDialog::cargar_lotes() {
    std::vector<ResumenLote> lotes;
    try {
        // Only DomainError is caught; any other exception leaves the constructor.
        lotes = service_.listar_historial_lotes(usuario_);
    } catch (const DomainError& e) {
        mensajes().advertencia(this, TITULO_FALLO, QString::fromUtf8(e.what()));
        return;
    }
    if (lotes.empty()) {
        titulo_->setText(QStringLiteral("Todavía no se hicieron cambios masivos de precio."));
        return;
    }
    for (const ResumenLote& l : lotes) {
        const auto nombre = nombres_.find(l.usuario_id);
        // A user id of 7 without a known name is shown as "Usuario #7", so the batch still
        // appears.
        const QString quien = nombre != nombres_.end() ? QString::fromStdString(nombre->second)
                                                       : QStringLiteral("Usuario #%1").arg(l.usuario_id);
        // A default-constructed instant counts as no date and shows a dash; any other is converted
        // to local time first.
        const QString fecha = l.fecha == InstanteUtc{} ? QStringLiteral("—") : fecha_hora_texto(a_local(l.fecha));
        // Passing lotes_ as the parent both appends the item and gives the list ownership of it.
        auto* item = new QListWidgetItem(fecha + QStringLiteral("\n%1 cambio(s) · ").arg(l.cantidad) + quien, lotes_);
        // The id is kept out of the visible text under UserRole, where on_lote_elegido() reads it
        // back to ask for the rows.
        item->setData(Qt::UserRole, QString::fromStdString(l.lote_id));
    }
    // Safe to index because the empty case has already returned. It also triggers the first detail
    // read.
    lotes_->setCurrentRow(0);
}

void HistorialCambiosMasivosDialog::on_lote_elegido() {
    const QListWidgetItem* item = lotes_->currentItem();
    // There is no current item when the list has no current row, and then there is nothing to
    // load.
    if (!item) return;
    std::vector<CambioLote> filas;
    try {
        filas = service_.detalle_lote(usuario_, item->data(Qt::UserRole).toString().toStdString());
    } catch (const DomainError& e) {
        // Removes the previous batch's rows so they aren't taken for those of the batch that
        // failed to load.
        detalle_->setRowCount(0);
        mensajes().advertencia(this, TITULO_FALLO, QString::fromUtf8(e.what()));
        return;
    }
    titulo_->setText(QStringLiteral("%1 cambio(s) en este lote").arg(filas.size()));
    // Dropping to zero rows first deletes the old cells, so the new rows start out blank.
    detalle_->setRowCount(0);
    detalle_->setRowCount(int(filas.size()));
    for (int f = 0; f < int(filas.size()); ++f) {
        const CambioLote& c = filas[std::size_t(f)];
        // The order must match the header labels, and the two prices must stay last because the
        // alignment below starts at column 3. Any type other than COSTO is shown as "Venta".
        const QString textos[] = {QString::fromStdString(c.codigo_interno), QString::fromStdString(c.nombre),
                                  c.tipo == TipoHistorialPrecio::COSTO ? QStringLiteral("Costo") : QStringLiteral("Venta"),
                                  texto_dinero(c.precio_anterior), texto_dinero(c.precio_nuevo)};
        for (int col = 0; col < 5; ++col) {
            auto* celda = new QTableWidgetItem(textos[col]);
            if (col >= 3) celda->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the cell.
            detalle_->setItem(f, col, celda);
        }
    }
}

}  // namespace varnel
