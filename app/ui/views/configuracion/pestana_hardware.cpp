/*
 * Lays out four device sections and converts between their fields and a HardwareConfig, with
 * cargar() filling them and datos() building a new section from them. Test buttons and result
 * fields are registered by device name in two maps, which resultado() and boton_probar() search.
 * The printer field has a flow of its own: its list arrives through
 * cargar_impresoras_disponibles(), changes of its text leave as impresora_seleccionada, and the
 * status text is set through mostrar_estado_impresora(). The fixed text for "no printer" is shown
 * in that field but turned into an empty name before it leaves the tab.
 */
#include "ui/views/configuracion/pestana_hardware.h"

#include <algorithm>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ui/views/configuracion/piezas_configuracion.h"

namespace varnel {

namespace {

// Trims the ends so that a stray space around a typed port or mode does not become part of the
// stored value.
std::string recortado(const QLineEdit* campo) { return campo->text().trimmed().toStdString(); }
QString q(const std::string& texto) { return QString::fromStdString(texto); }

// One device section: its title, a form for its fields and the test row below.
struct Seccion {
    // Parent of the section's widgets. Its layout must be a QVBoxLayout, because the test row is
    // added through a cast to that type.
    QFrame* marco;
    // Already placed inside the layout of marco. The constructor also walks its rows at the end to
    // align the labels.
    QFormLayout* form;
};

// Builds the frame with its title and an empty form, in that order from top to bottom. The frame
// has a parent but no place in the card yet; the constructor adds it later, between the
// separators.
Seccion seccion_hardware(const QString& titulo, QWidget* parent) {
    auto* marco = new QFrame(parent);
    marco->setObjectName(QStringLiteral("SeccionHardware"));
    auto* caja = new QVBoxLayout(marco);
    caja->setContentsMargins(16, 12, 16, 12);
    caja->setSpacing(8);
    caja->addWidget(titulo_configuracion(titulo, marco));
    auto* form = formulario_configuracion(8);
    caja->addLayout(form);
    return {marco, form};
}

// Makes a strip one pixel high with Qt's own frame drawing turned off, so its look is left to
// styling, which can select it by its object name.
QFrame* separador(QWidget* parent) {
    auto* linea = new QFrame(parent);
    linea->setObjectName(QStringLiteral("SeparadorHardware"));
    linea->setFrameShape(QFrame::NoFrame);
    linea->setFixedHeight(1);
    return linea;
}

}  // namespace

PestanaHardware::PestanaHardware(QWidget* parent) : QWidget(parent) {
    auto [tarjeta, caja] = tarjeta_de_pestana(this);

    // Adds the test row of a section: "Probar conexión" and the result field taking the rest.
    auto fila_prueba = [this](Seccion& s, const QString& dispositivo) {
        auto* fila = new QHBoxLayout();
        auto* boton = new QPushButton(QStringLiteral("Probar conexión"), s.marco);
        auto* resultado = campo_resultado_prueba(s.marco);
        // The button keeps its natural width and stays at the top, so it does not drift to the
        // middle when a long result makes the row taller.
        fila->addWidget(boton, 0, Qt::AlignTop);
        fila->addWidget(resultado, 1);
        // layout() returns a plain QLayout, which has no addLayout(). The cast holds because
        // seccion_hardware() gives its frame a QVBoxLayout; a change of layout there must be
        // matched here.
        static_cast<QVBoxLayout*>(s.marco->layout())->addLayout(fila);
        // The name given here is the key callers must use later. With "cajon" as the key, asking
        // for "cajón" finds nothing and gives nullptr.
        pruebas_[dispositivo] = boton;
        resultados_[dispositivo] = resultado;
        return boton;
    };

    Seccion impresora = seccion_hardware(QStringLiteral("Impresora"), tarjeta);
    impresora_habilitada_ = new QCheckBox(QStringLiteral("Habilitada"), impresora.marco);
    escpos_ = new QCheckBox(QStringLiteral("Impresora térmica ESC/POS"), impresora.marco);
    // Ticked and locked because there is a single printer type. Neither cargar() nor datos()
    // touches this box; the type is written as a constant in datos().
    escpos_->setChecked(true);
    escpos_->setEnabled(false);
    escpos_->setToolTip(QStringLiteral("Único tipo de impresora soportado hoy — no hay otra opción para elegir acá."));
    impresora_nombre_ = new QComboBox(impresora.marco);
    // Being editable lets the field hold a name that is not in the list, whether typed by hand or
    // loaded from the configuration. NoInsert keeps Enter from adding that text to the list.
    impresora_nombre_->setEditable(true);
    impresora_nombre_->setInsertPolicy(QComboBox::NoInsert);
    // lineEdit() returns null while the combo box is not editable, so this must come after
    // setEditable(true).
    impresora_nombre_->lineEdit()->setPlaceholderText(QStringLiteral("ej. EPSON TM-T20III"));
    impresora_nombre_->setToolTip(QStringLiteral(
        "Impresora tal como figura en Windows → Impresoras y escáneres (no un puerto físico: se imprime vía el "
        "driver ya instalado). Elegí una de la lista o escribí el nombre a mano si no aparece."));
    impresora_nombre_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    impresora_estado_ = new QLabel(impresora.marco);
    // Plain text makes the label show the status literally, even if it contains characters that
    // look like markup.
    impresora_estado_->setTextFormat(Qt::PlainText);
    impresora_estado_->setWordWrap(true);
    impresora_estado_->setToolTip(QStringLiteral(
        "Estado que reporta Windows para esta impresora. Muchos drivers de térmicas genéricas dicen \"Lista\" aunque "
        "el equipo esté apagado o desconectado — es una ayuda, no una garantía de que va a imprimir."));
    // A form row takes one field widget, so this wrapper holds both the name and its status. The
    // stretch factors share the width two to one.
    auto* fila_nombre = new QWidget(impresora.marco);
    auto* caja_nombre = new QHBoxLayout(fila_nombre);
    caja_nombre->setContentsMargins(0, 0, 0, 0);
    caja_nombre->addWidget(impresora_nombre_, 2);
    caja_nombre->addWidget(impresora_estado_, 1);
    codepage_ = new QComboBox(impresora.marco);
    codepage_->setEditable(true);
    codepage_->setInsertPolicy(QComboBox::NoInsert);
    // These are suggestions and not a closed set: the field is editable, so cargar() can show
    // another stored code page and datos() returns it.
    codepage_->addItems({QStringLiteral("cp850"), QStringLiteral("cp437"), QStringLiteral("cp1252")});
    codepage_->setToolTip(QStringLiteral(
        "Define cómo la impresora traduce acentos y la \"ñ\". Si el ticket sale con caracteres raros en vez de "
        "tildes, probá otro valor — cp850 funciona en la mayoría de las térmicas genéricas."));
    impresora.form->addRow(QString(), impresora_habilitada_);
    impresora.form->addRow(QString(), escpos_);
    impresora.form->addRow(QStringLiteral("Nombre de impresora (Windows)"), fila_nombre);
    impresora.form->addRow(QStringLiteral("Codificación de acentos"), codepage_);
    // The row lands below the form because the form was added to the section's layout first. The
    // helper returns the button so that each section can connect it to its own signal.
    connect(fila_prueba(impresora, QStringLiteral("impresora")), &QPushButton::clicked, this,
            &PestanaHardware::probar_impresora);

    Seccion balanza = seccion_hardware(QStringLiteral("Balanza"), tarjeta);
    balanza_habilitada_ = new QCheckBox(QStringLiteral("Habilitada"), balanza.marco);
    balanza_puerto_ = new QLineEdit(balanza.marco);
    balanza_protocolo_ = new QLineEdit(balanza.marco);
    balanza.form->addRow(QString(), balanza_habilitada_);
    balanza.form->addRow(QStringLiteral("Puerto"), balanza_puerto_);
    balanza.form->addRow(QStringLiteral("Protocolo"), balanza_protocolo_);
    connect(fila_prueba(balanza, QStringLiteral("balanza")), &QPushButton::clicked, this,
            &PestanaHardware::probar_balanza);

    Seccion lector = seccion_hardware(QStringLiteral("Lector de código de barras"), tarjeta);
    lector_habilitado_ = new QCheckBox(QStringLiteral("Habilitado"), lector.marco);
    lector_modo_ = new QLineEdit(lector.marco);
    pesable_habilitado_ = new QCheckBox(QStringLiteral("Leer etiquetas de peso variable (balanza)"), lector.marco);
    pesable_habilitado_->setToolTip(QStringLiteral(
        "Para etiquetas de carnicería/fiambrería tipo EAN-13 que traen el código interno del producto y el peso "
        "embebidos, en vez del código de barras fijo del producto (ej. balanzas que imprimen \"20\" + código + peso "
        "en gramos + dígito verificador)."));
    pesable_inicio_ = new QLineEdit(lector.marco);
    // The limit applies to loaded text too, so setText("200") would leave "20" in the field.
    pesable_inicio_->setMaxLength(2);
    // Matches the value datos() substitutes for an empty field; change both together.
    pesable_inicio_->setPlaceholderText(QStringLiteral("20"));
    lector.form->addRow(QString(), lector_habilitado_);
    lector.form->addRow(QStringLiteral("Modo"), lector_modo_);
    lector.form->addRow(QString(), pesable_habilitado_);
    lector.form->addRow(QStringLiteral("Inicio de código de barras (peso variable)"), pesable_inicio_);
    connect(fila_prueba(lector, QStringLiteral("lector")), &QPushButton::clicked, this, &PestanaHardware::probar_lector);

    Seccion cajon = seccion_hardware(QStringLiteral("Cajón monedero"), tarjeta);
    cajon_habilitado_ = new QCheckBox(QStringLiteral("Habilitado"), cajon.marco);
    cajon_via_ = new QLineEdit(cajon.marco);
    cajon.form->addRow(QString(), cajon_habilitado_);
    cajon.form->addRow(QStringLiteral("Vía"), cajon_via_);
    connect(fila_prueba(cajon, QStringLiteral("cajon")), &QPushButton::clicked, this, &PestanaHardware::probar_cajon);

    // This block decides the order on screen. Creating the sections above only prepared them.
    caja->addWidget(impresora.marco);
    caja->addWidget(separador(tarjeta));
    caja->addWidget(balanza.marco);
    caja->addWidget(separador(tarjeta));
    caja->addWidget(lector.marco);
    caja->addWidget(separador(tarjeta));
    caja->addWidget(cajon.marco);
    guardar_ = boton_guardar_cambios(tarjeta);
    caja->addWidget(guardar_, 0, Qt::AlignLeft);

    // One label column for the four sections, so that their fields line up.
    std::vector<QWidget*> etiquetas;
    for (QFormLayout* form : {impresora.form, balanza.form, lector.form, cajon.form}) {
        for (int fila = 0; fila < form->rowCount(); ++fila) {
            // Check box rows were added with an empty label text, for which Qt creates no label,
            // so itemAt() returns null there and the row is skipped.
            if (QLayoutItem* item = form->itemAt(fila, QFormLayout::LabelRole); item && item->widget())
                etiquetas.push_back(item->widget());
        }
    }
    // The widest label sets the width for the rest: with hints of 60, 180 and 120 pixels, each
    // label gets a minimum of 180. The maximum must be known before any width is set, hence the
    // two loops.
    int ancho = 0;
    for (QWidget* e : etiquetas) ancho = std::max(ancho, e->sizeHint().width());
    for (QWidget* e : etiquetas) e->setMinimumWidth(ancho);

    // currentTextChanged fires for typing as well as for picking from the list, so a name entered
    // by hand produces one signal per changed text, partial names included.
    connect(impresora_nombre_, &QComboBox::currentTextChanged, this,
            [this] { emit impresora_seleccionada(nombre_impresora()); });
    connect(guardar_, &QPushButton::clicked, this, [this] { emit guardar_hardware(datos()); });
}

// Translates the "no printer" text into an empty name; other text passes unchanged and untrimmed.
// Both the signal and datos() use it, so the fixed text does not leave the tab as if it were a
// printer.
QString PestanaHardware::nombre_impresora() const {
    const QString texto = impresora_nombre_->currentText();
    return texto == texto_utf8(_SIN_IMPRESORA) ? QString() : texto;
}

void PestanaHardware::cargar_impresoras_disponibles(const QStringList& nombres) {
    // Must be read before clear(), which also empties the edit text.
    const QString antes = impresora_nombre_->currentText();
    {
        // Clearing and refilling change the text several times, and each change would emit
        // impresora_seleccionada. The inner braces end the blocking before the single check below.
        const QSignalBlocker bloqueo(impresora_nombre_);
        impresora_nombre_->clear();
        impresora_nombre_->addItem(texto_utf8(_SIN_IMPRESORA));
        impresora_nombre_->addItems(nombres);
        // On an editable combo box this sets the text even when no item matches, so a configured
        // printer that is absent from the new list stays shown.
        impresora_nombre_->setCurrentText(antes.isEmpty() ? texto_utf8(_SIN_IMPRESORA) : antes);
    }
    // Makes up for the blocked signals with at most one. On a first fill the text goes from empty
    // to the "no printer" entry, so an empty name is emitted; a refill that keeps "EPSON
    // TM-T20III" emits nothing.
    if (impresora_nombre_->currentText() != antes) emit impresora_seleccionada(nombre_impresora());
}

void PestanaHardware::mostrar_estado_impresora(const QString& texto) { impresora_estado_->setText(texto); }

void PestanaHardware::cargar(const HardwareConfig& datos) {
    impresora_habilitada_->setChecked(datos.impresora.habilitada);
    // The printer's Windows name is kept in puerto, and an empty one is shown as the "no printer"
    // entry, the reverse of nombre_impresora(). Signals are not blocked here, so a load that
    // changes the text also emits impresora_seleccionada.
    impresora_nombre_->setCurrentText(datos.impresora.puerto.empty() ? texto_utf8(_SIN_IMPRESORA)
                                                                     : q(datos.impresora.puerto));
    codepage_->setCurrentText(q(datos.impresora.codepage));
    balanza_habilitada_->setChecked(datos.balanza.habilitada);
    balanza_puerto_->setText(q(datos.balanza.puerto));
    balanza_protocolo_->setText(q(datos.balanza.protocolo));
    lector_habilitado_->setChecked(datos.lector_codigo_barras.habilitada);
    lector_modo_->setText(q(datos.lector_codigo_barras.modo));
    pesable_habilitado_->setChecked(datos.lector_codigo_barras.pesable_habilitado);
    pesable_inicio_->setText(q(datos.lector_codigo_barras.pesable_inicio));
    cajon_habilitado_->setChecked(datos.cajon_monedero.habilitada);
    cajon_via_->setText(q(datos.cajon_monedero.via));
}

HardwareConfig PestanaHardware::datos() const {
    // Starts from a default section and not from the loaded one, so the result depends only on the
    // fields and the constants below.
    HardwareConfig d;
    d.impresora.habilitada = impresora_habilitada_->isChecked();
    d.impresora.tipo = "escpos";
    // Trimming comes after the comparison with the "no printer" text, so that entry gives an empty
    // puerto, which cargar() shows as the same entry again.
    d.impresora.puerto = nombre_impresora().trimmed().toStdString();
    d.impresora.codepage = codepage_->currentText().trimmed().toStdString();
    d.balanza.habilitada = balanza_habilitada_->isChecked();
    d.balanza.puerto = recortado(balanza_puerto_);
    d.balanza.protocolo = recortado(balanza_protocolo_);
    d.lector_codigo_barras.habilitada = lector_habilitado_->isChecked();
    d.lector_codigo_barras.modo = recortado(lector_modo_);
    d.lector_codigo_barras.pesable_habilitado = pesable_habilitado_->isChecked();
    d.lector_codigo_barras.pesable_inicio = recortado(pesable_inicio_);
    // A blank prefix, or one made only of spaces, is stored as "20", the value the placeholder
    // shows.
    if (d.lector_codigo_barras.pesable_inicio.empty()) d.lector_codigo_barras.pesable_inicio = "20";
    d.cajon_monedero.habilitada = cajon_habilitado_->isChecked();
    d.cajon_monedero.via = recortado(cajon_via_);
    return d;
}

QLabel* PestanaHardware::resultado(const QString& dispositivo) const {
    // find() is used because operator[] is not available in a const method and would insert a null
    // entry for an unknown name.
    const auto it = resultados_.find(dispositivo);
    return it == resultados_.end() ? nullptr : it->second;
}

QPushButton* PestanaHardware::boton_probar(const QString& dispositivo) const {
    // Same lookup as resultado(), over the buttons registered by the constructor's helper.
    const auto it = pruebas_.find(dispositivo);
    return it == pruebas_.end() ? nullptr : it->second;
}

}  // namespace varnel
