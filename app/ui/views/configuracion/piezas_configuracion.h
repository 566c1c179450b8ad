#pragma once

#include <array>
#include <initializer_list>
#include <utility>

#include <QString>

class QFormLayout;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace varnel {

// Constants and layout pieces shared by the tabs of the settings screen.

// Stored value and label of the ARCA environments.
struct AmbienteArca {
    const char* valor;
    const char* etiqueta;
};
inline constexpr std::array<AmbienteArca, 2> _AMBIENTES{{
    {"homologacion", "Homologación"},
    {"produccion", "Producción"},
}};

// First entry of the printer list; stands for no printer.
inline constexpr const char* _SIN_IMPRESORA = "Seleccione una impresora";

// Paper width label and characters per line.
struct AnchoTicket {
    const char* etiqueta;
    int caracteres;
};
inline constexpr std::array<AnchoTicket, 2> _ANCHOS_TICKET{{{"58mm", 32}, {"80mm", 48}}};

// Id, label and colour of the stock bands, in this order.
struct CategoriaStock {
    const char* id;
    const char* etiqueta;
    const char* color;
};
inline constexpr std::array<CategoriaStock, 3> _CATEGORIAS_STOCK{{
    {"bajo", "Stock bajo", "#dc2626"},
    {"revisar", "Stock a revisar", "#eab308"},
    {"optimo", "Stock óptimo", "#16a34a"},
}};

// The tab's content in a frameless scroll area that resizes it to the width, so that a tall tab
// does not impose its height on the window.
QScrollArea* _envolver_en_scroll(QWidget* contenido);

// The row and, 4 px under it, a word-wrapped help text.
QWidget* _envolver_con_ayuda(QWidget* fila, const QString& ayuda);

// A card whose bold header button folds and unfolds `contenido`; it starts open. The first label
// inside the content that repeats the title is hidden.
QFrame* _tarjeta_colapsable(const QString& titulo, QWidget* contenido);

// A card frame (property card = "true") with its layout; margins 20 and spacing 12 unless given.
std::pair<QFrame*, QVBoxLayout*> tarjeta_configuracion(QWidget* parent, int margen = 20, int espaciado = 12);

// The one card of a tab, at the top of `pestana` (which it lays out); answers the card and its
// layout.
std::pair<QFrame*, QVBoxLayout*> tarjeta_de_pestana(QWidget* pestana, int margen = 20, int espaciado = 12);

// The form layout of the settings cards: fields grow, 12 px between label and field.
QFormLayout* formulario_configuracion(int espaciado_vertical = 10);

// A section title (object name "Etiqueta").
QLabel* titulo_configuracion(const QString& texto, QWidget* parent);

// A word-wrapped help text (object name "DescripcionModulo").
QLabel* ayuda_configuracion(const QString& texto, QWidget* parent);

// "Guardar cambios" with the save icon (object name "BotonPrimario").
QPushButton* boton_guardar_cambios(QWidget* parent);

// The widgets side by side without margins; `estirar_final` pushes them to the left.
QWidget* en_fila(std::initializer_list<QWidget*> widgets, QWidget* parent, bool estirar_final = false);

// A test's result field: word-wrapped, always plain text, selectable.
QLabel* campo_resultado_prueba(QWidget* parent);

// A UTF-8 constant as a QString.
QString texto_utf8(const char* texto);

}  // namespace varnel
