#pragma once

#include <QListWidget>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace varnel {

// Short list of (id, text) rows that a click anywhere on a row marks or unmarks: "☐  text",
// or "☑  text" in bold when marked. At most 88 px high.
QListWidget* _lista_checkable(const std::vector<std::pair<int64_t, QString>>& items,
                              QWidget* parent = nullptr);

// Marks exactly the rows whose id is in `ids`.
void _marcar(QListWidget* lista, const std::vector<int64_t>& ids);

// Ids of the marked rows in row order, hidden rows included.
std::vector<int64_t> _ids_marcados(const QListWidget* lista);

// Hides the rows whose text does not match `texto` by coincide_busqueda; an empty
// text shows every row. Marks are kept.
void _filtrar_lista(QListWidget* lista, const QString& texto);

// Whether a row is marked, and a toggle as a click does it.
bool esta_marcado(const QListWidgetItem* item);
void alternar_marca(QListWidgetItem* item);

}  // namespace varnel
