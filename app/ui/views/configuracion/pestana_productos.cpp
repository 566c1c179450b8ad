/*
 * Builds the settings page with two cards, one for the stock bands and one for the minimum margin,
 * each with its own save button. The cargar_ methods put a config section into the fields; a save
 * button reads the fields back into a new section and emits it, and storing it is left to the
 * receiver of the signal. The bands have to pass revisar_bandas_stock first, while the margin is
 * emitted without a further check. The bands are known by position alone: the same index means the
 * same band in _CATEGORIAS_STOCK, in campos_ and in the arrays built here.
 */
#include "ui/views/configuracion/pestana_productos.h"

#include <algorithm>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/mensajes.h"
#include "ui/views/configuracion/piezas_configuracion.h"
#include "ui/widgets/spin_decimal.h"

namespace varnel {

namespace {

QString comillas(const char* texto) { return QStringLiteral("\"") + texto_utf8(texto) + QStringLiteral("\""); }

QLabel* etiqueta_punto(const QString& texto, const QString& color, QWidget* parent) {
    auto* etiqueta = new QLabel(QStringLiteral("●  ") + texto, parent);
    etiqueta->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: 700; }").arg(color));
    return etiqueta;
}

// The spin box clamps to 0–999999, so a loaded value outside that range shows as the nearest
// bound, and the next save emits the bound instead of the loaded number.
QSpinBox* cantidad(QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(0, 999999);
    spin->setMinimumHeight(34);
    return spin;
}

}  // namespace

// Both ends belong to a band, and the index of a band picks its label for the message, so the
// caller must pass them in the order of _CATEGORIAS_STOCK. Gaps and the order of the bands among
// themselves are not checked: 0–5, 10–20 and 30–99 pass, although 6 to 9 fall in no band.
std::optional<RechazoBandasStock> revisar_bandas_stock(const std::array<std::pair<int, int>, 3>& bandas) {
    for (std::size_t i = 0; i < bandas.size(); ++i) {
        if (bandas[i].first > bandas[i].second) {
            return RechazoBandasStock{
                QStringLiteral("Valores inválidos"),
                comillas(_CATEGORIAS_STOCK[i].etiqueta) +
                    QStringLiteral(": el valor \"Desde\" no puede ser mayor que \"Hasta\".")};
        }
    }
    // The three possible pairs, each once; their order decides which clash is reported when
    // several bands overlap.
    static constexpr std::array<std::pair<std::size_t, std::size_t>, 3> PARES{{{0, 1}, {0, 2}, {1, 2}}};
    for (const auto& [a, b] : PARES) {
        // The shared part of two bands runs from the larger start to the smaller end. 0–10 and
        // 10–20 give 10 and 10, so they share the value 10 and are refused; 0–10 and 11–20 give 11
        // and 10, which is empty. This needs the loop above to have run first: a reversed band
        // such as 8–3 against 0–10 would give 8 and 3 and look free of overlap.
        const int desde = std::max(bandas[a].first, bandas[b].first);
        const int hasta = std::min(bandas[a].second, bandas[b].second);
        if (desde <= hasta) {
            return RechazoBandasStock{
                QStringLiteral("Rangos superpuestos"),
                QStringLiteral("Los rangos de ") + comillas(_CATEGORIAS_STOCK[a].etiqueta) + QStringLiteral(" y ") +
                    comillas(_CATEGORIAS_STOCK[b].etiqueta) +
                    QStringLiteral(" se superponen — ajustalos para que no compartan ningún valor.")};
        }
    }
    return std::nullopt;
}

PestanaProductos::PestanaProductos(QWidget* parent) : QWidget(parent) {
    auto* bloques = new QVBoxLayout(this);
    bloques->setContentsMargins(0, 0, 0, 0);
    bloques->setSpacing(16);

    auto [stock, caja_stock] = tarjeta_configuracion(this);
    caja_stock->addWidget(titulo_configuracion(QStringLiteral("Semáforo de stock"), stock));
    caja_stock->addWidget(ayuda_configuracion(
        QStringLiteral("Define, en la grilla de Productos, los tres rangos de cantidad (desde-hasta) que pintan el "
                       "indicador de stock en rojo, amarillo o verde. Los rangos no pueden superponerse entre sí."),
        stock));
    auto* grilla = new QGridLayout();
    grilla->setHorizontalSpacing(12);
    grilla->setVerticalSpacing(8);
    // One grid row per band, with the dot in the band's own colour. Row, category and campos_
    // entry share the index i, which is what lets the load and save code work without looking at
    // the labels.
    for (std::size_t i = 0; i < _CATEGORIAS_STOCK.size(); ++i) {
        const int fila = static_cast<int>(i);
        const auto& categoria = _CATEGORIAS_STOCK[i];
        grilla->addWidget(etiqueta_punto(texto_utf8(categoria.etiqueta), texto_utf8(categoria.color), stock), fila, 0);
        grilla->addWidget(new QLabel(QStringLiteral("Desde"), stock), fila, 1);
        campos_[i].first = cantidad(stock);
        grilla->addWidget(campos_[i].first, fila, 2);
        grilla->addWidget(new QLabel(QStringLiteral("Hasta"), stock), fila, 3);
        campos_[i].second = cantidad(stock);
        grilla->addWidget(campos_[i].second, fila, 4);
    }
    // Column 5 holds no widget; it takes the spare width so that the fields stay together on the
    // left.
    grilla->setColumnStretch(5, 1);
    caja_stock->addLayout(grilla);
    guardar_stock_ = boton_guardar_cambios(stock);
    caja_stock->addWidget(guardar_stock_, 0, Qt::AlignLeft);
    bloques->addWidget(stock);

    auto [margen, caja_margen] = tarjeta_configuracion(this);
    caja_margen->addWidget(titulo_configuracion(QStringLiteral("Margen de ganancia"), margen));
    caja_margen->addWidget(ayuda_configuracion(
        QStringLiteral("Define, en la columna Margen de Lista de precios, a partir de qué porcentaje un producto se "
                       "pinta verde (margen en orden) — por debajo se pinta rojo (margen bajo)."),
        margen));
    auto* fila_margen = new QHBoxLayout();
    fila_margen->addWidget(etiqueta_punto(QStringLiteral("Margen mínimo saludable"), QStringLiteral("#16a34a"), margen));
    // The default comes from a fresh MargenConfig, so the number is not repeated in the view.
    margen_ = new SpinDecimal(Decimal(0), Decimal("1000.0"), 1, Decimal("1.0"), MargenConfig{}.minimo_saludable, margen);
    margen_->setMinimumHeight(34);
    fila_margen->addWidget(margen_);
    fila_margen->addWidget(new QLabel(QStringLiteral("%"), margen));
    fila_margen->addStretch(1);
    caja_margen->addLayout(fila_margen);
    guardar_margen_ = boton_guardar_cambios(margen);
    caja_margen->addWidget(guardar_margen_, 0, Qt::AlignLeft);
    bloques->addWidget(margen);
    bloques->addStretch(1);

    connect(guardar_stock_, &QPushButton::clicked, this, &PestanaProductos::on_guardar_stock);
    // The section is built from scratch and just minimo_saludable is filled in; a field added to
    // MargenConfig later would go out with its default unless it is set here too.
    connect(guardar_margen_, &QPushButton::clicked, this, [this] {
        MargenConfig datos;
        datos.minimo_saludable = margen_->valor();
        emit guardar_margen(datos);
    });
}

// The rows of this table must follow the order of _CATEGORIAS_STOCK, or a band's numbers would
// land beside another band's label. Stored bands that overlap are shown as they are; they are
// checked when the user saves.
void PestanaProductos::cargar_stock(const StockConfig& datos) {
    const std::array<std::pair<int, int>, 3> valores{{{datos.bajo_desde, datos.bajo_hasta},
                                                      {datos.revisar_desde, datos.revisar_hasta},
                                                      {datos.optimo_desde, datos.optimo_hasta}}};
    for (std::size_t i = 0; i < valores.size(); ++i) {
        campos_[i].first->setValue(valores[i].first);
        campos_[i].second->setValue(valores[i].second);
    }
}

void PestanaProductos::cargar_margen(const MargenConfig& datos) { margen_->establecer_valor(datos.minimo_saludable); }

void PestanaProductos::on_guardar_stock() {
    std::array<std::pair<int, int>, 3> bandas{};
    for (std::size_t i = 0; i < bandas.size(); ++i) bandas[i] = {campos_[i].first->value(), campos_[i].second->value()};
    // After a refusal nothing is emitted and the fields keep what was typed, so the user can
    // correct it and press again.
    if (const auto rechazo = revisar_bandas_stock(bandas)) {
        mensajes().advertencia(this, rechazo->titulo, rechazo->texto);
        return;
    }
    StockConfig datos;
    // The way back from position to named field: 0 is bajo, 1 is revisar and 2 is optimo, the
    // mirror image of cargar_stock.
    datos.bajo_desde = bandas[0].first;
    datos.bajo_hasta = bandas[0].second;
    datos.revisar_desde = bandas[1].first;
    datos.revisar_hasta = bandas[1].second;
    datos.optimo_desde = bandas[2].first;
    datos.optimo_hasta = bandas[2].second;
    emit guardar_stock(datos);
}

}  // namespace varnel
