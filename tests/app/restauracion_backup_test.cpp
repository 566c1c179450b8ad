/*
 * Restores an encrypted backup through the button of the Backups tab and reads the base to see
 * which state it holds. SetUp stores one brand before the local copy and another after it, so the
 * brand list tells the two states apart: both names mean untouched, the first alone means
 * restored. The copy is encrypted with the exported recovery key, and a second key that does not
 * match it is written for the failing case. Relaunch and exit only add their names to a list,
 * which also shows their order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>

#include "base_migrada.h"
#include "con_aplicacion_qt.h"
#include "container.h"
#include "domain/entities/usuario.h"
#include "infrastructure/backup_cloud/cifrado_backup.h"
#include "infrastructure/backup_cloud/exportacion_clave.h"
#include "services/backup_service.h"
#include "support/carpeta_temporal.h"
#include "support/mensajes_guionados.h"
#include "ui/controllers/configuracion/backup_controller.h"
#include "ui/views/configuracion/configuracion_view.h"
#include "ui/views/configuracion/pestana_backups.h"

#include <QPushButton>

namespace varnel {
namespace {

namespace fs = std::filesystem;

// Lists the brand names in id order through a separate read-only connection. group_concat gives
// NULL for an empty table, and coalesce turns that into an empty string.
std::string marcas(const std::string& ruta) {
    SQLite::Database db(ruta, SQLite::OPEN_READONLY);
    return db.execAndGet("SELECT coalesce(group_concat(nombre, ','), '') FROM (SELECT nombre FROM marcas ORDER BY id)")
        .getString();
}

void agregar_marca(const std::string& ruta, const std::string& nombre) {
    SQLite::Database db(ruta, SQLite::OPEN_READWRITE);
    SQLite::Statement s(db, "INSERT INTO marcas (nombre, creado_en, actualizado_en) VALUES (?, '2024-01-01', '2024-01-01')");
    s.bind(1, nombre);
    s.exec();
}

// The Backups tab over the real composition root: a cloud backup of this terminal, encrypted with
// its own recovery key, restored over the data base in use; only the relaunch is injected.
class RestauracionBackupTest : public pruebas::ConAplicacionQt {
protected:
    void SetUp() override {
        auto config = pruebas::config_con_base_migrada(carpeta.ruta());
        // Local copies go into the test's folder, where the last test looks for the safety copy.
        config->backups->destino_local = (carpeta / "copias").string();
        ruta_db = config->database->ruta;
        container = std::make_unique<Container>(config, carpeta / "config.yaml");

        agregar_marca(ruta_db, "Antes de la copia");
        // Must run between the two insertions; the returned path is the file encrypted below.
        copia = container->backup_service->respaldar_automatico().ruta;
        agregar_marca(ruta_db, "Después de la copia");

        op = operaciones_backup(*container);
        op.exportar_clave(carpeta / "recuperacion.key");
        // The key is read back from the exported file, so the export itself is exercised as well.
        cifrar_backup(copia, carpeta / "backup.enc", leer_clave_backup(carpeta / "recuperacion.key", nullptr));
        exportar_clave_backup("ZmVybmV0LWNsYXZlLWRlLXBydWViYS0zMi1ieXRlcyE=", carpeta / "ajena.key");
        // Both are replaced before the controller is built with these operations; the real ones
        // would act on the test process.
        op.relanzar = [this] { pasos.push_back("relanzar"); };
        op.salir = [this] { pasos.push_back("salir"); };

        Usuario admin;
        admin.id = 1;
        // Approves every request for elevation, so authorisation does not stop the restore.
        container->autorizador->elevador = [](const Usuario&, const std::string&) { return true; };
        controlador = std::make_unique<BackupController>(DependenciasBackupController{
            .view = vista,
            .backup_service = *container->backup_service,
            .backup_scheduler = nullptr,
            .usuario = admin,
            .autorizador = *container->autorizador,
            .zona_horaria = *container->zona_horaria,
            .operaciones = op,
        });
    }

    void restaurar_con(const fs::path& clave) {
        // Answers are queued in the order the dialogs ask: the backup file, the key file, then the
        // confirmation.
        guion.responder_archivo(QString::fromStdString((carpeta / "backup.enc").string()));
        guion.responder_archivo(QString::fromStdString(clave.string()));
        guion.responder_pregunta(true);
        vista.pestana_backups()->boton_restaurar()->click();
    }

    pruebas::CarpetaTemporal carpeta;
    std::string ruta_db;
    std::unique_ptr<Container> container;
    std::string copia;
    OperacionesBackup op;
    std::vector<std::string> pasos;
    MensajesGuionadosInstalados instalados;
    // A short name for the script inside instalados, which therefore has to be declared first.
    MensajesGuionados& guion = instalados.guion;
    ConfiguracionView vista;
    // Declared last so that it is destroyed first, while the view and the container it was built
    // with still exist.
    std::unique_ptr<BackupController> controlador;
};

TEST_F(RestauracionBackupTest, UnaClaveAjenaNoTocaLaBaseYMuestraElDetalle) {
    restaurar_con(carpeta / "ajena.key");
    ASSERT_FALSE(guion.mostrados.empty());
    const auto& aviso = guion.mostrados.back();
    EXPECT_EQ(aviso.titulo, QStringLiteral("No se pudo restaurar"));
    EXPECT_TRUE(aviso.texto.startsWith(QStringLiteral("Revisá que la clave corresponda al backup elegido. La base en "
                                                      "uso no se modificó.\n\nDetalle técnico: ")))
        << aviso.texto.toStdString();
    // Neither relaunch nor exit was requested, and the container stays open, so the program can go
    // on working after the failure.
    EXPECT_TRUE(pasos.empty());
    EXPECT_FALSE(container->cerrado());
    EXPECT_EQ(marcas(ruta_db), "Antes de la copia,Después de la copia");
    // Both files and the confirmation were consumed, so the failure came after the user had
    // answered everything.
    EXPECT_TRUE(guion.guion_agotado());
}

TEST_F(RestauracionBackupTest, LaClaveExportadaRestauraLaCopiaYRelanza) {
    restaurar_con(carpeta / "recuperacion.key");
    // The relaunch is requested before the exit.
    EXPECT_EQ(pasos, (std::vector<std::string>{"relanzar", "salir"}));
    EXPECT_TRUE(container->cerrado());
    // The brand added after the copy is gone, which shows that the base was really replaced.
    EXPECT_EQ(marcas(ruta_db), "Antes de la copia");
    // The data base that was replaced has its safety copy.
    bool respaldo = false;
    for (const auto& e : fs::directory_iterator(carpeta / "copias"))
        respaldo |= e.path().filename().string().starts_with("tolvek_antes_de_restauracion_");
    EXPECT_TRUE(respaldo);
}

}  // namespace
}  // namespace varnel
