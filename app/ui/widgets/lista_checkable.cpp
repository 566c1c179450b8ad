/*
 * Builds a list whose marks are item data and not Qt check states. Each row keeps its id, plain
 * text and mark under separate roles; poner_marca writes the mark and derives the visible text
 * from it, while reading and filtering use the roles and not what is shown. A click arrives
 * through itemClicked and takes the same path as a mark set from code.
 */
#include "ui/widgets/lista_checkable.h"

#include "ui/busqueda.h"

#include <QFont>
#include <algorithm>

namespace varnel {

namespace {

constexpr int ROL_ID = Qt::UserRole;
constexpr int ROL_TEXTO = Qt::UserRole + 1;
constexpr int ROL_MARCADO = Qt::UserRole + 2;

void poner_marca(QListWidgetItem* item, bool marcado) {
    item->setData(ROL_MARCADO, marcado);
    const QString glifo = marcado ? QStringLiteral("\u2611") : QStringLiteral("\u2610");
    // Rebuilt from the plain text each time, so repeated toggles do not pile up glyphs. ROL_TEXTO
    // must therefore be set before the first call.
    item->setText(glifo + QStringLiteral("  ") + item->data(ROL_TEXTO).toString());
    QFont f = item->font();
    f.setBold(marcado);
    item->setFont(f);
}

}  // namespace

bool esta_marcado(const QListWidgetItem* item) { return item->data(ROL_MARCADO).toBool(); }

void alternar_marca(QListWidgetItem* item) { poner_marca(item, !esta_marcado(item)); }

QListWidget* _lista_checkable(const std::vector<std::pair<int64_t, QString>>& items,
                              QWidget* parent) {
    auto* lista = new QListWidget(parent);
    // Rows are neither selected nor focused, but itemClicked is still emitted, and the marks need
    // nothing else.
    lista->setSelectionMode(QAbstractItemView::NoSelection);
    lista->setFocusPolicy(Qt::NoFocus);
    lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista->setTextElideMode(Qt::ElideRight);
    lista->setWordWrap(false);
    lista->setMaximumHeight(88);
    lista->viewport()->setCursor(Qt::PointingHandCursor);
    for (const auto& [id, texto] : items) {
        // Passing the list to the constructor appends the row and gives the list ownership of it.
        auto* item = new QListWidgetItem(lista);
        item->setData(ROL_ID, QVariant::fromValue<qlonglong>(id));
        item->setData(ROL_TEXTO, texto);
        poner_marca(item, false);
    }
    // Connected first, so a caller's handler of the click already sees the new mark.
    QObject::connect(lista, &QListWidget::itemClicked, lista, &alternar_marca);
    return lista;
}

void _marcar(QListWidget* lista, const std::vector<int64_t>& ids) {
    for (int i = 0; i < lista->count(); ++i) {
        QListWidgetItem* item = lista->item(i);
        const int64_t id = item->data(ROL_ID).toLongLong();
        // Ids without a row are ignored and duplicates change nothing. No itemClicked is emitted,
        // so click handlers do not run.
        poner_marca(item, std::find(ids.begin(), ids.end(), id) != ids.end());
    }
}

std::vector<int64_t> _ids_marcados(const QListWidget* lista) {
    std::vector<int64_t> ids;
    for (int i = 0; i < lista->count(); ++i) {
        const QListWidgetItem* item = lista->item(i);
        if (esta_marcado(item)) ids.push_back(item->data(ROL_ID).toLongLong());
    }
    return ids;
}

void _filtrar_lista(QListWidget* lista, const QString& texto) {
    for (int i = 0; i < lista->count(); ++i) {
        QListWidgetItem* item = lista->item(i);
        // Matches the stored text, so the glyph in front can never affect a search.
        item->setHidden(!coincide_busqueda(texto, {item->data(ROL_TEXTO).toString()}));
    }
}

}  // namespace varnel
