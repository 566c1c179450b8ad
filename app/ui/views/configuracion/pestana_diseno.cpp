/*
 * Lets the user pick a theme, dark mode and a company logo, and reports the wishes as signals
 * instead of saving them. The preset buttons and the custom colour button share one exclusive
 * group, so the checked button is the selection; the custom colour itself is kept apart in
 * `color_personalizado_`. `cargar_tema` sets this state from the configuration, and
 * `tema_seleccionado` and `modo_oscuro` read it back, since the save signal carries no data. The
 * logo buttons emit requests, and the preview changes when `mostrar_logo_empresa` is called.
 */
#include "ui/views/configuracion/pestana_diseno.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/mensajes.h"
#include "ui/resources/logo.h"
#include "ui/resources/tema.h"
#include "ui/views/configuracion/piezas_configuracion.h"

namespace varnel {

namespace {

constexpr int ANCHO_VISTA_LOGO = 160;
constexpr int ALTO_VISTA_LOGO = 56;
// Starting colour of the chooser until a custom colour has been picked or loaded.
constexpr const char* COLOR_INICIAL = "#22c55e";

// A theme button's look: white bold text on `fondo`, rounded, with a border that turns yellow
// while it is checked.
QString estilo_boton_tema(const QString& fondo) {
    // The unchecked border is transparent but just as wide as the checked one, so checking a
    // button does not shift or shrink its content.
    return QStringLiteral(
               "QPushButton { color: #ffffff; font-weight: 700; background: %1; border: 3px solid transparent; "
               "border-radius: 8px; } QPushButton:checked { border: 3px solid #facc15; }")
        .arg(fondo);
}

// The left half in the primary colour, the right half in the background colour.
QString fondo_partido(const Tema& tema) {
    // The stops at 0.5 and 0.501 lie so close that the colours meet in a sharp edge instead of
    // blending.
    return QStringLiteral(
               "qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:0.5 %1, stop:0.501 %2, stop:1 %2)")
        .arg(tema.primario, tema.fondo);
}

}  // namespace

PestanaDiseno::PestanaDiseno(QWidget* parent) : QWidget(parent) {
    // Default chooser, used unless the public member is replaced. Qt returns an invalid colour
    // when the dialog is cancelled, which is turned into an empty optional here.
    elegir_color = [](QWidget* padre, const QString& titulo, const QColor& inicial) -> std::optional<QColor> {
        const QColor elegido = QColorDialog::getColor(inicial, padre, titulo);
        if (!elegido.isValid()) return std::nullopt;
        return elegido;
    };

    auto* bloques = new QVBoxLayout(this);
    bloques->setContentsMargins(0, 0, 0, 0);
    bloques->setSpacing(16);

    auto [tema, caja_tema] = tarjeta_configuracion(this);
    caja_tema->addWidget(titulo_configuracion(QStringLiteral("Tema"), tema));
    caja_tema->addWidget(ayuda_configuracion(
        QStringLiteral("Define, coordinados, el color de los botones/pestañas activas y el color del panel lateral y "
                       "la barra superior."),
        tema));
    auto* fila_temas = new QHBoxLayout();
    fila_temas->setSpacing(8);
    grupo_ = new QButtonGroup(this);
    // Exclusivity covers the custom button as well, since it is added to the same group below. In
    // such a group the checked button cannot be unchecked by clicking it, only by checking
    // another.
    grupo_->setExclusive(true);
    for (const Tema& t : TEMAS) {
        auto* boton = new QPushButton(t.nombre, tema);
        boton->setCheckable(true);
        boton->setFixedSize(100, 56);
        boton->setStyleSheet(estilo_boton_tema(fondo_partido(t)));
        boton->setCursor(Qt::PointingHandCursor);
        grupo_->addButton(boton);
        // The map from id to button serves `boton_tema` and `tema_seleccionado`; a preset left out
        // of it could be clicked but would not be reported as selected.
        botones_tema_[t.id] = boton;
        fila_temas->addWidget(boton);
    }
    personalizado_ = new QPushButton(QStringLiteral("Elegir color…"), tema);
    personalizado_->setCheckable(true);
    personalizado_->setMinimumSize(110, 56);
    personalizado_->setCursor(Qt::PointingHandCursor);
    grupo_->addButton(personalizado_);
    fila_temas->addWidget(personalizado_);
    fila_temas->addStretch(1);
    caja_tema->addLayout(fila_temas);
    modo_oscuro_ = new QCheckBox(QStringLiteral("Modo oscuro"), tema);
    caja_tema->addWidget(modo_oscuro_);
    guardar_ = boton_guardar_cambios(tema);
    caja_tema->addWidget(guardar_, 0, Qt::AlignLeft);
    bloques->addWidget(tema);

    auto [logo, caja_logo] = tarjeta_configuracion(this);
    caja_logo->addWidget(titulo_configuracion(QStringLiteral("Logo del negocio"), logo));
    auto* fila_logo = new QHBoxLayout();
    cargar_logo_ = new QPushButton(QStringLiteral("Cargar logo..."), logo);
    quitar_logo_ = new QPushButton(QStringLiteral("Quitar logo"), logo);
    vista_logo_ = new QLabel(logo);
    vista_logo_->setFixedSize(ANCHO_VISTA_LOGO, ALTO_VISTA_LOGO);
    vista_logo_->setAlignment(Qt::AlignCenter);
    vista_logo_->setTextFormat(Qt::PlainText);
    vista_logo_->setStyleSheet(
        QStringLiteral("QLabel { background: #ffffff; border: 1px solid #cbd5e1; border-radius: 4px; color: #64748b; }"));
    fila_logo->addWidget(cargar_logo_);
    fila_logo->addWidget(quitar_logo_);
    fila_logo->addWidget(vista_logo_);
    fila_logo->addStretch(1);
    caja_logo->addLayout(fila_logo);
    caja_logo->addWidget(ayuda_configuracion(
        QStringLiteral("Reemplaza el logo de Varnel en la esquina superior izquierda del menú; sin logo cargado se "
                       "muestra el de Varnel. Se ve reflejado en el próximo inicio."),
        logo));
    bloques->addWidget(logo);
    bloques->addStretch(1);

    connect(personalizado_, &QPushButton::clicked, this, &PestanaDiseno::elegir_color_personalizado);
    connect(guardar_, &QPushButton::clicked, this, &PestanaDiseno::guardar_apariencia_pedido);
    // Emits the chosen path without touching the preview; cancelling emits nothing.
    connect(cargar_logo_, &QPushButton::clicked, this, [this] {
        const auto ruta = mensajes().elegir_archivo_abrir(this, QStringLiteral("Elegir logo del negocio"),
                                                          QStringLiteral("Imágenes (*.png *.jpg *.jpeg *.bmp *.gif)"));
        if (ruta && !ruta->isEmpty()) emit cargar_logo_empresa(*ruta);
    });
    connect(quitar_logo_, &QPushButton::clicked, this, &PestanaDiseno::quitar_logo_empresa);
    // Starts with the default logo and "Quitar logo" disabled, until a company logo is shown.
    mostrar_logo_empresa(QString());
}

QPushButton* PestanaDiseno::boton_tema(const QString& id) const {
    // `find` is used because `operator[]` is not available on a const map and would insert a null
    // button for an unknown id.
    const auto it = botones_tema_.find(id);
    return it == botones_tema_.end() ? nullptr : it->second;
}

void PestanaDiseno::elegir_color_personalizado() {
    // The custom button stays checked even when the dialog is cancelled. If no colour was ever
    // chosen, `tema_seleccionado` then returns none; otherwise the previous custom colour remains
    // in force.
    personalizado_->setChecked(true);
    const QColor inicial(color_personalizado_ ? *color_personalizado_ : texto_utf8(COLOR_INICIAL));
    const auto elegido = elegir_color ? elegir_color(this, QStringLiteral("Elegir color del tema"), inicial)
                                      : std::optional<QColor>();
    if (elegido && elegido->isValid()) {
        // Stored as lower-case "#rrggbb" without alpha: red 34, green 197, blue 94 gives
        // "#22c55e".
        color_personalizado_ = elegido->name(QColor::HexRgb).toLower();
        pintar_personalizado();
    }
    personalizado_->setChecked(true);
}

void PestanaDiseno::pintar_personalizado() {
    if (!color_personalizado_) return;
    // The button shows the `primario` that `obtener_tema` derives from the colour, in one flat
    // tone rather than the split background of the presets.
    personalizado_->setStyleSheet(estilo_boton_tema(obtener_tema(*color_personalizado_).primario));
}

void PestanaDiseno::cargar_tema(const AparienciaConfig& datos) {
    const QString color = QString::fromStdString(datos.color_principal);
    // Presets are tried first. Choosing one here leaves an earlier custom colour remembered, so
    // the chooser can still open on it.
    if (QPushButton* boton = boton_tema(color)) {
        boton->setChecked(true);
    } else if (color.startsWith(QLatin1Char('#'))) {
        // The text is kept exactly as loaded; lower-casing happens only for colours picked in the
        // dialog.
        color_personalizado_ = color;
        pintar_personalizado();
        personalizado_->setChecked(true);
    }
    modo_oscuro_->setChecked(datos.modo_oscuro);
}

std::optional<QString> PestanaDiseno::tema_seleccionado() const {
    // The group allows one checked button at most, so the order of the map does not affect the
    // result.
    for (const auto& [id, boton] : botones_tema_) {
        if (boton->isChecked()) return id;
    }
    if (personalizado_->isChecked()) return color_personalizado_;
    return std::nullopt;
}

bool PestanaDiseno::modo_oscuro() const { return modo_oscuro_->isChecked(); }

void PestanaDiseno::mostrar_logo_empresa(const QString& ruta) {
    // The path is remembered before the image is read, so `ruta_logo_empresa` returns it even if
    // the file cannot be shown.
    ruta_logo_ = ruta;
    // Read through QImage: the file name is fixed, so a cached picture could be an older logo.
    const QPixmap imagen = ruta.isEmpty() ? QPixmap() : QPixmap::fromImage(QImage(ruta));
    if (!imagen.isNull()) {
        // Fits the picture inside the label without distorting it: a 400x100 image is scaled by
        // 0.4 to 160x40, because the width is the tighter limit.
        vista_logo_->setPixmap(imagen.scaled(vista_logo_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        quitar_logo_->setEnabled(true);
        return;
    }
    // Reached for an empty path and for an unreadable image alike; in both cases the removal
    // button is off.
    quitar_logo_->setEnabled(false);
    // Asks for 152x48, which leaves 4 pixels free on each side of the 160x56 label.
    const QPixmap defecto = pixmap_logo_defecto(ANCHO_VISTA_LOGO - 8, ALTO_VISTA_LOGO - 8);
    if (defecto.isNull()) {
        vista_logo_->setPixmap(QPixmap());
        vista_logo_->setText(QStringLiteral("Sin logo"));
    } else {
        vista_logo_->setPixmap(defecto);
    }
}

}  // namespace varnel
