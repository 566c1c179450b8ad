/*
 * Builds the main window and moves the user between its modules. `modulos_` gives the order of the
 * pages in the stack and of the rows in the sidebar, and the code uses a row number as a page
 * index. A chosen row goes through on_fila_sidebar_cambiada() to the stack, whose change runs the
 * entry actions in on_pantalla_cambiada(). Pages are driven by named actions through ejecutar()
 * and by optional links in `paginas_.enlaces`. Weather and connection checks run as background
 * jobs and return through `relevo_` and a signal object.
 */
#include "ui/main_window/main_window.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "domain/exceptions/errores.h"
#include "infrastructure/fecha/fecha.h"
#include "infrastructure/red/sonda_internet.h"
#include "ui/atajos.h"
#include "ui/main_window/main_window_senales.h"
#include "ui/main_window/main_window_textos.h"
#include "ui/mensajes.h"
#include "ui/resources/iconos.h"
#include "ui/resources/logo.h"
#include "ui/views/ayuda/ayuda_dialog.h"
#include "ui/widgets/sin_bloqueo_en_ocultas.h"

namespace varnel {

namespace {

constexpr int ANCHO_SIDEBAR = 224;
constexpr int ANCHO_SIDEBAR_COLAPSADO = 70;
constexpr int MS_RELOJ = 1000;
// 900,000 ms is 15 minutes between weather requests, and the connection is probed every 30 s.
constexpr int MS_CLIMA = 900000;
constexpr int MS_CONEXION = 30000;
constexpr const char* VERDE_RELOJ = "#22c55e";
constexpr const char* ROJO_SIN_CONEXION = "#f87171";

// These are footer texts only; the shortcuts themselves are registered by configurar_atajos() from
// ATAJOS_VENTANA.
const std::pair<const char*, const char*> ATAJOS_GLOBALES[] = {
    {"F5", "Actualizar y sincronizar"},
    {"Esc", "Cancelar / cerrar panel"},
};

// The length comes from the view, which need not end in a null character.
QString qtexto(std::string_view t) { return QString::fromUtf8(t.data(), qsizetype(t.size())); }

QLabel* etiqueta(const QString& texto, const QString& estilo, QWidget* parent) {
    auto* l = new QLabel(texto, parent);
    l->setStyleSheet(estilo);
    return l;
}

QToolButton* boton_header(std::string_view icono, const QString& tooltip, const QString& color, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("BotonIconoHeader"));
    b->setFixedSize(36, 36);
    b->setIcon(icon(icono, 20, color));
    b->setToolTip(tooltip);
    return b;
}

// Modules whose controller puts the focus in its search field on Ctrl+F.
constexpr Modulo CON_BUSQUEDA[] = {Modulo::PRODUCTOS,          Modulo::CLIENTES,  Modulo::PROVEEDORES,
                                   Modulo::COMPRAS,            Modulo::CUENTAS_CORRIENTES,
                                   Modulo::COBRANZAS,          Modulo::STOCK};
// Pages reloaded or reset on every entry (so not reloaded again for a grantable code).
constexpr Modulo RECARGAN_AL_ENTRAR[] = {Modulo::PRECIOS, Modulo::CAJA, Modulo::CUENTAS_CORRIENTES,
                                         Modulo::COBRANZAS, Modulo::VENTAS};

template <class C>
bool contiene(const C& modulos, Modulo m) {
    return std::find(std::begin(modulos), std::end(modulos), m) != std::end(modulos);
}

// Fills the place of a module that has no view, so each module keeps its page and the indices do
// not shift. The page has no parent until the stack takes it.
QWidget* pagina_vacia(Modulo modulo) {
    auto* pagina = new QWidget;
    auto* capa = new QVBoxLayout(pagina);
    auto* titulo = new QLabel(titulo_modulo(modulo), pagina);
    titulo->setObjectName(QStringLiteral("TituloPagina"));
    capa->addWidget(titulo);
    capa->addStretch();
    return pagina;
}

}  // namespace

// The order of the steps below matters: signals before the jobs that raise them, pages before the
// permissions that hide them, and the first row before the entry actions are connected. `relevo_`
// is shared because a background job can outlive the window.
MainWindow::MainWindow(DependenciasVentana dependencias, Usuario usuario, QWidget* parent)
    : QMainWindow(parent), deps_(std::move(dependencias)), usuario_(std::move(usuario)),
      relevo_(std::make_shared<RelevoHilo>(this)) {
    // 1. Arguments, construction time, theme, self-hiding status bar.
    sesion_iniciada_ = ahora();
    // The theme is read before any widget is built, since the header and the icons take their
    // colours from it.
    tema_ = obtener_tema(QString::fromStdString(deps_.config->copia(&AppConfig::apariencia).color_principal));
    statusBar()->hide();
    // When a timed message runs out the bar reports an empty text, which hides it again.
    connect(statusBar(), &QStatusBar::messageChanged, this,
            [this](const QString& mensaje) { statusBar()->setVisible(!mensaje.isEmpty()); });
    // 2.
    setWindowTitle(QStringLiteral("Varnel"));
    resize(1280, 800);
    senal_clima_ = new SenalClima(this);
    senal_conexion_ = new SenalConexion(this);
    // Both results are connected before the header is built, because building it launches the
    // first weather and connection jobs.
    connect(senal_clima_, &SenalClima::resultado, this, &MainWindow::on_clima_recibido);
    connect(senal_conexion_, &SenalConexion::resultado, this, &MainWindow::on_conexion_verificada);
    // The tables setting is read here, when the window is built, and everything that counts pages
    // or rows relies on this list.
    modulos_ = modulos_de_la_ventana(deps_.config->copia(&AppConfig::mesas).habilitado);

    // 3. Frame: sidebar, then header, pages and footer.
    auto* central = new QWidget(this);
    auto* horizontal = new QHBoxLayout(central);
    horizontal->setContentsMargins(0, 0, 0, 0);
    horizontal->setSpacing(0);
    // The sidebar goes first because it creates the labels for the connection result, and the
    // header starts the check that fills them.
    construir_sidebar();
    horizontal->addWidget(sidebar_);
    auto* area = new QWidget(central);
    area->setObjectName(QStringLiteral("AreaPrincipal"));
    auto* vertical = new QVBoxLayout(area);
    vertical->setContentsMargins(0, 0, 0, 0);
    vertical->setSpacing(0);
    stack_ = new QStackedWidget(area);
    vertical->addWidget(construir_top_header());
    vertical->addWidget(stack_, 1);
    vertical->addWidget(construir_pie_atajos());
    horizontal->addWidget(area, 1);
    setCentralWidget(central);

    // 4-5. Elevation hook of this window; pages built without elevation.
    if (deps_.instalar_elevacion) deps_.instalar_elevacion();
    // Without this dependency the pages are built directly. Either way the rows must exist before
    // aplicar_visibilidad_por_permisos() walks them.
    if (deps_.sin_elevacion) deps_.sin_elevacion([this] { agregar_modulos(); });
    else agregar_modulos();
    // 6.
    aplicar_visibilidad_por_permisos();
    // 7. The first page shown runs no entry action.
    connect(nav_, &QListWidget::currentRowChanged, this, &MainWindow::on_fila_sidebar_cambiada);
    // The row signal is already connected and the stack signal is not, so choosing row 0 reaches
    // on_fila_sidebar_cambiada() but not on_pantalla_cambiada(), which holds the entry actions.
    nav_->setCurrentRow(0);
    connect(stack_, &QStackedWidget::currentChanged, this, &MainWindow::on_pantalla_cambiada);
    // 8.
    configurar_atajos();
    // 9.
    on_caja_cambiada(paginas_.enlaces.caja_actual ? paginas_.enlaces.caja_actual() : std::nullopt);
    // 10.
    if (paginas_.enlaces.venta_caja_busqueda) {
        if (auto* busqueda = paginas_.enlaces.venta_caja_busqueda()) busqueda->setFocus();
    }
}

// Jobs still running hold `relevo_` too, so it is released before the members of the window go.
MainWindow::~MainWindow() { relevo_->soltar(); }

FechaHoraLocal MainWindow::ahora() const {
    // An injected clock replaces the system's for the session start, the header clock and the sync
    // line alike, which keeps them consistent.
    if (deps_.ahora_local) return deps_.ahora_local();
    return a_local(std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
}

// The job may run on another thread and outlast the window, so it must carry copies of what it
// needs and touch neither widgets nor `this`.
void MainWindow::lanzar(std::function<void()> trabajo) {
    if (deps_.lanzar_en_hilo) deps_.lanzar_en_hilo(std::move(trabajo));
    else lanzar_hilo_desprendido(std::move(trabajo));
}

// ---- frame ----

void MainWindow::construir_sidebar() {
    sidebar_ = new QFrame(this);
    sidebar_->setObjectName(QStringLiteral("Sidebar"));
    sidebar_->setFixedWidth(ANCHO_SIDEBAR);
    auto* capa = new QVBoxLayout(sidebar_);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);

    // The frame is created before construir_marca_titulo() is called, because that method uses it
    // as the parent of the logo.
    marca_ = new QFrame(sidebar_);
    marca_->setObjectName(QStringLiteral("SidebarBrand"));
    marca_->setFixedHeight(72);
    auto* capa_marca = new QHBoxLayout(marca_);
    capa_marca->setContentsMargins(12, 4, 12, 4);
    capa_marca->addWidget(construir_marca_titulo(), 0, Qt::AlignVCenter);
    capa->addWidget(marca_);

    nav_ = new QListWidget(sidebar_);
    nav_->setObjectName(QStringLiteral("SidebarNav"));
    nav_->setIconSize(QSize(20, 20));
    nav_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Choosing a module with the mouse leaves the keyboard focus where it was.
    nav_->setFocusPolicy(Qt::NoFocus);
    capa->addWidget(nav_, 1);

    boton_colapsar_ = new QPushButton(QStringLiteral("‹ Contraer menú"), sidebar_);
    boton_colapsar_->setObjectName(QStringLiteral("BotonColapsarSidebar"));
    boton_colapsar_->setToolTip(QStringLiteral("Contraer menú"));
    connect(boton_colapsar_, &QPushButton::clicked, this, &MainWindow::alternar_sidebar);
    capa->addWidget(boton_colapsar_);

    auto* estado = new QFrame(sidebar_);
    estado->setObjectName(QStringLiteral("SidebarEstadoConexion"));
    estado->setFixedHeight(40);
    auto* capa_estado = new QHBoxLayout(estado);
    capa_estado->setContentsMargins(20, 8, 20, 8);
    capa_estado->setSpacing(8);
    icono_conexion_ = new QLabel(estado);
    texto_conexion_ = new QLabel(QStringLiteral("Verificando conexión..."), estado);
    texto_conexion_->setObjectName(QStringLiteral("DescripcionModulo"));
    capa_estado->addWidget(icono_conexion_);
    capa_estado->addWidget(texto_conexion_);
    capa_estado->addStretch();
    capa->addWidget(estado);
}

QWidget* MainWindow::construir_marca_titulo() {
    auto* titulo = new QLabel(marca_);
    titulo->setAlignment(Qt::AlignCenter);
    const QString ruta = QString::fromStdString(deps_.config->copia(&AppConfig::empresa).logo_path);
    QPixmap logo;
    // The company's logo is tried first, then the built-in one, then the plain name. An empty path
    // or a file that does not load just moves on to the next.
    if (!ruta.isEmpty() && logo.load(ruta) && !logo.isNull()) {
        // The ratio is kept inside 176 x 64, so a square logo of 400 x 400 becomes 64 x 64.
        titulo->setPixmap(logo.scaled(176, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        return titulo;
    }
    const QPixmap defecto = pixmap_logo_defecto(176, 64, tema_.texto);
    if (!defecto.isNull()) {
        titulo->setPixmap(defecto);
        return titulo;
    }
    titulo->setObjectName(QStringLiteral("TituloModulo"));
    titulo->setText(QStringLiteral("Varnel"));
    titulo->setStyleSheet(QStringLiteral("color: %1;").arg(tema_.texto));
    return titulo;
}

QWidget* MainWindow::construir_top_header() {
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("TopHeader"));
    header->setFixedHeight(72);
    auto* capa = new QHBoxLayout(header);
    capa->setContentsMargins(24, 0, 24, 0);

    const auto empresa = deps_.config->copia(&AppConfig::empresa);
    auto* negocio = new QWidget(header);
    negocio->setAttribute(Qt::WA_TranslucentBackground);
    auto* capa_negocio = new QVBoxLayout(negocio);
    capa_negocio->setContentsMargins(0, 0, 0, 0);
    capa_negocio->setSpacing(0);
    const QString razon = empresa.razon_social.empty() ? QStringLiteral("Mi Comercio")
                                                       : QString::fromStdString(empresa.razon_social);
    capa_negocio->addWidget(etiqueta(razon, QStringLiteral("color: %1; font-weight: 600;").arg(tema_.texto), negocio));
    capa_negocio->addWidget(etiqueta(QStringLiteral("Punto de venta ") + QString::number(empresa.punto_venta_default),
                                     QStringLiteral("color: %1; font-size: 12px;").arg(tema_.texto_secundario), negocio));
    capa->addWidget(negocio);
    capa->addStretch();

    bloque_clima_ = new QWidget(header);
    bloque_clima_->setObjectName(QStringLiteral("BloqueClima"));
    bloque_clima_->setAttribute(Qt::WA_TranslucentBackground);
    auto* capa_clima = new QHBoxLayout(bloque_clima_);
    capa_clima->setContentsMargins(0, 0, 0, 0);
    capa_clima->setSpacing(10);
    clima_emoji_ = etiqueta({}, QStringLiteral("font-size: 46px;"), bloque_clima_);
    capa_clima->addWidget(clima_emoji_);
    auto* columna_clima = new QVBoxLayout;
    columna_clima->setSpacing(0);
    clima_temperatura_ = etiqueta({}, QStringLiteral("color: %1; font-size: 26px; font-weight: 700;").arg(tema_.texto), bloque_clima_);
    clima_ciudad_ = etiqueta({}, QStringLiteral("color: %1; font-size: 15px;").arg(tema_.texto_secundario), bloque_clima_);
    columna_clima->addWidget(clima_temperatura_);
    columna_clima->addWidget(clima_ciudad_);
    capa_clima->addLayout(columna_clima);
    // The block stays hidden until on_clima_recibido() gets a reading, so without a town or a
    // weather source the header shows no gap with empty labels.
    bloque_clima_->hide();
    capa->addWidget(bloque_clima_);
    capa->addStretch();

    auto* reloj = new QWidget(header);
    reloj->setAttribute(Qt::WA_TranslucentBackground);
    auto* capa_reloj = new QHBoxLayout(reloj);
    capa_reloj->setContentsMargins(0, 0, 0, 0);
    capa_reloj->setSpacing(10);
    reloj_hora_ = etiqueta({}, QStringLiteral("color: %1; font-size: 24px; font-weight: 700;").arg(VERDE_RELOJ), reloj);
    reloj_hora_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    capa_reloj->addWidget(reloj_hora_);
    auto* columna_reloj = new QVBoxLayout;
    columna_reloj->setSpacing(0);
    reloj_dia_ = etiqueta({}, QStringLiteral("color: %1; font-size: 15px; font-weight: 600;").arg(VERDE_RELOJ), reloj);
    reloj_fecha_ = etiqueta({}, QStringLiteral("color: %1; font-size: 13px;").arg(VERDE_RELOJ), reloj);
    columna_reloj->addWidget(reloj_dia_);
    columna_reloj->addWidget(reloj_fecha_);
    capa_reloj->addLayout(columna_reloj);
    capa->addWidget(reloj);
    capa->addSpacing(20);

    // A timer first fires after a whole interval, so each of the three is followed by a direct
    // call. Otherwise the clock would be blank for a second and the weather for 15 minutes.
    timer_reloj_ = new QTimer(this);
    connect(timer_reloj_, &QTimer::timeout, this, &MainWindow::actualizar_reloj);
    timer_reloj_->start(MS_RELOJ);
    actualizar_reloj();
    timer_clima_ = new QTimer(this);
    connect(timer_clima_, &QTimer::timeout, this, &MainWindow::actualizar_clima);
    timer_clima_->start(MS_CLIMA);
    actualizar_clima();
    timer_conexion_ = new QTimer(this);
    connect(timer_conexion_, &QTimer::timeout, this, &MainWindow::verificar_conexion);
    timer_conexion_->start(MS_CONEXION);
    verificar_conexion();

    boton_modo_oscuro_ = boton_header("dark_mode", QStringLiteral("Modo oscuro"), tema_.texto_tenue, header);
    connect(boton_modo_oscuro_, &QToolButton::clicked, this, &MainWindow::alternar_modo_oscuro);
    // The icon and tip given above are replaced at once by those of the saved mode.
    actualizar_boton_tema();
    capa->addWidget(boton_modo_oscuro_);
    capa->addWidget(boton_header("notifications", QStringLiteral("Notificaciones"), tema_.texto_tenue, header));
    auto* ayuda = boton_header("help", QStringLiteral("Ayuda (F1)"), tema_.texto_tenue, header);
    connect(ayuda, &QToolButton::clicked, this, &MainWindow::abrir_ayuda);
    capa->addWidget(ayuda);
    boton_configuracion_ = boton_header("settings", QStringLiteral("Configuración"), tema_.texto_tenue, header);
    boton_configuracion_->setCheckable(true);
    // `toggled` also fires when the button is unchecked from code, which is why
    // on_fila_sidebar_cambiada() blocks its signals before doing so.
    connect(boton_configuracion_, &QToolButton::toggled, this, &MainWindow::alternar_configuracion);
    capa->addWidget(boton_configuracion_);
    capa->addSpacing(6);

    avatar_ = new QPushButton(iniciales_usuario(usuario_.nombre_completo), header);
    avatar_->setObjectName(QStringLiteral("Avatar"));
    avatar_->setFixedSize(44, 44);
    avatar_->setToolTip(QString::fromStdString(usuario_.nombre_completo));
    construir_menu_usuario();
    // The menu opens under the avatar's lower left corner, given in screen coordinates as popup()
    // expects.
    connect(avatar_, &QPushButton::clicked, this,
            [this] { menu_usuario_->popup(avatar_->mapToGlobal(QPoint(0, avatar_->height()))); });
    capa->addWidget(avatar_);
    return header;
}

QWidget* MainWindow::construir_pie_atajos() {
    auto* pie = new QFrame(this);
    pie->setObjectName(QStringLiteral("PieAtajos"));
    pie->setFixedHeight(40);
    auto* capa = new QHBoxLayout(pie);
    capa->setContentsMargins(24, 0, 24, 0);
    capa->setSpacing(16);
    for (const auto& [tecla, accion] : ATAJOS_GLOBALES) {
        auto* par = new QHBoxLayout;
        par->setSpacing(6);
        auto* etiqueta_tecla = new QLabel(QString::fromUtf8(tecla), pie);
        etiqueta_tecla->setProperty("atajo", "true");
        // The key cap keeps its own height instead of the footer's.
        etiqueta_tecla->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        par->addWidget(etiqueta_tecla, 0, Qt::AlignVCenter);
        par->addWidget(new QLabel(QString::fromUtf8(accion), pie));
        capa->addLayout(par);
    }
    capa->addStretch();
    linea_sync_ = new QLabel(pie);
    linea_sync_->setObjectName(QStringLiteral("LineaSync"));
    linea_sync_->setToolTip(QStringLiteral("Última vez que los datos se enviaron al portal web. F5 sincroniza ahora."));
    linea_estado_ = new QLabel(pie);
    linea_estado_->setObjectName(QStringLiteral("LineaEstado"));
    capa->addWidget(linea_sync_);
    capa->addWidget(linea_estado_);
    return pie;
}

void MainWindow::construir_menu_usuario() {
    menu_usuario_ = new QMenu(this);
    connect(menu_usuario_->addAction(QStringLiteral("Acerca de")), &QAction::triggered, this, &MainWindow::abrir_acerca);
    accion_envio_soporte_ = menu_usuario_->addAction(QStringLiteral("Envío a soporte"));
    // Without the dependency the entry stays in the menu but is greyed out.
    accion_envio_soporte_->setEnabled(static_cast<bool>(deps_.abrir_envio_soporte));
    connect(accion_envio_soporte_, &QAction::triggered, this, [this] {
        if (deps_.abrir_envio_soporte) deps_.abrir_envio_soporte(this);
    });
    menu_usuario_->addSeparator();
    connect(menu_usuario_->addAction(QStringLiteral("Cerrar sesión")), &QAction::triggered, this, &MainWindow::cerrar_sesion);
    connect(menu_usuario_->addAction(QStringLiteral("Salir")), &QAction::triggered, this, &MainWindow::salir_aplicacion);
}

void MainWindow::alternar_sidebar() {
    // A tip still on screen would show the button's text from before the change.
    QToolTip::hideText();
    colapsado_ = !colapsado_;
    // Painting is held back while the width, icons and texts change, so the sidebar switches in
    // one step. It must be turned on again at the end or the window would stop repainting.
    setUpdatesEnabled(false);
    sidebar_->setFixedWidth(colapsado_ ? ANCHO_SIDEBAR_COLAPSADO : ANCHO_SIDEBAR);
    marca_->setVisible(!colapsado_);
    texto_conexion_->setVisible(!colapsado_);
    boton_colapsar_->setText(colapsado_ ? QStringLiteral("›") : QStringLiteral("‹ Contraer menú"));
    boton_colapsar_->setToolTip(colapsado_ ? QStringLiteral("Expandir menú") : QStringLiteral("Contraer menú"));
    nav_->setIconSize(colapsado_ ? QSize(24, 24) : QSize(20, 20));
    for (int fila = 0; fila < nav_->count(); ++fila) {
        auto* item = nav_->item(fila);
        // The title is read from the item's data because the visible text is empty while
        // collapsed. aplicar_visibilidad_por_permisos() relies on the same data.
        const QString titulo = item->data(Qt::UserRole).toString();
        item->setText(colapsado_ ? QString() : titulo);
        item->setToolTip(titulo);
    }
    setUpdatesEnabled(true);
}

void MainWindow::actualizar_reloj() {
    const auto textos = textos_reloj(ahora());
    reloj_hora_->setText(textos.hora);
    reloj_dia_->setText(textos.dia);
    reloj_fecha_->setText(textos.fecha);
}

void MainWindow::actualizar_clima() {
    // The town is read on each round, so a change in the configuration counts from the next one.
    // Without a town or a source no job starts and the block stays as it was.
    const QString localidad = QString::fromStdString(deps_.config->copia(&AppConfig::empresa).localidad).trimmed();
    if (localidad.isEmpty() || !deps_.obtener_clima) return;
    // The job takes copies and leaves `this` out. The QPointer turns null if the signal object is
    // destroyed before the result is delivered.
    lanzar([obtener = deps_.obtener_clima, localidad = localidad.toStdString(), relevo = relevo_,
            senal = QPointer<SenalClima>(senal_clima_)] {
        // A source that throws leaves this empty, which on_clima_recibido() takes as a reason to
        // hide the block.
        std::optional<ClimaActual> clima;
        try {
            clima = obtener(localidad);
        } catch (...) {
        }
        relevo->entregar([senal, clima] {
            if (senal) emit senal->resultado(clima);
        });
    });
}

void MainWindow::on_clima_recibido(const std::optional<ClimaActual>& clima) {
    if (!clima) {
        bloque_clima_->hide();
        return;
    }
    clima_emoji_->setText(QString::fromStdString(clima->emoji));
    clima_temperatura_->setText(texto_temperatura(clima->temperatura_c));
    clima_ciudad_->setText(QString::fromStdString(clima->ciudad));
    bloque_clima_->setToolTip(QString::fromStdString(clima->descripcion));
    bloque_clima_->show();
}

void MainWindow::verificar_conexion() {
    auto probar = deps_.hay_conexion ? deps_.hay_conexion : std::function<bool()>([] { return hay_conexion_a_internet(); });
    lanzar([probar, relevo = relevo_, senal = QPointer<SenalConexion>(senal_conexion_)] {
        // A probe that throws counts as no connection. The result travels as in actualizar_clima()
        // and ends in on_conexion_verificada().
        bool conectado = false;
        try {
            conectado = probar();
        } catch (...) {
        }
        relevo->entregar([senal, conectado] {
            if (senal) emit senal->resultado(conectado);
        });
    });
}

void MainWindow::on_conexion_verificada(bool hay_conexion) {
    icono_conexion_->setPixmap(icon_pixmap("wifi", 16, QString::fromUtf8(hay_conexion ? VERDE_RELOJ : ROJO_SIN_CONEXION)));
    if (hay_conexion) {
        texto_conexion_->setText(QStringLiteral("Conectado"));
        texto_conexion_->setToolTip(QStringLiteral("Hay conexión a internet."));
    } else {
        texto_conexion_->setText(QStringLiteral("Sin conexión"));
        texto_conexion_->setToolTip(QStringLiteral(
            "Sin conexión a internet — ARCA, sincronización y Mercado Pago no van a estar disponibles hasta que vuelva."));
    }
}

void MainWindow::actualizar_boton_tema() {
    // The mode comes from the configuration and not from a member, so this can be called after any
    // change to bring the button up to date. The button shows the mode it leads to: a light icon
    // while the dark mode is on.
    const bool oscuro = deps_.config->copia(&AppConfig::apariencia).modo_oscuro;
    boton_modo_oscuro_->setIcon(icon(oscuro ? "light_mode" : "dark_mode", 20, tema_.texto_tenue));
    boton_modo_oscuro_->setToolTip(oscuro ? QStringLiteral("Modo claro") : QStringLiteral("Modo oscuro"));
}

void MainWindow::alternar_modo_oscuro() {
    const bool oscuro = deps_.config->copia(&AppConfig::apariencia).modo_oscuro;
    const QString texto = QStringLiteral("¿Pasar al modo ") + (oscuro ? QStringLiteral("claro") : QStringLiteral("oscuro")) + "?";
    if (!mensajes().pregunta(this, QStringLiteral("Cambiar apariencia"), texto, false)) return;
    try {
        if (paginas_.enlaces.alternar_modo_oscuro) paginas_.enlaces.alternar_modo_oscuro();
    } catch (const PermisoDenegadoError& e) {
        mensajes().advertencia(this, QStringLiteral("Sin permiso"), QString::fromStdString(e.what()));
    } catch (const std::exception& e) {
        mensajes().advertencia(this, QStringLiteral("No se pudo cambiar la apariencia"), QString::fromStdString(e.what()));
    }
    // This runs after a failure too, so the button shows the mode that is really saved.
    actualizar_boton_tema();
}

void MainWindow::abrir_acerca() {
    DependenciasAcerca acerca{deps_.config, deps_.rol_repo, deps_.version_instalada, deps_.buscar_actualizacion,
                              deps_.abrir_url, deps_.lanzar_en_hilo, deps_.ahora_local};
    AcercaDialog dialogo(std::move(acerca), usuario_, sesion_iniciada_, this);
    dialogo.exec();
}

void MainWindow::abrir_ayuda() {
    AyudaDialog dialogo(this);
    dialogo.exec();
}

void MainWindow::cerrar_sesion() {
    const QString texto = QStringLiteral("¿Seguro que querés cerrar la sesión de ") +
                          QString::fromStdString(usuario_.nombre_completo) + "?";
    // The window does not close itself here: once the user agrees it emits the signal and leaves
    // the rest to the receiver.
    if (mensajes().pregunta(this, QStringLiteral("Cerrar sesión"), texto, false)) emit cerrar_sesion_solicitado();
}

void MainWindow::salir_aplicacion() {
    if (!mensajes().pregunta(this, QStringLiteral("Salir"), QStringLiteral("¿Seguro que querés salir de Varnel?"), false)) {
        return;
    }
    // A close made by the program is not spontaneous, so closeEvent() does not ask the same
    // question again.
    close();
}

void MainWindow::closeEvent(QCloseEvent* evento) {
    // Only a close from the window system is questioned; the program's own closes are not.
    if (evento->spontaneous() &&
        !mensajes().pregunta(this, QStringLiteral("Salir"), QStringLiteral("¿Seguro que querés salir de Varnel?"), false)) {
        evento->ignore();
        return;
    }
    QMainWindow::closeEvent(evento);
}

void MainWindow::mostrar_estado_sync(std::optional<InstanteUtc> ultima_exitosa, std::optional<bool> ultimo_exito) {
    std::optional<FechaHoraLocal> local;
    // A missing time stays missing, which lets texto_estado_sync() tell "never" from an earlier
    // success.
    if (ultima_exitosa) local = a_local(*ultima_exitosa);
    linea_sync_->setText(texto_estado_sync(local, ultimo_exito, ahora()) + QStringLiteral("   |   "));
}

void MainWindow::on_actualizacion_disponible(const CrearAvisoActualizacion& crear_aviso) {
    // A notice still on screen is kept, so repeated announcements do not pile up. One that was
    // closed gives way to a new one.
    if (aviso_actualizacion_ && aviso_actualizacion_->isVisible()) return;
    if (!crear_aviso) return;
    aviso_actualizacion_ = crear_aviso(this);
    if (aviso_actualizacion_) aviso_actualizacion_->show();
}

// ---- pages ----

void MainWindow::agregar_modulos() {
    // Without a builder `paginas_` stays as it was, and the modules below receive blank pages.
    if (deps_.construir_paginas) paginas_ = deps_.construir_paginas(*this);
    // A page built for a module this window does not have (tables off) is dropped.
    for (auto it = paginas_.paginas.begin(); it != paginas_.paginas.end();) {
        if (indice_de(it->first) >= 0) {
            ++it;
            continue;
        }
        // The view has not been added to the stack yet, so it is deleted by hand. erase() then
        // returns the next position for the loop.
        delete it->second.vista;
        it = paginas_.paginas.erase(it);
    }
    // One filter serves all the pages, and the stack owns it.
    auto* sin_bloqueo = new SinBloqueoEnOcultas(stack_);
    for (const Modulo modulo : modulos_) {
        // Indexing creates an entry for a module without one, so each module gets a page and its
        // position in the stack equals its position in `modulos_`.
        auto& pagina = paginas_.paginas[modulo];
        if (pagina.vista == nullptr) pagina.vista = pagina_vacia(modulo);
        stack_->addWidget(pagina.vista);
        pagina.vista->installEventFilter(sin_bloqueo);
        // These two have a page but no sidebar row. Row numbers and page indices agree only while
        // they stand after the modules that do have one.
        if (modulo == Modulo::CAMBIO_MASIVO || modulo == Modulo::CONFIGURACION) continue;
        // A module that reaches this point must have its entry in PERMISOS_POR_MODULO, which
        // supplies its title and icon.
        const auto fila = std::find_if(PERMISOS_POR_MODULO.begin(), PERMISOS_POR_MODULO.end(),
                                       [&](const FilaModulo& f) { return f.modulo == modulo; });
        const QString titulo = qtexto(fila->titulo);
        // Naming the list as parent appends the item, so rows follow the order of `modulos_`.
        auto* item = new QListWidgetItem(icon(fila->icono, 20, tema_.texto_tenue), titulo, nav_);
        item->setData(Qt::UserRole, titulo);
        item->setToolTip(titulo);
    }
}

void MainWindow::aplicar_visibilidad_por_permisos() {
    std::vector<std::string> titulos;
    for (int fila = 0; fila < nav_->count(); ++fila) titulos.push_back(nav_->item(fila)->data(Qt::UserRole).toString().toStdString());
    // The titles go in row order and the answer comes back by row number.
    const auto visibilidad = calcular_visibilidad(titulos, deps_.autorizacion_repo->permisos_de_rol(usuario_.rol_id),
                                                  deps_.autorizacion_repo->permisos_ocultos_de_rol(usuario_.rol_id));
    // What a supervisor's code could unlock is kept for later: the rows for on_pantalla_cambiada()
    // and the permissions for the tabs of the configuration.
    permisos_con_codigo_ = visibilidad.otorgables;
    indices_con_codigo_ = visibilidad.indices_con_codigo;
    // Rows are hidden and not removed, because removing one would shift the later rows away from
    // their pages.
    for (int fila = 0; fila < nav_->count(); ++fila) nav_->item(fila)->setHidden(!visibilidad.filas_visibles[std::size_t(fila)]);
    boton_configuracion_->setVisible(visibilidad.engranaje_visible);
    if (paginas_.enlaces.venta_permitir_editar_productos) {
        paginas_.enlaces.venta_permitir_editar_productos(visibilidad.permitir_editar_productos);
    }
}

int MainWindow::indice_de(Modulo modulo) const {
    const auto it = std::find(modulos_.begin(), modulos_.end(), modulo);
    // -1 means that this window does not have the module. agregar_modulos() uses it to drop pages
    // and on_caja_cambiada() to skip the tables.
    return it == modulos_.end() ? -1 : int(it - modulos_.begin());
}

std::optional<Modulo> MainWindow::modulo_mostrado() const {
    // The stack is asked and not the sidebar, because the configuration and the mass change are
    // shown without a row of their own.
    const int indice = stack_->currentIndex();
    if (indice < 0 || indice >= int(modulos_.size())) return std::nullopt;
    return modulos_[std::size_t(indice)];
}

void MainWindow::ejecutar(Modulo modulo, std::string_view accion) {
    // An unknown module, a missing action or an empty function does nothing, so callers need not
    // know which actions a page offers.
    const auto pagina = paginas_.paginas.find(modulo);
    if (pagina == paginas_.paginas.end()) return;
    const auto operacion = pagina->second.acciones.find(accion);
    if (operacion != pagina->second.acciones.end() && operacion->second) operacion->second();
}

void MainWindow::on_fila_sidebar_cambiada(int fila) {
    // A row of -1 comes from alternar_configuracion() clearing the selection and asks for no page.
    if (fila < 0) return;
    if (fila != stack_->currentIndex() && !puede_salir_de_caja()) {
        // The user chose to stay, so the mark goes back to the page on display. Signals are
        // blocked because this correction would otherwise call the method again.
        const QSignalBlocker bloqueo(nav_);
        nav_->setCurrentRow(stack_->currentIndex());
        return;
    }
    if (boton_configuracion_->isChecked()) {
        // Unchecking with signals on would run alternar_configuracion(false), which selects the
        // row from before the configuration over the one just chosen. As that call is skipped, the
        // icon is restored here.
        const QSignalBlocker bloqueo(boton_configuracion_);
        boton_configuracion_->setChecked(false);
        boton_configuracion_->setIcon(icon("settings", 20, tema_.texto_tenue));
    }
    // A different index leads to on_pantalla_cambiada(); setting the current one again emits
    // nothing, so no entry action runs twice.
    stack_->setCurrentIndex(fila);
}

bool MainWindow::puede_salir_de_caja() {
    // Outside the till page, or with no unsaved count in it, there is nothing to lose and no
    // question is asked.
    if (modulo_mostrado() != Modulo::CAJA || !paginas_.enlaces.hay_conteo_arqueo_sin_guardar ||
        !paginas_.enlaces.hay_conteo_arqueo_sin_guardar()) {
        return true;
    }
    if (!mensajes().pregunta(this, QStringLiteral("Cambiar de módulo"),
                             QStringLiteral("Hay billetes cargados en el arqueo de caja que todavía no se guardaron. "
                                            "Si salís de esta pantalla se van a perder. ¿Querés continuar?"),
                             false)) {
        return false;
    }
    // The count the user agreed to lose is cleared, so it is not there on return to raise the same
    // question.
    if (paginas_.enlaces.limpiar_arqueo) paginas_.enlaces.limpiar_arqueo();
    return true;
}

void MainWindow::on_pantalla_cambiada(int indice) {
    if (indice < 0 || indice >= int(modulos_.size())) return;
    const Modulo nuevo = modulos_[std::size_t(indice)];
    // By now the stack already shows the new page, so the one just left is known only from
    // `indice_anterior_`. It has to be compared before the update below.
    if (modulos_[std::size_t(indice_anterior_)] == Modulo::PRODUCTOS && nuevo != Modulo::PRODUCTOS) {
        ejecutar(Modulo::PRODUCTOS, "restablecer");
    }
    indice_anterior_ = indice;
    // A page that depends on a supervisor's code is reloaded on entry, which gives the code a
    // chance to be asked for. Modules in RECARGAN_AL_ENTRAR are left out because the switch below
    // reloads or resets them anyway.
    if (indices_con_codigo_.count(indice) && !contiene(RECARGAN_AL_ENTRAR, nuevo)) {
        // After a refusal the page stays on view, but none of its other entry actions run.
        if (!recargar_con_aviso(indice)) return;
    }
    switch (nuevo) {
        case Modulo::PRECIOS:
        case Modulo::CAMBIO_MASIVO:
            ejecutar(nuevo, "restablecer");
            break;
        case Modulo::CAJA:
            ejecutar(nuevo, "recargar");
            // The notice waits for the next turn of the event loop, so the change of page is
            // finished before it runs. With the window as context it is dropped if the window is
            // gone.
            QTimer::singleShot(0, this, [this] { ejecutar(Modulo::CAJA, "avisar_mesas_abiertas_al_entrar"); });
            break;
        case Modulo::CUENTAS_CORRIENTES:
        case Modulo::COBRANZAS:
        case Modulo::VENTAS:
            ejecutar(nuevo, "recargar");
            break;
        case Modulo::PRODUCTOS:
            ejecutar(nuevo, "enfocar_busqueda");
            break;
        default:
            break;
    }
    // This comes after the steps of the switch, so a page's own "entrar" finds its data reloaded
    // or reset.
    ejecutar(nuevo, "entrar");
}

void MainWindow::recargar_modulo(int indice) {
    if (indice < 0 || indice >= int(modulos_.size())) return;
    const Modulo modulo = modulos_[std::size_t(indice)];
    // The sale and the configuration are left as they are, so a refresh does not reload them.
    if (modulo == Modulo::VENTA || modulo == Modulo::CONFIGURACION) return;
    ejecutar(modulo, "recargar");
}

bool MainWindow::recargar_con_aviso(int indice) {
    // Only a denied permission becomes a warning and a false result. Any other exception goes on
    // to the caller.
    try {
        recargar_modulo(indice);
        return true;
    } catch (const PermisoDenegadoError& error) {
        mensajes().advertencia(this, QStringLiteral("Sin permiso"), QString::fromUtf8(error.what()));
        return false;
    }
}

void MainWindow::alternar_configuracion(bool presionado) {
    if (presionado) {
        boton_configuracion_->setIcon(icon("settings", 20, QStringLiteral("#ffffff")));
        // The row is noted before it is cleared below, so that releasing the button can return to
        // it: opened from row 3, it goes back to row 3.
        fila_antes_de_configuracion_ = nav_->currentRow();
        stack_->setCurrentIndex(indice_de(Modulo::CONFIGURACION));
        // No module stays marked while the configuration is shown. The page was changed above,
        // since a row of -1 moves nothing.
        nav_->setCurrentRow(-1);
        // Showing the page does not change its tab, so no tab signal arrives and the visible tab
        // is handled here.
        on_pestana_configuracion_cambiada();
        return;
    }
    boton_configuracion_->setIcon(icon("settings", 20, tema_.texto_tenue));
    // Selecting the row is what brings the page back, through on_fila_sidebar_cambiada(). If no
    // row was marked before, the first one is used.
    nav_->setCurrentRow(fila_antes_de_configuracion_ < 0 ? 0 : fila_antes_de_configuracion_);
}

void MainWindow::on_pestana_configuracion_cambiada(int) {
    // A tab change made while another page is shown is ignored, so no code is asked for something
    // the user cannot see.
    if (modulo_mostrado() != Modulo::CONFIGURACION || !paginas_.enlaces.titulo_pestana_actual) return;
    static const std::pair<const char*, const char*> PERMISO_POR_PESTANA[] = {
        {"Roles", "usuarios.gestionar"},
        {"Usuarios", "usuarios.gestionar"},
        {"Mesas", "configuracion.mesas"},
        {"Parámetros", "configuracion.apariencia"},
        {"Backups", "configuracion.backups"},
    };
    const QString titulo = paginas_.enlaces.titulo_pestana_actual();
    for (const auto& [pestana, permiso] : PERMISO_POR_PESTANA) {
        // Only the visible tab is reloaded, and only if its permission is one that a code can
        // grant. Titles are compared as text, so they must match those of the page exactly.
        if (titulo != QString::fromUtf8(pestana) || !permisos_con_codigo_.count(permiso)) continue;
        const auto recarga = paginas_.enlaces.recargar_pestana.find(titulo);
        if (recarga != paginas_.enlaces.recargar_pestana.end() && recarga->second) recarga->second();
    }
}

void MainWindow::on_apariencia_guardada() {
    actualizar_boton_tema();
    ejecutar(Modulo::VENTA, "refrescar_visibilidad_panel_rapido");
}

void MainWindow::on_caja_cambiada(const std::optional<Caja>& caja) {
    // The value is passed on even when empty, so the pages and the footer also learn that there is
    // no current till. The constructor calls this once to set the starting state.
    if (paginas_.enlaces.venta_set_caja) paginas_.enlaces.venta_set_caja(caja);
    if (indice_de(Modulo::MESAS) >= 0 && paginas_.enlaces.mesas_set_caja) paginas_.enlaces.mesas_set_caja(caja);
    linea_estado_->setText(texto_estado_caja(usuario_.nombre_completo, caja));
}

void MainWindow::on_usuario_actualizado(const Usuario& usuario) {
    // Changes to other users do not concern this window. For its own user the copy is replaced
    // first, because the avatar, the tip and the footer are then rewritten from it.
    if (usuario.id != usuario_.id) return;
    usuario_ = usuario;
    avatar_->setText(iniciales_usuario(usuario_.nombre_completo));
    avatar_->setToolTip(QString::fromStdString(usuario_.nombre_completo));
    const std::optional<Caja> caja = paginas_.enlaces.caja_actual ? paginas_.enlaces.caja_actual() : std::nullopt;
    linea_estado_->setText(texto_estado_caja(usuario_.nombre_completo, caja));
    if (paginas_.enlaces.caja_set_usuario) paginas_.enlaces.caja_set_usuario(usuario_);
}

void MainWindow::mostrar_pagina_venta() {
    const int venta = indice_de(Modulo::VENTA);
    // The stack moves before the row. on_fila_sidebar_cambiada() then finds its page already shown
    // and asks nothing, but still releases the configuration button.
    stack_->setCurrentIndex(venta);
    nav_->setCurrentRow(venta);
}

void MainWindow::cargar_producto_en_venta(int64_t producto_id) {
    const auto producto = deps_.producto_repo ? deps_.producto_repo->obtener_por_id(producto_id) : std::nullopt;
    // An unknown id or a missing repository leaves both the sale and the page on view untouched.
    if (!producto) return;
    if (paginas_.enlaces.venta_agregar_producto) paginas_.enlaces.venta_agregar_producto(*producto);
    mostrar_pagina_venta();
}

void MainWindow::cargar_cliente_en_venta(int64_t cliente_id) {
    const auto cliente = deps_.cliente_repo ? deps_.cliente_repo->obtener_por_id(cliente_id) : std::nullopt;
    // As with a product, nothing changes unless the customer is found, and the sale page is shown
    // only after the assignment.
    if (!cliente) return;
    if (paginas_.enlaces.venta_asignar_cliente) paginas_.enlaces.venta_asignar_cliente(*cliente);
    mostrar_pagina_venta();
}

void MainWindow::editar_producto_desde_venta(const Producto& producto) {
    // The editor works by id, so a product without one is skipped.
    if (!producto.id) return;
    if (paginas_.enlaces.editar_producto) paginas_.enlaces.editar_producto(*producto.id, this);
    // The suggestions are refreshed once the editor call returns, whatever its outcome was.
    if (paginas_.enlaces.venta_refrescar_sugerencias) paginas_.enlaces.venta_refrescar_sugerencias();
}

// This page has no row to select, so the stack is changed directly and the current row stays
// marked.
void MainWindow::mostrar_cambio_masivo() { stack_->setCurrentIndex(indice_de(Modulo::CAMBIO_MASIVO)); }

// The stack is moved and not the row: if the mass change was opened from this page its row is
// still current, and selecting it again would emit nothing.
void MainWindow::mostrar_precios() { stack_->setCurrentIndex(indice_de(Modulo::PRECIOS)); }

void MainWindow::enfocar_al_abrir() {
    raise();
    activateWindow();
    if (modulo_mostrado() != Modulo::VENTA || !paginas_.enlaces.venta_caja_busqueda) return;
    auto* busqueda = paginas_.enlaces.venta_caja_busqueda();
    // The focus moves only when the sale page is shown and its field is enabled, so another page
    // keeps its own.
    if (busqueda && busqueda->isEnabled()) busqueda->setFocus(Qt::ActiveWindowFocusReason);
}

// ---- shortcuts ----

void MainWindow::configurar_atajos() {
    // A key may appear several times in the table, once for each page that uses it. Two QShortcut
    // objects with the same key in one window would be ambiguous and neither would emit
    // `activated`, so each key is registered once and despachar_atajo() picks the action.
    std::vector<std::string_view> registradas;
    for (const auto& atajo : ATAJOS_VENTANA) {
        if (std::find(registradas.begin(), registradas.end(), atajo.tecla) != registradas.end()) continue;
        registradas.push_back(atajo.tecla);
        auto* atajo_qt = new QShortcut(QKeySequence(qtexto(atajo.tecla)), this);
        atajo_qt->setContext(Qt::WindowShortcut);
        connect(atajo_qt, &QShortcut::activated, this, [this, tecla = atajo.tecla] { despachar_atajo(tecla); });
    }
}

void MainWindow::despachar_atajo(std::string_view tecla) {
    const auto mostrado = modulo_mostrado();
    for (const auto& atajo : ATAJOS_VENTANA) {
        // The first entry with this key that has no page, or whose page is on view, wins. The
        // order of the table therefore counts: an entry without a page hides the later ones for
        // the same key.
        if (atajo.tecla != tecla || (atajo.pagina && atajo.pagina != mostrado)) continue;
        // The window carries out these five actions itself. Any other name is run on the entry's
        // page, so such an entry must have one.
        if (atajo.accion == ACCION_AYUDA) abrir_ayuda();
        else if (atajo.accion == ACCION_REFRESCAR) refrescar_pantalla_activa();
        else if (atajo.accion == ACCION_ENFOCAR_BUSQUEDA_ACTIVA) enfocar_busqueda_activa();
        else if (atajo.accion == ACCION_MODULO_ANTERIOR) navegar_modulo(-1);
        else if (atajo.accion == ACCION_MODULO_SIGUIENTE) navegar_modulo(+1);
        else ejecutar(*atajo.pagina, atajo.accion);
        return;
    }
}

void MainWindow::refrescar_pantalla_activa() {
    // The result is not looked at, so the sync is requested even when the page could not be
    // reloaded for lack of permission.
    recargar_con_aviso(stack_->currentIndex());
    if (!deps_.sincronizar_ahora) return;
    // The answer only says whether a sync was started. The text stays for 4 s, and its end hides
    // the bar again.
    statusBar()->showMessage(deps_.sincronizar_ahora()
                                 ? QStringLiteral("Sincronizando con el portal…")
                                 : QStringLiteral("La sincronización ya está en curso o no está disponible."),
                             4000);
}

void MainWindow::enfocar_busqueda_activa() {
    const auto mostrado = modulo_mostrado();
    // Outside the listed modules the key does nothing.
    if (mostrado && contiene(CON_BUSQUEDA, *mostrado)) ejecutar(*mostrado, "enfocar_busqueda");
}

void MainWindow::navegar_modulo(int paso) {
    // The movement stops at both ends instead of wrapping. With the configuration open the row is
    // -1, so "next" goes to row 0 and "previous" to -2, which is ignored.
    const int fila = nav_->currentRow() + paso;
    if (fila >= 0 && fila < nav_->count()) nav_->setCurrentRow(fila);
}

}  // namespace varnel
