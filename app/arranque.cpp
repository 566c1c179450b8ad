#include "arranque.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QPixmap>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdlib>
#include <optional>
#include <spdlog/spdlog.h>

#include "ui/apariencia.h"
#include "aplicacion_varnel.h"
#include "container.h"
#include "pantallas.h"
#include "primer_cuadro.h"
#include "ui/recuperacion_fiscal.h"
#include "ui/relevo_hilo.h"
#include "ui/controllers/nube/update_scheduler.h"
#include "domain/arca/capacidades_arca.h"
#include "domain/exceptions/errores.h"
#include "infrastructure/config/archivo_config.h"
#include "infrastructure/logging/configurar_logging.h"
#include "infrastructure/persistence/bloqueo_instancia.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/migrador.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/repositories/migracion_codigos_supervisor.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "infrastructure/security/proteccion_datos.h"
#include "ui/mensajes.h"
#include "ui/resources/recursos.h"

namespace varnel {

std::filesystem::path ruta_configuracion() {
    const char* valor = std::getenv("VARNEL_CONFIG");
    if (valor == nullptr || *valor == '\0') return "config/config.yaml";
    return valor;
}

QString texto_error_migracion(const QString& detalle) {
    return QString::fromUtf8(
               "Hubo un problema preparando la base de datos y la aplicación no puede arrancar.\n\n"
               "Contactá a soporte de Varnel y adjuntá el archivo logs\\tolvek.log.\n\n"
               "Detalle técnico: ") +
           detalle;
}

void fijar_directorio_de_trabajo(const std::filesystem::path& ejecutable) {
    std::error_code ec;
    const auto carpeta = std::filesystem::absolute(ejecutable, ec).parent_path();
    if (!ec && std::filesystem::is_directory(carpeta / "migrations", ec)) {
        std::filesystem::current_path(carpeta, ec);
    }
}

BaseMigrada abrir_base_migrada(const std::filesystem::path& ruta_db) {
    Migrador migrador("migrations");
    registrar_conversion_codigos_supervisor(migrador, std::make_shared<Argon2PasswordHasher>());
    BaseMigrada base{crear_engine(ruta_db.string()), nullptr};
    try {
        base.contexto = SessionFactory(base.engine).crear();
        for (const auto& aplicada : migrador.migrar(*base.contexto)) spdlog::info("Migración aplicada: {}", aplicada);
    } catch (...) {
        cerrar_base(base);
        throw;
    }
    return base;
}

void cerrar_base(BaseMigrada& base) {
    base.contexto.reset();
    if (base.engine) base.engine->disponer();
    base.engine.reset();
}

void migrar_base(const std::filesystem::path& ruta_db) {
    BaseMigrada base = abrir_base_migrada(ruta_db);
    cerrar_base(base);
}

namespace {

void completar(DependenciasArranque& d) {
    if (!d.mostrar_error) {
        d.mostrar_error = [](const QString& titulo, const QString& texto) {
            mensajes().critico(nullptr, titulo, texto);
        };
    }
}

// Qt's own Spanish texts (standard buttons) and the shop's regional forms (dates in the file
// dialogs), set before any box is shown.
void cargar_traduccion_qt(QApplication& app) {
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    auto* traductor = new QTranslator(&app);
    const QString carpeta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (traductor->load("qtbase_es.qm", carpeta)) {
        app.installTranslator(traductor);
    } else {
        spdlog::warn("No se pudo cargar la traducción de Qt al español: {}",
                     (carpeta + "/qtbase_es.qm").toStdString());
    }
}

}  // namespace

int ejecutar_varnel(int argc, char** argv, DependenciasArranque d) {
    // The default migration hands its connection, which has read the schema, to the default
    // container; a migration or container of a test's own leaves the other one as it is.
    std::optional<BaseMigrada> migrada;
    if (!d.migrar) d.migrar = [&migrada](const std::filesystem::path& ruta) { migrada = abrir_base_migrada(ruta); };
    if (!d.crear_container) {
        d.crear_container = [&migrada](std::shared_ptr<AppConfig> config, const std::filesystem::path& ruta) {
            BaseMigrada base;
            if (migrada) {
                base = std::move(*migrada);
                migrada.reset();
            }
            return std::make_unique<Container>(std::move(config), ruta, std::move(base));
        };
    }
    completar(d);
    if (argc > 0) fijar_directorio_de_trabajo(argv[0]);

    const std::filesystem::path ruta_config = ruta_configuracion();
    std::shared_ptr<AppConfig> config;
    std::unique_ptr<BloqueoInstancia> instancia;
    try {
        config = std::make_shared<AppConfig>(cargar_config(ruta_config, ProteccionDatos::maquina(ruta_config)));
        // One program per data base file: a second start touches nothing, not even the log.
        instancia = BloqueoInstancia::tomar(config->copia(&AppConfig::database).ruta);
        configurar_logging(config->copia(&AppConfig::logging));
    } catch (const DomainError& e) {
        QApplication app(argc, argv);
        cargar_traduccion_qt(app);
        d.mostrar_error(TITULO_ERROR_ARRANQUE, QString::fromStdString(e.what()));
        return 1;
    }
    spdlog::info("Iniciando Varnel...");

    AplicacionVarnel app(argc, argv);
    QCoreApplication::setOrganizationName("Varnel");
    QCoreApplication::setApplicationName("Varnel");
    asegurar_recursos();
    cargar_traduccion_qt(app);
    cargar_fuentes_primera_pantalla();
    // The window icon and the fonts of the screens behind the log-in wait for the first frame.
    AlPrimerCuadro::ejecutar([&app] {
#ifdef Q_OS_WIN
        app.setWindowIcon(QIcon(ruta_icono_ventana()));  // every size of the .ico
#else
        app.setWindowIcon(QIcon(QPixmap::fromImage(imagen_recurso(ruta_icono_ventana()))));
#endif
        cargar_fuentes();
    });
    try {
        const auto apariencia = config->copia(&AppConfig::apariencia);
        aplicar_apariencia(QString::fromStdString(apariencia.color_principal), apariencia.modo_oscuro);
    } catch (const std::exception& e) {
        spdlog::error("No se pudo aplicar la hoja de estilos: {}", e.what());
    }

    try {
        setenv("TOLVEK_CONFIG_PATH", ruta_config.string().c_str(), 1);
        d.migrar(config->copia(&AppConfig::database).ruta);
    } catch (const std::exception& e) {
        spdlog::error("Falló la migración de la base de datos al arrancar: {}", e.what());
        d.mostrar_error(TITULO_ERROR_ARRANQUE, texto_error_migracion(QString::fromStdString(e.what())));
        return 1;
    }

    std::unique_ptr<Container> container;
    try {
        container = d.crear_container(config, ruta_config);
        if (migrada) cerrar_base(*migrada);
    } catch (const std::exception& e) {
        if (migrada) cerrar_base(*migrada);
        spdlog::critical("No se pudo construir la aplicación: {}", e.what());
        d.mostrar_error(TITULO_ERROR_ARRANQUE, QString::fromStdString(e.what()));
        return 1;
    }

    int codigo = 0;
    if (d.ejecutar_interfaz) {
        codigo = d.ejecutar_interfaz(*container);
    } else {
        Pantallas pantallas(*container);
        // The update checks live for the whole process, across log-outs.
        UpdateScheduler actualizaciones(container->update_service);
        QObject::connect(&actualizaciones, &UpdateScheduler::actualizacion_disponible, &pantallas,
                         &Pantallas::on_actualizacion_disponible);
        AvisoPrimerCuadro::instalar();
        // The pass over the fiscal operations an earlier run left open, when the client offers
        // it; it runs while the first screen is in use.
        RecuperacionFiscal* recuperacion = nullptr;
        if (auto capacidad = container->arca_client->capacidad<ICapacidadRecuperacion>()) {
            recuperacion = new RecuperacionFiscal(
                [capacidad](const std::function<bool()>& detener) {
                    return capacidad->recuperar_pendientes(detener);
                },
                &app);
            QObject::connect(recuperacion, &RecuperacionFiscal::resultado, &pantallas,
                             &Pantallas::aplicar_recuperacion_fiscal);
            recuperacion->start();
        }
        // The daily backup runs also while the login screen is shown.
        container->iniciar_backups_automaticos();
        // The sync cycles run across log-outs; each does nothing without the cloud sign-in.
        container->iniciar_sync_automatico();
        pantallas.mostrar_primera_pantalla();
        if (d.al_mostrar_primera_pantalla) d.al_mostrar_primera_pantalla(pantallas);
        codigo = app.exec();
        // Ends at the pass's next operation boundary, before the data base is closed.
        if (recuperacion) recuperacion->detener();
    }

    if (!esperar_hilos_desprendidos(std::chrono::seconds(5))) {
        spdlog::warn("Quedaron tareas en segundo plano sin terminar al cerrar");
    }
    container->cerrar();
    spdlog::info("Varnel cerrado (código {})", codigo);
    spdlog::default_logger()->flush();
    return codigo;
}

}  // namespace varnel
