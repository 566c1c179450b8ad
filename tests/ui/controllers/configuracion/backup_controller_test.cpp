/*
 * Checks what the backup tab shows and what its buttons do, by clicking them and then reading the
 * widgets, the captured boxes, the backup log and the trail in `pasos`. The controller reaches the
 * outside through the functions of `OperacionesBackup`; the fixture's versions of recovery,
 * restore, relaunch and exit only write to `pasos`, and the first two throw when `fallo` has a
 * text. A test sets up configuration and log rows, builds the controller with
 * `controlador(usuario)`, queues the answers of the dialogs and then clicks. The answers have to
 * be queued first, since the dialogs consume them while the click is still running.
 */
#include "ui/controllers/configuracion/backup_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>

#include "domain/exceptions/errores.h"
#include "infrastructure/backup_cloud/exportacion_clave.h"
#include "support/mensajes_guionados.h"
#include "support/pila_backup.h"
#include "ui/views/configuracion/configuracion_view.h"
#include "ui/views/configuracion/pestana_backups.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using Tipo = MensajesGuionados::Tipo;

// The exported file must hold exactly this text and one line break.
const QString CLAVE = QStringLiteral("ZmVybmV0LWNsYXZlLWRlLXBydWViYS0zMi1ieXRlcyE=");

// The real backup service on a temporary data base, the real settings view, the boxes and
// choosers scripted, and the tab's other operations recorded.
class BackupControllerTest : public ::testing::Test, public pruebas::PilaBackup {
protected:
    // The lambdas capture `this` and read the fixture's fields when they are called, so a test can
    // change `fallo`, `cerrado` or `conceder` between two clicks without building the controller
    // again.
    BackupControllerTest() {
        // Stands in for the supervisor code request: it counts each request and answers with
        // `conceder`. A count of zero therefore proves that no code was asked for, which an empty
        // table alone would not.
        autorizador.elevador = [this](const Usuario&, const std::string&) {
            ++elevaciones;
            return conceder;
        };
        op.estado_nube = [this](const std::string& ruta) {
            // Looked up by file name without its folder; a copy that is not in `estados` counts as
            // "Solo local".
            const auto it = estados.find(fs::path(ruta).filename().string());
            return it == estados.end() ? std::string("Solo local") : it->second;
        };
        // Unlike the other file operations this one writes a real file, so the export test can
        // check its content and permissions.
        op.exportar_clave = [](const fs::path& destino) { exportar_clave_backup(CLAVE.toStdString(), destino); };
        op.recuperar_backup = [this](const fs::path& a, const fs::path& k, const fs::path& d) {
            // Recorded before the throw, so a failed call leaves its trace too. The order is
            // encrypted copy, key, destination.
            pasos.push_back("recuperar " + a.string() + " " + k.string() + " " + d.string());
            if (!fallo.empty()) throw DomainError(fallo);
        };
        op.restaurar = [this](const fs::path& a, const fs::path& k) {
            pasos.push_back("restaurar " + a.string() + " " + k.string());
            if (!fallo.empty()) throw DomainError(fallo);
        };
        // Read after a failed restore: it decides between going on with the program and handing
        // over to a new process.
        op.container_cerrado = [this] { return cerrado; };
        op.relanzar = [this] { pasos.push_back("relanzar"); };
        op.salir = [this] { pasos.push_back("salir"); };
    }

    BackupController& controlador(const Usuario& usuario) {
        // Called once per test, after the configuration and log rows are in place, because the tab
        // is filled during construction. There is no scheduler here, so copies come from the test
        // itself or from the button.
        c = std::make_unique<BackupController>(DependenciasBackupController{
            .view = vista,
            .backup_service = servicio,
            .backup_scheduler = nullptr,
            .usuario = usuario,
            .autorizador = autorizador,
            .zona_horaria = zona,
            .operaciones = op,
        });
        return *c;
    }

    PestanaBackups& tab() { return *vista.pestana_backups(); }
    QTableWidget& tabla() { return *tab().historial(); }
    QStringList fila(int f) {
        QStringList r;
        // A cell without an item gives an empty string and the row keeps its four entries. The
        // tests read column 1 as the path, 2 as the size and 3 as the state.
        for (int col = 0; col < 4; ++col) r << (tabla().item(f, col) ? tabla().item(f, col)->text() : QString());
        return r;
    }
    // Gives the first box of that type, or null, so the tests assert the pointer before using it.
    // It points into `mostrados` and is no longer valid once that list is cleared or grows.
    const MensajesGuionados::Mostrado* mostrado(Tipo tipo) const {
        for (const auto& m : guion.mostrados)
            if (m.tipo == tipo) return &m;
        return nullptr;
    }

    MensajesGuionadosInstalados instalados;
    MensajesGuionados& guion = instalados.guion;
    ConfiguracionView vista;
    OperacionesBackup op;
    // Declared below `vista`, so the controller is destroyed before the view it works on.
    std::unique_ptr<BackupController> c;
    std::map<std::string, std::string> estados;
    std::vector<std::string> pasos;
    std::string fallo;
    bool cerrado = false;
    bool conceder = false;
    int elevaciones = 0;
};

TEST_F(BackupControllerTest, MuestraLaConfiguracionYElHistorialSinPedirCodigo) {
    // A time without leading zeros is accepted: "7:5" is shown as 07:05.
    config.backups->hora = "7:5";
    config.backups->destino_externo = "nube";
    const BackupLogEntry ok = servicio.respaldar_automatico();
    estados[fs::path(ok.ruta).filename().string()] = "Local + nube";
    // A plain file takes the place of the folder, so creating the folder fails. The failed copy
    // throws and still leaves a log row, which gives the table one row of each kind.
    pruebas::escribir_archivo(carpeta / "copias2", "no soy una carpeta");
    config.backups->destino_local = (carpeta / "copias2").string();
    EXPECT_THROW(servicio.respaldar_automatico(), DomainError);

    controlador(admin);
    EXPECT_EQ(tab().frecuencia()->currentData().toString(), QStringLiteral("diaria"));
    EXPECT_EQ(tab().hora()->time().toString(QStringLiteral("HH:mm")), QStringLiteral("07:05"));
    EXPECT_EQ(tab().destino()->text(), QString::fromStdString(config.backups->destino_local));
    EXPECT_TRUE(tab().nube()->isChecked());

    ASSERT_EQ(tabla().rowCount(), 2);
    // Newest first: the failure was logged second and stands in row 0, the good copy in row 1.
    const QStringList error = fila(0);
    EXPECT_EQ(error[0], QStringLiteral("15/03/2024 09:00"));
    // A failed copy has no size to show, so the cell holds a dash.
    EXPECT_EQ(error[2], QStringLiteral("—"));
    EXPECT_TRUE(error[3].startsWith(QStringLiteral("Error: No se pudo crear la carpeta de copias"))) << error[3].toStdString();
    const QStringList bien = fila(1);
    EXPECT_EQ(bien[1], QString::fromStdString(ok.ruta));
    // Tenths of a KB rounded to the nearest with integers only: 1600 bytes give (16000 + 512) /
    // 1024 = 16, shown as "1.6 KB".
    const int64_t decimos = (ok.tamano_bytes * 10 + 512) / 1024;
    EXPECT_EQ(bien[2], QStringLiteral("%1.%2 KB").arg(decimos / 10).arg(decimos % 10));
    EXPECT_EQ(bien[3], QStringLiteral("Local + nube"));
    // Building the controller is enough to start the periodic refresh, here every 5000 ms.
    EXPECT_EQ(c->temporizador().interval(), 5000);
    EXPECT_TRUE(c->temporizador().isActive());
    EXPECT_EQ(elevaciones, 0);
    EXPECT_TRUE(guion.mostrados.empty());
}

TEST_F(BackupControllerTest, SinPermisoElHistorialQuedaVacioYNuncaPideCodigo) {
    servicio.respaldar_automatico();
    // Any request for a code would be granted from here on, so the table can stay empty only if
    // neither the construction nor the timer asks.
    conceder = true;
    controlador(cajero);
    EXPECT_EQ(tabla().rowCount(), 0);
    // The interval is cut from 5000 to 5 ms so that several refreshes fit in the 60 ms wait.
    c->temporizador().setInterval(5);
    QTest::qWait(60);
    EXPECT_EQ(tabla().rowCount(), 0);
    EXPECT_EQ(elevaciones, 0);

    // Export and decryption end silently; the copy, the save and the restore say why.
    conceder = false;
    tab().boton_exportar_clave()->click();
    tab().boton_descifrar()->click();
    EXPECT_TRUE(guion.mostrados.empty());
    // The list is cleared for each button so that the count of one belongs to that click alone.
    for (QPushButton* b : {tab().boton_respaldar(), tab().boton_guardar(), tab().boton_restaurar()}) {
        guion.mostrados.clear();
        b->click();
        ASSERT_EQ(guion.mostrados.size(), 1u) << b->text().toStdString();
        EXPECT_EQ(guion.mostrados[0].titulo, QStringLiteral("Sin permiso"));
        EXPECT_EQ(guion.mostrados[0].texto,
                  QString::fromStdString(Autorizador::mensaje_rechazo(permisos::CONFIGURACION_BACKUPS)));
    }
    EXPECT_TRUE(pasos.empty());
    // Still just the row of the automatic copy at the start: a refused copy is not logged.
    EXPECT_EQ(filas_log().size(), 1u);

    // The tab opened with a supervisor code: recargar may ask for it.
    conceder = true;
    // The explicit reload goes through the code request that the construction and the timer avoid;
    // with the request granted the logged row appears.
    c->recargar();
    EXPECT_EQ(tabla().rowCount(), 1);
}

TEST_F(BackupControllerTest, RespaldarAhoraMuestraElEstadoDeLaNubeYLaFila) {
    controlador(admin);
    tab().boton_respaldar()->click();
    const auto* info = mostrado(Tipo::INFORMACION);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->titulo, QStringLiteral("Backup completado"));
    // `estados` is empty in this test, so the copy counts as local only, in the box and in the
    // row.
    EXPECT_EQ(info->texto, QStringLiteral("Copia guardada localmente."));
    ASSERT_EQ(tabla().rowCount(), 1);
    EXPECT_EQ(fila(0)[3], QStringLiteral("Solo local"));

    guion.mostrados.clear();
    pruebas::escribir_archivo(carpeta / "copias2", "no soy una carpeta");
    config.backups->destino_local = (carpeta / "copias2").string();
    tab().boton_respaldar()->click();
    const auto* aviso = mostrado(Tipo::ADVERTENCIA);
    ASSERT_TRUE(aviso);
    EXPECT_EQ(aviso->titulo, QStringLiteral("No se pudo respaldar"));
    ASSERT_EQ(tabla().rowCount(), 2);
    // The row repeats the text of the box behind "Error: ", so the user can find the reason again
    // later.
    EXPECT_EQ(fila(0)[3], QStringLiteral("Error: ") + aviso->texto);
}

// `frecuencia` is an index of the combo, where 0 is saved as "diaria" and 1 as "deshabilitado".
// `esperado` is the complete section, so a field that the save drops or leaves stale fails the
// comparison too.
struct CasoGuardado {
    const char* nombre;
    int frecuencia;
    QString hora, carpeta;
    bool nube;
    BackupsConfig esperado;
};

class GuardadoTest : public BackupControllerTest, public ::testing::WithParamInterface<CasoGuardado> {};

TEST_P(GuardadoTest, GuardaLaSeccionEnteraComoSeVe) {
    const CasoGuardado& caso = GetParam();
    controlador(admin);
    tab().frecuencia()->setCurrentIndex(caso.frecuencia);
    tab().hora()->setTime(QTime::fromString(caso.hora, QStringLiteral("HH:mm")));
    tab().destino()->setText(caso.carpeta);
    tab().nube()->setChecked(caso.nube);
    tab().boton_guardar()->click();
    EXPECT_EQ(config.copia(&AppConfig::backups), caso.esperado);
    ASSERT_EQ(guion.mostrados.size(), 1u);
    EXPECT_EQ(guion.mostrados[0].titulo, QStringLiteral("Guardado"));
    EXPECT_EQ(guion.mostrados[0].texto, QStringLiteral("La configuración de backups se actualizó."));
    // The field is refreshed with what was stored: typing two spaces leaves "./backups" in it.
    EXPECT_EQ(tab().destino()->text(), QString::fromStdString(caso.esperado.destino_local));
}

// The folder is trimmed before it is judged: "  " becomes empty and falls back to "./backups",
// while " /datos/copias " loses its outer spaces. The cloud box is saved as "nube" or as no value.
// In the second case the time 07:05 is kept although backups are disabled.
INSTANTIATE_TEST_SUITE_P(
    Casos, GuardadoTest,
    ::testing::Values(CasoGuardado{"CarpetaVaciaEsLaDeSiempre", 0, "23:30", "  ", false,
                                   {"diaria", "23:30", "./backups", std::nullopt}},
                      CasoGuardado{"DeshabilitadaConNube", 1, "07:05", " /datos/copias ", true,
                                   {"deshabilitado", "07:05", "/datos/copias", "nube"}}),
    [](const auto& info) { return std::string(info.param.nombre); });

// A refusal must leave three things as they were: the configuration in memory, the missing file on
// disk and the text in the field, so that the user does not have to type it again.
TEST_F(BackupControllerTest, UnGuardadoRechazadoNoCambiaNadaYConservaLoEscrito) {
    controlador(cajero);
    const BackupsConfig antes = config.copia(&AppConfig::backups);
    tab().destino()->setText(QStringLiteral("/otra/carpeta"));
    tab().boton_guardar()->click();
    EXPECT_EQ(config.copia(&AppConfig::backups), antes);
    EXPECT_EQ(tab().destino()->text(), QStringLiteral("/otra/carpeta"));
    EXPECT_FALSE(fs::exists(carpeta / "config.yaml"));
}

TEST_F(BackupControllerTest, ExportarLaClaveNuncaPisaUnArchivo) {
    controlador(admin);
    const fs::path existente = carpeta / "ya_estaba.key";
    pruebas::escribir_archivo(existente, "no tocar");
    guion.responder_archivo(QString::fromStdString(existente.string()));
    tab().boton_exportar_clave()->click();
    // The chooser is captured as a box too, so an export leaves two entries: the chooser at 0 and
    // its outcome at 1. For a chooser of files `texto` holds the filter, and here `extra` holds
    // the proposed name.
    ASSERT_EQ(guion.mostrados.size(), 2u);
    EXPECT_EQ(guion.mostrados[0].tipo, Tipo::ARCHIVO_GUARDAR);
    EXPECT_EQ(guion.mostrados[0].titulo, QStringLiteral("Guardar clave fuera de esta computadora"));
    EXPECT_EQ(guion.mostrados[0].extra, QStringLiteral("varnel_recuperacion.key"));
    EXPECT_EQ(guion.mostrados[0].texto, QStringLiteral("Clave (*.key)"));
    EXPECT_EQ(guion.mostrados[1].titulo, QStringLiteral("No se pudo exportar"));
    EXPECT_EQ(guion.mostrados[1].texto, QStringLiteral("Elegí un archivo nuevo en una ubicación donde puedas guardar."));
    EXPECT_EQ(pruebas::leer_archivo(existente), "no tocar");

    guion.mostrados.clear();
    const fs::path nueva = carpeta / "nueva.key";
    guion.responder_archivo(QString::fromStdString(nueva.string()));
    tab().boton_exportar_clave()->click();
    ASSERT_EQ(guion.mostrados.size(), 2u);
    EXPECT_EQ(guion.mostrados[1].titulo, QStringLiteral("Clave exportada"));
    EXPECT_EQ(pruebas::leer_archivo(nueva), CLAVE.toStdString() + "\n");
    // Only the owner may read or write the exported key; the mask leaves out bits beyond the usual
    // nine.
    EXPECT_EQ(fs::status(nueva).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    guion.mostrados.clear();
    guion.responder_archivo(std::nullopt);
    tab().boton_exportar_clave()->click();
    EXPECT_EQ(guion.mostrados.size(), 1u) << "a cancel ends the action";
}

TEST_F(BackupControllerTest, DescifrarPideTresArchivosYAvisaElResultado) {
    controlador(admin);
    // Round n answers n choosers and cancels the next one: round 0 cancels the copy, round 1 the
    // key, round 2 the destination.
    for (int cancelado = 0; cancelado < 3; ++cancelado) {
        const QString respuestas[] = {"/d/b.enc", "/d/c.key", "/d/nuevo.db"};
        for (int i = 0; i < cancelado; ++i) guion.responder_archivo(respuestas[i]);
        guion.responder_archivo(std::nullopt);
        tab().boton_descifrar()->click();
    }
    EXPECT_TRUE(pasos.empty());
    // All six queued answers were used, so each round got as far as its cancel and no answer was
    // left for the next one.
    EXPECT_TRUE(guion.guion_agotado());

    guion.mostrados.clear();
    for (const char* r : {"/d/b.enc", "/d/c.key", "/d/nuevo.db"}) guion.responder_archivo(QString::fromUtf8(r));
    tab().boton_descifrar()->click();
    // Three choosers and then the result, which is why the outcome is read at index 3.
    ASSERT_EQ(guion.mostrados.size(), 4u);
    EXPECT_EQ(guion.mostrados[0].titulo, QStringLiteral("Backup descargado del portal"));
    EXPECT_EQ(guion.mostrados[0].texto, QStringLiteral("Backup cifrado (*.enc);;Todos (*)"));
    EXPECT_EQ(guion.mostrados[1].titulo, QStringLiteral("Clave de recuperación"));
    EXPECT_EQ(guion.mostrados[2].titulo, QStringLiteral("Guardar copia recuperada (archivo nuevo)"));
    EXPECT_EQ(guion.mostrados[2].extra, QStringLiteral("recuperado.db"));
    EXPECT_EQ(guion.mostrados[3].titulo, QStringLiteral("Copia recuperada"));
    EXPECT_EQ(pasos, std::vector<std::string>{"recuperar /d/b.enc /d/c.key /d/nuevo.db"});

    guion.mostrados.clear();
    // The operation now throws this text, yet the box below shows only general advice. The restore
    // test is different: there the text is added as technical detail.
    fallo = "La clave de recuperación no corresponde a este backup.";
    for (const char* r : {"/d/b.enc", "/d/c.key", "/d/nuevo.db"}) guion.responder_archivo(QString::fromUtf8(r));
    tab().boton_descifrar()->click();
    ASSERT_EQ(guion.mostrados.size(), 4u);
    EXPECT_EQ(guion.mostrados[3].titulo, QStringLiteral("No se pudo recuperar"));
    EXPECT_EQ(guion.mostrados[3].texto, QStringLiteral("Revisá que la clave corresponda al backup y que el archivo de "
                                                       "destino no exista. La base en uso no se modificó."));
}

TEST_F(BackupControllerTest, RestaurarPreguntaYSoloRelanzaTrasUnaRestauracion) {
    controlador(admin);
    guion.responder_archivo(QStringLiteral("/d/b.enc"));
    guion.responder_archivo(QStringLiteral("/d/c.key"));
    // The question comes after both choosers, so the answers are queued in that order. A "no" must
    // leave `pasos` empty.
    guion.responder_pregunta(false);
    tab().boton_restaurar()->click();
    EXPECT_TRUE(pasos.empty());
    const auto* pregunta = mostrado(Tipo::PREGUNTA);
    ASSERT_TRUE(pregunta);
    EXPECT_EQ(pregunta->titulo, QStringLiteral("Restaurar backup"));
    EXPECT_EQ(pregunta->extra, QStringLiteral("no"));
    EXPECT_TRUE(pregunta->texto.startsWith(QStringLiteral("Esto reemplaza la base de datos de esta PC por la del backup "
                                                          "elegido")));
    EXPECT_TRUE(pregunta->texto.endsWith(QStringLiteral("por si fue un error.\n\n¿Continuar?")));

    // A failure keeps the program going, with its technical detail.
    guion.mostrados.clear();
    fallo = "La clave de recuperación no corresponde a este backup.";
    guion.responder_archivo(QStringLiteral("/d/b.enc"));
    guion.responder_archivo(QStringLiteral("/d/c.key"));
    guion.responder_pregunta(true);
    tab().boton_restaurar()->click();
    // The failed call is recorded, but no relaunch or exit follows it, and the timer checked below
    // goes on.
    EXPECT_EQ(pasos, std::vector<std::string>{"restaurar /d/b.enc /d/c.key"});
    const auto* aviso = mostrado(Tipo::ADVERTENCIA);
    ASSERT_TRUE(aviso);
    EXPECT_EQ(aviso->titulo, QStringLiteral("No se pudo restaurar"));
    EXPECT_EQ(aviso->texto, QStringLiteral("Revisá que la clave corresponda al backup elegido. La base en uso no se "
                                           "modificó.\n\nDetalle técnico: La clave de recuperación no corresponde a "
                                           "este backup."));
    EXPECT_TRUE(c->temporizador().isActive());

    // A failure after the container was closed hands over to a new process.
    pasos.clear();
    // `fallo` is still set, so the restore throws again. With the container closed this process
    // can't go on, and the controller relaunches and then exits in spite of the failure.
    cerrado = true;
    guion.responder_archivo(QStringLiteral("/d/b.enc"));
    guion.responder_archivo(QStringLiteral("/d/c.key"));
    guion.responder_pregunta(true);
    tab().boton_restaurar()->click();
    EXPECT_EQ(pasos, (std::vector<std::string>{"restaurar /d/b.enc /d/c.key", "relanzar", "salir"}));

    pasos.clear();
    // With both flags reset the restore succeeds and ends in the same relaunch and exit. This time
    // the timer must have stopped as well.
    cerrado = false;
    fallo.clear();
    guion.responder_archivo(QStringLiteral("/d/b.enc"));
    guion.responder_archivo(QStringLiteral("/d/c.key"));
    guion.responder_pregunta(true);
    tab().boton_restaurar()->click();
    EXPECT_EQ(pasos, (std::vector<std::string>{"restaurar /d/b.enc /d/c.key", "relanzar", "salir"}));
    EXPECT_FALSE(c->temporizador().isActive());
    EXPECT_TRUE(guion.guion_agotado());
}

TEST_F(BackupControllerTest, ElegirCarpetaEmpiezaEnLaEscritaSiExiste) {
    controlador(admin);
    tab().destino()->setText(QString::fromStdString(carpeta.ruta().string()));
    guion.responder_archivo(QStringLiteral("/elegida"));
    tab().boton_elegir_carpeta()->click();
    ASSERT_EQ(guion.mostrados.size(), 1u);
    EXPECT_EQ(guion.mostrados[0].tipo, Tipo::CARPETA);
    EXPECT_EQ(guion.mostrados[0].titulo, QStringLiteral("Elegir carpeta para los backups"));
    // For a folder chooser `texto` holds the folder it starts in, here the one already written in
    // the field.
    EXPECT_EQ(guion.mostrados[0].texto, QString::fromStdString(carpeta.ruta().string()));
    EXPECT_EQ(tab().destino()->text(), QStringLiteral("/elegida"));

    tab().destino()->setText(QStringLiteral("/no/existe"));
    // A folder that does not exist can't be a starting point, so the chooser opens in the user's
    // home. The cancel that follows leaves the written path alone, even though it doesn't exist.
    EXPECT_EQ(tab().carpeta_inicial(), QDir::homePath());
    guion.responder_archivo(std::nullopt);
    tab().boton_elegir_carpeta()->click();
    EXPECT_EQ(tab().destino()->text(), QStringLiteral("/no/existe"));
}

}  // namespace
}  // namespace varnel
