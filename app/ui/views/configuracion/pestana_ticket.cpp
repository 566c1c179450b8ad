/*
 * Builds the form for the ticket settings and converts between its fields and a TicketConfig.
 * cargar() fills the fields, datos() reads them back, and the save button emits what datos()
 * answers. The logo takes a longer path: the button emits the chosen file, and the preview and the
 * remembered path change when mostrar_logo_ticket() is called. The combo boxes carry the stored
 * values as item data, so their labels can change without touching the saved settings.
 */
#include "ui/views/configuracion/pestana_ticket.h"

#include <cstdlib>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/mensajes.h"
#include "ui/views/configuracion/piezas_configuracion.h"

namespace varnel {

namespace {

// etiqueta is what the user reads; valor becomes the item data that cargar() searches for and
// datos() returns.
struct ModoImpresion {
    const char* etiqueta;
    const char* valor;
};
constexpr std::array<ModoImpresion, 3> MODOS{{
    {"Siempre", "siempre"},
    {"Preguntar", "preguntar"},
    {"No imprimir", "no_imprimir"},
}};
// Position of "preguntar" in MODOS, used by cargar() as the fallback; it has to follow when the
// entries are reordered.
constexpr int INDICE_PREGUNTAR = 1;

QPlainTextEdit* texto_multilinea(const QString& placeholder, QWidget* parent) {
    auto* campo = new QPlainTextEdit(parent);
    campo->setFixedHeight(64);
    campo->setPlaceholderText(placeholder);
    return campo;
}

}  // namespace

// Linear search for the smallest distance. With widths 32 and 48, a value of 42 is 10 and 6 away
// and gives index 1; 40 is 8 away from both, and the strict comparison keeps index 0. The result
// also serves as the index in the ancho_ combo box, because that is filled from the same array in
// the same order.
int _indice_ancho_ticket(int ancho_caracteres) {
    int mejor = 0;
    for (int i = 1; i < static_cast<int>(_ANCHOS_TICKET.size()); ++i) {
        if (std::abs(_ANCHOS_TICKET[i].caracteres - ancho_caracteres) <
            std::abs(_ANCHOS_TICKET[mejor].caracteres - ancho_caracteres)) {
            mejor = i;
        }
    }
    return mejor;
}

PestanaTicket::PestanaTicket(QWidget* parent) : QWidget(parent) {
    // This call installs the layout of the whole tab, so the constructor adds its widgets to the
    // card's layout and sets none on `this`.
    auto [tarjeta, caja] = tarjeta_de_pestana(this, 20, 12);
    auto* form = formulario_configuracion();
    modo_ = new QComboBox(tarjeta);
    for (const auto& m : MODOS) modo_->addItem(texto_utf8(m.etiqueta), texto_utf8(m.valor));
    modo_->setToolTip(QStringLiteral(
        "Qué hacer con el ticket al confirmar una venta: imprimirlo siempre, preguntar cada vez, o no imprimirlo (la "
        "venta y la factura, si corresponde, se registran igual — esto solo afecta el papel)."));
    form->addRow(QStringLiteral("Forma de impresión"), modo_);
    ancho_ = new QComboBox(tarjeta);
    // The number of characters travels as item data; datos() reads it from there instead of
    // parsing "58mm".
    for (const auto& a : _ANCHOS_TICKET) ancho_->addItem(texto_utf8(a.etiqueta), a.caracteres);
    ancho_->setToolTip(QStringLiteral(
        "Tamaño del rollo de papel de tu impresora térmica — define cuántos caracteres por línea entran y cómo se "
        "alinea el precio a la derecha en cada ítem del ticket."));
    form->addRow(QStringLiteral("Ancho del ticket"), ancho_);
    lineas_ = new QSpinBox(tarjeta);
    lineas_->setRange(0, 20);
    lineas_->setToolTip(QStringLiteral(
        "Renglones en blanco que se agregan al final de cada impresión, antes de cortar el papel. Dejalo en 0 salvo "
        "que tu impresora corte encima del último renglón: en ese caso subilo de a poco hasta que el corte quede "
        "debajo del texto."));
    form->addRow(QStringLiteral("Líneas de avance antes del corte"), lineas_);
    caja->addLayout(form);

    imprimir_logo_ = new QCheckBox(QStringLiteral("Imprimir logo"), tarjeta);
    caja->addWidget(imprimir_logo_);
    auto* fila_logo = new QHBoxLayout();
    cargar_logo_ = new QPushButton(QStringLiteral("Cargar logo..."), tarjeta);
    vista_logo_ = new QLabel(tarjeta);
    // The fixed size is also the box that mostrar_logo_ticket() scales the picture into, so a
    // large logo cannot stretch the form.
    vista_logo_->setFixedSize(120, 80);
    vista_logo_->setAlignment(Qt::AlignCenter);
    vista_logo_->setTextFormat(Qt::PlainText);
    vista_logo_->setStyleSheet(
        QStringLiteral("QLabel { background: #ffffff; border: 1px solid #cbd5e1; border-radius: 4px; color: #64748b; }"));
    fila_logo->addWidget(cargar_logo_, 0, Qt::AlignTop);
    fila_logo->addWidget(vista_logo_);
    fila_logo->addStretch(1);
    caja->addLayout(fila_logo);

    caja->addWidget(titulo_configuracion(QStringLiteral("Encabezado (debajo de la razón social)"), tarjeta));
    encabezado_ = texto_multilinea(QStringLiteral("Ej. Av. Siempre Viva 742 — Tel: 11-2222-3333"), tarjeta);
    caja->addWidget(encabezado_);
    caja->addWidget(titulo_configuracion(QStringLiteral("Pie (antes del corte)"), tarjeta));
    pie_ = texto_multilinea(QStringLiteral("Ej. ¡Gracias por su compra!"), tarjeta);
    caja->addWidget(pie_);
    guardar_ = boton_guardar_cambios(tarjeta);
    caja->addWidget(guardar_, 0, Qt::AlignLeft);

    // A dialog closed without a choice gives no path or an empty one, and then nothing is emitted.
    // The preview is not touched here; it waits for a call to mostrar_logo_ticket().
    connect(cargar_logo_, &QPushButton::clicked, this, [this] {
        const auto ruta = mensajes().elegir_archivo_abrir(this, QStringLiteral("Elegir logo"),
                                                          QStringLiteral("Imágenes (*.png *.jpg *.jpeg *.bmp *.gif)"));
        if (ruta && !ruta->isEmpty()) emit cargar_logo_ticket(*ruta);
    });
    connect(guardar_, &QPushButton::clicked, this, [this] { emit guardar_ticket(datos()); });
    // Has to come after the widgets are created, since cargar() writes to nearly all of them. It
    // gives the tab the default settings, so datos() answers a complete section even before the
    // first load.
    cargar(TicketConfig{});
}

void PestanaTicket::cargar(const TicketConfig& datos) {
    // findData answers -1 for a mode that is not in MODOS. The box then shows "Preguntar", and a
    // later save emits "preguntar" in place of the unknown text.
    const int modo = modo_->findData(QString::fromStdString(datos.modo_impresion));
    modo_->setCurrentIndex(modo >= 0 ? modo : INDICE_PREGUNTAR);
    imprimir_logo_->setChecked(datos.imprimir_logo);
    // A stored width that is not on offer snaps to the nearest entry: 40 shows as 58mm, and
    // datos() then answers 32.
    ancho_->setCurrentIndex(_indice_ancho_ticket(datos.ancho_caracteres));
    lineas_->setValue(datos.lineas_avance_corte);
    encabezado_->setPlainText(QString::fromStdString(datos.encabezado));
    pie_->setPlainText(QString::fromStdString(datos.pie));
    mostrar_logo_ticket(QString::fromStdString(datos.logo_path));
}

void PestanaTicket::mostrar_logo_ticket(const QString& ruta) {
    // Remembered before the image is read, so a path whose file cannot be loaded still comes back
    // from datos() and is not lost on the next save.
    ruta_logo_ = ruta;
    // Read through QImage: the file name is fixed, so a cached picture could be an older logo.
    const QPixmap imagen = ruta.isEmpty() ? QPixmap() : QPixmap::fromImage(QImage(ruta));
    // An empty path and an unreadable file both end here. The pixmap is cleared first and the text
    // set last, because a QLabel holds one kind of content and setPixmap would wipe the text.
    if (imagen.isNull()) {
        vista_logo_->setPixmap(QPixmap());
        vista_logo_->setText(QStringLiteral("Sin logo"));
        return;
    }
    // Fits the picture inside the label without distortion: 600×200 becomes 120×40 in the 120×80
    // box.
    vista_logo_->setPixmap(imagen.scaled(vista_logo_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Starts from a default TicketConfig and overwrites the fields that the tab edits. The path comes
// from ruta_logo_, since the preview keeps just a scaled picture.
TicketConfig PestanaTicket::datos() const {
    TicketConfig d;
    d.modo_impresion = modo_->currentData().toString().toStdString();
    d.imprimir_logo = imprimir_logo_->isChecked();
    d.logo_path = ruta_logo_.toStdString();
    // Trimming removes blanks and empty lines at both ends of the whole text; line breaks between
    // the lines stay.
    d.encabezado = encabezado_->toPlainText().trimmed().toStdString();
    d.pie = pie_->toPlainText().trimmed().toStdString();
    d.ancho_caracteres = ancho_->currentData().toInt();
    d.lineas_avance_corte = lineas_->value();
    return d;
}

}  // namespace varnel
