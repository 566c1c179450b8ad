/*
 * Builds the modal customer form, fills it and reads it back. The constructor creates the widgets,
 * loads a given customer or sets the suggested code, and then settles the state of the search
 * button and the window size. A registry lookup leaves the UI thread in consultar_padron and comes
 * back through relevo_ to recibir_padron, with consultando_ barring a second one meanwhile. The
 * save button only validates and accepts; the caller then takes the values from datos.
 */
#include "ui/views/clientes/cliente_form_dialog.h"

#include <algorithm>
#include <stdexcept>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "domain/value_objects/cuit.h"
#include "ui/mensajes.h"
#include "ui/resources/etiquetas.h"
#include "ui/resources/sombra_modal.h"
#include "ui/resources/validadores.h"
#include "ui/widgets/campo_monto.h"
#include "ui/widgets/secciones.h"

namespace varnel {

// seleccionar_provincia compares these names by exact text, so a changed accent here makes an
// already stored province show up as an extra entry at the end of the combo.
const std::array<const char*, 24> PROVINCIAS = {
    "Buenos Aires", "Ciudad Autónoma de Buenos Aires", "Catamarca", "Chaco", "Chubut", "Córdoba",
    "Corrientes", "Entre Ríos", "Formosa", "Jujuy", "La Pampa", "La Rioja",
    "Mendoza", "Misiones", "Neuquén", "Río Negro", "Salta", "San Juan",
    "San Luis", "Santa Cruz", "Santa Fe", "Santiago del Estero", "Tierra del Fuego", "Tucumán",
};

namespace {

// Serves both as the dialog's minimum width and as the lower bound in ajustar_tamano.
constexpr int ANCHO_MINIMO = 900;
// One text for both causes, because recibir_padron gets the same empty answer whether nothing was
// found or there was no registry port to ask.
const char* const SIN_RESPUESTA_PADRON =
    "No se encontró el CUIT en el padrón, o el servicio no está disponible. Podés cargar los datos a mano.";

// Keeps only the ASCII digits, so a CUIT typed with separators counts the same as a bare one:
// "30-12345678-1" gives 11 digits and "12.345.678" gives 8.
QString digitos_de(const QString& texto) {
    QString digitos;
    for (const QChar c : texto) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digitos += c;
    }
    return digitos;
}

// The check is the Cuit constructor itself, which reports a bad number by throwing
// std::invalid_argument; any other exception passes through.
bool cuit_valido(const QString& digitos) {
    try {
        const Cuit cuit(digitos.toStdString());
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

// Blank text becomes an absent value, so an untouched optional field is not handed over as an
// empty string: "   " gives nullopt and " Salta " gives "Salta".
std::optional<std::string> texto_o_nada(const QString& texto) {
    const QString limpio = texto.trimmed();
    if (limpio.isEmpty()) return std::nullopt;
    return limpio.toStdString();
}

// The way back from texto_o_nada: an absent value shows as an empty field, which datos reads as
// absent again.
QString q(const std::optional<std::string>& texto) { return QString::fromStdString(texto.value_or("")); }

QLineEdit* entrada(const QString& placeholder, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    if (!placeholder.isEmpty()) e->setPlaceholderText(placeholder);
    return e;
}

// Qt evaluates style sheet selectors on dynamic properties when a widget is polished, so a changed
// property has no visible effect until the widget is polished again.
void reestilar(QWidget* w) {
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

}  // namespace

// The order matters: cargar needs the widgets made by construir, and the size is measured once the
// content is complete.
ClienteFormDialog::ClienteFormDialog(const std::optional<Cliente>& cliente, QWidget* parent,
                                     ClienteService* cliente_service, const QString& codigo_sugerido)
    : QDialog(parent), lanzar_en_hilo(lanzar_hilo_desprendido), servicio_(cliente_service),
      relevo_(std::make_shared<RelevoHilo>(this)) {
    setModal(true);
    setWindowTitle(cliente ? QStringLiteral("Editar cliente") : QStringLiteral("Nuevo cliente"));
    setMinimumWidth(ANCHO_MINIMO);
    aplicar_sombra_modal(this);
    construir(cliente);
    if (cliente) {
        cargar(*cliente);
    } else {
        codigo_->setText(codigo_sugerido);
    }
    // Must follow cargar, where ticking credito_ enables limite_ through the toggled signal and
    // would undo part of the lock.
    if (cliente && cliente->es_consumidor_final_sistema()) bloquear_para_consumidor_final();
    // Needed even after cargar: on a new form the document text never changed, so no signal has
    // disabled the button yet, and the lock above changes the result without touching the text.
    reevaluar_buscar();
    ajustar_tamano();
}

// Cuts the relay's tie to this form; a worker still running keeps the relay alive through its own
// shared pointer, and its answer is then dropped.
ClienteFormDialog::~ClienteFormDialog() { relevo_->soltar(); }

// Uses the customer only to decide on the account buttons and whether activo_ can be changed; the
// field values come later from cargar. The widgets belong to their Qt parents, so the stored
// pointers own nothing.
void ClienteFormDialog::construir(const std::optional<Cliente>& cliente) {
    auto* raiz = new QVBoxLayout(this);
    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("AreaFormularioCliente"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    auto* contenido = new QWidget(area);
    contenido->setObjectName(QStringLiteral("ContenidoFormularioCliente"));
    auto* bloques = new QVBoxLayout(contenido);
    bloques->setContentsMargins(8, 8, 8, 8);
    bloques->setSpacing(16);

    // Account actions need a stored customer; without an id both pointers stay nullptr. The id is
    // copied into the lambdas, as the reference to the customer does not outlive the constructor
    // call.
    if (cliente && cliente->id) {
        const qint64 id = *cliente->id;
        auto* cuentas = new QHBoxLayout();
        ver_cuenta_ = new QPushButton(QStringLiteral("Ver cuenta corriente"), contenido);
        registrar_cobranza_ = new QPushButton(QStringLiteral("Registrar cobranza"), contenido);
        cuentas->addWidget(ver_cuenta_);
        cuentas->addWidget(registrar_cobranza_);
        cuentas->addStretch(1);
        bloques->addLayout(cuentas);
        connect(ver_cuenta_, &QPushButton::clicked, this, [this, id] { emit solicitar_ver_cuenta_corriente(id); });
        connect(registrar_cobranza_, &QPushButton::clicked, this,
                [this, id] { emit solicitar_registrar_cobranza(id); });
    }

    auto [principales, caja_principales] =
        seccion(QStringLiteral("#3b82f6"), QStringLiteral("DATOS PRINCIPALES"), false, contenido);
    codigo_ = entrada(QString(), principales);
    // Restrains typing only: setText does not consult the validator, so a stored code with other
    // characters is still shown.
    codigo_->setValidator(validador_solo_digitos(codigo_));
    documento_ = entrada(QStringLiteral("CUIT (11 díg.) o DNI"), principales);
    buscar_ = new QPushButton(QStringLiteral("Buscar"), principales);
    auto* con_buscar = new QWidget(principales);
    auto* fila_documento = new QHBoxLayout(con_buscar);
    fila_documento->setContentsMargins(0, 0, 0, 0);
    fila_documento->setSpacing(8);
    fila_documento->addWidget(documento_, 1);
    fila_documento->addWidget(buscar_);
    caja_principales->addWidget(fila({campo(QStringLiteral("Código *"), codigo_),
                                      campo(QStringLiteral("CUIT / DNI"), con_buscar)},
                                     principales));

    razon_social_ = entrada(QStringLiteral("Ingrese la razón social"), principales);
    nombre_fantasia_ = entrada(QStringLiteral("Ingrese el nombre de fantasía"), principales);
    caja_principales->addWidget(fila({campo(QStringLiteral("Razón social *"), razon_social_),
                                      campo(QStringLiteral("Nombre de fantasía"), nombre_fantasia_)},
                                     principales));

    estado_padron_ = new QLabel(principales);
    estado_padron_->setObjectName(QStringLiteral("EstadoPadron"));
    estado_padron_->setWordWrap(true);
    // Stays hidden until recibir_padron has a result to report.
    estado_padron_->hide();
    caja_principales->addWidget(estado_padron_);

    domicilio_ = entrada(QStringLiteral("Calle, número, piso, departamento, etc."), principales);
    localidad_ = entrada(QStringLiteral("Localidad"), principales);
    provincia_ = new QComboBox(principales);
    // The no-province entry must stay at index 0: datos takes a province only from index 1 on, and
    // seleccionar_provincia starts its search there.
    provincia_->addItem(QString::fromUtf8(SIN_PROVINCIA));
    for (const char* p : PROVINCIAS) provincia_->addItem(QString::fromUtf8(p));
    caja_principales->addWidget(fila({campo(QStringLiteral("Domicilio"), domicilio_),
                                      campo(QStringLiteral("Localidad"), localidad_),
                                      campo(QStringLiteral("Provincia"), provincia_)},
                                     principales));

    codigo_postal_ = entrada(QStringLiteral("Ej: 3400"), principales);
    telefono_ = entrada(QStringLiteral("Ej: 3794 123456"), principales);
    email_ = entrada(QStringLiteral("nombre@ejemplo.com"), principales);
    caja_principales->addWidget(fila({campo(QStringLiteral("Código Postal"), codigo_postal_),
                                      campo(QStringLiteral("Teléfono"), telefono_),
                                      campo(QStringLiteral("Email"), email_)},
                                     principales));
    bloques->addWidget(principales);

    auto [comerciales, caja_comerciales] =
        seccion(QStringLiteral("#16a34a"), QStringLiteral("DATOS COMERCIALES"), false, contenido);
    condicion_iva_ = new QComboBox(comerciales);
    // The label is what the user sees and the stored value goes in the item data, which cargar,
    // recibir_padron and datos use. Both are passed with their length, so neither needs a
    // terminating null.
    for (const auto& e : ETIQUETAS_CONDICION_IVA) {
        condicion_iva_->addItem(QString::fromUtf8(e.etiqueta.data(), static_cast<qsizetype>(e.etiqueta.size())),
                                QString::fromUtf8(e.valor.data(), static_cast<qsizetype>(e.valor.size())));
    }
    tope_ = entrada(QString(), comerciales);
    tope_->setText(QStringLiteral("0.00"));
    tope_->setValidator(new ValidadorDecimalExacto(Decimal(0), Decimal(100), 2, tope_));
    caja_comerciales->addWidget(fila({campo(QStringLiteral("Condición frente al IVA"), condicion_iva_),
                                      campo(QStringLiteral("Tope de descuento (%)"), tope_)},
                                     comerciales));

    auto* columna_credito = new QWidget(comerciales);
    auto* credito = new QVBoxLayout(columna_credito);
    credito->setContentsMargins(0, 0, 0, 0);
    credito_ = new QCheckBox(QStringLiteral("Habilitar venta a crédito"), columna_credito);
    limite_ = new CampoMonto(std::nullopt, Decimal(0), Decimal(99999999), 2, columna_credito);
    limite_->setPlaceholderText(QStringLiteral("Vacío = sin límite"));
    // Matches the unticked credito_. The toggled signal fires only on a change, so the starting
    // state has to be set by hand.
    limite_->setEnabled(false);
    credito->addWidget(credito_);
    credito->addWidget(campo(QStringLiteral("Monto máximo habilitado ($)"), limite_, columna_credito));
    credito->addStretch(1);

    auto* columna_activo = new QWidget(comerciales);
    auto* activo = new QVBoxLayout(columna_activo);
    activo->setContentsMargins(0, 0, 0, 0);
    activo_ = new QCheckBox(QStringLiteral("Cliente activo"), columna_activo);
    activo_->setChecked(true);
    // A new customer is always created active; only an existing one can be switched off here.
    activo_->setEnabled(cliente.has_value());
    auto* nota = new QLabel(QStringLiteral("Si este cliente está desactivado, no podrá realizar compras."),
                            columna_activo);
    nota->setObjectName(QStringLiteral("NotaClienteActivo"));
    nota->setWordWrap(true);
    activo->addWidget(activo_);
    activo->addWidget(nota);
    activo->addStretch(1);
    caja_comerciales->addWidget(fila({columna_credito, columna_activo}, comerciales));
    bloques->addWidget(comerciales);
    bloques->addStretch(1);

    // QScrollArea::setWidget turns autoFillBackground on for the content, so switching it off has
    // to come after this call.
    area->setWidget(contenido);
    // The dialog's own background shows around the cards, in either theme.
    contenido->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    raiz->addWidget(area, 1);

    auto* botones = new QHBoxLayout();
    botones->addStretch(1);
    cancelar_ = new QPushButton(QStringLiteral("Cancelar"), this);
    guardar_ = new QPushButton(QStringLiteral("Guardar cliente"), this);
    guardar_->setObjectName(QStringLiteral("BotonPrimario"));
    // Enter in a text field triggers this button and so goes through the checks in guardar.
    guardar_->setDefault(true);
    botones->addWidget(cancelar_);
    botones->addWidget(guardar_);
    raiz->addLayout(botones);

    connect(credito_, &QCheckBox::toggled, limite_, &QWidget::setEnabled);
    connect(documento_, &QLineEdit::textChanged, this, &ClienteFormDialog::reevaluar_buscar);
    connect(buscar_, &QPushButton::clicked, this, &ClienteFormDialog::consultar_padron);
    connect(guardar_, &QPushButton::clicked, this, &ClienteFormDialog::guardar);
    // Goes to the overridden reject, so this button asks the same question as Esc.
    connect(cancelar_, &QPushButton::clicked, this, &ClienteFormDialog::reject);
    // Lets eventFilter see the document field lose focus, so the CUIT is judged when the user
    // leaves the field and not at each key.
    documento_->installEventFilter(this);
}

// Setting the values also fires the signals wired in construir: the document text re-evaluates
// buscar_, and ticking credito_ enables limite_.
void ClienteFormDialog::cargar(const Cliente& c) {
    codigo_->setText(q(c.codigo));
    documento_->setText(q(c.nro_doc));
    razon_social_->setText(QString::fromStdString(c.razon_social));
    nombre_fantasia_->setText(q(c.nombre_fantasia));
    domicilio_->setText(q(c.direccion));
    localidad_->setText(q(c.localidad));
    seleccionar_provincia(q(c.provincia));
    codigo_postal_->setText(q(c.codigo_postal));
    telefono_->setText(q(c.telefono));
    email_->setText(q(c.email));
    // findData gives -1 for a value that is not in the list; the combo then keeps its current
    // entry.
    const int condicion = condicion_iva_->findData(QString::fromStdString(to_string(c.condicion_iva)));
    if (condicion >= 0) condicion_iva_->setCurrentIndex(condicion);
    // Brought to two decimals to fit the validator of this field, in the same form as the initial
    // 0.00.
    tope_->setText(QString::fromStdString(c.tope_descuento.cuantizar(2).to_string()));
    credito_->setChecked(c.vende_a_cuenta_corriente);
    limite_->establecer_valor(c.limite_credito);
    activo_->setChecked(c.activo);
}

// tope_ is absent from this list on purpose of effect: the discount ceiling and the save button
// remain usable for this customer.
void ClienteFormDialog::bloquear_para_consumidor_final() {
    for (QWidget* w : std::initializer_list<QWidget*>{codigo_, documento_, buscar_, razon_social_, nombre_fantasia_,
                                                      domicilio_, localidad_, provincia_, codigo_postal_, telefono_,
                                                      email_, condicion_iva_, credito_, limite_, activo_}) {
        w->setEnabled(false);
    }
    // Without this, a later change of credito_ from code would enable the limit field again.
    disconnect(credito_, &QCheckBox::toggled, limite_, &QWidget::setEnabled);
}

// Takes 70% of the reference width but at least ANCHO_MINIMO, and the content height plus 80 up to
// 95% of the reference height. With 1920 × 1080 the width is 1344; content 700 high gives 780, and
// content 1200 high is capped at 1026. A reference 1200 wide gives 900, not 840.
void ClienteFormDialog::ajustar_tamano() {
    QWidget* ventana = parentWidget() ? parentWidget()->window() : nullptr;
    QSize referencia;
    // The parent's window counts only while visible; otherwise the available area of the screen is
    // the reference.
    if (ventana && ventana->isVisible()) {
        referencia = ventana->size();
    } else if (QScreen* pantalla = screen() ? screen() : QGuiApplication::primaryScreen()) {
        referencia = pantalla->availableGeometry().size();
    }
    auto* area = findChild<QScrollArea*>(QStringLiteral("AreaFormularioCliente"));
    // Asks the inner widget, because a scroll area bounds its own size hint and would hide the
    // real height of the form.
    const int preferido = area && area->widget() ? area->widget()->sizeHint().height() : sizeHint().height();
    const int ancho = std::max(static_cast<int>(referencia.width() * 0.7), ANCHO_MINIMO);
    const int alto = std::min(preferido + 80, static_cast<int>(referencia.height() * 0.95));
    resize(ancho, alto);
}

// Selects by exact text. A name not in the list, such as "CORDOBA" against "Córdoba", is added as
// its own entry, so a stored or fetched province is kept and not silently replaced.
void ClienteFormDialog::seleccionar_provincia(const QString& provincia) {
    if (provincia.isEmpty()) {
        provincia_->setCurrentIndex(0);
        return;
    }
    int indice = -1;
    for (int i = 1; i < provincia_->count(); ++i) {
        if (provincia_->itemText(i) == provincia) indice = i;
    }
    if (indice < 0) {
        // The added entry stays in the combo, so the same name is found by the loop next time and
        // not added twice.
        provincia_->addItem(provincia);
        indice = provincia_->count() - 1;
    }
    provincia_->setCurrentIndex(indice);
}

// The lookup is offered only with a service, no query under way, an unlocked document field and
// exactly 11 digits. An 8-digit DNI keeps the button disabled; the check digit is not tested here.
void ClienteFormDialog::reevaluar_buscar() {
    // A disabled document field is the sign that bloquear_para_consumidor_final has run.
    const bool consumidor_final = !documento_->isEnabled();
    buscar_->setEnabled(servicio_ != nullptr && !consultando_ && !consumidor_final &&
                        digitos_de(documento_->text()).size() == 11);
}

void ClienteFormDialog::consultar_padron() {
    if (!servicio_ || consultando_) return;
    // The flag and the button change before the launch, so a replaced lanzar_en_hilo that runs the
    // work at once still leaves the state set by recibir_padron.
    consultando_ = true;
    buscar_->setText(QStringLiteral("Consultando…"));
    buscar_->setEnabled(false);
    estado_padron_->hide();
    // The widgets are read here, on the UI thread, and the worker gets copies plus shared
    // ownership of the relay. The raw pointer to the form is used only inside the function handed
    // to the relay, never by the worker itself.
    auto trabajo = [puerto = servicio_->padron(), documento = documento_->text().toStdString(), relevo = relevo_,
                    formulario = this] {
        std::optional<DatosPadron> respuesta;
        if (puerto) respuesta = ClienteService::consultar_padron_en(*puerto, documento);
        relevo->entregar([formulario, respuesta] { formulario->recibir_padron(respuesta); });
    };
    lanzar_en_hilo(std::move(trabajo));
}

void ClienteFormDialog::recibir_padron(const std::optional<DatosPadron>& respuesta) {
    // Must be cleared before reevaluar_buscar, which would otherwise keep the button disabled.
    consultando_ = false;
    buscar_->setText(QStringLiteral("Buscar"));
    reevaluar_buscar();
    estado_padron_->show();
    // Without an answer the fields are left as typed.
    if (!respuesta) {
        estado_padron_->setText(QString::fromUtf8(SIN_RESPUESTA_PADRON));
        return;
    }
    // The legal name is always replaced; the other fields change only when the registry gave a
    // value, so what was typed by hand survives a partial answer.
    razon_social_->setText(QString::fromStdString(respuesta->razon_social));
    if (respuesta->condicion_iva) {
        const int i = condicion_iva_->findData(QString::fromStdString(to_string(*respuesta->condicion_iva)));
        if (i >= 0) condicion_iva_->setCurrentIndex(i);
    }
    if (respuesta->domicilio) domicilio_->setText(QString::fromStdString(*respuesta->domicilio));
    if (respuesta->localidad) localidad_->setText(QString::fromStdString(*respuesta->localidad));
    if (respuesta->provincia) seleccionar_provincia(QString::fromStdString(*respuesta->provincia));
    if (respuesta->codigo_postal) codigo_postal_->setText(QString::fromStdString(*respuesta->codigo_postal));
    estado_padron_->setText(QStringLiteral("✓ Datos traídos del padrón de AFIP."));
}

// Only an 11-digit text is judged as a CUIT, so a DNI or a half-typed number is never marked. The
// mark is a hint: guardar does not look at it.
void ClienteFormDialog::marcar_documento() {
    const QString digitos = digitos_de(documento_->text());
    const bool error = digitos.size() == 11 && !cuit_valido(digitos);
    documento_->setProperty("error", error ? "true" : "false");
    documento_->setToolTip(error ? QStringLiteral("El CUIT tiene un dígito verificador inválido") : QString());
    reestilar(documento_);
}

bool ClienteFormDialog::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == documento_ && evento->type() == QEvent::FocusOut) marcar_documento();
    // The event is passed on, so the field still does its own focus handling.
    return QDialog::eventFilter(objeto, evento);
}

// Only reads the widgets, so it can be repeated. The active flag is not part of the result;
// callers take it from cliente_activo.
DatosCliente ClienteFormDialog::datos() const {
    DatosCliente d;
    d.razon_social = razon_social_->text().trimmed().toStdString();
    d.condicion_iva = try_parse<CondicionIva>(condicion_iva_->currentData().toString().toStdString())
                          .value_or(CondicionIva::RESPONSABLE_INSCRIPTO);
    // Goes out as typed apart from outer blanks; separators are not removed.
    d.nro_doc = texto_o_nada(documento_->text());
    d.email = texto_o_nada(email_->text());
    d.telefono = texto_o_nada(telefono_->text());
    d.direccion = texto_o_nada(domicilio_->text());
    // A limit counts only with credit ticked. An amount left in the disabled field is dropped, and
    // an empty field with credit ticked means no limit.
    if (credito_->isChecked() && !limite_->esta_vacio()) d.limite_credito = limite_->valor();
    d.vende_a_cuenta_corriente = credito_->isChecked();
    d.codigo = texto_o_nada(codigo_->text());
    d.nombre_fantasia = texto_o_nada(nombre_fantasia_->text());
    d.localidad = texto_o_nada(localidad_->text());
    // Keeps the caption at index 0 from being handed over as a province.
    if (provincia_->currentIndex() > 0) d.provincia = texto_o_nada(provincia_->currentText());
    d.codigo_postal = texto_o_nada(codigo_postal_->text());
    // The fallback matters only when this is called without the check in guardar, which refuses a
    // text that cannot be read.
    d.tope_descuento = porcentaje_escrito(tope_->text()).value_or(Decimal(0));
    return d;
}

bool ClienteFormDialog::cliente_activo() const { return activo_->isChecked(); }

// Checks one thing at a time and stops at the first failure, leaving the form open with its data;
// only accept closes it.
void ClienteFormDialog::guardar() {
    const auto aviso = [this](const char* titulo, const char* texto) {
        mensajes().advertencia(this, QString::fromUtf8(titulo), QString::fromUtf8(texto));
    };
    if (razon_social_->text().trimmed().isEmpty()) return aviso("Datos incompletos", "La razón social es obligatoria");
    if (codigo_->text().trimmed().isEmpty()) return aviso("Datos incompletos", "El código es obligatorio");
    // A validator lets intermediate text stand in the field, so the text is parsed again before
    // accepting.
    if (!porcentaje_escrito(tope_->text())) {
        return aviso("Datos inválidos", "El tope de descuento debe estar entre 0 y 100");
    }
    accept();
}

// Returning early keeps the dialog open. The closing itself is left to the base class, named
// explicitly because a plain reject would call this method again.
void ClienteFormDialog::reject() {
    if (!mensajes().pregunta(this, QStringLiteral("Cancelar"),
                             QStringLiteral("Se van a perder los datos cargados en el formulario. ¿Continuar?"),
                             false)) {
        return;
    }
    QDialog::reject();
}

}  // namespace varnel
