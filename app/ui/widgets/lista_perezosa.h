#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QAbstractTableModel>
#include <QStringList>
#include <QTimer>
#include <QVariant>

namespace varnel {

// A table of records known by id, in the order of a search that may answer many thousands: the
// ids come first, a slice at a time (the first at once, the rest on idle turns of the event loop,
// or at once when the view scrolls past them or a caller needs them all), and a row's cells are
// built only when a view shows it, a page at a time. A source that fails ends the list (or leaves
// the page empty) and is logged; nothing escapes to the event loop.
class ModeloListaPerezosa : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Celda {
        QString texto{};
        QVariant icono{};       // Qt::DecorationRole
        QVariant color{};       // Qt::ForegroundRole
        QVariant alineacion{};  // Qt::TextAlignmentRole
        std::optional<bool> marcada{};  // a check box the user may tick
        QVariant fuente{};      // Qt::FontRole
    };
    using Fila = std::vector<Celda>;

    struct Fuente {
        // The next ids, at most `maximo`; fewer only once there are no more.
        std::function<std::vector<int64_t>(std::size_t maximo)> siguientes;
        // The rows of `ids`, one per id in their order (an empty row for one no longer there).
        std::function<std::vector<Fila>(const std::vector<int64_t>& ids)> filas;
    };

    // Ids taken at once when the list starts over, and in each later slice.
    static constexpr std::size_t PRIMER_TRAMO = 128;
    static constexpr std::size_t TRAMO = 8192;
    // Rows built together, and the pages kept built.
    static constexpr int FILAS_POR_PAGINA = 64;
    static constexpr std::size_t PAGINAS_GUARDADAS = 64;

    explicit ModeloListaPerezosa(QStringList columnas, QObject* parent = nullptr);

    // Starts over with `fuente`: its first slice of ids now, the rest in the background.
    void reiniciar(Fuente fuente);
    // Reads every id still to come now.
    void completar();
    bool completa() const { return completa_; }
    // Rows already built are built again when shown (the records changed).
    void olvidar_filas();

    const std::vector<int64_t>& ids() const { return ids_; }
    std::optional<int64_t> id_en(int fila) const;
    // The row of `id` among the ids known so far.
    std::optional<int> fila_de(int64_t id) const;

    int rowCount(const QModelIndex& padre = QModelIndex()) const override;
    int columnCount(const QModelIndex& padre = QModelIndex()) const override;
    QVariant data(const QModelIndex& indice, int rol = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& indice, const QVariant& valor, int rol = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;
    QVariant headerData(int seccion, Qt::Orientation orientacion, int rol = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& padre) const override;
    void fetchMore(const QModelIndex& padre) override;

signals:
    // The user ticked or unticked the check box of a cell.
    void marca_cambiada(int fila, int columna, bool marcada);
    // Every id is known.
    void completada();

private:
    // Appends up to `maximo` more ids.
    void agregar(std::size_t maximo);
    // The cell, its page built if it was not; null outside the table.
    Celda* celda(int fila, int columna) const;

    QStringList columnas_;
    Fuente fuente_;
    std::vector<int64_t> ids_;
    bool completa_ = true;
    QTimer seguir_;
    // Built pages by number, and the order they were built in (the oldest goes first).
    mutable std::map<int, std::vector<Fila>> paginas_;
    mutable std::deque<int> construidas_;
};

}  // namespace varnel
