#include "infrastructure/persistence/mantenimiento_base.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "domain/config/app_config.h"
#include "domain/exceptions/errores.h"
#include "infrastructure/archivos/archivos_privados.h"
#include "infrastructure/fecha/fecha.h"
#include "infrastructure/persistence/bloqueo_instancia.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/persistence/prioridad_baja.h"
#include "log/log.h"

namespace varnel {

namespace fs = std::filesystem;

namespace {

// The first 16 bytes of every SQLite 3 data base file.
constexpr std::string_view ENCABEZADO_SQLITE{"SQLite format 3\0", 16};

fs::path con_sufijo(const fs::path& ruta, std::string_view sufijo) {
    return fs::path(ruta.native() + std::string(sufijo));
}

std::array<fs::path, 3> con_companeros(const fs::path& ruta) {
    return {ruta, con_sufijo(ruta, "-wal"), con_sufijo(ruta, "-shm")};
}

fs::path ruta_base(const AppConfig& config) {
    return fs::path(config.copia(&AppConfig::database).ruta);
}

// Deletes `ruta` if it exists; DomainError naming it otherwise.
void borrar_archivo(const fs::path& ruta) {
    std::error_code error;
    fs::remove(ruta, error);
    if (error)
        throw DomainError("No se pudo borrar el archivo '" + ruta.string() + "': " +
                          error.message());
}

// Best effort, for clean-up after a failure.
void borrar_en_silencio(const fs::path& ruta) noexcept {
    for (const fs::path& archivo : con_companeros(ruta)) {
        std::error_code error;
        fs::remove(archivo, error);
    }
    std::error_code error;
    fs::remove(con_sufijo(ruta, "-journal"), error);
}

[[noreturn]] void fallo_sqlite(const SQLite::Exception& e, const std::string& contexto) {
    throw ErrorBaseDatos(contexto + ": " + e.what(), e.getExtendedErrorCode());
}

// A plain connection on an existing file.
SQLite::Database abrir(const fs::path& ruta, int busy_ms = 0) {
    return SQLite::Database(ruta, SQLite::OPEN_READWRITE, busy_ms);
}

// `nombre` as an SQL identifier: in double quotes, a double quote inside doubled.
std::string identificador(std::string_view nombre) {
    std::string resultado = "\"";
    for (char c : nombre) {
        if (c == '"') resultado += '"';
        resultado += c;
    }
    return resultado + "\"";
}

std::string en_minusculas(std::string texto) {
    for (char& c : texto) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return texto;
}

// Lower-case name -> stored name of every table.
std::map<std::string, std::string> tablas(SQLite::Database& db) {
    std::map<std::string, std::string> resultado;
    SQLite::Statement s(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
    while (s.executeStep()) {
        std::string nombre = s.getColumn(0).getString();
        resultado.emplace(en_minusculas(nombre), nombre);
    }
    return resultado;
}

// Runs exactly one stored statement (a trigger definition read from the file).
void ejecutar_una_sentencia(SQLite::Database& db, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    const char* resto = nullptr;
    int rc = sqlite3_prepare_v2(db.getHandle(), sql.c_str(), static_cast<int>(sql.size()), &stmt,
                                &resto);
    if (rc == SQLITE_OK && resto && std::string_view(resto).find_first_not_of(" \t\r\n;") !=
                                        std::string_view::npos) {
        sqlite3_finalize(stmt);
        throw ErrorBaseDatos("Definición de disparador no válida: " + sql);
    }
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw ErrorBaseDatos(sqlite3_errmsg(db.getHandle()), sqlite3_extended_errcode(db.getHandle()));
}

// Forces a file's written bytes to disk.
void sincronizar_a_disco(const fs::path& ruta) {
    const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const std::error_code error(errno, std::generic_category());
        if (fd >= 0) ::close(fd);
        throw DomainError("No se pudo escribir el archivo '" + ruta.string() + "': " +
                          error.message());
    }
    ::close(fd);
}

// Forces a folder's entries (a rename) to disk; best effort.
void sincronizar_carpeta(const fs::path& carpeta) noexcept {
    const int fd = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

constexpr const char* PREFIJO_COPIA_PREVIA = "tolvek_antes_de_";
// Every copy of the data base: the safety copies and the local backups.
constexpr std::string_view PREFIJO_COPIA = "tolvek_";
constexpr std::string_view SUFIJO_PARCIAL = ".parcial";

// Removes the unfinished copies that an earlier run left when it was killed mid-copy.
void borrar_copias_parciales(const fs::path& carpeta) noexcept {
    std::error_code error;
    std::vector<fs::path> parciales;
    for (const auto& entrada : fs::directory_iterator(carpeta, error)) {
        const std::string nombre = entrada.path().filename().string();
        if (!nombre.starts_with(PREFIJO_COPIA)) continue;
        // The unfinished copy and the journal SQLite may have left beside it.
        for (const std::string_view companero : {"", "-journal", "-wal", "-shm"}) {
            if (nombre.ends_with(std::string(SUFIJO_PARCIAL) + std::string(companero))) {
                parciales.push_back(entrada.path());
                break;
            }
        }
    }
    for (const auto& parcial : parciales) {
        log_warning("Se borra una copia de seguridad incompleta: {}", parcial.string());
        borrar_en_silencio(parcial);
    }
}

// "%Y%m%d_%H%M%S_%f" of the present local time.
std::string sello_local(const IReloj& reloj) {
    using namespace std::chrono;
    const FechaHoraLocal ahora = a_local(reloj.ahora_utc());
    const auto dia = floor<days>(ahora);
    const year_month_day fecha{dia};
    const hh_mm_ss hora{ahora - dia};
    char texto[32];
    std::snprintf(texto, sizeof texto, "%04d%02u%02u_%02d%02d%02d_%06d", int(fecha.year()),
                  unsigned(fecha.month()), unsigned(fecha.day()), int(hora.hours().count()),
                  int(hora.minutes().count()), int(hora.seconds().count()),
                  int(hora.subseconds().count()));
    return texto;
}

// Disposes of the engine (no new contexts) and waits, bounded, for its open contexts to close.
void esperar_contextos_cerrados(Engine* engine, std::chrono::milliseconds espera) {
    if (!engine) return;
    engine->disponer();
    const auto limite = std::chrono::steady_clock::now() + espera;
    while (engine->contextos_abiertos() > 0) {
        if (std::chrono::steady_clock::now() >= limite) {
            log_warning("Quedan {} contextos abiertos sobre la base de datos",
                        engine->contextos_abiertos());
            throw DomainError(MENSAJE_BASE_EN_USO);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Confirms that no other connection holds the file by taking its exclusive lock, and moves
// everything the WAL holds into the file. Closing this last connection removes the WAL.
void confirmar_uso_exclusivo(const fs::path& ruta, std::chrono::milliseconds espera) {
    if (!fs::exists(ruta)) return;
    try {
        SQLite::Database db = abrir(ruta, static_cast<int>(espera.count()));
        db.exec("PRAGMA locking_mode=EXCLUSIVE");
        db.exec("BEGIN EXCLUSIVE");
        db.exec("COMMIT");
        SQLite::Statement punto(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        if (punto.executeStep() && punto.getColumn(0).getInt() != 0)
            throw DomainError(MENSAJE_BASE_EN_USO);
    } catch (const SQLite::Exception& e) {
        const int codigo = e.getErrorCode();
        if (codigo == SQLITE_BUSY || codigo == SQLITE_LOCKED)
            throw DomainError(MENSAJE_BASE_EN_USO, std::current_exception());
        // A file SQLite cannot read holds no lock of ours either: it is replaced as it is.
        log_warning("No se pudo comprobar el uso exclusivo de {}: {}", ruta.string(), e.what());
    }
}

// Steps 1 to 5 of a restore, beside the live file, which stays untouched: "<ruta>.restaurando"
// written, checked, cleaned or marked, switched to a rollback journal (no WAL of its own) and
// synced. Returns its path; on failure nothing is left behind.
fs::path preparar_restauracion(const fs::path& ruta, std::span<const unsigned char> contenido,
                               bool como_terminal_nueva) {
    const fs::path temporal = con_sufijo(ruta, ".restaurando");
    borrar_en_silencio(temporal);  // left by an earlier failed run: its WAL must not apply
    try {
        {
            std::error_code error;
            crear_archivo_privado(temporal, error);  // it becomes the data base file
            if (error)
                throw DomainError("No se pudo escribir el archivo '" + temporal.string() + "': " +
                                  error.message());
            std::ofstream salida(temporal, std::ios::binary | std::ios::trunc);
            salida.write(reinterpret_cast<const char*>(contenido.data()),
                         static_cast<std::streamsize>(contenido.size()));
            salida.close();
            if (!salida)
                throw DomainError("No se pudo escribir el archivo '" + temporal.string() + "'.");
        }

        // An empty file would pass the check as an empty data base.
        const bool es_sqlite =
            contenido.size() >= ENCABEZADO_SQLITE.size() &&
            std::equal(ENCABEZADO_SQLITE.begin(), ENCABEZADO_SQLITE.end(), contenido.begin());
        bool sana = false;
        if (es_sqlite) {
            try {
                SQLite::Database db = abrir(temporal);
                SQLite::Statement s(db, "PRAGMA integrity_check");
                sana = s.executeStep() && s.getColumn(0).getString() == "ok";
            } catch (const SQLite::Exception& e) {
                log_warning("La copia a restaurar no es una base usable: {}", e.what());
            }
        }
        if (!sana) throw DomainError(MENSAJE_INTEGRIDAD_FALLIDA);

        if (como_terminal_nueva)
            limpiar_datos_de_terminal(temporal);
        else
            marcar_restaurada_para_stock_compartido(temporal);

        try {
            SQLite::Database db = abrir(temporal);
            const std::string modo = db.execAndGet("PRAGMA journal_mode=DELETE").getString();
            if (modo != "delete")
                throw ErrorBaseDatos("No se pudo cerrar el registro de escritura de la copia (" +
                                     modo + ")");
        } catch (const SQLite::Exception& e) {
            fallo_sqlite(e, "No se pudo preparar la copia a restaurar");
        }
        borrar_archivo(con_sufijo(temporal, "-wal"));
        borrar_archivo(con_sufijo(temporal, "-shm"));
        sincronizar_a_disco(temporal);
        return temporal;
    } catch (...) {
        borrar_en_silencio(temporal);
        throw;
    }
}

// Steps 6 and 7: once no connection holds the live file, its companions go and the prepared
// file takes its name in one step. The caller removes `temporal` on failure.
void reemplazar_por(const fs::path& ruta, const fs::path& temporal,
                    std::chrono::milliseconds espera) {
    confirmar_uso_exclusivo(ruta, espera);
    borrar_archivo(con_sufijo(ruta, "-wal"));
    borrar_archivo(con_sufijo(ruta, "-shm"));
    std::error_code error;
    fs::rename(temporal, ruta, error);
    if (error)
        throw DomainError("No se pudo reemplazar la base de datos '" + ruta.string() + "': " +
                          error.message());
}

// Marks every inherited descriptor beyond the standard three close-on-exec, so a new process
// started now receives none of them (log file, sockets, data base files).
void no_heredar_descriptores() {
    std::vector<int> abiertos;
    std::error_code error;
    for (const auto& entrada : fs::directory_iterator("/proc/self/fd", error)) {
        try {
            abiertos.push_back(std::stoi(entrada.path().filename().string()));
        } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): not a descriptor
        }
    }
    for (int fd : abiertos) {
        if (fd <= 2) continue;
        const int banderas = ::fcntl(fd, F_GETFD);
        if (banderas >= 0) ::fcntl(fd, F_SETFD, banderas | FD_CLOEXEC);
    }
}

// Prepares the new file beside the live one, runs `antes_de_reemplazar` (closing what uses the
// live file), then replaces it. Nothing is left behind on failure.
template <class F>
void restaurar(const AppConfig& config, std::span<const unsigned char> contenido,
               bool como_terminal_nueva, std::chrono::milliseconds espera, F&& antes_de_reemplazar) {
    const fs::path ruta = ruta_base(config);
    const fs::path temporal = preparar_restauracion(ruta, contenido, como_terminal_nueva);
    try {
        std::forward<F>(antes_de_reemplazar)();
        reemplazar_por(ruta, temporal, espera);
    } catch (...) {
        borrar_en_silencio(temporal);
        throw;
    }
    log_info("Base de datos restaurada{}: {}", como_terminal_nueva ? " como terminal nueva" : "",
             ruta.string());
}

void cerrar_raiz(const RaizComposicion& raiz, std::chrono::milliseconds espera) {
    if (raiz.cerrar) raiz.cerrar();
    esperar_contextos_cerrados(raiz.engine.get(), espera);
    // The file is about to change without the engine's connections: nothing read from it stays.
    if (raiz.engine)
        if (auto* cache = raiz.engine->cache_productos()) cache->vaciar();
}

fs::path respaldar(const AppConfig& config, const char* motivo,
                   const OpcionesMantenimiento& opciones) {
    if (opciones.reloj) return respaldar_antes_de_reemplazar(config, motivo, *opciones.reloj);
    return respaldar_antes_de_reemplazar(config, motivo);
}

// Pages copied per step of the online copy (1 MiB at the default page size). A commit on the live
// file syncs through the same disk queue: it never waits behind more than one step of the copy.
constexpr int PAGINAS_POR_TRAMO = 256;

// Copies `fuente` into `copia` (the file `parcial`) through SQLite's online backup. The source
// is read inside one read transaction, so the copy is one snapshot however long it takes and the
// writers of other connections never make it start over. After each step, once the previous
// step's pages are written, this step's are handed to the disk while the next one is copied: the
// copy never has more than one step on its way to the disk, nor piles up dirty pages that a sync
// would have to wait for.
void copiar_por_tramos(SQLite::Database& fuente, SQLite::Database& copia, const fs::path& parcial) {
    fuente.exec("BEGIN");
    SQLite::Statement(fuente, "SELECT count(*) FROM sqlite_schema").executeStep();
    const int fd = ::open(parcial.c_str(), O_RDONLY | O_CLOEXEC);
    try {
        SQLite::Backup respaldo(copia, fuente);
        for (;;) {
            const int rc = respaldo.executeStep(PAGINAS_POR_TRAMO);
            if (rc == SQLITE_DONE) break;
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (rc != SQLITE_OK) throw SQLite::Exception("la copia quedó incompleta", rc);
            // Waits for the previous step's pages, then starts this one's; best effort.
            if (fd >= 0) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE);
        }
    } catch (...) {
        if (fd >= 0) ::close(fd);
        throw;
    }
    if (fd >= 0) ::close(fd);
    fuente.exec("COMMIT");
}

// The copy of copiar_base_en_linea into `parcial` (in the existing folder `carpeta`): written,
// checked, synced and renamed to `destino`. Returns its size.
int64_t copiar_y_renombrar(const fs::path& origen, const fs::path& destino, const fs::path& parcial,
                           const fs::path& carpeta, ComprobacionCopia comprobacion) {
    std::error_code error;
    SQLite::Database fuente(origen, SQLite::OPEN_READONLY, 30000);
    {
        crear_archivo_privado(parcial, error);
        if (error)
            throw DomainError("No se pudo hacer la copia de seguridad de la base de datos: " +
                              error.message());
        SQLite::Database copia(parcial, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The file is synced once, below; until its rename it is nobody's data base.
        copia.exec("PRAGMA synchronous=OFF");
        copiar_por_tramos(fuente, copia, parcial);
        // One self-contained file, readable without companions.
        copia.exec("PRAGMA journal_mode=DELETE");
        // The written pages go to disk while the check reads them back from memory.
        std::exception_ptr error_sincronia;
        std::thread sincronia([&] {
            try {
                sincronizar_a_disco(parcial);
            } catch (...) {
                error_sincronia = std::current_exception();
            }
        });
        bool sana = false;
        try {
            SQLite::Statement control(copia, comprobacion == ComprobacionCopia::COMPLETA
                                                 ? "PRAGMA integrity_check"
                                                 : "PRAGMA quick_check");
            sana = control.executeStep() && control.getColumn(0).getString() == "ok";
        } catch (...) {
            sincronia.join();
            throw;
        }
        sincronia.join();
        if (!sana)
            throw SQLite::Exception("la copia no superó la comprobación de integridad", SQLITE_CORRUPT);
        if (error_sincronia) std::rethrow_exception(error_sincronia);
    }  // the copy's connection closes first
    sincronizar_a_disco(parcial);
    fs::rename(parcial, destino, error);
    if (error)
        throw DomainError("No se pudo hacer la copia de seguridad de la base de datos: " +
                          error.message());
    sincronizar_carpeta(carpeta);
    const auto tamano = fs::file_size(destino, error);
    return error ? 0 : static_cast<int64_t>(tamano);
}

}  // namespace

int64_t copiar_base_en_linea(const fs::path& origen, const fs::path& destino,
                             ComprobacionCopia comprobacion) {
    const fs::path carpeta = destino.parent_path().empty() ? fs::path(".") : destino.parent_path();
    std::error_code error;
    crear_carpeta_privada(carpeta, error);
    if (error)
        throw DomainError("No se pudo crear la carpeta de copias '" + carpeta.string() + "': " +
                          error.message());
    borrar_copias_parciales(carpeta);
    // Written and checked under a name that is not a copy's, then renamed: a copy cut short
    // (killed, disk full) never lies under a final name. The copy runs on a thread of its own at
    // a low processor and disk priority, so the counter's commits go first.
    const fs::path parcial = con_sufijo(destino, SUFIJO_PARCIAL);
    int64_t tamano = 0;
    std::exception_ptr fallo;
    std::thread hilo([&] {
        bajar_prioridad_del_hilo();
        try {
            tamano = copiar_y_renombrar(origen, destino, parcial, carpeta, comprobacion);
        } catch (...) {
            fallo = std::current_exception();
        }
    });
    hilo.join();
    try {
        if (fallo) std::rethrow_exception(fallo);
    } catch (const SQLite::Exception& e) {
        borrar_en_silencio(parcial);
        throw DomainError(std::string("No se pudo hacer la copia de seguridad de la base de datos: ") +
                              e.what(),
                          std::current_exception());
    } catch (...) {
        borrar_en_silencio(parcial);
        throw;
    }
    return tamano;
}

fs::path respaldar_antes_de_reemplazar(const AppConfig& config, std::string_view motivo,
                                       const IReloj& reloj) {
    const fs::path carpeta(config.copia(&AppConfig::backups).destino_local);
    const fs::path copia =
        carpeta / (PREFIJO_COPIA_PREVIA + std::string(motivo) + "_" + sello_local(reloj) + ".db");
    copiar_base_en_linea(ruta_base(config), copia, ComprobacionCopia::COMPLETA);
    log_info("Copia de seguridad previa: {}", copia.string());
    return copia;
}

fs::path respaldar_antes_de_reemplazar(const AppConfig& config, std::string_view motivo) {
    return respaldar_antes_de_reemplazar(config, motivo, RelojSistema());
}

void borrar_base(const AppConfig& config, std::chrono::milliseconds espera) {
    const fs::path ruta = ruta_base(config);
    confirmar_uso_exclusivo(ruta, espera);
    // Companions first: a file left without its WAL would lose the WAL's transactions.
    borrar_archivo(con_sufijo(ruta, "-wal"));
    borrar_archivo(con_sufijo(ruta, "-shm"));
    borrar_archivo(ruta);
    log_info("Base de datos borrada: {}", ruta.string());
}

void limpiar_datos_de_terminal(const fs::path& ruta) {
    try {
        SQLite::Database db = abrir(ruta);
        db.exec("PRAGMA foreign_keys=OFF");
        const auto existentes = tablas(db);
        const std::set<std::string_view> vaciadas(TABLAS_TRANSACCIONALES.begin(),
                                                  TABLAS_TRANSACCIONALES.end());

        std::vector<std::pair<std::string, std::string>> disparadores;  // name, definition
        {
            SQLite::Statement s(db,
                                "SELECT name, tbl_name, sql FROM sqlite_master"
                                " WHERE type = 'trigger' ORDER BY rowid");
            while (s.executeStep()) {
                if (vaciadas.contains(en_minusculas(s.getColumn(1).getString())))
                    disparadores.emplace_back(s.getColumn(0).getString(),
                                              s.getColumn(2).getString());
            }
        }

        SQLite::Transaction tx(db);
        for (const auto& [nombre, definicion] : disparadores)
            db.exec("DROP TRIGGER " + identificador(nombre));
        const auto secuencias = existentes.find("sqlite_sequence");
        for (std::string_view tabla : TABLAS_TRANSACCIONALES) {
            const auto existente = existentes.find(std::string(tabla));
            if (existente == existentes.end()) continue;
            db.exec("DELETE FROM " + identificador(existente->second));
            if (secuencias != existentes.end()) {
                SQLite::Statement s(db, "DELETE FROM sqlite_sequence WHERE name = ?");
                s.bind(1, existente->second);
                s.exec();
            }
        }
        if (existentes.contains("productos")) db.exec("UPDATE productos SET stock_actual = 0");
        for (const auto& [nombre, definicion] : disparadores) ejecutar_una_sentencia(db, definicion);
        tx.commit();

        db.exec("VACUUM");
    } catch (const SQLite::Exception& e) {
        fallo_sqlite(e, "No se pudo preparar la base como terminal nueva");
    }
}

void marcar_restaurada_para_stock_compartido(const fs::path& ruta) {
    try {
        SQLite::Database db = abrir(ruta);
        if (!tablas(db).contains("sync_checkpoints")) return;
        SQLite::Transaction tx(db);
        SQLite::Statement borrar(db, "DELETE FROM sync_checkpoints WHERE entidad IN (?, ?, ?)");
        borrar.bind(1, "stock_deposito");
        borrar.bind(2, "stock_base");
        borrar.bind(3, "stock_restaurada");
        borrar.exec();
        SQLite::Statement insertar(
            db,
            "INSERT INTO sync_checkpoints (entidad, ultimo_id_sincronizado, actualizado_en)"
            " VALUES (?, 1, CURRENT_TIMESTAMP)");
        insertar.bind(1, "stock_restaurada");
        insertar.exec();
        tx.commit();
    } catch (const SQLite::Exception& e) {
        fallo_sqlite(e, "No se pudo marcar la base restaurada");
    }
}

void restaurar_base_desde_backup(const AppConfig& config, std::span<const unsigned char> contenido,
                                 bool como_terminal_nueva, std::chrono::milliseconds espera) {
    restaurar(config, contenido, como_terminal_nueva, espera, [] {});
}

void lanzar_programa_de_nuevo() {
    const QString programa = QCoreApplication::applicationFilePath();
    if (programa.isEmpty()) throw DomainError("No se pudo volver a iniciar el programa.");
    no_heredar_descriptores();
    // The new process takes the data base's lock while this one ends.
    BloqueoInstancia::soltar_todos();
    if (!QProcess::startDetached(programa, QStringList{}))
        throw DomainError("No se pudo volver a iniciar el programa.");
    log_info("Programa iniciado de nuevo: {}", programa.toStdString());
}

void relanzar_app(const LanzadorApp& lanzador) {
    if (lanzador)
        lanzador();
    else
        lanzar_programa_de_nuevo();
}

fs::path ejecutar_borrado_total(const RaizComposicion& container, const AppConfig& config,
                                const OpcionesMantenimiento& opciones) {
    const fs::path copia = respaldar(config, MOTIVO_BORRADO, opciones);
    cerrar_raiz(container, opciones.espera);
    borrar_base(config, opciones.espera);
    return copia;
}

fs::path ejecutar_restauracion_backup(const RaizComposicion& container, const AppConfig& config,
                                      const fs::path& archivo, const fs::path& clave,
                                      bool como_terminal_nueva,
                                      const OpcionesMantenimiento& opciones) {
    if (!opciones.descifrar_y_verificar)
        throw std::logic_error("ejecutar_restauracion_backup sin descifrar_y_verificar");
    const std::vector<unsigned char> contenido = opciones.descifrar_y_verificar(archivo, clave);
    const fs::path copia = respaldar(config, MOTIVO_RESTAURACION, opciones);
    // The new file is prepared and checked before the composition root closes, so a bad copy
    // leaves the program working as before.
    restaurar(config, contenido, como_terminal_nueva, opciones.espera,
              [&] { cerrar_raiz(container, opciones.espera); });
    return copia;
}

}  // namespace varnel
