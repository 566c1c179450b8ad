/*
 * Presents the company data as a form and converts between its widgets and an `EmpresaConfig`.
 * `cargar` writes a configuration into the fields and `datos` builds a new one from them; nothing
 * is stored here. The save button emits `guardar_pedido` without data, so the receiver has to call
 * `datos` for the values. `bloquear_punto_venta` closes the point of sale to the user while code
 * can still set and read it.
 */
#include "ui/views/configuracion/pestana_empresa.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/resources/etiquetas.h"
#include "ui/views/configuracion/piezas_configuracion.h"
#include "ui/widgets/formulario_responsivo.h"

namespace varnel {

namespace {

// A `string_view` need not end in a null character, so its length is passed along explicitly.
QString q(std::string_view texto) { return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())); }
QString q(const std::string& texto) { return QString::fromStdString(texto); }
// Spaces are cut at both ends only; those inside the text stay.
std::string recortado(const QLineEdit* campo) { return campo->text().trimmed().toStdString(); }

// `numerico` merely sets the dynamic property `monto` on the field. The content remains text, so
// leading zeros and separators survive the trip through `cargar` and `datos`.
QLineEdit* campo_texto(QWidget* parent, bool numerico = false) {
    auto* campo = new QLineEdit(parent);
    if (numerico) campo->setProperty("monto", true);
    return campo;
}

QSpinBox* numero(int minimo, int maximo, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    // The range also applies to values set by code: `QSpinBox` clamps them, so with 1 to 9999 a
    // loaded 0 becomes 1 and 12000 becomes 9999.
    spin->setRange(minimo, maximo);
    spin->setMinimumHeight(38);
    return spin;
}

}  // namespace

PestanaEmpresa::PestanaEmpresa(QWidget* parent) : QWidget(parent) {
    auto* caja = new QVBoxLayout(this);
    caja->setContentsMargins(0, 0, 0, 0);
    auto* form = new FormularioResponsivo(this);
    caja->addWidget(form);
    caja->addStretch(1);

    razon_social_ = campo_texto(form);
    nombre_fantasia_ = campo_texto(form);
    domicilio_ = campo_texto(form);
    condicion_iva_ = new QComboBox(form);
    // The label is what the user sees and the value is the item data; `cargar` and `datos` work
    // with the value alone.
    for (const auto& e : ETIQUETAS_CONDICION_IVA) condicion_iva_->addItem(q(e.etiqueta), q(e.valor));
    cuit_ = campo_texto(form, true);
    inicio_actividades_ = campo_texto(form, true);
    inicio_actividades_->setPlaceholderText(QStringLiteral("AAAA-MM-DD"));
    ingresos_brutos_ = campo_texto(form, true);
    pais_ = campo_texto(form);
    provincia_ = campo_texto(form);
    localidad_ = campo_texto(form);
    localidad_->setPlaceholderText(QStringLiteral("Ej: Córdoba"));
    cantidad_listas_ = numero(1, 99, form);
    punto_venta_ = numero(1, 9999, form);
    exigir_codigo_ = new QCheckBox(QStringLiteral("Pedir código administrador para eliminar un ítem cargado"), form);
    exigir_codigo_->setToolTip(QStringLiteral(
        "En Venta y en Mesas, quitar un ítem ya cargado va a pedir el código de supervisor de algún usuario "
        "(Usuarios → código de supervisor). Apagado, solo pide confirmar. La baja se audita siempre."));
    guardar_ = boton_guardar_cambios(form);

    form->addRow(QStringLiteral("Razón social"), razon_social_);
    form->addRow(QStringLiteral("Nombre de fantasía"), nombre_fantasia_);
    form->addRow(QStringLiteral("Domicilio"), domicilio_);
    form->addRow(QStringLiteral("Condición IVA"), condicion_iva_);
    form->addRow(QStringLiteral("CUIT"), cuit_);
    form->addRow(QStringLiteral("Inicio de actividades"), inicio_actividades_);
    form->addRow(QStringLiteral("Ingresos Brutos"), ingresos_brutos_);
    form->addRow(QStringLiteral("País"), pais_);
    form->addRow(QStringLiteral("Provincia"), provincia_);
    // The wrapper goes into the form together with its help text, while `localidad_` still points
    // to the field itself.
    form->addRow(QStringLiteral("Localidad"),
                 _envolver_con_ayuda(localidad_, QStringLiteral(
                                                     "También se usa para mostrar el clima actual en la barra superior.")));
    form->addRow(QStringLiteral("Cantidad de listas de precios"), cantidad_listas_);
    form->addRow(QStringLiteral("Punto de venta"), punto_venta_);
    // The check box brings its own text, so the row's label is empty.
    form->addRow(QString(), exigir_codigo_);
    form->addRow(QString(), en_fila({guardar_}, form, true));

    connect(guardar_, &QPushButton::clicked, this, &PestanaEmpresa::guardar_pedido);
}

// Overwrites whatever the user has typed and not saved. Values outside a spin box's range are
// clamped on the way in, so a following `datos` may return a different number than the one loaded.
void PestanaEmpresa::cargar(const EmpresaConfig& datos) {
    razon_social_->setText(q(datos.razon_social));
    nombre_fantasia_->setText(q(datos.nombre_fantasia));
    domicilio_->setText(q(datos.domicilio));
    const int indice = condicion_iva_->findData(q(datos.condicion_iva));
    // Index -1 would clear the combo box, and `datos` would then return an empty VAT condition;
    // skipping it keeps the current choice.
    if (indice >= 0) condicion_iva_->setCurrentIndex(indice);
    cuit_->setText(q(datos.cuit));
    inicio_actividades_->setText(q(datos.inicio_actividades));
    ingresos_brutos_->setText(q(datos.ingresos_brutos));
    pais_->setText(q(datos.pais));
    provincia_->setText(q(datos.provincia));
    localidad_->setText(q(datos.localidad));
    cantidad_listas_->setValue(datos.cantidad_listas_precios);
    punto_venta_->setValue(datos.punto_venta_default);
    exigir_codigo_->setChecked(datos.exigir_codigo_admin_eliminar_item);
}

void PestanaEmpresa::bloquear_punto_venta(const QString& deposito_nombre) {
    // Disabling blocks user input only: `cargar` still updates the number and `datos` still
    // returns it. No method of this class enables the field again.
    punto_venta_->setEnabled(false);
    QString ayuda = QStringLiteral("Asignado desde el portal web");
    // With a depot named "Centro" the tooltip reads "Asignado desde el portal web · Depósito:
    // Centro".
    if (!deposito_nombre.isEmpty()) ayuda += QStringLiteral(" · Depósito: ") + deposito_nombre;
    punto_venta_->setToolTip(ayuda);
}

EmpresaConfig PestanaEmpresa::datos() const {
    // Starts from a default configuration, not from the one given to `cargar`. Members without a
    // widget on this tab therefore come out with their defaults, which matters to a caller that
    // replaces a whole stored section.
    EmpresaConfig d;
    d.razon_social = recortado(razon_social_);
    d.nombre_fantasia = recortado(nombre_fantasia_);
    d.cuit = recortado(cuit_);
    d.punto_venta_default = punto_venta_->value();
    // Takes the stored value of the selected entry, not its visible label.
    d.condicion_iva = condicion_iva_->currentData().toString().toStdString();
    d.domicilio = recortado(domicilio_);
    d.inicio_actividades = recortado(inicio_actividades_);
    d.ingresos_brutos = recortado(ingresos_brutos_);
    d.pais = recortado(pais_);
    d.provincia = recortado(provincia_);
    d.localidad = recortado(localidad_);
    d.cantidad_listas_precios = cantidad_listas_->value();
    d.exigir_codigo_admin_eliminar_item = exigir_codigo_->isChecked();
    return d;
}

}  // namespace varnel
