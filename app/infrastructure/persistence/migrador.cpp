/*
 * Works out which numbered scripts and registered code steps are not yet recorded in the data base
 * and runs them in order. migrar gathers the scripts by number, reads the recorded (version, tipo)
 * pairs, and puts what is missing in a map whose key order is the order of execution. Steps take
 * part only if registrar_paso was called before migrar. Each item commits together with its own
 * record, so an interrupted run resumes at the first item not recorded.
 */
#include "infrastructure/persistence/migrador.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/errores_persistencia.h"

namespace varnel {

namespace {

constexpr const char* SQL = "sql";
constexpr const char* CODIGO = "codigo";

// "0001_algo.sql" -> 1; anything else -> -1.
int version_de(const std::string& nombre) {
    // Ten characters are the four digits, "_", ".sql" and at least one of description.
    // "0012_a.sql" gives 12; "12_a.sql" gives -1.
    if (nombre.size() < 10 || nombre[4] != '_' || !nombre.ends_with(".sql")) return -1;
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        if (nombre[i] < '0' || nombre[i] > '9') return -1;
        v = v * 10 + (nombre[i] - '0');
    }
    return v;
}

std::string leer_archivo(const std::filesystem::path& ruta) {
    std::ifstream in(ruta, std::ios::binary);
    if (!in) throw MigracionError(ruta.filename().string(), "no se pudo leer el archivo");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

Migrador::Migrador(std::filesystem::path carpeta) : carpeta_(std::move(carpeta)) {}

void Migrador::registrar_paso(int version, std::string nombre, std::function<void(Contexto&)> paso) {
    for (const auto& p : pasos_)
        if (p.version == version)
            throw std::invalid_argument("Ya hay un paso de migración con la versión " +
                                        std::to_string(version));
    pasos_.push_back({version, std::move(nombre), std::move(paso)});
}

std::vector<std::string> Migrador::migrar(Contexto& ctx) const {
    if (ctx.en_transaccion())
        throw std::logic_error("migrar necesita un contexto sin transacción abierta");

    std::map<int, std::filesystem::path> scripts;
    // With an error code, a path that cannot be examined counts as no folder and fails as
    // MigracionError.
    std::error_code ec;
    if (!std::filesystem::is_directory(carpeta_, ec))
        throw MigracionError(carpeta_.string(), "la carpeta de migraciones no existe");
    for (const auto& e : std::filesystem::directory_iterator(carpeta_)) {
        if (!e.is_regular_file()) continue;
        std::string nombre = e.path().filename().string();
        int v = version_de(nombre);
        if (v < 0) continue;
        // emplace keeps the first script of a number, so the error can name both files.
        auto [it, nueva] = scripts.emplace(v, e.path());
        if (!nueva)
            throw MigracionError(nombre, "otro script tiene el mismo número: " +
                                             it->second.filename().string());
    }

    ctx.ejecutar_script(std::string("CREATE TABLE IF NOT EXISTS ") + TABLA +
                        " (version INTEGER NOT NULL, tipo VARCHAR(10) NOT NULL,"
                        " nombre VARCHAR(200) NOT NULL, aplicada_en DATETIME NOT NULL,"
                        " PRIMARY KEY (version, tipo))");
    // Makes the table permanent first, so the rollback of a failed migration cannot take it away.
    ctx.commit();

    std::set<std::pair<int, std::string>> aplicadas;
    {
        auto s = ctx.preparar(std::string("SELECT version, tipo FROM ") + TABLA);
        while (s.siguiente()) aplicadas.emplace(static_cast<int>(s.entero(0)), s.texto(1));
    }

    // (version, order within the version: script first, then the code step)
    std::map<std::pair<int, int>, std::function<void()>> pendientes;
    std::map<std::pair<int, int>, std::string> nombres;
    for (const auto& [v, ruta] : scripts) {
        // Looks up the exact pair, not the highest version: with 1 and 3 recorded, a script 2
        // added later still runs.
        if (aplicadas.contains({v, SQL})) continue;
        nombres[{v, 0}] = ruta.filename().string();
        pendientes[{v, 0}] = [&ctx, ruta = ruta] { ctx.ejecutar_script(leer_archivo(ruta)); };
    }
    for (const auto& p : pasos_) {
        if (aplicadas.contains({p.version, CODIGO})) continue;
        nombres[{p.version, 1}] = p.nombre;
        // Holds a reference into pasos_, valid because migrar is const and adds no steps while the
        // map lives.
        pendientes[{p.version, 1}] = [&ctx, &p] { p.aplicar(ctx); };
    }

    std::vector<std::string> hechas;
    for (auto& [clave, aplicar] : pendientes) {
        const std::string& nombre = nombres[clave];
        try {
            ctx.iniciar_escritura();
            aplicar();
            // Recorded inside the migration's own transaction: neither the change without its
            // record nor the record without its change can be committed.
            ctx.preparar(std::string("INSERT INTO ") + TABLA +
                         " (version, tipo, nombre, aplicada_en) VALUES (?, ?, ?, ?)")
                .vincular_todos(clave.first, clave.second == 0 ? SQL : CODIGO, nombre,
                                ctx.ahora_utc())
                .ejecutar();
            ctx.commit();
        } catch (const MigracionError&) {
            // Passed on as it is, since leer_archivo already names the script; other exceptions
            // are wrapped below with the name.
            ctx.rollback();
            throw;
        } catch (const std::exception& e) {
            ctx.rollback();
            throw MigracionError(nombre, e.what());
        }
        // Reached only after the commit. If a later item throws, the caller gets no list, yet the
        // earlier items stay applied.
        hechas.push_back(nombre);
    }
    return hechas;
}

}  // namespace varnel
