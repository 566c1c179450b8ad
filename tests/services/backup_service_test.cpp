/*
 * Tests the backup of the database: a dated copy in a local folder, a row in the log for its
 * outcome, and an optional hand-over to a cloud queue. The clock is controlled by the test and the
 * queue is a fake that records the paths it is given, so names and uploads can be checked exactly.
 * A local copy that fails is an error for the caller, while a refusal by the cloud step only
 * changes the status text. Entries called on behalf of a user check the permission before they
 * touch anything.
 */
#include "services/backup_service.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "support/mensaje_de.h"
#include "support/pila_backup.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::mensaje_de;

// Opens its own read-only connection, so it sees committed data and cannot create a missing file.
// A query without rows gives an empty string.
std::string un_valor(const std::string& ruta, const std::string& sql) {
    SQLite::Database db(ruta, SQLite::OPEN_READONLY);
    SQLite::Statement s(db, sql);
    return s.executeStep() ? s.getColumn(0).getString() : "";
}

class BackupServiceTest : public ::testing::Test, public pruebas::PilaBackup {
protected:
    BackupServiceTest() {
        // A recognisable row, committed so that it can be looked for inside the copy.
        ctx->ejecutar_script("INSERT INTO marcas (nombre, creado_en, actualizado_en)"
                             " VALUES ('Marca copiada', '2024-01-01', '2024-01-01')");
        ctx->commit();
    }
};

TEST_F(BackupServiceTest, UnaCopiaManualQuedaConSuNombreSuFilaYSinNube) {
    EXPECT_EQ(servicio.ultimo_estado_nube(), "");
    const BackupLogEntry entrada = servicio.respaldar_ahora(admin);

    // The name is made from the clock down to the microsecond: 2024-03-15 09:00:00 plus 250
    // microseconds.
    const std::string ruta = (carpeta / "copias" / "tolvek_20240315_090000_000250.db").string();
    EXPECT_EQ(entrada.ruta, ruta);
    EXPECT_EQ(entrada.tamano_bytes, static_cast<int64_t>(fs::file_size(ruta)));
    EXPECT_EQ(entrada.tipo, "manual");
    EXPECT_EQ(entrada.estado, "ok");
    EXPECT_EQ(filas_log(), std::vector<std::string>{ruta + "|" + std::to_string(entrada.tamano_bytes) + "|manual|ok|"});
    // Queries the copy itself, since a file with the right name and size could still lack the data
    // or be damaged.
    EXPECT_EQ(un_valor(ruta, "SELECT nombre FROM marcas WHERE nombre = 'Marca copiada'"), "Marca copiada");
    EXPECT_EQ(un_valor(ruta, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(servicio.ultimo_estado_nube(), "Copia guardada localmente.");
    EXPECT_TRUE(cola.encoladas.empty());

    // Another copy in the same second gets its own name through the microseconds; the daily one
    // needs no user.
    base.reloj().avanzar(microseconds(1));
    EXPECT_EQ(servicio.respaldar_automatico().ruta, (carpeta / "copias" / "tolvek_20240315_090000_000251.db").string());
    const auto historial = servicio.listar_historial(admin);
    ASSERT_EQ(historial.size(), 2u);
    // The newest copy comes first, so a limit of 1 keeps the latest.
    EXPECT_EQ(historial[0].tipo, "automatico");
    EXPECT_EQ(historial[1].tipo, "manual");
    EXPECT_EQ(servicio.listar_historial(admin, 1).size(), 1u);
}

TEST_F(BackupServiceTest, CadaEntradaDeUsuarioPideElPermiso) {
    const std::vector<std::function<void()>> entradas = {
        [&] { servicio.respaldar_ahora(cajero); },
        [&] { servicio.listar_historial(cajero); },
        [&] { servicio.guardar_config(cajero, BackupsConfig{}); },
    };
    // A refused call must leave no log row, no folder and no configuration file, which the checks
    // below confirm.
    for (const auto& entrada : entradas) EXPECT_THROW(entrada(), PermisoDenegadoError);
    EXPECT_TRUE(filas_log().empty());
    EXPECT_FALSE(fs::exists(carpeta / "copias"));
    EXPECT_FALSE(fs::exists(carpeta / "config.yaml"));
}

TEST_F(BackupServiceTest, UnaCopiaFallidaDejaSuFilaDeErrorDeshaceLoPendienteYFalla) {
    // The folder of the copies cannot be made: a file stands in its place.
    pruebas::escribir_archivo(carpeta / "copias", "no soy una carpeta");
    // Left uncommitted on purpose. If the error row were committed on this context without first
    // undoing pending work, this brand would be saved along with it.
    ctx->ejecutar_script("INSERT INTO marcas (nombre, creado_en, actualizado_en)"
                         " VALUES ('Sin confirmar', '2024-01-01', '2024-01-01')");
    // With the cloud enabled, the empty queue at the end shows that a failed copy is not sent.
    config.backups->destino_externo = "nube";

    const std::string mensaje = mensaje_de<DomainError>([&] { servicio.respaldar_ahora(admin); });
    EXPECT_NE(mensaje.find("No se pudo crear la carpeta de copias"), std::string::npos) << mensaje;
    const std::string ruta = (carpeta / "copias" / "tolvek_20240315_090000_000250.db").string();
    // The failed attempt is logged with the path it aimed for, size 0 and the same message the
    // caller received.
    EXPECT_EQ(filas_log(), std::vector<std::string>{ruta + "|0|manual|error|" + mensaje});
    EXPECT_EQ(un_valor(base.ruta(), "SELECT count(*) FROM marcas WHERE nombre = 'Sin confirmar'"), "0");
    EXPECT_TRUE(cola.encoladas.empty());
}

TEST_F(BackupServiceTest, ElPasoALaNubeNuncaHaceFallarLaCopia) {
    config.backups->destino_externo = "nube";
    const BackupLogEntry encolada = servicio.respaldar_ahora(admin);
    EXPECT_EQ(cola.encoladas, std::vector<std::string>{encolada.ruta});
    EXPECT_EQ(servicio.ultimo_estado_nube(), "Copia local creada. Subida a la nube pendiente.");

    // From here on the queue refuses. Its text becomes the status shown, while the copy stays ok
    // and its file remains.
    cola.rechazo = "El backup en la nube requiere una conexión HTTPS.";
    // Moves the clock so the next copy gets a different file name.
    base.reloj().avanzar(seconds(1));
    const BackupLogEntry rechazada = servicio.respaldar_ahora(admin);
    EXPECT_EQ(rechazada.estado, "ok");
    EXPECT_TRUE(fs::exists(rechazada.ruta));
    EXPECT_EQ(servicio.ultimo_estado_nube(), "El backup en la nube requiere una conexión HTTPS.");
    EXPECT_EQ(filas_log().size(), 2u);

    config.backups->destino_externo = "usb";
    base.reloj().avanzar(seconds(1));
    servicio.respaldar_ahora(admin);
    // Still two: the accepted copy and the refused one, which the fake also records. The copy made
    // with "usb" adds none and is reported as local only.
    EXPECT_EQ(cola.encoladas.size(), 2u);
    EXPECT_EQ(servicio.ultimo_estado_nube(), "Copia guardada localmente.");
}

TEST_F(BackupServiceTest, GuardarLaSeccionLaReemplazaYReescribeElArchivo) {
    const BackupsConfig datos{.frecuencia = "deshabilitado", .hora = "07:05", .destino_local = "/copias", .destino_externo = "nube"};
    // Taken before saving, to compare with the section in place afterwards.
    const auto anterior = config.seccion(&AppConfig::backups);
    servicio.guardar_config(admin, datos);
    EXPECT_EQ(config.copia(&AppConfig::backups), datos);
    EXPECT_NE(config.seccion(&AppConfig::backups), anterior);
    // The change has to reach the file as well as memory, or it would be lost at the next start.
    const std::string archivo = pruebas::leer_archivo(carpeta / "config.yaml");
    EXPECT_NE(archivo.find("07:05"), std::string::npos) << archivo;
    EXPECT_NE(archivo.find("deshabilitado"), std::string::npos) << archivo;
}

}  // namespace
}  // namespace varnel
