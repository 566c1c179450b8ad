/*
 * Builds a settings tab of four collapsible cards and moves two configuration sections between
 * their widgets and the rest of the program. The constructor creates the widgets, the loaders fill
 * them from a section, and the save buttons read them back and send the result out as a signal, so
 * nothing is stored here. The salon section is rebuilt from the fields alone, whereas the web app
 * section starts from the copy kept in mozos_cargado_. The read-only link field feeds the copy,
 * open and share buttons. The connection test and the firewall request also leave as signals, and
 * their outcome is shown through mostrar_diagnostico_comanda.
 */
#include "ui/views/configuracion/pestana_mesas.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <spdlog/spdlog.h>

#include "domain/exceptions/errores.h"
#include "infrastructure/hardware/imagen_qr.h"
#include "ui/mensajes.h"
#include "ui/views/configuracion/piezas_configuracion.h"
#include "ui/views/mesas/comanderas_view.h"
#include "ui/views/mesas/mozos_view.h"

namespace varnel {

namespace {

// The share address of the chat-link service; the message goes in its key `text`.
constexpr const char* DIRECCION_COMPARTIR = "https://wa.me/?text=";
// Pixels per QR module, with the border below counted in modules. A code 25 modules wide with 2
// border modules on both sides gives (25 + 2 * 2) * 6 = 174 pixels.
constexpr int MODULO_QR = 6;
constexpr int BORDE_QR = 2;
constexpr int ESPERA_COPIADO_MS = 1500;

// Shared by the button's creation, the timer that ends the "¡Copiado!" state and
// cargar_enlace_comanda, so the three agree on the resting text.
const QString TEXTO_COPIAR = QStringLiteral("Copiar enlace");

// Builds a check box and sets a tooltip only when `ayuda` has text; callers pass {} for an option
// whose caption is enough.
QCheckBox* casilla(const QString& texto, const QString& ayuda, QWidget* parent) {
    auto* c = new QCheckBox(texto, parent);
    if (!ayuda.isEmpty()) c->setToolTip(ayuda);
    return c;
}

// A label whose text is plain and wraps, hidden until it has text.
QLabel* aviso_oculto(QWidget* parent) {
    // Plain text matters because the messages come from callers: with QLabel's default automatic
    // format, a message that looks like HTML would be rendered as markup.
    auto* etiqueta = new QLabel(parent);
    etiqueta->setTextFormat(Qt::PlainText);
    etiqueta->setWordWrap(true);
    etiqueta->hide();
    return etiqueta;
}

// Ties visibility to content. A hidden label takes no room in its layout, so passing an empty text
// both clears the notice and closes its gap.
void mostrar_si_hay_texto(QLabel* etiqueta, const QString& texto) {
    etiqueta->setText(texto);
    etiqueta->setVisible(!texto.isEmpty());
}

}  // namespace

// The member widget pointers have no initial value in the class, so both crear_tarjeta_ calls must
// have run before any loader or accessor is used. The two list views are created here and go into
// their cards as they are; this class neither fills them nor connects to them.
PestanaMesas::PestanaMesas(QWidget* parent) : QWidget(parent) {
    auto* tarjetas = new QVBoxLayout(this);
    tarjetas->setContentsMargins(0, 0, 0, 0);
    tarjetas->setSpacing(16);
    mozos_ = new MozosView();
    comanderas_ = new ComanderasView();
    tarjetas->addWidget(_tarjeta_colapsable(QStringLiteral("Modo salón (mesas)"), crear_tarjeta_mesas()));
    tarjetas->addWidget(_tarjeta_colapsable(QStringLiteral("App de comanda para los mozos"), crear_tarjeta_app()));
    tarjetas->addWidget(_tarjeta_colapsable(QStringLiteral("Mozos"), mozos_));
    tarjetas->addWidget(_tarjeta_colapsable(QStringLiteral("Comanderas"), comanderas_));
    tarjetas->addStretch(1);
}

// Creates the salon card and assigns the widgets that cargar_mesas and datos_mesas use. A new
// option needs a widget here and a line in both of those methods, or it will be shown without
// being loaded or saved.
QWidget* PestanaMesas::crear_tarjeta_mesas() {
    auto* tarjeta = new QWidget();
    auto* caja = new QVBoxLayout(tarjeta);
    caja->setContentsMargins(20, 20, 20, 20);
    caja->setSpacing(16);

    caja->addWidget(ayuda_configuracion(
        QStringLiteral("Agrega el módulo \"Mesas\": un mapa de mesas donde cada una mantiene su comanda abierta hasta "
                       "que se cobra. Apagado, la app funciona como punto de venta de mostrador de siempre."),
        tarjeta));
    habilitado_ = casilla(QStringLiteral("Usar modo salón / restaurante"), {}, tarjeta);
    caja->addWidget(habilitado_);

    auto* fila = new QHBoxLayout();
    fila->setContentsMargins(0, 0, 0, 0);
    fila->addWidget(new QLabel(QStringLiteral("Cantidad de mesas"), tarjeta));
    cantidad_ = new QSpinBox(tarjeta);
    // The spin box clamps whatever is set. A loaded count of 0 shows as 1 and 1500 shows as 1000,
    // and the next save sends the clamped number. The minutes field below works the same way with
    // 1 to 480.
    cantidad_->setRange(1, 1000);
    fila->addWidget(cantidad_);
    fila->addSpacing(24);
    fila->addWidget(new QLabel(QStringLiteral("Avisar si sin pedidos hace"), tarjeta));
    minutos_ = new QSpinBox(tarjeta);
    minutos_->setRange(1, 480);
    minutos_->setSuffix(QStringLiteral(" min"));
    minutos_->setToolTip(QStringLiteral("Minutos sin cargar ningún ítem nuevo antes de marcar la mesa en el mapa"));
    fila->addWidget(minutos_);
    fila->addStretch(1);
    caja->addLayout(fila);

    caja->addWidget(ayuda_configuracion(
        QStringLiteral("El código de supervisor (para reabrir mesas, anular comandas y cambiar promociones) ahora se "
                       "configura por usuario, desde Usuarios → editar usuario."),
        tarjeta));
    exigir_codigo_ = casilla(
        QStringLiteral("Exigir código de mozo para abrir/reingresar a una mesa"),
        QStringLiteral("Al abrir una mesa libre pide el código de un mozo (ver la lista de abajo) y la deja asignada a "
                       "él — para reingresar a una mesa ya ocupada hace falta el código de ESE mismo mozo."),
        tarjeta);
    caja->addWidget(exigir_codigo_);

    // The 24 pixel left margin shows that the two picking options hang from the waiter code box
    // above; the toggled connection at the end of this method enforces it.
    auto* sangria = new QWidget(tarjeta);
    auto* caja_sangria = new QVBoxLayout(sangria);
    caja_sangria->setContentsMargins(24, 0, 0, 0);
    caja_sangria->setSpacing(4);
    vincular_app_ = casilla(
        QStringLiteral("En la app: vincular con un mozo elegido de una lista, sin código"),
        QStringLiteral("Reemplaza el código por el listado con buscador que hoy solo aparecía tras el código de "
                       "supervisor. Una mesa ya ocupada entra directo, sin pedir nada — no es un control de acceso, "
                       "solo etiqueta quién atiende."),
        sangria);
    vincular_web_ = casilla(
        QStringLiteral("En la app de mozos (web): elegir el nombre en vez de tipear el código"),
        QStringLiteral("La pantalla de ingreso de la app de mozos muestra la lista de mozos activos — tocar un nombre "
                       "alcanza para entrar, sin código."),
        sangria);
    caja_sangria->addWidget(vincular_app_);
    caja_sangria->addWidget(vincular_web_);
    caja->addWidget(sangria);

    impresion_automatica_ = casilla(
        QStringLiteral("Enviar comandas automáticamente al volver al salón"),
        QStringLiteral("Con esto prendido, al salir de una comanda se manda solo lo pendiente a las comanderas "
                       "(cocina, barra…). Apagado, el envío es manual (botón «Enviar comanda» / F3)."),
        tarjeta);
    caja->addWidget(impresion_automatica_);

    auto* bloque_texto = new QWidget(tarjeta);
    auto* caja_texto = new QVBoxLayout(bloque_texto);
    caja_texto->setContentsMargins(0, 0, 0, 0);
    caja_texto->setSpacing(4);
    caja_texto->addWidget(titulo_configuracion(QStringLiteral("Texto del cierre de mesa"), bloque_texto));
    texto_cierre_ = new QPlainTextEdit(bloque_texto);
    texto_cierre_->setFixedHeight(64);
    texto_cierre_->setPlaceholderText(
        QStringLiteral("Se imprime debajo de «RESUMEN DE CUENTA». Ej.: Propina no incluida"));
    texto_cierre_->setToolTip(QStringLiteral("Texto libre que sale en el resumen de cuenta del cierre de mesa, debajo "
                                             "del título. Podés usar varias líneas. Vacío = no se imprime nada."));
    // Without this, Tab would insert a tab character into the printed text instead of moving on to
    // the next field.
    texto_cierre_->setTabChangesFocus(true);
    caja_texto->addWidget(texto_cierre_);
    caja->addWidget(bloque_texto);

    mostrar_montos_ = casilla(
        QStringLiteral("Mostrar montos a cobrar en la app de mozos"),
        QStringLiteral("Con esto apagado, el mapa del salón de la app de mozos (celular) no muestra el importe de cada "
                       "mesa ni el total abierto de todo el salón — solo el estado (libre/ocupada/a pagar). No afecta "
                       "al mapa del salón del POS de escritorio."),
        tarjeta);
    permitir_cerrar_ = casilla(
        QStringLiteral("Permitir cerrar mesas desde la app de mozos"),
        QStringLiteral("Con esto apagado, la app de mozos ya no ofrece «Cerrar mesa» (F10) — el mozo puede cargar y "
                       "enviar la comanda, pero el cierre (pasar la mesa a «A pagar») queda reservado al POS de "
                       "escritorio."),
        tarjeta);
    permitir_trasladar_ = casilla(
        QStringLiteral("Permitir trasladar ítems a otra mesa desde la app de mozos"),
        QStringLiteral("Con esto prendido, cada ítem de la comanda en la app de mozos tiene un botón «Trasladar» para "
                       "pasarlo a otra mesa. Apagado, el traslado de ítems queda reservado al POS de escritorio."),
        tarjeta);
    bloquear_cierre_caja_ = casilla(
        QStringLiteral("No permitir cerrar la caja con mesas abiertas o a pagar"),
        QStringLiteral("Con esto prendido, el cierre de caja se bloquea mientras haya mesas ocupadas, «A pagar» o con "
                       "pagos parciales — hay que cobrarlas o anularlas primero. Apagado, el cierre solo avisa qué "
                       "mesas quedan abiertas y deja seguir (esos cobros caen en la próxima caja)."),
        tarjeta);
    // Adds the four boxes in the order they are listed, which is also the order on screen.
    for (QCheckBox* c : {mostrar_montos_, permitir_cerrar_, permitir_trasladar_, bloquear_cierre_caja_})
        caja->addWidget(c);

    caja->addWidget(
        ayuda_configuracion(QStringLiteral("Cambiar estos valores se aplica en el próximo inicio de la app."), tarjeta));
    guardar_mesas_ = boton_guardar_cambios(tarjeta);
    caja->addWidget(guardar_mesas_, 0, Qt::AlignLeft);

    // Follows clicks on the code box. Disabling leaves the check marks alone, so turning the code
    // off and on again brings back the earlier choices, and datos_mesas still reports them while
    // they are greyed out.
    connect(exigir_codigo_, &QCheckBox::toggled, this, [this](bool exigir) {
        vincular_app_->setEnabled(exigir);
        vincular_web_->setEnabled(exigir);
    });
    // The section is read at the moment of the click, so the signal carries the current fields and
    // not the values last loaded.
    connect(guardar_mesas_, &QPushButton::clicked, this, [this] { emit guardar_mesas(datos_mesas()); });
    return tarjeta;
}

// Creates the web app card and makes its connections. Status, link and QR code stay empty until
// cargar_enlace_comanda supplies them, so that loader has to run before the card says anything
// useful.
QWidget* PestanaMesas::crear_tarjeta_app() {
    auto* tarjeta = new QWidget();
    auto* caja = new QVBoxLayout(tarjeta);
    caja->setContentsMargins(20, 20, 20, 20);
    caja->setSpacing(12);

    caja->addWidget(ayuda_configuracion(
        QStringLiteral("Con esto activado, los mozos abren la dirección de abajo desde el navegador del celular "
                       "(conectados al Wi-Fi del local) para cargar la comanda de cada mesa. No se instala nada: es "
                       "una página web. Requiere tener el modo salón activado."),
        tarjeta));
    app_habilitada_ = casilla(QStringLiteral("Activar la app de comanda para los mozos"), {}, tarjeta);
    caja->addWidget(app_habilitada_);

    auto* fila_puerto = new QHBoxLayout();
    fila_puerto->setContentsMargins(0, 0, 0, 0);
    fila_puerto->addWidget(new QLabel(QStringLiteral("Puerto"), tarjeta));
    puerto_ = new QSpinBox(tarjeta);
    // Keeps the port within the valid TCP range; 0 cannot be entered, and a loaded value outside
    // the range is pulled to the nearest end.
    puerto_->setRange(1, 65535);
    puerto_->setToolTip(QStringLiteral("Puerto HTTP en la LAN (por defecto 8770)"));
    fila_puerto->addWidget(puerto_);
    // One button saves both the switch above and the port beside it, through pedir_guardar_mozos.
    guardar_mozos_ = boton_guardar_cambios(tarjeta);
    fila_puerto->addWidget(guardar_mozos_);
    fila_puerto->addStretch(1);
    caja->addLayout(fila_puerto);
    caja->addWidget(ayuda_configuracion(
        QStringLiteral("Activar o cambiar el puerto se aplica en el próximo inicio de la app."), tarjeta));

    estado_ = new QLabel(tarjeta);
    estado_->setTextFormat(Qt::PlainText);
    estado_->setWordWrap(true);
    caja->addWidget(estado_);

    auto* bloque_enlace = new QWidget(tarjeta);
    auto* caja_enlace = new QVBoxLayout(bloque_enlace);
    caja_enlace->setContentsMargins(0, 0, 0, 0);
    caja_enlace->setSpacing(4);
    caja_enlace->addWidget(titulo_configuracion(QStringLiteral("Enlace para los mozos"), bloque_enlace));
    // Read-only because the address is supplied by cargar_enlace_comanda. Copy, open and share
    // take their text from this field, so it is the single source for all three.
    enlace_ = new QLineEdit(bloque_enlace);
    enlace_->setReadOnly(true);
    caja_enlace->addWidget(enlace_);
    caja->addWidget(bloque_enlace);

    copiar_ = new QPushButton(TEXTO_COPIAR, tarjeta);
    abrir_ = new QPushButton(QStringLiteral("Abrir en el navegador"), tarjeta);
    abrir_->setToolTip(QStringLiteral("Abrir la app en el navegador de esta PC"));
    compartir_ = new QPushButton(QStringLiteral("Compartir por WhatsApp"), tarjeta);
    caja->addWidget(en_fila({copiar_, abrir_, compartir_}, tarjeta, true));

    qr_ = new QLabel(tarjeta);
    // Hidden until cargar_enlace_comanda has an image to put in it.
    qr_->hide();
    caja->addWidget(qr_, 0, Qt::AlignLeft);
    caja->addWidget(ayuda_configuracion(
        QStringLiteral("El mozo puede escanear este QR con la cámara del celular para abrir la app. Conviene que la "
                       "PC tenga una IP fija en el router (reserva DHCP)."),
        tarjeta));

    aviso_ip_ = aviso_oculto(tarjeta);
    aviso_ip_->setStyleSheet(QStringLiteral("color: #d97706; font-weight: bold;"));
    caja->addWidget(aviso_ip_);

    caja->addWidget(titulo_configuracion(QStringLiteral("¿No abre en los celulares o en otras PCs?"), tarjeta));
    probar_ = new QPushButton(QStringLiteral("Probar conexión"), tarjeta);
    probar_->setToolTip(QStringLiteral("Revisa el servidor, el Firewall de Windows y el tipo de red de esta PC"));
    firewall_ = new QPushButton(QStringLiteral("Permitir acceso en el Firewall"), tarjeta);
    firewall_->setToolTip(QStringLiteral("Abre el puerto en el Firewall de Windows (pide permiso de administrador)"));
    // Appears only when mostrar_diagnostico_comanda is told to offer the permission.
    firewall_->hide();
    caja->addWidget(en_fila({probar_, firewall_}, tarjeta, true));
    diagnostico_ = aviso_oculto(tarjeta);
    // Lets the user select the diagnosis and copy it elsewhere.
    diagnostico_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    caja->addWidget(diagnostico_);

    // Single shot, so one copy leads to one reset of the button. The tab is its parent and deletes
    // it.
    copiado_ = new QTimer(this);
    copiado_->setSingleShot(true);
    copiado_->setInterval(ESPERA_COPIADO_MS);
    connect(copiado_, &QTimer::timeout, this, [this] {
        copiar_->setText(TEXTO_COPIAR);
        // Goes by the loaded section and not by the check box: ticking the box without saving does
        // not make the link usable.
        copiar_->setEnabled(mozos_cargado_.habilitado);
    });
    connect(guardar_mozos_, &QPushButton::clicked, this, &PestanaMesas::pedir_guardar_mozos);
    connect(copiar_, &QPushButton::clicked, this, &PestanaMesas::copiar_enlace);
    // The lambdas read the link when clicked, so they follow later calls to cargar_enlace_comanda
    // without being reconnected.
    connect(abrir_, &QPushButton::clicked, this, [this] { abrir(QUrl(enlace_->text())); });
    connect(compartir_, &QPushButton::clicked, this, [this] { abrir(url_compartir(enlace_->text())); });
    // Connects signal to signal: the clicks on this button and the next are passed on as requests,
    // and whoever handles them reports back through mostrar_diagnostico_comanda.
    connect(probar_, &QPushButton::clicked, this, &PestanaMesas::probar_conexion_comanda);
    connect(firewall_, &QPushButton::clicked, this, &PestanaMesas::permitir_firewall_comanda);
    return tarjeta;
}

// Copies the section into the widgets. Setting values from code emits no save signal, since saving
// hangs only from the button's click.
void PestanaMesas::cargar_mesas(const MesasConfig& datos) {
    habilitado_->setChecked(datos.habilitado);
    cantidad_->setValue(datos.cantidad);
    minutos_->setValue(datos.minutos_inactividad_alerta);
    exigir_codigo_->setChecked(datos.exigir_codigo_mozo);
    vincular_app_->setChecked(datos.vincular_mozo_por_seleccion_app);
    vincular_web_->setChecked(datos.vincular_mozo_por_seleccion_web);
    impresion_automatica_->setChecked(datos.impresion_comanda_automatica);
    texto_cierre_->setPlainText(QString::fromStdString(datos.texto_cierre_mesa));
    mostrar_montos_->setChecked(datos.mostrar_montos_web);
    permitir_cerrar_->setChecked(datos.permitir_cerrar_mesa_web);
    permitir_trasladar_->setChecked(datos.permitir_trasladar_items_web);
    bloquear_cierre_caja_->setChecked(datos.bloquear_cierre_caja_con_mesas_abiertas);
    // Needed besides the toggled connection, because setChecked emits toggled only when the state
    // changes. Loading `false` into a box that is already unchecked would otherwise leave both
    // picking boxes enabled.
    vincular_app_->setEnabled(datos.exigir_codigo_mozo);
    vincular_web_->setEnabled(datos.exigir_codigo_mozo);
}

// Starts from a default MesasConfig and not from the loaded one, so a field without a line here
// would go out with its default value.
MesasConfig PestanaMesas::datos_mesas() const {
    MesasConfig d;
    d.habilitado = habilitado_->isChecked();
    d.cantidad = cantidad_->value();
    d.minutos_inactividad_alerta = minutos_->value();
    d.exigir_codigo_mozo = exigir_codigo_->isChecked();
    d.vincular_mozo_por_seleccion_app = vincular_app_->isChecked();
    d.vincular_mozo_por_seleccion_web = vincular_web_->isChecked();
    d.impresion_comanda_automatica = impresion_automatica_->isChecked();
    // Trimming removes blank space and line breaks at both ends but keeps the breaks between
    // lines. A text of spaces alone becomes empty, which means nothing is printed.
    d.texto_cierre_mesa = texto_cierre_->toPlainText().trimmed().toStdString();
    d.mostrar_montos_web = mostrar_montos_->isChecked();
    d.permitir_cerrar_mesa_web = permitir_cerrar_->isChecked();
    d.permitir_trasladar_items_web = permitir_trasladar_->isChecked();
    d.bloquear_cierre_caja_con_mesas_abiertas = bloquear_cierre_caja_->isChecked();
    return d;
}

// Shows the loaded state of the web app. It can be called again at any time: it first cancels a
// pending copy reset, then sets the buttons from `mozos.habilitado`, and last either clears the QR
// code or draws it anew.
void PestanaMesas::cargar_enlace_comanda(const MozosConfig& mozos, const QString& url) {
    // Kept for two later uses: pedir_guardar_mozos starts from it, and the copy timer checks its
    // switch.
    mozos_cargado_ = mozos;
    const bool activa = mozos.habilitado;
    app_habilitada_->setChecked(activa);
    puerto_->setValue(mozos.puerto);
    enlace_->setText(url);
    // setText leaves the cursor at the end, which would scroll a long link and hide its beginning.
    enlace_->setCursorPosition(0);
    estado_->setText(activa ? QStringLiteral("● Servidor de comanda activado")
                            : QStringLiteral("○ Desactivado — prendé «Usar modo salón» y «App de comanda» y reiniciá "
                                             "la app."));
    estado_->setStyleSheet(activa ? QStringLiteral("color: #16a34a; font-weight: 600;")
                                  : QStringLiteral("color: #64748b; font-weight: 600;"));
    // A copy still showing "¡Copiado!" is put back at once.
    copiado_->stop();
    copiar_->setText(TEXTO_COPIAR);
    // Also undoes the disabling done by copiar_enlace, whose timer has just been stopped and will
    // not do it.
    for (QPushButton* b : {copiar_, abrir_, compartir_, probar_}) b->setEnabled(activa);
    // With the app off, an old diagnosis, firewall offer or QR code would refer to a server that
    // is not enabled, so they are removed. With it on, an existing diagnosis is left in place.
    if (!activa) {
        mostrar_diagnostico_comanda(QString(), false);
        qr_->clear();
        qr_->hide();
        return;
    }
    const QPixmap imagen = _qr_pixmap(url);
    qr_->setPixmap(imagen);
    // A failed encoding yields a null pixmap, and the label is then hidden instead of leaving an
    // empty space.
    qr_->setVisible(!imagen.isNull());
}

// The two parts are independent: a message can come without the offer, and an empty message with
// `false` resets both.
void PestanaMesas::mostrar_diagnostico_comanda(const QString& mensaje, bool ofrecer_permiso) {
    mostrar_si_hay_texto(diagnostico_, mensaje);
    firewall_->setVisible(ofrecer_permiso);
}

void PestanaMesas::mostrar_aviso_ip_comanda(const QString& mensaje) { mostrar_si_hay_texto(aviso_ip_, mensaje); }

QUrl PestanaMesas::url_compartir(const QString& enlace) {
    // Encodes the message as UTF-8 percent escapes, so that a character such as "&" or "#" in the
    // link cannot end the `text` value early. A space becomes "%20" and ":" becomes "%3A"; "/" is
    // left as it is.
    const QByteArray mensaje = QUrl::toPercentEncoding(QString::fromUtf8(MENSAJE_COMPARTIR) + enlace, "/");
    // The text is already encoded, so it goes through fromEncoded; strict mode gives an invalid
    // QUrl for malformed input instead of trying to repair it.
    return QUrl::fromEncoded(QByteArray(DIRECCION_COMPARTIR) + mensaje, QUrl::StrictMode);
}

QPixmap PestanaMesas::_qr_pixmap(const QString& texto) {
    // Must outlive the call below, because the string_view points into this buffer and owns
    // nothing.
    const QByteArray datos = texto.toUtf8();
    QImage imagen;
    try {
        imagen = imagen_qr(std::string_view(datos.constData(), static_cast<std::size_t>(datos.size())), MODULO_QR,
                           BORDE_QR);
    } catch (const ImpresoraNoDisponibleError& e) {
        // The failure is logged and not passed on: `imagen` stays null, the caller gets a null
        // pixmap, and the link can still be copied or shared.
        spdlog::error("{}", e.what());
    }
    return imagen.isNull() ? QPixmap() : QPixmap::fromImage(imagen);
}

// Validates before emitting, so receivers of guardar_mozos only get sections that passed
// validar().
void PestanaMesas::pedir_guardar_mozos() {
    // Works on a copy, so fields this card does not show keep their loaded values, and a rejected
    // edit leaves mozos_cargado_ untouched. That member changes only when cargar_enlace_comanda is
    // called again.
    MozosConfig datos = mozos_cargado_;
    datos.habilitado = app_habilitada_->isChecked();
    datos.puerto = puerto_->value();
    try {
        datos.validar();
    } catch (const DatosInvalidosError& e) {
        mensajes().advertencia(this, QStringLiteral("No se puede guardar"), QString::fromUtf8(e.what()));
        // Nothing is emitted and the fields keep what the user typed, ready to be corrected.
        return;
    }
    emit guardar_mozos(datos);
}

// Shows the confirmation on the button itself and disables it until the timer fires, so a second
// click cannot restart the wait.
void PestanaMesas::copiar_enlace() {
    if (QClipboard* portapapeles = QGuiApplication::clipboard()) portapapeles->setText(enlace_->text());
    copiar_->setText(QStringLiteral("¡Copiado!"));
    copiar_->setEnabled(false);
    copiado_->start();
}

void PestanaMesas::abrir(const QUrl& url) {
    // An empty std::function tests false, so the system browser is used unless a replacement has
    // been assigned.
    if (abrir_url) {
        abrir_url(url);
    } else {
        QDesktopServices::openUrl(url);
    }
}

}  // namespace varnel
