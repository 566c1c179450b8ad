/*
 * Holds a header that caches the sizes of its titles and a table that paints an animation while it
 * has no rows. Row changes, model resets, showing and hiding all lead to `actualizar_animacion`,
 * which runs or pauses the movie. Each new frame asks for a repaint of the viewport, and
 * `paintEvent` draws the current frame over the empty table. Both classes cut their links to the
 * old model before they take a new one.
 */
#include "ui/widgets/tabla_carrito.h"

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QPainter>
#include <QPalette>
#include <algorithm>

#include "ui/resources/recursos.h"

namespace varnel {

namespace {
constexpr int ANCHO_IMAGEN = 500;
constexpr int ALTO_IMAGEN = 375;
constexpr int ALTO_LEYENDA = 26;
constexpr int ALTO_MINIMO = 130;
}  // namespace

CabeceraRecordada::CabeceraRecordada(Qt::Orientation orientacion, QWidget* parent) : QHeaderView(orientacion, parent) {
    // As the table's own header.
    setSectionsClickable(true);
    setHighlightSections(true);
    connect(this, &QHeaderView::sortIndicatorChanged, this, [this] { medidas_.clear(); });
    // Sizes are kept by section number, and after this change a number may stand for another
    // column.
    connect(this, &QHeaderView::sectionCountChanged, this, [this] { medidas_.clear(); });
}

QSize CabeceraRecordada::sectionSizeFromContents(int seccion) const {
    const auto hallada = medidas_.constFind(seccion);
    if (hallada != medidas_.constEnd()) return *hallada;
    const QSize medida = QHeaderView::sectionSizeFromContents(seccion);
    // The base class asks for sizes through a const method, which is why `medidas_` is mutable.
    medidas_.insert(seccion, medida);
    return medida;
}

bool CabeceraRecordada::event(QEvent* e) {
    const auto tipo = e->type();
    // The sizes are dropped before the base class handles the event, as it may measure again while
    // doing so.
    if (tipo == QEvent::StyleChange || tipo == QEvent::FontChange || tipo == QEvent::PaletteChange) medidas_.clear();
    return QHeaderView::event(e);
}

void CabeceraRecordada::setModel(QAbstractItemModel* modelo) {
    medidas_.clear();
    // This must run while `model()` still returns the old model; after the base call it returns
    // the new one.
    if (model()) disconnect(model(), nullptr, this, nullptr);
    // Ahead of the header's own handlers, which may measure the titles again.
    if (modelo) {
        // Qt calls slots in the order they were connected, so connecting before the base class
        // does means the sizes are cleared before its handlers run.
        connect(modelo, &QAbstractItemModel::headerDataChanged, this, [this] { medidas_.clear(); });
        connect(modelo, &QAbstractItemModel::modelReset, this, [this] { medidas_.clear(); });
        connect(modelo, &QAbstractItemModel::layoutChanged, this, [this] { medidas_.clear(); });
    }
    QHeaderView::setModel(modelo);
}

// The comma operator makes `asegurar_recursos` run before the path is built; a delegating
// constructor has no earlier place for that call.
TablaCarrito::TablaCarrito(QWidget* parent)
    : TablaCarrito((asegurar_recursos(), ruta_recurso(QLatin1String(RECURSO_CARRITO_VACIO))), parent) {}

TablaCarrito::TablaCarrito(const QString& ruta_imagen, QWidget* parent)
    : QTableView(parent), movie_(new QMovie(ruta_imagen, QByteArray(), this)) {
    setHorizontalHeader(new CabeceraRecordada(Qt::Horizontal, this));
    movie_->setScaledSize(QSize(ANCHO_IMAGEN, ALTO_IMAGEN));
    // While the movie is paused no frames arrive, so a table with rows is not repainted for the
    // animation.
    connect(movie_, &QMovie::frameChanged, viewport(), [this] { viewport()->update(); });
}

// The model's signals must not reach this half-destroyed object.
TablaCarrito::~TablaCarrito() {
    if (model()) disconnect(model(), nullptr, this, nullptr);
}

void TablaCarrito::setModel(QAbstractItemModel* modelo) {
    // Without this, rows of the previous model would go on driving the animation, and setting the
    // same model twice would connect it twice.
    if (model()) disconnect(model(), nullptr, this, nullptr);
    QTableView::setModel(modelo);
    if (modelo) {
        connect(modelo, &QAbstractItemModel::rowsInserted, this, &TablaCarrito::actualizar_animacion);
        connect(modelo, &QAbstractItemModel::rowsRemoved, this, &TablaCarrito::actualizar_animacion);
        connect(modelo, &QAbstractItemModel::modelReset, this, &TablaCarrito::actualizar_animacion);
    }
    // A new model may come with or without rows and sends no signal about it, so the state is
    // worked out here.
    actualizar_animacion();
}

QWidget* TablaCarrito::widget_celda(int fila, int columna) const {
    return model() ? indexWidget(model()->index(fila, columna)) : nullptr;
}

void TablaCarrito::actualizar_animacion() {
    const bool vacia = filas() == 0;
    // An unreadable picture makes the movie invalid, and then it is never started.
    const bool correr = isVisible() && vacia && movie_->isValid();
    // Paused rather than stopped: going on from the frame it shows needs no new read of the file
    // (a stopped picture starts over by reading it again).
    if (correr && movie_->state() == QMovie::Paused) {
        movie_->setPaused(false);
    } else if (correr && movie_->state() == QMovie::NotRunning) {
        movie_->start();
    } else if (!correr && movie_->state() == QMovie::Running) {
        movie_->setPaused(true);
    }
    // The picture comes or goes only when the table empties or fills.
    if (vacia != vacia_) {
        vacia_ = vacia;
        viewport()->update();
    }
}

namespace {
// An activation change that would paint the same pixels: the item views repaint on it for the
// inactive colours of the selection.
bool activacion_sin_cambio_de_colores(const QWidget& w, const QEvent* e) {
    return (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate) &&
           w.palette().isEqual(QPalette::Active, QPalette::Inactive);
}
}  // namespace

bool TablaCarrito::event(QEvent* e) {
    // Going straight to the scroll area's handler skips the item view's, where the repaint would
    // be requested.
    if (activacion_sin_cambio_de_colores(*this, e)) return QAbstractScrollArea::event(e);
    return QTableView::event(e);
}

bool TablaCarrito::viewportEvent(QEvent* e) {
    // The viewport is a widget of its own and gets its own activation events, so it needs the same
    // detour.
    if (activacion_sin_cambio_de_colores(*this, e)) return QAbstractScrollArea::viewportEvent(e);
    return QTableView::viewportEvent(e);
}

void TablaCarrito::showEvent(QShowEvent* e) {
    QTableView::showEvent(e);
    actualizar_animacion();
}

void TablaCarrito::hideEvent(QHideEvent* e) {
    QTableView::hideEvent(e);
    // When the table is hidden, `isVisible()` is already false by the time this event arrives, so
    // the movie is paused.
    actualizar_animacion();
}

void TablaCarrito::paintEvent(QPaintEvent* e) {
    QTableView::paintEvent(e);
    if (filas() != 0) return;
    const int alto_vista = viewport()->height();
    const int ancho_vista = viewport()->width();
    if (alto_vista < ALTO_MINIMO) return;
    const QPixmap cuadro = movie_->currentPixmap();
    if (cuadro.isNull() || cuadro.width() <= 0) return;

    // The width is the smallest of three limits: the full size, the view less 16 px a side, and
    // what the height allows at 4:3 after leaving 50 px. In a view of 800 x 400 they are 500, 768
    // and 350 * 4 / 3 = 466, so `w` is 466. A 500 x 375 frame then gives `h` = 349, `x` = 167 and
    // `y` = (400 - 349 - 26) / 2 = 12.
    const int w = std::min({ANCHO_IMAGEN, ancho_vista - 32, (alto_vista - 50) * 4 / 3});
    // A view 32 px wide or less leaves no room for the picture.
    if (w <= 0) return;
    const int h = w * cuadro.height() / cuadro.width();
    const int x = (ancho_vista - w) / 2;
    const int y = (alto_vista - h - ALTO_LEYENDA) / 2;

    QPainter pintor(viewport());
    pintor.setRenderHint(QPainter::SmoothPixmapTransform);
    pintor.setOpacity(0.85);
    pintor.drawPixmap(QRect(x, y, w, h), cuadro);
    // Back to full opacity, so that the caption is faded by its own alpha alone.
    pintor.setOpacity(1.0);

    QFont fuente = font();
    fuente.setPixelSize(13);
    pintor.setFont(fuente);
    QColor color = palette().color(QPalette::Text);
    color.setAlpha(95);
    pintor.setPen(color);
    pintor.drawText(QRect(0, y + h, ancho_vista, ALTO_LEYENDA), Qt::AlignCenter,
                    QString::fromUtf8(TEXTO_VACIO));
}

}  // namespace varnel
