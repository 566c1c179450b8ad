#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <QString>
#include <QStringList>

#include "domain/entities/enums.h"
#include "domain/entities/stock_movimiento.h"
#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/decimal.h"
#include "services/estado_stock_compartido.h"

namespace varnel {

// Texts and tables shared by the stock screen's tabs and its history dialog.

// Three decimals for a weighable product ("1.250"); otherwise the whole part cut toward zero
// (2.7 -> "2", -0.5 -> "0").
QString texto_cantidad(const Decimal& cantidad, bool es_pesable);

// The movement's quantity with "-" for an outgoing kind and "+" otherwise; an annulment takes
// the sign of the change it made (its stock after against its stock before).
QString texto_cantidad_con_signo(const StockMovimiento& movimiento, bool es_pesable);

// "unidad" -> "Unidad", "KG" -> "Kg".
QString texto_unidad(const std::string& unidad_medida);

// How one stock state is shown: filter option and cell label, counter, colour.
struct EstiloEstadoStock {
    std::string_view valor;  // EstadoStock value
    std::string_view emoji;
    std::string_view contador;
    std::string_view color;
};

// In the order of the counters and of the state filter.
inline constexpr std::array<EstiloEstadoStock, 4> ESTILOS_ESTADO_STOCK{{
    {"normal", "🟢", "Stock normal: ", "#16a34a"},
    {"bajo", "🟡", "Stock bajo: ", "#b45309"},
    {"sin_stock", "🔴", "Sin stock: ", "#dc2626"},
    {"negativo", "⚫", "Stock negativo: ", "#1e293b"},
}};

// The style of a stored state value; none for an unknown one.
const EstiloEstadoStock* estilo_estado_stock(std::string_view valor);

// The direction's motives in order ("ingreso" or "egreso").
QStringList motivos_de_direccion(const QString& direccion);

// The kind a motive registers: "Merma" and "Rotura" their own; none lets the service choose.
std::optional<TipoMovimientoStock> tipo_de_motivo(const QString& motivo);

// The indicator's line and whether it is drawn as a warning.
struct TextoEstadoCompartido {
    QString texto;
    bool advertencia = false;
};
TextoEstadoCompartido texto_estado_compartido(const EstadoStockCompartido& estado, FechaHoraLocal ahora);

// Amber of the shared-stock indicator and notice.
inline constexpr const char* COLOR_ADVERTENCIA_STOCK = "#d97706";

}  // namespace varnel
