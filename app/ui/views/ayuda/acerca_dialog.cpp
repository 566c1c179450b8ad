/*
 * Shows version, user, session and system data as they stand when the dialog is built, and can
 * look for an update without blocking the interface. The constructor fills the groups and connects
 * the portal and update buttons only when there is something for them to do. A check runs as a job
 * on another thread and hands its result through relevo_ to on_resultado_actualizacion. The job
 * shares ownership of that relay, while the destructor calls soltar on it.
 */
#include "ui/views/ayuda/acerca_dialog.h"

#include <chrono>
#include <exception>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

#if defined(Q_OS_UNIX)
#include <sys/utsname.h>
#endif

#include "infrastructure/fecha/fecha.h"
#include "log/log.h"
#include "ui/mensajes.h"
#include "ui/resources/sombra_modal.h"

namespace varnel {

namespace {

struct Sistema {
    QString nombre_y_version;
    QString arquitectura;
};

// On Unix the text is the kernel's name and release, such as "Linux" and its release number, with
// the machine type as architecture. Elsewhere, or if uname fails, Qt's product name and version
// are used.
Sistema sistema_operativo() {
#if defined(Q_OS_UNIX)
    utsname datos{};
    if (::uname(&datos) == 0) {
        return {QString::fromLocal8Bit(datos.sysname) + " " + QString::fromLocal8Bit(datos.release),
                QString::fromLocal8Bit(datos.machine)};
    }
#endif
    return {QSysInfo::productType() + " " + QSysInfo::productVersion(), QSysInfo::currentCpuArchitecture()};
}

FechaHoraLocal ahora_en_la_maquina() {
    // The clock's own tick differs between platforms, so the time is cut to microseconds before it
    // becomes local time.
    return a_local(std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
}

// Day first, zero padded, seconds dropped: 5 March 2024 at 9:07:45 gives "05/03/2024 09:07".
QString fecha_hora(FechaHoraLocal momento) {
    // Flooring to days gives that day's midnight; what is left after subtracting it is the time of
    // day.
    const auto dia = std::chrono::floor<std::chrono::days>(momento);
    const std::chrono::year_month_day f{dia};
    const std::chrono::hh_mm_ss hms(std::chrono::floor<std::chrono::seconds>(momento - dia));
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(unsigned(f.day()), 2, 10, QLatin1Char('0'))
        .arg(unsigned(f.month()), 2, 10, QLatin1Char('0'))
        .arg(int(f.year()), 4, 10, QLatin1Char('0'))
        .arg(hms.hours().count(), 2, 10, QLatin1Char('0'))
        .arg(hms.minutes().count(), 2, 10, QLatin1Char('0'));
}

}  // namespace

QString texto_antiguedad_sesion(FechaHoraLocal inicio, FechaHoraLocal ahora) {
    // Floors to whole minutes, so 59 seconds count as 0. A start later than `ahora`, as after the
    // clock is set back, gives a negative count and also reads "recién".
    const auto minutos = std::chrono::floor<std::chrono::minutes>(ahora - inicio).count();
    if (minutos < 1) return QStringLiteral("recién");
    if (minutos < 60) return QStringLiteral("hace %1 min").arg(minutos);
    // 125 minutes give "hace 2 h 5 min"; from 1440 on only whole days remain, so 2879 minutes
    // still read as 1 day.
    if (minutos < 24 * 60) return QStringLiteral("hace %1 h %2 min").arg(minutos / 60).arg(minutos % 60);
    return QStringLiteral("hace %1 día(s)").arg(minutos / (24 * 60));
}

AcercaDialog::AcercaDialog(DependenciasAcerca dependencias, const Usuario& usuario,
                           FechaHoraLocal sesion_iniciada, QWidget* parent)
    : QDialog(parent), deps_(std::move(dependencias)), padre_(parent),
      relevo_(std::make_shared<RelevoHilo>(this)) {
    setWindowTitle(QStringLiteral("Acerca de Varnel"));
    setMinimumWidth(460);
    aplicar_sombra_modal(this);

    const auto actualizaciones = deps_.config->copia(&AppConfig::actualizaciones);
    const auto portal = deps_.config->copia(&AppConfig::portal);

    auto* raiz = new QVBoxLayout(this);
    // The label is rich text, so the version is escaped to keep a "<" in it from being taken as
    // markup.
    auto* encabezado = new QLabel(QStringLiteral("Varnel <b>%1</b><br>Desarrollado por %2")
                                      .arg(deps_.version_instalada.toHtmlEscaped(),
                                           QString::fromUtf8(DESARROLLADOR)),
                                  this);
    encabezado->setTextFormat(Qt::RichText);
    raiz->addWidget(encabezado);

    // Adds one titled box of rows. Each value label is named "valor:" plus its row title, the name
    // valor() searches for, so row titles must stay unique across all the boxes.
    auto grupo = [&](const QString& titulo, const std::vector<std::pair<QString, QString>>& filas) {
        auto* caja = new QGroupBox(titulo, this);
        auto* formulario = new QFormLayout(caja);
        formulario->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
        formulario->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        for (const auto& [etiqueta, valor] : filas) {
            auto* campo = new QLabel(valor, caja);
            campo->setObjectName(QStringLiteral("valor:") + etiqueta);
            campo->setTextInteractionFlags(Qt::TextSelectableByMouse);
            formulario->addRow(etiqueta, campo);
        }
        raiz->addWidget(caja);
    };

    // Stays as the number, for example "#7", when no listed role has the user's id.
    QString rol = QStringLiteral("#%1").arg(usuario.rol_id);
    for (const auto& r : deps_.rol_repo->listar()) {
        if (r.id == usuario.rol_id) rol = QString::fromStdString(r.nombre);
    }
    const auto ahora = deps_.ahora_local ? deps_.ahora_local() : ahora_en_la_maquina();
    const auto sistema = sistema_operativo();

    grupo(QStringLiteral("Versión"), {{QStringLiteral("Versión"), deps_.version_instalada},
                                      {QStringLiteral("Canal"), QString::fromStdString(actualizaciones.canal)}});
    grupo(QStringLiteral("Usuario y sesión"),
          {{QStringLiteral("Nombre"), QString::fromStdString(usuario.nombre_completo)},
           {QStringLiteral("Usuario"), QString::fromStdString(usuario.username)},
           {QStringLiteral("Rol"), rol},
           {QStringLiteral("Sesión iniciada"), fecha_hora(sesion_iniciada) + "  (" +
                                                   texto_antiguedad_sesion(sesion_iniciada, ahora) + ")"}});
    grupo(QStringLiteral("Sistema"), {{QStringLiteral("Sistema operativo"), sistema.nombre_y_version},
                                      {QStringLiteral("Arquitectura"), sistema.arquitectura}});

    auto* botones = new QHBoxLayout;
    boton_portal_ = new QPushButton(QStringLiteral("Ir al portal web"), this);
    boton_actualizacion_ = new QPushButton(QStringLiteral("Buscar actualización"), this);
    boton_cerrar_ = new QPushButton(QStringLiteral("Cerrar"), this);
    // Enter presses this button unless another button has the focus.
    boton_cerrar_->setDefault(true);
    botones->addWidget(boton_portal_);
    botones->addWidget(boton_actualizacion_);
    botones->addStretch();
    botones->addWidget(boton_cerrar_);
    raiz->addLayout(botones);

    const QString portal_url = QString::fromStdString(portal.portal_url);
    if (portal_url.isEmpty()) {
        boton_portal_->setEnabled(false);
        boton_portal_->setToolTip(QStringLiteral("Falta configurar portal.portal_url en config.yaml"));
    } else {
        // The address is captured by value because the local variable ends with the constructor.
        connect(boton_portal_, &QPushButton::clicked, this, [this, portal_url] {
            const QUrl url(portal_url);
            if (deps_.abrir_url) deps_.abrir_url(url); else QDesktopServices::openUrl(url);
        });
    }
    // Calling an empty std::function throws, so without a check function the button is disabled
    // and never connected.
    if (!deps_.buscar_actualizacion) {
        boton_actualizacion_->setEnabled(false);
        boton_actualizacion_->setToolTip(
            QStringLiteral("Falta configurar actualizaciones.servidor_url en config.yaml"));
    } else {
        connect(boton_actualizacion_, &QPushButton::clicked, this, &AcercaDialog::buscar_actualizacion);
    }
    connect(boton_cerrar_, &QPushButton::clicked, this, &QDialog::reject);
}

AcercaDialog::~AcercaDialog() { relevo_->soltar(); }

// The search is recursive, which it has to be: the labels are children of the group boxes. An
// unknown row gives an empty string.
QString AcercaDialog::valor(const QString& fila) const {
    const auto* campo = findChild<QLabel*>(QStringLiteral("valor:") + fila);
    return campo ? campo->text() : QString();
}

void AcercaDialog::buscar_actualizacion() {
    // Stays disabled until the result arrives, so a second check cannot start from the button
    // meanwhile.
    boton_actualizacion_->setEnabled(false);
    boton_actualizacion_->setText(QStringLiteral("Buscando..."));
    // The job carries its own copy of the check function and a share of the relay, so it reads no
    // member of the dialog from the other thread. The bare dialog pointer is used only inside the
    // delivered callback.
    auto trabajo = [buscar = deps_.buscar_actualizacion, relevo = relevo_, dialogo = this] {
        std::optional<CrearAvisoActualizacion> aviso;
        try {
            // Exceptions are logged and stopped here so that none leaves the thread's job. `aviso`
            // then stays empty.
            aviso = buscar();
        } catch (const std::exception& error) {
            log_excepcion(error, "Chequeo manual de actualizaciones falló");
        } catch (...) {
            log_error("Chequeo manual de actualizaciones falló");
        }
        // Delivered after a failure too, since the handler is what enables the button again.
        relevo->entregar([dialogo, aviso = std::move(aviso)] { dialogo->on_resultado_actualizacion(aviso); });
    };
    if (deps_.lanzar_en_hilo) deps_.lanzar_en_hilo(std::move(trabajo)); else lanzar_hilo_desprendido(std::move(trabajo));
}

void AcercaDialog::on_resultado_actualizacion(std::optional<CrearAvisoActualizacion> aviso) {
    boton_actualizacion_->setEnabled(true);
    boton_actualizacion_->setText(QStringLiteral("Buscar actualización"));
    // Two kinds of nothing: no notice at all, or a notice whose function is empty and could not be
    // called.
    if (!aviso || !*aviso) {
        mensajes().informacion(this, QStringLiteral("Estás al día"),
                               QStringLiteral("Ya tenés la última versión (") + deps_.version_instalada + ").");
        return;
    }
    // The notice gets the dialog's parent, not the dialog, so it does not depend on the window
    // that accept() closes next. A null notice is skipped and the dialog still closes.
    if (QWidget* notificacion = (*aviso)(padre_)) notificacion->show();
    accept();
}

}  // namespace varnel
