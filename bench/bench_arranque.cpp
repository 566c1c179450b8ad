// Time from process spawn to the first painted frame of the first screen (the login), on a data
// base made fresh in a new folder for each run: migrated and seeded by one untimed start of the
// program itself, then filled with raw SQL in big transactions.
//
// BM_Arranque: 100,000 products and 200,000 sales a year long, with their lines, payments,
// register movements and stock movements, as the program stores them; the program beside a bare
// Qt Widgets program (arranque_minimo) that opens the same file with the same pragmas and shows
// one small form, the starts interleaved.
// BM_ArranqueGrande: the same comparison on 1,000,000 products and 2,000,000 sales two years
// long, with their lines, payments, register movements and stock movements, as the program
// stores them.
// BM_ArranqueConFacturacion: the program with invoicing on and 200,000 operations in the fiscal
// register beside the same program with invoicing off, on the same file.
//
// Both programs write the file named by VARNEL_PRIMER_CUADRO once their first window has painted,
// with their resident memory at that moment (VmRSS), and quit: rss_mb and crudo_rss_mb are those
// figures (p50), razon_rss their ratio. (The peak the kernel reports at exit is no use here: a
// child keeps the peak of the benchmark process it was forked from.) VARNEL_ARRANQUES sets the
// starts per side (20 by default). When VARNEL_ARRANQUE_CARPETA names a folder, the installations
// of BM_Arranque and BM_ArranqueGrande are made in its subfolders "100000" and "1000000" and
// kept (for profiling a start by hand); one that is already there is used as it is.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "carpeta_bench.h"
#include "catalogo_bench.h"
#include "medicion.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace varnel::bench;
using reloj = std::chrono::steady_clock;

constexpr int PRODUCTOS = 100000;
constexpr int VENTAS = 200000;
constexpr int DIAS = 365;
constexpr int OPERACIONES_FISCALES = 200000;
constexpr int PRODUCTOS_GRANDE = 1000000;
constexpr int VENTAS_GRANDE = 2000000;
constexpr int DIAS_GRANDE = 730;
constexpr auto ESPERA_MAXIMA = std::chrono::seconds(120);

void ejecutar(sqlite3* db, const std::string& sql) { ejecutar_sql(db, sql); }

int arranques_por_lado() {
    const char* valor = std::getenv("VARNEL_ARRANQUES");
    const int n = valor ? std::atoi(valor) : 0;
    return n > 0 ? n : 20;
}

struct Arranque {
    double ms = 0;
    double rss_mb = 0;  // at the first frame
};

// Spawns `programa` in `carpeta` with `variables` added to the environment, and times it up to
// the moment it writes the first-frame file; then waits for it to quit.
Arranque arrancar(const fs::path& carpeta, const std::string& programa,
                  const std::vector<std::string>& variables) {
    const fs::path aviso = carpeta / "primer_cuadro";
    fs::remove(aviso);
    std::vector<std::string> entorno;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.starts_with("VARNEL_CONFIG=") || v.starts_with("VARNEL_PRIMER_CUADRO=")) continue;
        entorno.push_back(v);
    }
    if (!std::getenv("QT_QPA_PLATFORM")) entorno.push_back("QT_QPA_PLATFORM=offscreen");
    entorno.push_back("VARNEL_PRIMER_CUADRO=" + aviso.string());
    for (const auto& v : variables) entorno.push_back(v);
    std::vector<char*> envp;
    for (auto& v : entorno) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string ruta_programa = programa;
    char* argv[] = {ruta_programa.data(), nullptr};
    const std::string dir = carpeta.string();

    const auto inicio = reloj::now();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        const int nulo = open("/dev/null", O_WRONLY);
        if (nulo >= 0) {
            dup2(nulo, STDOUT_FILENO);
            dup2(nulo, STDERR_FILENO);
        }
        execve(argv[0], argv, envp.data());
        _exit(127);
    }

    Arranque resultado;
    bool pintado = false;
    int estado = 0;
    pid_t terminado = 0;
    while (reloj::now() - inicio < ESPERA_MAXIMA) {
        if (!pintado && fs::exists(aviso)) {
            resultado.ms = std::chrono::duration<double, std::milli>(reloj::now() - inicio).count();
            pintado = true;
        }
        terminado = waitpid(pid, &estado, WNOHANG);
        if (terminado == pid) break;
        std::this_thread::sleep_for(std::chrono::microseconds(pintado ? 1000 : 100));
    }
    if (terminado != pid) {
        kill(pid, SIGKILL);
        waitpid(pid, &estado, 0);
        throw std::runtime_error(programa + " no terminó a tiempo");
    }
    if (!pintado && fs::exists(aviso)) {
        // Painted and quit between two looks: the exit is the closest bound.
        resultado.ms = std::chrono::duration<double, std::milli>(reloj::now() - inicio).count();
        pintado = true;
    }
    if (!pintado || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
        throw std::runtime_error(programa + " terminó sin pintar su primera pantalla");
    std::ifstream contenido(aviso);
    std::string clave;
    long kb = 0;
    if (!(contenido >> clave >> kb) || clave != "VmRSS:" || kb <= 0)
        throw std::runtime_error(programa + " no informó su memoria residente al pintar");
    resultado.rss_mb = static_cast<double>(kb) / 1024.0;
    return resultado;
}

std::string leer(const fs::path& ruta) {
    std::ifstream f(ruta);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Replaces the value of `clave` inside the top-level `seccion` of a YAML file's text.
std::string cambiar(std::string yaml, const std::string& seccion, const std::string& clave,
                    const std::string& valor) {
    const auto inicio = yaml.find("\n" + seccion + ":\n");
    if (inicio == std::string::npos) throw std::runtime_error("sin sección " + seccion);
    const auto pos = yaml.find("\n  " + clave + ":", inicio);
    if (pos == std::string::npos) throw std::runtime_error("sin clave " + clave);
    const auto fin = yaml.find('\n', pos + 1);
    yaml.replace(pos, fin - pos, "\n  " + clave + ": " + valor);
    return yaml;
}

// The small data base of BM_Arranque and BM_ArranqueConFacturacion.
void llenar_pequena(sqlite3* db, bool con_registro_fiscal) {
    ejecutar(db, "BEGIN");
    ejecutar(db,
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                 std::to_string(PRODUCTOS) +
                 ") INSERT INTO productos (codigo_interno, nombre, precio_venta, stock_actual)"
                 " SELECT 'P' || i, 'Producto ' || i || ' leche yerba', 100 + (i % 900), i % 50 FROM n");
    ejecutar(db,
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                 std::to_string(VENTAS) +
                 ") INSERT INTO ventas (numero, tipo_comprobante, punto_venta, usuario_id, fecha,"
                 " subtotal, impuestos, total, creado_en, actualizado_en)"
                 " SELECT i, 'ticket', 1, (SELECT id FROM usuarios LIMIT 1),"
                 " strftime('%Y-%m-%d %H:%M:%f', '2025-01-01', '+' || (i * 120) || ' seconds') || '000',"
                 " 1000, 173.55, 1000, '2025-01-01 00:00:00.000000', '2025-01-01 00:00:00.000000' FROM n");
    if (con_registro_fiscal) {
        // Settled operations, as a register holds after a year of invoices.
        ejecutar(db,
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                     std::to_string(OPERACIONES_FISCALES) +
                     ") INSERT INTO fiscal_operaciones (id, clave, serie, identidad, serie_activa,"
                     " estado, solicitud, resultado, fecha)"
                     " SELECT printf('op-%08d', i), printf('clave-%08d', i), '20111111112-1-6',"
                     " printf('venta-%08d', i), NULL, 'autorizada_cae', '{}', '{}',"
                     " strftime('%Y-%m-%d %H:%M:%f', '2025-01-01', '+' || (i * 120) || ' seconds') || '000'"
                     " FROM n");
    }
    ejecutar(db, "COMMIT");
}

// A folder holding the program's configuration (invoicing off), "config/facturacion.yaml"
// (invoicing on, every agency address on a closed loopback port) and ./tolvek.db, filled by
// `llenar` after the program's first start and the user "bench". A new temporary folder removed at
// the end, or `conservada` when given (it must not exist yet).
struct Instalacion {
    std::unique_ptr<CarpetaBench> temporal;
    fs::path carpeta;

    Instalacion(const std::function<void(sqlite3*)>& llenar, const fs::path& conservada = {}) {
        if (conservada.empty()) {
            temporal = std::make_unique<CarpetaBench>();
            carpeta = temporal->carpeta;
        } else {
            carpeta = conservada;
            if (fs::exists(carpeta / "tolvek.db")) return;
        }
        fs::create_directories(carpeta / "config");
        const std::string base = leer(fs::path(VARNEL_SOURCE_DIR) / "config/config.yaml");
        std::ofstream(carpeta / "config/config.yaml") << base;
        std::string facturacion = cambiar(base, "facturacion", "habilitada", "true");
        for (const char* url : {"wsaa_wsdl_url", "wsfe_wsdl_url", "padron_wsdl_url"})
            facturacion = cambiar(facturacion, "facturacion", url, "\"https://127.0.0.1:9/ws\"");
        std::ofstream(carpeta / "config/facturacion.yaml") << facturacion;
        fs::create_directory_symlink(fs::path(VARNEL_SOURCE_DIR) / "migrations", carpeta / "migrations");

        // The program's own first start creates, migrates and seeds the file.
        arrancar(carpeta, VARNEL_EJECUTABLE, {});

        sqlite3* db = nullptr;
        if (sqlite3_open((carpeta / "tolvek.db").c_str(), &db) != SQLITE_OK)
            throw std::runtime_error("tolvek.db");
        try {
            // A larger cache for the bulk load only; the starts open their own connections.
            ejecutar(db, "PRAGMA cache_size=-262144");
            ejecutar(db,
                     "INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id, activo)"
                     " SELECT 'bench', 'x', 'Bench', id, 1 FROM roles WHERE nombre = 'Administrador'");
            llenar(db);
            ejecutar(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
        sqlite3_close(db);
    }
};

// The kept installation's folder for a catalogue size, none without VARNEL_ARRANQUE_CARPETA.
fs::path carpeta_conservada(int productos) {
    const char* raiz = std::getenv("VARNEL_ARRANQUE_CARPETA");
    if (!raiz || !*raiz) return {};
    return fs::path(raiz) / std::to_string(productos);
}

struct Lado {
    std::string programa;
    std::vector<std::string> variables;
};

// Starts both sides in turn, after one untimed start of each, and reports their times and
// resident memory.
void comparar(benchmark::State& state, const fs::path& carpeta, const Lado& proyecto, const Lado& base) {
    arrancar(carpeta, proyecto.programa, proyecto.variables);
    arrancar(carpeta, base.programa, base.variables);
    for (auto _ : state) {
        Muestras tiempos, tiempos_base, memoria, memoria_base;
        for (int i = 0; i < arranques_por_lado(); ++i) {
            const Arranque p = arrancar(carpeta, proyecto.programa, proyecto.variables);
            const Arranque b = arrancar(carpeta, base.programa, base.variables);
            tiempos.agregar(p.ms);
            tiempos_base.agregar(b.ms);
            memoria.agregar(p.rss_mb);
            memoria_base.agregar(b.rss_mb);
        }
        informar(state, tiempos, &tiempos_base);
        state.counters["rss_mb"] = memoria.percentil(50);
        state.counters["crudo_rss_mb"] = memoria_base.percentil(50);
        state.counters["razon_rss"] = memoria.percentil(50) / memoria_base.percentil(50);
    }
}

void BM_Arranque(benchmark::State& state) {
    try {
        Instalacion instalacion(
            [](sqlite3* db) {
                llenar_catalogo(db, PRODUCTOS);
                llenar_ventas(db, VENTAS, DIAS, PRODUCTOS);
            },
            carpeta_conservada(PRODUCTOS));
        comparar(state, instalacion.carpeta, {VARNEL_EJECUTABLE, {}}, {VARNEL_ARRANQUE_MINIMO, {}});
        state.SetLabel(std::to_string(PRODUCTOS) + " productos, " + std::to_string(VENTAS) + " ventas");
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_Arranque)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ArranqueGrande(benchmark::State& state) {
    try {
        Instalacion instalacion(
            [](sqlite3* db) {
                llenar_catalogo(db, PRODUCTOS_GRANDE);
                llenar_ventas(db, VENTAS_GRANDE, DIAS_GRANDE, PRODUCTOS_GRANDE);
            },
            carpeta_conservada(PRODUCTOS_GRANDE));
        comparar(state, instalacion.carpeta, {VARNEL_EJECUTABLE, {}}, {VARNEL_ARRANQUE_MINIMO, {}});
        state.SetLabel(std::to_string(PRODUCTOS_GRANDE) + " productos, " + std::to_string(VENTAS_GRANDE) +
                       " ventas");
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_ArranqueGrande)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ArranqueConFacturacion(benchmark::State& state) {
    try {
        Instalacion instalacion([](sqlite3* db) { llenar_pequena(db, true); });
        comparar(state, instalacion.carpeta, {VARNEL_EJECUTABLE, {"VARNEL_CONFIG=config/facturacion.yaml"}},
                 {VARNEL_EJECUTABLE, {}});
        state.SetLabel("base: el programa con facturación apagada");
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_ArranqueConFacturacion)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
