/*
 * Serves a table from two callbacks: one hands out ids in slices, the other builds the cells for a
 * page of ids. reiniciar takes the first slice, then a zero-interval timer calls agregar, which
 * arms it again until a short slice marks the end and completada is emitted. The view's fetchMore
 * and completar use agregar too, so all of them share completa_. Cells are built on demand by
 * celda; paginas_ and construidas_ hold the same page numbers and must change together.
 */
#include "ui/widgets/lista_perezosa.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "log/log.h"

namespace varnel {

namespace {

// The source's next ids; a failure (the data base) ends the list where it stands, logged.
std::vector<int64_t> pedir_ids(const ModeloListaPerezosa::Fuente& fuente, std::size_t maximo) {
    // Callers take fewer ids than they asked for as the end, so an empty answer completes the
    // list.
    if (!fuente.siguientes) return {};
    try {
        return fuente.siguientes(maximo);
    } catch (const std::exception& e) {
        log_excepcion(e, "No se pudieron leer más filas de la lista");
        return {};
    }
}

}  // namespace

ModeloListaPerezosa::ModeloListaPerezosa(QStringList columnas, QObject* parent)
    : QAbstractTableModel(parent), columnas_(std::move(columnas)) {
    // One shot per slice: agregar starts it again, and other events get their turn in between.
    seguir_.setSingleShot(true);
    seguir_.setInterval(0);
    connect(&seguir_, &QTimer::timeout, this, [this] { agregar(TRAMO); });
}

void ModeloListaPerezosa::reiniciar(Fuente fuente) {
    seguir_.stop();
    beginResetModel();
    fuente_ = std::move(fuente);
    ids_ = pedir_ids(fuente_, PRIMER_TRAMO);
    // 100 ids complete the list at once; exactly 128 do not, and the next slice, coming back
    // empty, ends it.
    completa_ = ids_.size() < PRIMER_TRAMO;
    paginas_.clear();
    construidas_.clear();
    endResetModel();
    if (completa_)
        emit completada();
    else
        seguir_.start();
}

void ModeloListaPerezosa::agregar(std::size_t maximo) {
    // completar can leave the timer armed by an earlier slice. That late call stops here, so
    // completada is not emitted a second time.
    if (completa_) return;
    std::vector<int64_t> nuevos = pedir_ids(fuente_, maximo);
    completa_ = nuevos.size() < maximo;
    if (!nuevos.empty()) {
        const int desde = static_cast<int>(ids_.size());
        // The last row is inclusive: with 128 ids held and 300 new ones, rows 128 to 427 are
        // announced.
        beginInsertRows(QModelIndex(), desde, desde + static_cast<int>(nuevos.size()) - 1);
        ids_.insert(ids_.end(), nuevos.begin(), nuevos.end());
        // The last page may have been built short.
        const int pagina = desde / FILAS_POR_PAGINA;
        // Full slices of 128 and 8192 are multiples of 64, so they end on a page boundary. With
        // other sizes, say 100 rows held, page 1 would have been built with 36 rows and must go
        // before endInsertRows makes views ask for data.
        if (paginas_.erase(pagina)) std::erase(construidas_, pagina);
        endInsertRows();
    }
    if (completa_)
        emit completada();
    else
        seguir_.start();
}

void ModeloListaPerezosa::completar() {
    // The loop also ends when the source fails, because pedir_ids then returns no ids.
    seguir_.stop();
    while (!completa_) agregar(TRAMO);
}

void ModeloListaPerezosa::olvidar_filas() {
    paginas_.clear();
    construidas_.clear();
    // Views keep showing the old cells until told of a change; the ids and their order stay as
    // they are.
    if (!ids_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

std::optional<int64_t> ModeloListaPerezosa::id_en(int fila) const {
    if (fila < 0 || fila >= rowCount()) return std::nullopt;
    return ids_[static_cast<std::size_t>(fila)];
}

std::optional<int> ModeloListaPerezosa::fila_de(int64_t id) const {
    const auto it = std::find(ids_.begin(), ids_.end(), id);
    if (it == ids_.end()) return std::nullopt;
    return static_cast<int>(it - ids_.begin());
}

int ModeloListaPerezosa::rowCount(const QModelIndex& padre) const {
    return padre.isValid() ? 0 : static_cast<int>(ids_.size());
}

int ModeloListaPerezosa::columnCount(const QModelIndex& padre) const {
    return padre.isValid() ? 0 : static_cast<int>(columnas_.size());
}

// Row 200 is in page 3 (ids 192 to 255) at offset 8. The pointer is valid only until its page is
// dropped, so it must not be kept across calls that build or forget pages.
ModeloListaPerezosa::Celda* ModeloListaPerezosa::celda(int fila, int columna) const {
    if (fila < 0 || fila >= rowCount() || columna < 0 || columna >= columnCount()) return nullptr;
    const int numero = fila / FILAS_POR_PAGINA;
    auto it = paginas_.find(numero);
    if (it == paginas_.end()) {
        const auto desde = static_cast<std::size_t>(numero) * FILAS_POR_PAGINA;
        const auto hasta = std::min(ids_.size(), desde + FILAS_POR_PAGINA);
        const std::vector<int64_t> ids(ids_.begin() + static_cast<std::ptrdiff_t>(desde),
                                       ids_.begin() + static_cast<std::ptrdiff_t>(hasta));
        std::vector<Fila> filas;
        try {
            if (fuente_.filas) filas = fuente_.filas(ids);
        } catch (const std::exception& e) {
            // Shown empty; built again when next shown.
            log_excepcion(e, "No se pudieron leer las filas {} a {} de la lista", desde, hasta);
            return nullptr;
        }
        // Keeps the indexing below within bounds when the source returns too few rows; the missing
        // ones have no cells.
        filas.resize(ids.size());
        // Makes room before adding, so at most 64 pages (4096 rows) stay built. The page built
        // first goes, however recently it was shown, along with ticks that setData left in it.
        if (construidas_.size() == PAGINAS_GUARDADAS) {
            paginas_.erase(construidas_.front());
            construidas_.pop_front();
        }
        it = paginas_.emplace(numero, std::move(filas)).first;
        construidas_.push_back(numero);
    }
    Fila& f = it->second[static_cast<std::size_t>(fila % FILAS_POR_PAGINA)];
    return static_cast<std::size_t>(columna) < f.size() ? &f[static_cast<std::size_t>(columna)] : nullptr;
}

QVariant ModeloListaPerezosa::data(const QModelIndex& indice, int rol) const {
    if (!indice.isValid()) return {};
    // Answered before celda is called, so reading an id does not build a page.
    if (rol == Qt::UserRole) return indice.column() == 0 ? QVariant::fromValue<qlonglong>(*id_en(indice.row())) : QVariant();
    const Celda* c = celda(indice.row(), indice.column());
    if (!c) return {};
    switch (rol) {
        // A cell with a check box shows no text, even if texto is filled.
        case Qt::DisplayRole: return c->marcada ? QVariant() : QVariant(c->texto);
        case Qt::DecorationRole: return c->icono;
        case Qt::ForegroundRole: return c->color;
        case Qt::TextAlignmentRole: return c->alineacion;
        case Qt::FontRole: return c->fuente;
        case Qt::CheckStateRole: return c->marcada ? QVariant(*c->marcada ? Qt::Checked : Qt::Unchecked) : QVariant();
        default: return {};
    }
}

bool ModeloListaPerezosa::setData(const QModelIndex& indice, const QVariant& valor, int rol) {
    if (rol != Qt::CheckStateRole || !indice.isValid()) return false;
    Celda* c = celda(indice.row(), indice.column());
    if (!c || !c->marcada) return false;
    const bool marcada = valor.toInt() == Qt::Checked;
    // Shown as asked until the row is built again.
    c->marcada = marcada;
    emit dataChanged(indice, indice, {Qt::CheckStateRole});
    // The tick is only changed in the built page; storing it is up to whoever receives this
    // signal. The cell pointer is not used after the signals, since a receiver may call
    // olvidar_filas and drop the page.
    emit marca_cambiada(indice.row(), indice.column(), marcada);
    return true;
}

Qt::ItemFlags ModeloListaPerezosa::flags(const QModelIndex& indice) const {
    if (!indice.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Asking for flags may build the row's page, since only the cell tells whether it has a check
    // box.
    if (const Celda* c = celda(indice.row(), indice.column()); c && c->marcada) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ModeloListaPerezosa::headerData(int seccion, Qt::Orientation orientacion, int rol) const {
    if (orientacion == Qt::Horizontal && rol == Qt::DisplayRole && seccion >= 0 && seccion < columnas_.size())
        return columnas_[seccion];
    return QAbstractTableModel::headerData(seccion, orientacion, rol);
}

bool ModeloListaPerezosa::canFetchMore(const QModelIndex& padre) const { return !padre.isValid() && !completa_; }

void ModeloListaPerezosa::fetchMore(const QModelIndex& padre) {
    // Takes a full slice at once without waiting for the timer, which agregar then starts again if
    // more may follow.
    if (!padre.isValid()) agregar(TRAMO);
}

}  // namespace varnel
