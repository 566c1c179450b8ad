/*
 * Builds the options of the waiter filter, fills and fits its combo, and applies the chosen value
 * to sales. The value travels as text: opciones_mozos writes it, poblar_combo_mozos stores it as
 * item data, and pasa_filtro_mozo parses it again for filtrar_por_mozo, so both ends must agree on
 * its form. Fitting is separate from filling: once a combo is fitted, rows inserted later widen
 * its drop-down by themselves.
 */
#include "ui/widgets/filtro_mozo.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QSignalBlocker>
#include <QSizePolicy>

namespace varnel {

namespace {

constexpr int HOLGURA_DESPLEGABLE = 48;

void ajustar_ancho_desplegable(QComboBox& combo) {
    const QFontMetrics metricas(combo.view()->font());
    int ancho = 0;
    for (int i = 0; i < combo.count(); ++i) ancho = std::max(ancho, metricas.horizontalAdvance(combo.itemText(i)));
    combo.view()->setMinimumWidth(ancho + HOLGURA_DESPLEGABLE);
}

}  // namespace

std::vector<OpcionMozo> opciones_mozos(const std::vector<Mozo>& mozos) {
    std::vector<OpcionMozo> opciones{{QString::fromUtf8(FILTRO_SIN_MOZO), QStringLiteral("Sin mozo")}};
    for (const Mozo& m : mozos) {
        QString etiqueta = QString::fromStdString(m.nombre);
        if (!m.activo) etiqueta += QStringLiteral(" (inactivo)");
        opciones.push_back({QString::number(m.id.value_or(0)), etiqueta});
    }
    return opciones;
}

void poblar_combo_mozos(QComboBox& combo, const std::vector<OpcionMozo>& opciones) {
    // Silences the combo alone; its model still emits rowsInserted, which the drop-down width
    // relies on.
    const QSignalBlocker bloqueo(combo);
    // Must be read before clear(), which drops the current entry and its data.
    const QString elegido = combo.currentData().toString();
    combo.clear();
    combo.addItem(QString::fromUtf8(ETIQUETA_TODOS_LOS_MOZOS), QString());
    for (const OpcionMozo& o : opciones) combo.addItem(o.etiqueta, o.valor);
    const int indice = combo.findData(elegido);
    combo.setCurrentIndex(indice >= 0 ? indice : 0);
}

std::vector<Venta> filtrar_por_mozo(const std::vector<Venta>& ventas, const QString& valor) {
    if (valor.isEmpty()) return ventas;
    std::vector<Venta> r;
    std::copy_if(ventas.begin(), ventas.end(), std::back_inserter(r),
                 [&](const Venta& v) { return pasa_filtro_mozo(v.mozo_id, valor); });
    return r;
}

bool pasa_filtro_mozo(const std::optional<int64_t>& mozo_id, const QString& valor) {
    if (valor.isEmpty()) return true;
    // Tested before the number is parsed, because this value is not numeric and would otherwise
    // match no sale.
    if (valor == QString::fromUtf8(FILTRO_SIN_MOZO)) return !mozo_id;
    bool ok = false;
    const qlonglong id = valor.toLongLong(&ok);
    // A value that is not a whole number, such as "12x", leaves ok false and passes no sale.
    return ok && mozo_id && *mozo_id == id;
}

void ajustar_combo_a_pantallas_chicas(QComboBox& combo, int caracteres) {
    combo.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo.setMinimumContentsLength(caracteres);
    combo.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    combo.view()->setTextElideMode(Qt::ElideNone);
    ajustar_ancho_desplegable(combo);
    // A repeated call only applies the settings and measures again; the property prevents a second
    // connection to the model.
    if (combo.property("ajuste_desplegable").toBool()) return;
    combo.setProperty("ajuste_desplegable", true);
    QComboBox* c = &combo;
    QObject::connect(combo.model(), &QAbstractItemModel::rowsInserted, &combo, [c] { ajustar_ancho_desplegable(*c); });
}

QComboBox* combo_filtro(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    ajustar_combo_a_pantallas_chicas(*combo);
    return combo;
}

}  // namespace varnel
