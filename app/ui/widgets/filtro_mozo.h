#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "domain/entities/mozo.h"
#include "domain/entities/venta.h"

class QComboBox;
class QWidget;

namespace varnel {

// The "Mozo" filter list shared by the sales list and the reports' sales tab.

// The first entry of every waiter filter list; its value is the empty text.
inline constexpr const char* ETIQUETA_TODOS_LOS_MOZOS = "Todos los mozos";
// The value of the entry "Sin mozo": sales that no waiter served.
inline constexpr const char* FILTRO_SIN_MOZO = "sin_mozo";

struct OpcionMozo {
    QString valor;  // FILTRO_SIN_MOZO or the waiter's id in decimal
    QString etiqueta;

    friend bool operator==(const OpcionMozo&, const OpcionMozo&) = default;
};

// "Sin mozo", then one option per waiter in the order given (" (inactivo)" after an inactive one).
std::vector<OpcionMozo> opciones_mozos(const std::vector<Mozo>& mozos);

// Refills `combo` with "Todos los mozos" and the options without emitting any change, keeping the
// chosen value when it is still offered (else the first entry).
void poblar_combo_mozos(QComboBox& combo, const std::vector<OpcionMozo>& opciones);

// The sales of the chosen value, in their order: empty keeps all, FILTRO_SIN_MOZO those without a
// waiter, any other value those of that waiter id.
std::vector<Venta> filtrar_por_mozo(const std::vector<Venta>& ventas, const QString& valor);
// Whether a sale served by `mozo_id` (none: no waiter) passes the chosen value, as above.
bool pasa_filtro_mozo(const std::optional<int64_t>& mozo_id, const QString& valor);

// Lets a filter list ask for the width of `caracteres` characters instead of its longest entry,
// grow when the row has room and keep a fixed height; its drop-down shows every entry whole.
void ajustar_combo_a_pantallas_chicas(QComboBox& combo, int caracteres = 12);

// A new filter list, already fitted for small screens.
QComboBox* combo_filtro(QWidget* parent);

}  // namespace varnel
