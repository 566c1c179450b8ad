// Time from process spawn to the first painted frame of the first screen (the login), on a data
// base with 100,000 products and 200,000 sales made fresh in a new folder for each run: migrated
// and seeded by one untimed start of the program itself, then filled with raw SQL.
//
// BM_Arranque: the program beside a bare Qt Widgets program (arranque_minimo) that opens the same
// file with the same pragmas and shows one small form, the starts interleaved.
// BM_ArranqueConFacturacion: the program with invoicing on and 200,000 operations in the fiscal
// register beside the same program with invoicing off, on the same file.
//
// Both programs write the file named by VARNEL_PRIMER_CUADRO once their first window has painted
// and quit. The resident memory is the peak the kernel reports for the process (the program quits
// right after the frame). VARNEL_ARRANQUES sets the starts per side (20 by default).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "carpeta_bench.h"
#include "medicion.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace varnel::bench;
using reloj = std::chrono::steady_clock;

constexpr int PRODUCTOS = 100000;
constexpr int VENTAS = 200000;
constexpr int OPERACIONES_FISCALES = 200000;
constexpr auto ESPERA_MAXIMA = std::chrono::seconds(120);

void ejecutar(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string texto = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(texto + " en: " + sql.substr(0, 80));
    }
}

int arranques_por_lado() {
    const char* valor = std::getenv("VARNEL_ARRANQUES");
    const int n = valor ? std::atoi(valor) : 0;
    return n > 0 ? n : 20;
}

struct Arranque {
    double ms = 0;
    double rss_mb = 0;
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
    rusage uso{};
    pid_t terminado = 0;
    while (reloj::now() - inicio < ESPERA_MAXIMA) {
        if (!pintado && fs::exists(aviso)) {
            resultado.ms = std::chrono::duration<double, std::milli>(reloj::now() - inicio).count();
            pintado = true;
        }
        terminado = wait4(pid, &estado, WNOHANG, &uso);
        if (terminado == pid) break;
        std::this_thread::sleep_for(std::chrono::microseconds(pintado ? 1000 : 100));
    }
    if (terminado != pid) {
        kill(pid, SIGKILL);
        wait4(pid, &estado, 0, &uso);
        throw std::runtime_error(programa + " no terminó a tiempo");
    }
    if (!pintado && fs::exists(aviso)) {
        // Painted and quit between two looks: the exit is the closest bound.
        resultado.ms = std::chrono::duration<double, std::milli>(reloj::now() - inicio).count();
        pintado = true;
    }
    if (!pintado || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
        throw std::runtime_error(programa + " terminó sin pintar su primera pantalla");
    resultado.rss_mb = static_cast<double>(uso.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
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

// A new folder holding the program's configuration (invoicing off), "config/facturacion.yaml"
// (invoicing on, every agency address on a closed loopback port) and ./tolvek.db.
struct Instalacion : CarpetaBench {
    explicit Instalacion(bool con_registro_fiscal) {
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
        ejecutar(db, "BEGIN");
        ejecutar(db,
                 "INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id, activo)"
                 " SELECT 'bench', 'x', 'Bench', id, 1 FROM roles WHERE nombre = 'Administrador'");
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
        ejecutar(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        sqlite3_close(db);
    }
};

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
    }
}

void BM_Arranque(benchmark::State& state) {
    try {
        Instalacion instalacion(false);
        comparar(state, instalacion.carpeta, {VARNEL_EJECUTABLE, {}}, {VARNEL_ARRANQUE_MINIMO, {}});
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_Arranque)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ArranqueConFacturacion(benchmark::State& state) {
    try {
        Instalacion instalacion(true);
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
