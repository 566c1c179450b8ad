#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include <QDialog>
#include <QString>

#include "domain/value_objects/decimal.h"
#include "ui/views/catalogo/opcion_producto_menu.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace varnel {

// The large picker of the products a per-person menu includes: search, family and
// marked-or-not filters, bulk marking of the visible rows and a live summary. Marks ids in
// memory only; the caller takes `ids_seleccionados()` when it is accepted.
class SeleccionProductosMenuDialog : public QDialog {
    Q_OBJECT
public:
    static inline const QString _MOSTRAR_TODOS = QStringLiteral("todos");
    static inline const QString _MOSTRAR_MARCADOS = QStringLiteral("marcados");
    static inline const QString _MOSTRAR_SIN_MARCAR = QStringLiteral("sin_marcar");

    SeleccionProductosMenuDialog(std::vector<OpcionProductoMenu> opciones, const std::vector<int64_t>& marcados,
                                 const QString& nombre_menu = QString(),
                                 std::optional<Decimal> precio_menu = std::nullopt, QWidget* parent = nullptr);

    // The marked ids in the order of the options given.
    std::vector<int64_t> ids_seleccionados() const;
    // Rich text of the summary panel.
    QString texto_resumen() const;

private:
    void alternar_fila(int fila);
    // Marks (or unmarks) the product of every row not hidden.
    void marcar_visibles(bool marcar);
    void quitar_todos();
    void pintar_fila(int fila);
    void ordenar(int columna, Qt::SortOrder orden);
    void _despues_de_cambiar();
    void _aplicar_filtros();
    void actualizar_contador();
    int64_t id_de_fila(int fila) const;
    const OpcionProductoMenu* opcion(int64_t id) const;

    std::vector<OpcionProductoMenu> opciones_;
    std::set<int64_t> marcados_;
    std::optional<Decimal> precio_menu_;
    QLineEdit* busqueda_;
    QComboBox* familia_;
    QComboBox* mostrar_;
    QLabel* contador_;
    QTableWidget* tabla_;
    QLabel* resumen_;
};

}  // namespace varnel
