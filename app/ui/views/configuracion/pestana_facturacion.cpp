/*
 * Builds the invoicing form and carries a FacturacionConfig through it: cargar() writes the
 * section into the rows and datos() reads the rows back. Button clicks leave as signals, so
 * saving, generating keys and talking to ARCA happen in whoever is connected. A generated key path
 * comes back through mostrar_clave_generada(), while the test result label is handed out by an
 * accessor. The last loaded section stays in cargada_, which datos() uses as its base. The widgets
 * must exist before cargar() runs, so the constructor calls it last.
 */
#include "ui/views/configuracion/pestana_facturacion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/mensajes.h"
#include "ui/views/configuracion/guia_certificado_arca_dialog.h"
#include "ui/views/configuracion/piezas_configuracion.h"

namespace varnel {

namespace {

// Serves both as the placeholder of the alias field and as the value alias() returns for an empty
// field, so the grey hint on screen is what really gets used.
constexpr const char* ALIAS_POR_DEFECTO = "tolvek";

std::string recortado(const QLineEdit* campo) { return campo->text().trimmed().toStdString(); }
QString q(const std::string& texto) { return QString::fromStdString(texto); }

// Makes a whole-number amount field where 0 means no limit. Qt shows the special text when the
// value equals the minimum, so the range must keep starting at 0: the user then reads "Sin límite"
// while value() still returns 0. An amount of 5000 shows as "$ 5000".
QSpinBox* monto_maximo(const QString& ayuda, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(0, 999999999);
    spin->setPrefix(QStringLiteral("$ "));
    spin->setSpecialValueText(QStringLiteral("Sin límite"));
    spin->setToolTip(ayuda);
    spin->setProperty("monto", true);
    return spin;
}

}  // namespace

PestanaFacturacion::PestanaFacturacion(QWidget* parent) : QWidget(parent) {
    // exec() blocks until the dialog closes, which matters because the click handler below creates
    // the guide on its stack. A replacement must not keep the reference after it returns.
    mostrar_guia = [](QDialog& guia) { guia.exec(); };

    auto [tarjeta, caja] = tarjeta_de_pestana(this);
    auto* form = formulario_configuracion();
    caja->addLayout(form);

    guia_ = new QPushButton(QStringLiteral("¿Cómo obtener el certificado de ARCA?"), tarjeta);
    guia_->setObjectName(QStringLiteral("BotonGuia"));
    form->addRow(en_fila({guia_}, tarjeta, true));

    habilitada_ = new QCheckBox(QStringLiteral("Habilitar facturación electrónica ARCA"), tarjeta);
    form->addRow(QString(), habilitada_);
    alias_ = new QLineEdit(tarjeta);
    alias_->setPlaceholderText(texto_utf8(ALIAS_POR_DEFECTO));
    form->addRow(QStringLiteral("Alias del certificado"), alias_);
    ambiente_ = new QComboBox(tarjeta);
    // Each item shows the label and carries the configuration value as its data. cargar() searches
    // by that data and datos() returns it, so a label can be reworded without changing what is
    // stored.
    for (const auto& a : _AMBIENTES) ambiente_->addItem(texto_utf8(a.etiqueta), texto_utf8(a.valor));
    form->addRow(QStringLiteral("Ambiente"), ambiente_);
    certificado_ = new QLineEdit(tarjeta);
    examinar_ = new QPushButton(QStringLiteral("Examinar..."), tarjeta);
    auto* fila_certificado = en_fila({certificado_, examinar_}, tarjeta);
    form->addRow(QStringLiteral("Certificado (.crt/.pem)"), fila_certificado);
    clave_ = new QLineEdit(tarjeta);
    form->addRow(QStringLiteral("Clave privada (.key)"), clave_);
    generar_clave_ = new QPushButton(QStringLiteral("Generar clave privada"), tarjeta);
    generar_csr_ = new QPushButton(QStringLiteral("Generar y descargar CSR"), tarjeta);
    form->addRow(QString(), en_fila({generar_clave_, generar_csr_}, tarjeta, true));
    timeout_ = new QSpinBox(tarjeta);
    // The spin box clamps what cargar() gives it: a loaded 0 becomes 1 and a loaded 500 becomes
    // 120, and datos() then returns the clamped number.
    timeout_->setRange(1, 120);
    form->addRow(QStringLiteral("Timeout (segundos)"), timeout_);

    form->addRow(titulo_configuracion(QStringLiteral("Carrito de venta"), tarjeta));
    editar_cantidad_ = new QCheckBox(QStringLiteral("Permitir editar la cantidad en el carrito de venta"), tarjeta);
    form->addRow(QString(), editar_cantidad_);
    editar_precio_ = new QCheckBox(QStringLiteral("Permitir editar el precio unitario en el carrito de venta"), tarjeta);
    form->addRow(QString(), editar_precio_);
    impuestos_linea_ = new QCheckBox(QStringLiteral("Mostrar neto e IVA de cada línea en el carrito de venta"), tarjeta);
    impuestos_linea_->setToolTip(QStringLiteral(
        "Agrega la columna Neto / IVA y hace las filas más altas (entran menos productos a la vista). Apagado, el "
        "detalle se ve pasando el mouse por el subtotal. Se aplica al volver a iniciar Varnel."));
    form->addRow(QString(), impuestos_linea_);
    maximo_ticket_ = monto_maximo(
        QStringLiteral("Si una venta supera este monto, no se puede cobrar como Ticket — hay que emitirla como factura. "
                       "0 = sin límite."),
        tarjeta);
    form->addRow(QStringLiteral("Monto máximo ticket"), maximo_ticket_);
    maximo_consumidor_ = monto_maximo(
        QStringLiteral("Si una venta a Consumidor Final (sin documento) supera este monto, no se puede cobrar — hay "
                       "que asignar un cliente identificado. 0 = sin límite."),
        tarjeta);
    form->addRow(QStringLiteral("Monto máximo ticket Consumidor Final"), maximo_consumidor_);

    guardar_ = boton_guardar_cambios(tarjeta);
    monitor_ = new QPushButton(QStringLiteral("Monitor fiscal ARCA"), tarjeta);
    probar_ = new QPushButton(QStringLiteral("Probar conexión ARCA"), tarjeta);
    form->addRow(en_fila({guardar_, monitor_, probar_}, tarjeta, true));
    resultado_ = campo_resultado_prueba(tarjeta);
    form->addRow(resultado_);

    connect(guia_, &QPushButton::clicked, this, [this] {
        GuiaCertificadoArcaDialog guia(this);
        // An empty function is skipped, since calling an empty std::function would throw.
        if (mostrar_guia) mostrar_guia(guia);
    });
    connect(examinar_, &QPushButton::clicked, this, [this] {
        const auto ruta = mensajes().elegir_archivo_abrir(this, QStringLiteral("Elegir certificado de ARCA"),
                                                          QStringLiteral("Certificados (*.crt *.pem);;Todos (*)"));
        // A cancelled dialog gives no path, and then the path already in the field stays.
        if (ruta && !ruta->isEmpty()) certificado_->setText(*ruta);
    });
    connect(generar_clave_, &QPushButton::clicked, this, &PestanaFacturacion::generar_clave_privada_arca);
    // Sends the same alias that datos() would store, taken from the field as it is now, so the
    // request can be generated before the section is saved.
    connect(generar_csr_, &QPushButton::clicked, this, [this] { emit generar_csr_arca(alias()); });
    // datos() runs at the moment of the click, so the signal carries the edits on screen and not
    // the section last loaded.
    connect(guardar_, &QPushButton::clicked, this, [this] { emit guardar_facturacion(datos()); });
    connect(monitor_, &QPushButton::clicked, this, &PestanaFacturacion::abrir_monitor_fiscal);
    connect(probar_, &QPushButton::clicked, this, &PestanaFacturacion::probar_arca);

    // Shows the default section until a caller loads another one. The argument is the member
    // itself, so the assignment inside cargar() is a self-assignment that leaves it unchanged.
    cargar(cargada_);
}

void PestanaFacturacion::cargar(const FacturacionConfig& datos) {
    cargada_ = datos;
    habilitada_->setChecked(datos.habilitada);
    alias_->setText(q(datos.alias_certificado));
    const int indice = ambiente_->findData(q(datos.ambiente));
    // A value missing from the list gives -1. Setting that index would clear the selection and
    // make datos() return an empty environment, so the current selection is kept.
    if (indice >= 0) ambiente_->setCurrentIndex(indice);
    certificado_->setText(q(datos.certificado_path));
    clave_->setText(q(datos.clave_privada_path));
    timeout_->setValue(datos.timeout_segundos);
    editar_cantidad_->setChecked(datos.permitir_editar_cantidad_venta);
    editar_precio_->setChecked(datos.permitir_editar_precio_venta);
    impuestos_linea_->setChecked(datos.mostrar_impuestos_por_linea_venta);
    maximo_ticket_->setValue(datos.monto_maximo_ticket);
    maximo_consumidor_->setValue(datos.monto_maximo_ticket_consumidor_final);
}

// Changes only the field. The new path reaches the configuration when the user saves and datos()
// reads it.
void PestanaFacturacion::mostrar_clave_generada(const QString& ruta) { clave_->setText(ruta); }

// Trims before testing for emptiness, so "  " gives "tolvek" and " caja1 " gives "caja1".
QString PestanaFacturacion::alias() const {
    const QString texto = alias_->text().trimmed();
    return texto.isEmpty() ? texto_utf8(ALIAS_POR_DEFECTO) : texto;
}

FacturacionConfig PestanaFacturacion::datos() const {
    // Starting from the loaded section keeps the values that have no row here; the assignments
    // below overwrite the rest.
    FacturacionConfig d = cargada_;
    d.habilitada = habilitada_->isChecked();
    // Goes through alias() and not recortado(), so a blank field is stored as "tolvek" and not as
    // an empty alias.
    d.alias_certificado = alias().toStdString();
    d.ambiente = ambiente_->currentData().toString().toStdString();
    d.certificado_path = recortado(certificado_);
    d.clave_privada_path = recortado(clave_);
    d.timeout_segundos = timeout_->value();
    d.permitir_editar_cantidad_venta = editar_cantidad_->isChecked();
    d.permitir_editar_precio_venta = editar_precio_->isChecked();
    d.mostrar_impuestos_por_linea_venta = impuestos_linea_->isChecked();
    d.monto_maximo_ticket = maximo_ticket_->value();
    d.monto_maximo_ticket_consumidor_final = maximo_consumidor_->value();
    return d;
}

}  // namespace varnel
