#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <QDate>
#include <QString>

#include "domain/value_objects/decimal.h"

class QDateEdit;
class QDialogButtonBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class QTableWidgetItem;
class QVBoxLayout;
class QWidget;

namespace varnel {

// Builders shared by the list screens of the settings tabs (users, roles) and their forms.

// Lays `vista` out as one card (property "card" = "true"; outer margins 24, card margins 20,
// spacing 12) and answers the card's layout.
QVBoxLayout* tarjeta_de_gestion(QWidget* vista);

// A read-only, whole-row-selection table with alternating colours, no row header and rows of
// 32 px. Column `estirada` stretches; the widths give the fixed columns (-1 = left as is).
QTableWidget* tabla_de_gestion(const QStringList& columnas, int estirada, const std::vector<int>& anchos_fijos,
                               QWidget* parent);
// The same look on a table over a model of its own, whose columns it already has.
void preparar_tabla_de_gestion(QTableView* tabla, int estirada, const std::vector<int>& anchos_fijos);

// A push button with an icon of the given colour; an empty object name leaves it unset.
QPushButton* boton_con_icono(const QString& texto, std::string_view icono, const QString& color,
                             const QString& objeto = QString(), QWidget* parent = nullptr);

// The first cell of a row, carrying the record id.
QTableWidgetItem* celda_con_id(const QString& texto, int64_t id);

// An icon button of a row's actions: 30 x 30, frameless, its tooltip and accessible name
// "<accion>: <nombre>".
QPushButton* boton_accion_fila(const QString& accion, const QString& nombre, std::string_view icono,
                               const QString& color, QWidget* parent);

// "Dar de baja" (close, red) for an active record, else "Reactivar" (play_arrow, green).
QPushButton* boton_estado_fila(bool activo, const QString& nombre, QWidget* parent);

// Puts `botones` (children of the widget `crear` makes) side by side in the cell, margins 4, 2,
// 4, 2, spacing 4, then a stretch. `crear` receives the cell's widget.
void celda_de_acciones(QTableWidget* tabla, int fila, int columna,
                       const std::function<std::vector<QPushButton*>(QWidget*)>& crear);

// The `indice`-th button of the actions cell; nullptr when there is none.
QPushButton* boton_de_celda(const QTableWidget* tabla, int fila, int columna, int indice);

// The id carried by the selected row, if any.
std::optional<int64_t> id_seleccionado(const QTableWidget* tabla);

// The bar of a list screen added to `tarjeta`: the search field (placeholder, search icon in
// "#475569" at its start) stretching, then `nuevo`. Answers the field.
QLineEdit* barra_de_busqueda(QVBoxLayout* tarjeta, const QString& placeholder, QPushButton* nuevo, QWidget* parent);

// The footer of a list whose records are deactivated and reactivated: "Editar", "Dar de baja"
// and "Reactivar" at the left, added to `tarjeta`.
struct BotonesDeEstado {
    QPushButton* editar;
    QPushButton* baja;
    QPushButton* reactivar;
};
BotonesDeEstado pie_editar_baja_reactivar(QVBoxLayout* tarjeta, QWidget* parent);

// A date field with its calendar, shown as "dd/MM/yyyy".
QDateEdit* campo_fecha(const QDate& fecha, QWidget* parent);

// The sort key of a cell showing "dd/MM/yyyy HH:mm"; none when the text is not such a time.
std::optional<Decimal> clave_fecha_hora(const QString& texto);

// Width of a column of identity documents: room for a whole "CUIT 20-12345678-9".
inline constexpr int ANCHO_COLUMNA_DOCUMENTO = 160;

// A one-pixel horizontal rule; its colour comes from the style sheet, so it follows dark mode.
QFrame* regla_horizontal(QWidget* parent);

// OK and Cancel, OK carrying the "save" icon in "#475569".
QDialogButtonBox* botones_guardar_cancelar(QWidget* parent);

}  // namespace varnel
