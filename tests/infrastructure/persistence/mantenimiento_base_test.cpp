/*
 * Exercises the wipe, the restore and the safety copy that precedes both, against real SQLite
 * files in temporary folders. The fixture plays a running program: vivo owns the file and its
 * engine, ui is the open context, and raiz.cerrar releases both when an operation needs the file
 * to itself. A restore takes its bytes from the injected descifrar_y_verificar, so the tests can
 * feed sound, damaged or failing backups. Refused operations are judged by comparing the database
 * and its WAL byte for byte and by counting calls to cerrar. Later tests kill a copying child
 * process and check file modes with the umask cleared.
 */
#include "infrastructure/persistence/mantenimiento_base.h"

#include <gtest/gtest.h>
#include <QTimeZone>
#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "domain/config/app_config.h"
#include "domain/exceptions/errores.h"
#include "infrastructure/fecha/fecha.h"
#include "infrastructure/persistence/bootstrap.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "support/base_temporal.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using namespace std::chrono_literals;

// A file that cannot be opened reads as empty bytes, the same as an empty file.
Bytes leer(const fs::path& ruta) {
    std::ifstream entrada(ruta, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(entrada), {});
}

// Appends to the file name itself: "varnel.db" plus "-wal" gives "varnel.db-wal", where the /
// operator would name a child of it.
fs::path mas(const fs::path& ruta, const char* sufijo) { return fs::path(ruta.native() + sufijo); }

// Runs the query on its own read-only connection, so it sees committed data only. Each row becomes
// one string with columns joined by "|" and nulls written as NULL, for example "ventas|42".
std::vector<std::string> filas(const fs::path& ruta, const std::string& sql) {
    SQLite::Database db(ruta, SQLite::OPEN_READONLY);
    SQLite::Statement s(db, sql);
    std::vector<std::string> resultado;
    while (s.executeStep()) {
        std::string fila;
        for (int c = 0; c < s.getColumnCount(); ++c) {
            if (c) fila += "|";
            fila += s.getColumn(c).isNull() ? "NULL" : s.getColumn(c).getString();
        }
        resultado.push_back(fila);
    }
    return resultado;
}

// A whole data base file as a backup holds it (one consistent file, no companions).
Bytes bytes_de(const std::string& ruta) {
    const fs::path copia = ruta + ".copia";
    {
        // The inner scope closes both connections before the copy is read as plain bytes.
        SQLite::Database origen(ruta, SQLite::OPEN_READONLY);
        SQLite::Database destino(copia, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // -1 copies all the pages in one step, including those whose latest version is still in
        // the WAL.
        SQLite::Backup(destino, origen).executeStep(-1);
    }
    Bytes bytes = leer(copia);
    fs::remove(copia);
    return bytes;
}

// The live data base of a running program: migrated, seeded, with a long-lived context standing
// for the composition root's and a committed row that is still only in the WAL.
class MantenimientoBaseTest : public ::testing::Test {
protected:
    MantenimientoBaseTest() {
        // The zone is shared by the whole process, so the destructor puts the default back for the
        // tests that follow.
        fijar_zona_local(QTimeZone("America/Argentina/Buenos_Aires"));
        // 15:04:05.123456 UTC is 12:04:05 in Buenos Aires (UTC-3), which is why the copies are
        // expected to be named 20240305_120405_123456.
        reloj = std::make_shared<pruebas::RelojControlable>(
            InstanteUtc(std::chrono::sys_days(std::chrono::year(2024) / 3 / 5) + 15h + 4min + 5s +
                        123456us));
        config.database->ruta = vivo.ruta();
        config.backups->destino_local = (vivo.carpeta() / "respaldos" / "previos").string();
        opciones.reloj = reloj;
        // Time allowed for other users of the base to let go. It is generous so that a slow
        // machine does not turn a wait into a refusal; the refusal tests shorten it.
        opciones.espera = 30s;

        ui = vivo.contexto();
        sembrar_roles_y_permisos_por_defecto(*ui);
        sembrar_cliente_predeterminado_por_defecto(*ui);
        ui->ejecutar_script("INSERT INTO marcas (nombre, creado_en, actualizado_en)"
                            " VALUES ('Solo en el WAL', '2024-01-01', '2024-01-01')");
        ui->commit();
        raiz.engine = vivo.engine();
        // The context goes before the engine it came from is disposed of. The counter lets a test
        // prove that the root was closed once, or not at all.
        raiz.cerrar = [this] {
            ++cierres;
            ui.reset();
            vivo.engine()->disponer();
        };
    }
    ~MantenimientoBaseTest() override { fijar_zona_local(QTimeZone()); }

    fs::path ruta() const { return vivo.ruta(); }
    fs::path carpeta_copias() const { return config.backups->destino_local; }
    // Lists every entry, unfinished copies included, in no particular order. A folder that was
    // never created counts as having no copies.
    std::vector<fs::path> copias() const {
        std::vector<fs::path> r;
        if (fs::exists(carpeta_copias()))
            for (const auto& e : fs::directory_iterator(carpeta_copias())) r.push_back(e.path());
        return r;
    }
    // Regular files only, so the "respaldos" folder is left out; sorted because directory
    // iteration has no fixed order.
    std::vector<std::string> archivos_de_la_carpeta() const {
        std::vector<std::string> r;
        for (const auto& e : fs::directory_iterator(vivo.carpeta().ruta()))
            if (e.is_regular_file()) r.push_back(e.path().filename().string());
        std::sort(r.begin(), r.end());
        return r;
    }

    // A backup made elsewhere: its own file with its own data.
    Bytes backup(const std::function<void(Contexto&)>& preparar) {
        pruebas::BaseTemporal otra;
        {
            // The context must be committed and closed before the file is copied, or the data
            // added by preparar could be missing from the backup.
            auto ctx = otra.contexto();
            sembrar_roles_y_permisos_por_defecto(*ctx);
            preparar(*ctx);
            ctx->commit();
        }
        return bytes_de(otra.ruta());
    }

    // Both the wipe and the restore give up with the file and its WAL unchanged.
    void esperar_rechazo_por_uso() {
        // The backup is a sound one, so the only reason left to refuse the restore is that the
        // base is in use.
        const Bytes contenido = backup([](Contexto&) {});
        // The other user never lets go in these tests, so a short wait is enough to reach the
        // refusal.
        opciones.espera = 50ms;
        opciones.descifrar_y_verificar = [&](const fs::path&, const fs::path&) {
            return contenido;
        };
        const Bytes base = leer(ruta());
        const Bytes wal = leer(mas(ruta(), "-wal"));
        EXPECT_EQ(test::mensaje_de<DomainError>(
                      [&] { ejecutar_borrado_total(raiz, config, opciones); }),
                  MENSAJE_BASE_EN_USO);
        EXPECT_EQ(test::mensaje_de<DomainError>([&] {
                      ejecutar_restauracion_backup(raiz, config, "b", "k", false, opciones);
                  }),
                  MENSAJE_BASE_EN_USO);
        EXPECT_EQ(leer(ruta()), base);
        EXPECT_EQ(leer(mas(ruta(), "-wal")), wal);
        // The replacement file is prepared beside the base under this suffix; a refusal must not
        // leave it behind.
        EXPECT_FALSE(fs::exists(mas(ruta(), ".restaurando")));
        EXPECT_FALSE(fs::exists(mas(ruta(), ".restaurando-wal")));
    }

    // No background checkpoint: the file and its log keep the bytes the test compares.
    pruebas::BaseTemporal vivo{pruebas::OpcionesBaseTemporal{
        .checkpoint = {.paginas = 1 << 30, .intervalo = std::chrono::hours(24), .inactividad = std::chrono::hours(24)}}};
    std::shared_ptr<pruebas::RelojControlable> reloj;
    AppConfig config;
    OpcionesMantenimiento opciones;
    // Declared after vivo, so it is destroyed before the engine and the folder it depends on.
    std::unique_ptr<Contexto> ui;
    RaizComposicion raiz;
    int cierres = 0;
};

TEST_F(MantenimientoBaseTest, LaCopiaPreviaIncluyeLoQueSoloEstaEnElWalYNoTocaLaBase) {
    // Without content in the WAL the test would prove nothing, since a plain copy of the main file
    // would then be enough.
    ASSERT_GT(fs::file_size(mas(ruta(), "-wal")), 0u);
    // An open write of another context is not part of the copy.
    auto escritor = vivo.contexto();
    escritor->ejecutar_script("INSERT INTO marcas (nombre, creado_en, actualizado_en)"
                              " VALUES ('Sin confirmar', '2024-01-01', '2024-01-01')");
    const Bytes base = leer(ruta());

    const fs::path copia = respaldar_antes_de_reemplazar(config, MOTIVO_BORRADO, *reloj);

    EXPECT_EQ(copia, carpeta_copias() / "tolvek_antes_de_borrado_20240305_120405_123456.db");
    EXPECT_EQ(filas(copia, "SELECT nombre FROM marcas"),
              std::vector<std::string>{"Solo en el WAL"});
    EXPECT_EQ(filas(copia, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_EQ(copias(), std::vector<fs::path>{copia});
    EXPECT_EQ(leer(ruta()), base);
    // The write stays open until here, so the copy was taken while another context held an
    // uncommitted row.
    escritor->commit();
}

TEST_F(MantenimientoBaseTest, UnaCopiaPreviaQueFallaNoDejaNadaNiCierraLaRaiz) {
    struct Caso {
        const char* nombre;
        std::function<void()> preparar;
        const char* comienzo;
    };
    const Caso casos[] = {
        {"carpeta imposible",
         [&] {
             // Creates a regular file, so a folder below it cannot be created.
             std::ofstream(vivo.carpeta() / "archivo");
             config.backups->destino_local = (vivo.carpeta() / "archivo" / "sub").string();
         },
         "No se pudo crear la carpeta de copias '"},
        {"base inexistente",
         [&] { config.database->ruta = (vivo.carpeta() / "no_existe.db").string(); },
         "No se pudo hacer la copia de seguridad de la base de datos: "},
    };
    const Bytes base = leer(ruta());
    const Bytes wal = leer(mas(ruta(), "-wal"));
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        caso.preparar();
        const std::string mensaje =
            test::mensaje_de<DomainError>([&] { ejecutar_borrado_total(raiz, config, opciones); });
        // rfind with position 0 tests for a prefix; the rest of the message depends on the case.
        EXPECT_EQ(mensaje.rfind(caso.comienzo, 0), 0u) << mensaje;
        // Runs before the settings are put back, so copias looks in the folder this case used.
        EXPECT_TRUE(copias().empty());
        EXPECT_EQ(cierres, 0);
        config.database->ruta = vivo.ruta();
        config.backups->destino_local = (vivo.carpeta() / "respaldos" / "previos").string();
    }
    EXPECT_EQ(leer(ruta()), base);
    EXPECT_EQ(leer(mas(ruta(), "-wal")), wal);
    // The engine still hands out contexts, so the failed attempts did not dispose of it.
    EXPECT_NO_THROW(vivo.contexto());
}

TEST_F(MantenimientoBaseTest, ElBorradoTotalCopiaCierraYBorraLaBaseConSusCompaneros) {
    const fs::path copia = ejecutar_borrado_total(raiz, config, opciones);

    EXPECT_EQ(cierres, 1);
    EXPECT_EQ(copia.filename(), "tolvek_antes_de_borrado_20240305_120405_123456.db");
    // The row that lived only in the WAL survives in the copy, although the base and its log are
    // deleted afterwards.
    EXPECT_EQ(filas(copia, "SELECT nombre FROM marcas"),
              std::vector<std::string>{"Solo en el WAL"});
    EXPECT_FALSE(fs::exists(ruta()));
    EXPECT_FALSE(fs::exists(mas(ruta(), "-wal")));
    EXPECT_FALSE(fs::exists(mas(ruta(), "-shm")));
}

TEST_F(MantenimientoBaseTest, ElBorradoEsperaAlContextoDeOtroHiloQueTermina) {
    // Held for about 50 ms, well inside the 30 s wait, so the wipe has to wait for it and then go
    // ahead.
    auto trabajo = vivo.contexto();
    std::thread hilo([&] {
        std::this_thread::sleep_for(50ms);
        trabajo.reset();
    });
    ejecutar_borrado_total(raiz, config, opciones);
    // The thread uses trabajo by reference and must be joined before either goes out of scope;
    // destroying a joinable std::thread ends the process.
    hilo.join();
    EXPECT_FALSE(fs::exists(ruta()));
}

TEST_F(MantenimientoBaseTest, ConUnContextoQueNoSeCierraNadaSeBorraNiSeReemplaza) {
    // Stays open until the end of the test, past the shortened wait.
    auto trabajo = vivo.contexto();
    esperar_rechazo_por_uso();
}

TEST_F(MantenimientoBaseTest, ConLaConexionDeOtroProgramaNadaSeBorraNiSeReemplaza) {
    SQLite::Database otro_programa(ruta(), SQLite::OPEN_READWRITE);
    // SQLite takes no lock on merely opening a file. This first query makes the connection really
    // join the WAL and count as a user of the base.
    otro_programa.execAndGet("SELECT COUNT(*) FROM marcas");
    esperar_rechazo_por_uso();
}

TEST_F(MantenimientoBaseTest, LaRestauracionReemplazaLaBaseYReiniciaElStockCompartido) {
    const Bytes contenido = backup([](Contexto& ctx) {
        ctx.ejecutar_script(
            "INSERT INTO marcas (nombre, creado_en, actualizado_en)"
            " VALUES ('Del backup', '2024-01-01', '2024-01-01');"
            "INSERT INTO sync_checkpoints (entidad, ultimo_id_sincronizado) VALUES"
            " ('stock_deposito', 5), ('stock_base', 7), ('stock_restaurada', 0), ('ventas', 42)");
    });
    // Left by an earlier failed run.
    std::ofstream(mas(ruta(), ".restaurando")) << "viejo";
    std::ofstream(mas(ruta(), ".restaurando-wal")) << "viejo";
    // Makes sure there is an old log to remove, so that the folder listing below means something.
    ASSERT_TRUE(fs::exists(mas(ruta(), "-wal")));
    fs::path archivo_pedido, clave_pedida;
    opciones.descifrar_y_verificar = [&](const fs::path& archivo, const fs::path& clave) {
        archivo_pedido = archivo;
        clave_pedida = clave;
        return contenido;
    };

    const fs::path copia =
        ejecutar_restauracion_backup(raiz, config, "respaldo.enc", "clave.key", false, opciones);

    EXPECT_EQ(archivo_pedido, "respaldo.enc");
    EXPECT_EQ(clave_pedida, "clave.key");
    EXPECT_EQ(cierres, 1);
    EXPECT_EQ(copia.filename(), "tolvek_antes_de_restauracion_20240305_120405_123456.db");
    EXPECT_EQ(filas(copia, "SELECT nombre FROM marcas"),
              std::vector<std::string>{"Solo en el WAL"});
    // One file remains: the leftovers of the earlier run and the old -wal and -shm are gone. An
    // old log beside the new file could be applied to it by SQLite and corrupt it.
    EXPECT_EQ(archivos_de_la_carpeta(), std::vector<std::string>{"varnel.db"});
    EXPECT_EQ(filas(ruta(), "SELECT nombre FROM marcas"), std::vector<std::string>{"Del backup"});
    // The stock_deposito and stock_base checkpoints are dropped and stock_restaurada goes from 0
    // to 1, while ventas keeps its 42.
    EXPECT_EQ(filas(ruta(), "SELECT entidad, ultimo_id_sincronizado FROM sync_checkpoints"
                            " ORDER BY entidad"),
              (std::vector<std::string>{"stock_restaurada|1", "ventas|42"}));
    const auto sello = filas(ruta(), "SELECT actualizado_en FROM sync_checkpoints"
                                     " WHERE entidad = 'stock_restaurada'");
    ASSERT_EQ(sello.size(), 1u);
    EXPECT_EQ(sello[0].size(), 19u) << sello[0];  // CURRENT_TIMESTAMP: no fraction

    // The next start opens it in WAL mode as usual.
    auto engine = crear_engine(vivo.ruta());
    EXPECT_NO_THROW(engine->abrir_conexion());
}

TEST_F(MantenimientoBaseTest, UnaCopiaQueNoSuperaLaIntegridadNoCambiaNadaNiCierraLaRaiz) {
    Bytes sana = backup([](Contexto&) {});
    // Keeps the 16 bytes that identify a SQLite file and fills the rest up to 8192 with junk, so
    // looking at the header alone would accept it.
    Bytes encabezado_y_basura(sana.begin(), sana.begin() + 16);
    encabezado_y_basura.resize(8192, 0xAB);
    Bytes truncada(sana.begin(), sana.begin() + static_cast<long>(sana.size() / 2));
    Bytes pagina_rota = sana;  // the last page: the schema still reads, the check reports it
    std::fill(pagina_rota.end() - 4096, pagina_rota.end(), 0x5A);
    const struct {
        const char* nombre;
        Bytes bytes;
    } casos[] = {{"encabezado y basura", encabezado_y_basura},
                 {"truncada", truncada},
                 {"página rota", pagina_rota},
                 {"vacía", Bytes{}}};
    const Bytes base = leer(ruta());
    const Bytes wal = leer(mas(ruta(), "-wal"));
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        opciones.descifrar_y_verificar = [&](const fs::path&, const fs::path&) {
            return caso.bytes;
        };
        // Asks for the new-terminal cleaning as well: the damage must be reported as a failed
        // integrity check, not as an error from the cleaning.
        EXPECT_EQ(test::mensaje_de<DomainError>([&] {
                      ejecutar_restauracion_backup(raiz, config, "b", "k", true, opciones);
                  }),
                  MENSAJE_INTEGRIDAD_FALLIDA);
        // Just the live base and its companions, still there because ui is open; no half-prepared
        // replacement is left.
        EXPECT_EQ(archivos_de_la_carpeta(),
                  (std::vector<std::string>{"varnel.db", "varnel.db-shm", "varnel.db-wal"}));
    }
    EXPECT_EQ(leer(ruta()), base);
    EXPECT_EQ(leer(mas(ruta(), "-wal")), wal);
    EXPECT_EQ(cierres, 0);
    EXPECT_NO_THROW(ui->preparar("SELECT COUNT(*) FROM marcas").siguiente());
}

TEST_F(MantenimientoBaseTest, UnaClaveEquivocadaNoDejaCopiaNiCierraNada) {
    const Bytes base = leer(ruta());
    opciones.descifrar_y_verificar = [](const fs::path&, const fs::path&) -> Bytes {
        throw std::runtime_error("Clave incorrecta");
    };
    // The callback's exception arrives with its own type and text, not turned into a DomainError.
    EXPECT_EQ(test::mensaje_de<std::runtime_error>([&] {
                  ejecutar_restauracion_backup(raiz, config, "b", "k", false, opciones);
              }),
              "Clave incorrecta");
    // Decryption comes before the safety copy, so a wrong key does not even create the folder.
    EXPECT_FALSE(fs::exists(carpeta_copias()));
    EXPECT_EQ(cierres, 0);
    EXPECT_FALSE(vivo.engine()->dispuesto());
    EXPECT_EQ(leer(ruta()), base);
}

TEST_F(MantenimientoBaseTest, ComoTerminalNuevaConservaLosMaestrosYVaciaLoDemas) {
    // The sales are inserted before the triggers exist, so registro_disparos starts empty. One
    // trigger has a space and double quotes in its name, which forces whoever drops and re-creates
    // it to quote names properly.
    const Bytes contenido = backup([](Contexto& ctx) {
        sembrar_cliente_predeterminado_por_defecto(ctx);
        ctx.ejecutar_script(
            "INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id)"
            " VALUES ('ana', 'h', 'Ana', 1);"
            "INSERT INTO productos (codigo_interno, nombre, precio_venta, stock_actual)"
            " VALUES ('P1', 'Yerba', 100, 12.5);"
            "INSERT INTO ventas (numero, tipo_comprobante, punto_venta, usuario_id, fecha, subtotal,"
            " impuestos, total, creado_en, actualizado_en) VALUES"
            " (1, 'ticket', 1, 1, '2024-01-01', 10, 0, 10, '2024-01-01', '2024-01-01'),"
            " (2, 'ticket', 1, 1, '2024-01-01', 10, 0, 10, '2024-01-01', '2024-01-01');"
            "INSERT INTO auditoria (usuario_id, accion, entidad, entidad_id) VALUES (1, 'a', 'e', 1);"
            "INSERT INTO sync_checkpoints (entidad, ultimo_id_sincronizado) VALUES ('ventas', 2);"
            "CREATE TABLE registro_disparos (n INTEGER);"
            "CREATE TRIGGER \"cuenta \"\"ventas\"\"\" AFTER INSERT ON ventas"
            " BEGIN INSERT INTO registro_disparos VALUES (NEW.id); END;"
            "CREATE TRIGGER de_producto AFTER UPDATE ON productos"
            " BEGIN INSERT INTO registro_disparos VALUES (-1); END;");
    });
    opciones.descifrar_y_verificar = [&](const fs::path&, const fs::path&) { return contenido; };

    ejecutar_restauracion_backup(raiz, config, "b", "k", true, opciones);

    EXPECT_EQ(archivos_de_la_carpeta(), std::vector<std::string>{"varnel.db"});
    // The list comes from the code under test, so a table added to it is checked here without
    // touching the test.
    for (std::string_view tabla : TABLAS_TRANSACCIONALES)
        EXPECT_EQ(filas(ruta(), "SELECT COUNT(*) FROM " + std::string(tabla)),
                  std::vector<std::string>{"0"})
            << tabla;
    EXPECT_EQ(filas(ruta(), "SELECT username FROM usuarios"), std::vector<std::string>{"ana"});
    EXPECT_EQ(filas(ruta(), "SELECT COUNT(*) FROM clientes"), std::vector<std::string>{"2"});
    // Follows from the seeded roles and permissions, so it has to change together with them.
    EXPECT_EQ(filas(ruta(), "SELECT COUNT(*) FROM rol_permisos"), std::vector<std::string>{"69"});
    // The product is kept, but its stock of 12.5 belongs to the other terminal and goes to 0.
    EXPECT_EQ(filas(ruta(), "SELECT nombre, stock_actual FROM productos"),
              std::vector<std::string>{"Yerba|0"});
    EXPECT_EQ(filas(ruta(), "SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name"),
              (std::vector<std::string>{"cuenta \"ventas\"", "de_producto", "productos_nombre_fts_alta",
                                        "productos_nombre_fts_baja", "productos_nombre_fts_cambio",
                                        "venta_detalle_vendido_alta", "venta_detalle_vendido_baja",
                                        "venta_detalle_vendido_cambio"}));
    // The only entry is the -1 from resetting the stock of the single product; the trigger on
    // ventas has added nothing yet.
    EXPECT_EQ(filas(ruta(), "SELECT n FROM registro_disparos"), std::vector<std::string>{"-1"});

    // The next sale gets number 1 and the re-created trigger fires.
    SQLite::Database db(ruta(), SQLite::OPEN_READWRITE);
    db.exec("INSERT INTO ventas (numero, tipo_comprobante, punto_venta, usuario_id, fecha,"
            " subtotal, impuestos, total, creado_en, actualizado_en) VALUES"
            " (0, 'ticket', 1, 1, '2024-01-01', 10, 0, 10, '2024-01-01', '2024-01-01')");
    // The backup held sales 1 and 2, so getting 1 again shows that the id sequence was reset too,
    // not just the rows deleted.
    EXPECT_EQ(db.getLastInsertRowid(), 1);
    EXPECT_EQ(db.execAndGet("SELECT GROUP_CONCAT(n) FROM registro_disparos").getString(), "-1,1");
}

TEST(MantenimientoBaseArchivoTest, UnaBaseAntiguaSinAlgunasTablasSeLimpiaYSeMarcaIgual) {
    pruebas::BaseTemporal antigua;
    {
        auto ctx = antigua.contexto();
        // Dropping tables imitates a backup from an older schema; the cleaning must skip what is
        // absent and still empty the rest.
        ctx->ejecutar_script(
            "DROP TABLE fiscal_eventos; DROP TABLE stock_remoto_pendiente;"
            "INSERT INTO sync_pendientes (entidad, id_local) VALUES ('ventas', 3);");
        ctx->commit();
    }
    const Bytes bytes = bytes_de(antigua.ruta());
    pruebas::CarpetaTemporal carpeta;
    const fs::path archivo = carpeta / "antigua.db";
    // The temporary stream closes at the end of the statement, so the file is complete before
    // SQLite opens it.
    std::ofstream(archivo, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));

    limpiar_datos_de_terminal(archivo);
    EXPECT_EQ(filas(archivo, "SELECT COUNT(*) FROM sync_pendientes"), std::vector<std::string>{"0"});
    EXPECT_EQ(filas(archivo, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});

    SQLite::Database(archivo, SQLite::OPEN_READWRITE).exec("DROP TABLE sync_checkpoints");
    // Without the checkpoints table there is nowhere to record the mark, and that must not make
    // the restore fail.
    EXPECT_NO_THROW(marcar_restaurada_para_stock_compartido(archivo));
}

TEST(MantenimientoBaseArchivoTest, LaCopiaPreviaDeUnaBaseSinCompanerosFunciona) {
    pruebas::BaseTemporal base;  // migrated; no context left open, so no WAL beside it
    pruebas::RelojControlable reloj(InstanteUtc{});
    ASSERT_FALSE(fs::exists(mas(base.ruta(), "-wal")));
    AppConfig config;
    config.database->ruta = base.ruta();
    config.backups->destino_local = base.carpeta().ruta().string();
    const Bytes antes = leer(base.ruta());
    const fs::path copia = respaldar_antes_de_reemplazar(config, MOTIVO_BORRADO, reloj);
    // The base is migrated but not seeded: the table exists in the copy and has no rows.
    EXPECT_EQ(filas(copia, "SELECT COUNT(*) FROM permisos"), std::vector<std::string>{"0"});
    EXPECT_EQ(leer(base.ruta()), antes);  // read through a read-only connection
}

TEST(RelanzarAppTest, UsaElLanzadorDado) {
    int lanzamientos = 0;
    // The injected launcher stands in for really starting the program, so the call can be tested
    // without leaving a process behind.
    relanzar_app([&] { ++lanzamientos; });
    EXPECT_EQ(lanzamientos, 1);
}

}  // namespace
}  // namespace varnel

namespace varnel {
namespace {

// Keeps the special bits along with the rwx ones, so the comparisons below demand the exact mode.
fs::perms modo(const fs::path& ruta) { return fs::status(ruta).permissions() & fs::perms::mask; }

// Files are created with exact modes, whatever the umask.
class SinUmask {
public:
    // umask returns the previous mask, which the destructor restores because it applies to the
    // whole process. Under a mask of 077 a file requested as 0666 would come out as 0600 and hide
    // a missing restriction.
    SinUmask() : anterior_(::umask(0)) {}
    ~SinUmask() { ::umask(anterior_); }

private:
    mode_t anterior_;
};

TEST_F(MantenimientoBaseTest, UnaCopiaInterrumpidaNuncaQuedaConNombreDeCopia) {
    ui->ejecutar_script("CREATE TABLE relleno (x BLOB)");
    // About 4 MB of random blobs, to make a copy last long enough for a kill to land in the middle
    // of it.
    ui->ejecutar_script(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)"
        " INSERT INTO relleno SELECT randomblob(4096) FROM n");
    ui->commit();
    int partidas = 0;  // kills that left an unfinished copy behind
    // The delay before each kill grows from 700 µs to 700 + 2900 × 15 = 44200 µs.
    for (int vez = 0; vez < 16; ++vez) {
        const pid_t hijo = ::fork();
        ASSERT_GE(hijo, 0);
        if (hijo == 0) {
            // The child makes copies without pause until it is killed. If one fails it leaves
            // through _exit, which skips the test runner's exit handlers inherited from the
            // parent.
            for (;;) {
                try {
                    respaldar_antes_de_reemplazar(config, MOTIVO_BORRADO);
                } catch (...) {
                    ::_exit(3);
                }
            }
        }
        // Kill points spread over writing, checking, syncing and renaming.
        std::this_thread::sleep_for(std::chrono::microseconds(700 + 2900 * vez));
        ::kill(hijo, SIGKILL);
        int estado = 0;
        ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
        // A child that left through _exit(3) was not signalled, so a copy that failed by itself is
        // told apart from one that was killed.
        ASSERT_TRUE(WIFSIGNALED(estado)) << "the copy failed on its own";
        for (const fs::path& archivo : copias()) {
            const std::string nombre = archivo.filename().string();
            // An unfinished copy may remain, but only under a name that does not end in .db.
            if (!nombre.ends_with(".db")) {
                ++partidas;
                continue;
            }
            SCOPED_TRACE(nombre);
            // Whatever carries the final name must be complete: sound pages and all 1000 filler
            // rows.
            EXPECT_EQ(filas(archivo, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
            EXPECT_EQ(filas(archivo, "SELECT count(*) FROM relleno"), std::vector<std::string>{"1000"});
        }
    }
    // The next copy clears what the killed ones left.
    respaldar_antes_de_reemplazar(config, MOTIVO_BORRADO, *reloj);
    // partidas goes only into the message, since where the kills land depends on timing.
    for (const fs::path& archivo : copias())
        EXPECT_TRUE(archivo.filename().string().ends_with(".db")) << archivo << " (" << partidas << ")";
}

TEST_F(MantenimientoBaseTest, LasCopiasYSuCarpetaSoloLasLeeElDueno) {
    // Set before the copy is made, so the modes checked below are exactly those requested when
    // creating the file and folders.
    SinUmask sin_umask;
    const fs::path copia = respaldar_antes_de_reemplazar(config, MOTIVO_BORRADO, *reloj);
    EXPECT_EQ(modo(copia), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(modo(carpeta_copias()), fs::perms::owner_all);
    EXPECT_EQ(modo(carpeta_copias().parent_path()), fs::perms::owner_all);  // created with it
}

TEST(ArchivosPrivadosTest, LaBaseYSusCompanerosSoloLosLeeElDueno) {
    // Must come before base, because the database file is created while base and its context are
    // being set up.
    SinUmask sin_umask;
    pruebas::BaseTemporal base;
    auto ctx = base.contexto();
    ctx->ejecutar_script("INSERT INTO marcas (nombre, creado_en, actualizado_en) VALUES ('M', '2024-01-01', '2024-01-01')");
    ctx->commit();
    // The context is still open here; SQLite normally removes -wal and -shm when the last
    // connection closes. The empty suffix stands for the base itself.
    for (const char* sufijo : {"", "-wal", "-shm"}) {
        ASSERT_TRUE(fs::exists(mas(base.ruta(), sufijo))) << sufijo;
        EXPECT_EQ(modo(mas(base.ruta(), sufijo)), fs::perms::owner_read | fs::perms::owner_write) << sufijo;
    }
}

}  // namespace
}  // namespace varnel
