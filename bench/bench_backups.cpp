// The local backup and the cloud queue's encryption on one large data base (1 GiB by default;
// VARNEL_BENCH_BACKUP_MB sets another size), each beside the standard tool on the same file:
// - the online copy (CopiaBaseSqlite: backup, structural check, sync, rename) beside
//   `sqlite3 <base> ".backup <copia>"`;
// - the encryption into one Fernet token (cifrar_backup: AES-128-CBC, HMAC-SHA256, Base64,
//   SHA-256 of the output, sync, rename) beside `openssl enc -aes-128-cbc -a -A`;
// - the decryption to a new file (recuperar_backup without the integrity check: token checked,
//   SQLite header checked, sync, link) beside `openssl enc -d -aes-128-cbc -a -A`.
// Each side runs in a child process whose peak resident memory is reported (pico_mb, with the
// parent's at the fork in base_mb). The copy is also timed with counter-sized write
// transactions running on the live file meanwhile (venta_p99_ms, and venta_sola_p99_ms without
// a copy), with the checkpoint worker's restarts meanwhile (reinicios) and the log's largest size
// in pages (wal_max_paginas).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "carpeta_bench.h"
#include "infrastructure/backup_cloud/cifrado_backup.h"
#include "infrastructure/persistence/copia_base_sqlite.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/security/base64.h"
#include "infrastructure/security/fernet.h"
#include "medicion.h"

namespace {

using namespace varnel;
using bench::cronometrar;
using bench::Muestras;
namespace fs = std::filesystem;

constexpr int RONDAS = 3;

std::int64_t megas() {
    const char* valor = std::getenv("VARNEL_BENCH_BACKUP_MB");
    return valor ? std::max<std::int64_t>(1, std::atoll(valor)) : 1024;
}

long rss_kb() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss;
}

// Runs `trabajo` in a child process; its peak resident memory in KiB. Throws when it fails.
long en_hijo(const std::function<void()>& trabajo) {
    const pid_t hijo = ::fork();
    if (hijo < 0) throw std::runtime_error("fork");
    if (hijo == 0) {
        try {
            trabajo();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            ::_exit(1);
        }
        ::_exit(0);
    }
    int estado = 0;
    rusage uso{};
    ::wait4(hijo, &estado, 0, &uso);
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) throw std::runtime_error("el hijo falló");
    return uso.ru_maxrss;
}

void ejecutar(const std::string& orden) {
    if (std::system(orden.c_str()) != 0) throw std::runtime_error(orden);
}

// A data base of about `megas()` MiB: a migrated schema, a table of sales lines for the writes,
// and filler rows of 4000 random bytes, all checkpointed into the main file.
struct Base {
    bench::CarpetaBench carpeta;
    std::string clave = Fernet::generar_clave();
    fs::path archivo_clave = carpeta.carpeta / "backup.key";

    Base() {
        {
            auto engine = crear_engine(carpeta.ruta);
            SessionFactory fabrica(engine);
            auto ctx = fabrica.crear();
            bench::migrar_y_sembrar(*ctx);
            ctx->ejecutar_script("CREATE TABLE bench_lineas (venta INTEGER, producto INTEGER, cantidad TEXT)");
            ctx->commit();
            ctx.reset();
            engine->disponer();
        }
        sqlite3* db = bench::abrir_crudo(carpeta.ruta);
        sqlite3_exec(db, "CREATE TABLE relleno (x BLOB)", nullptr, nullptr, nullptr);
        const std::string llenar =
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(megas() * 262) + ") INSERT INTO relleno SELECT randomblob(4000) FROM n";
        sqlite3_exec(db, llenar.c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        std::FILE* f = std::fopen(archivo_clave.c_str(), "w");
        std::fputs(clave.c_str(), f);
        std::fclose(f);
    }
    fs::path en(const std::string& nombre) const { return carpeta.carpeta / nombre; }

    // The AES key of the Fernet key (its second half) in hexadecimal, for openssl.
    std::string clave_aes_hex() const {
        const std::string bytes = de_base64_url(clave).value();
        std::string hex;
        char par[3];
        for (std::size_t i = 16; i < 32; ++i) {
            std::snprintf(par, sizeof par, "%02x", static_cast<unsigned char>(bytes[i]));
            hex += par;
        }
        return hex;
    }
};

Base& base() {
    static Base b;
    return b;
}

void borrar(const fs::path& p) {
    std::error_code error;
    fs::remove(p, error);
}

// Times the project's side and the tool's, interleaved, with the peak memory of each.
void medir(benchmark::State& state, const std::function<void()>& proyecto, const std::function<void()>& crudo,
           const std::function<void()>& limpiar) {
    Muestras nuestro, herramienta;
    long pico = 0, pico_crudo = 0;
    for (auto _ : state) {
        for (int r = 0; r < RONDAS; ++r) {
            nuestro.agregar(cronometrar([&] { pico = std::max(pico, en_hijo(proyecto)); }));
            limpiar();
            herramienta.agregar(cronometrar([&] { pico_crudo = std::max(pico_crudo, en_hijo(crudo)); }));
            limpiar();
        }
    }
    bench::informar(state, nuestro, &herramienta);
    state.counters["pico_mb"] = static_cast<double>(pico) / 1024.0;
    state.counters["crudo_pico_mb"] = static_cast<double>(pico_crudo) / 1024.0;
    state.counters["base_mb"] = static_cast<double>(rss_kb()) / 1024.0;
    state.counters["tamano_mb"] = static_cast<double>(fs::file_size(base().carpeta.ruta)) / (1 << 20);
}

void BM_Copia(benchmark::State& state) {
    Base& b = base();
    const fs::path copia = b.en("tolvek_20240315_090000_000001.db");
    medir(
        state, [&] { CopiaBaseSqlite().copiar(b.carpeta.ruta, copia.string()); },
        [&] { ejecutar("sqlite3 '" + b.carpeta.ruta + "' \".backup '" + copia.string() + "'\""); },
        [&] { borrar(copia); });
}

void BM_Cifrado(benchmark::State& state) {
    Base& b = base();
    const fs::path destino = b.en("copia.db.enc");
    const std::string hex = b.clave_aes_hex();
    medir(
        state, [&] { cifrar_backup(b.carpeta.ruta, destino, b.clave); },
        [&] {
            ejecutar("openssl enc -aes-128-cbc -a -A -K " + hex + " -iv 000102030405060708090a0b0c0d0e0f -in '" +
                     b.carpeta.ruta + "' -out '" + destino.string() + "'");
        },
        [&] { borrar(destino); });
}

void BM_Descifrado(benchmark::State& state) {
    Base& b = base();
    const fs::path token = b.en("token.enc");
    const fs::path token_openssl = b.en("openssl.b64");
    const fs::path destino = b.en("recuperada.db");
    const std::string hex = b.clave_aes_hex();
    const std::string iv = "000102030405060708090a0b0c0d0e0f";
    cifrar_backup(b.carpeta.ruta, token, b.clave);
    ejecutar("openssl enc -aes-128-cbc -a -A -K " + hex + " -iv " + iv + " -in '" + b.carpeta.ruta + "' -out '" +
             token_openssl.string() + "'");
    medir(
        state, [&] { recuperar_backup(token, b.archivo_clave, destino, nullptr, false); },
        [&] {
            ejecutar("openssl enc -d -aes-128-cbc -a -A -K " + hex + " -iv " + iv + " -in '" + token_openssl.string() +
                     "' -out '" + destino.string() + "'");
        },
        [&] { borrar(destino); });
    borrar(token);
    borrar(token_openssl);
}

// A counter sale's write: ten lines and the commit, on a context of the live file.
double venta(Contexto& ctx, int n) {
    return cronometrar([&] {
        for (int i = 0; i < 10; ++i)
            ctx.preparar("INSERT INTO bench_lineas (venta, producto, cantidad) VALUES (?, ?, ?)")
                .vincular_todos(n, i, std::string("1.000"))
                .ejecutar();
        ctx.commit();
    });
}

void BM_VentaDuranteLaCopia(benchmark::State& state) {
    Base& b = base();
    const fs::path copia = b.en("tolvek_20240315_090000_000002.db");
    auto engine = crear_engine(b.carpeta.ruta);
    SessionFactory fabrica(engine);
    auto ctx = fabrica.crear();
    Muestras durante, sola;
    // Whether the checkpoint worker held the sales back: its restarts, and the log's largest size.
    int64_t reinicios = 0;
    double wal_max = 0;
    int n = 0;
    for (auto _ : state) {
        for (int i = 0; i < 2000; ++i) {
            sola.agregar(venta(*ctx, ++n));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const pid_t hijo = ::fork();
        if (hijo == 0) {
            try {
                CopiaBaseSqlite().copiar(b.carpeta.ruta, copia.string());
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int estado = 0;
        const int64_t reinicios_antes = engine->checkpoints_reiniciados();
        while (::waitpid(hijo, &estado, WNOHANG) == 0) {
            std::error_code error;
            wal_max = std::max(wal_max, static_cast<double>(fs::file_size(b.carpeta.ruta + "-wal", error)));
            durante.agregar(venta(*ctx, ++n));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        reinicios += engine->checkpoints_reiniciados() - reinicios_antes;
        borrar(copia);
    }
    bench::informar(state, durante, &sola);
    state.counters["reinicios"] = static_cast<double>(reinicios);
    state.counters["wal_max_paginas"] = wal_max / (4096 + 24);
    state.counters["venta_p99_ms"] = durante.percentil(99);
    state.counters["venta_sola_p99_ms"] = sola.percentil(99);
    ctx.reset();
    engine->disponer();
}

BENCHMARK(BM_Copia)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cifrado)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Descifrado)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VentaDuranteLaCopia)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
