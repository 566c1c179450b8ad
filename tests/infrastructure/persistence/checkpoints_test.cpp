// The write-ahead log is moved into the file by the engine's background worker only: commits
// never checkpoint, the log is emptied when idle and on close, and a process killed while
// checkpoints run loses no committed sale.
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "domain/entities/venta.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_venta_repository.h"
#include "support/base_temporal.h"
#include "support/datos_catalogo.h"
#include "support/filas_minimas.h"
#include "venta_confirmada.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

uintmax_t tamano_wal(const std::string& ruta) {
    std::error_code ec;
    const auto n = fs::file_size(ruta + "-wal", ec);
    return ec ? 0 : n;
}

void insertar_nota(Contexto& ctx) {
    ctx.preparar("INSERT INTO notas (texto) VALUES ('x')").ejecutar();
    ctx.commit();
}

// Waits, bounded, for `condicion`; the bound only keeps a broken worker from hanging the suite.
template <class F>
bool llega(F condicion) {
    const auto limite = std::chrono::steady_clock::now() + 30s;
    while (!condicion()) {
        if (std::chrono::steady_clock::now() > limite) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A migrated file with a user and two products; its own engine is closed again.
struct Archivo {
    pruebas::BaseTemporal base;
    int64_t usuario_id = 0;
    std::vector<Producto> productos;

    Archivo() {
        auto ctx = base.contexto();
        usuario_id = pruebas::insertar_usuario(*ctx);
        SqlProductoRepository repo(*ctx);
        productos.push_back(repo.guardar(pruebas::producto_nuevo("1", "Yerba")));
        productos.push_back(repo.guardar(pruebas::producto_nuevo("2", "Azúcar")));
        ctx->commit();
        ctx.reset();
        base.engine()->disponer();
    }
    std::string ruta() const { return base.ruta(); }
};

Venta venta_de(const Archivo& a) { return pruebas::venta_confirmada(a.usuario_id, a.productos); }

// Writes a wide row per commit so the log grows quickly.
void commits_anchos(Contexto& ctx, int n) {
    ctx.ejecutar_script("CREATE TABLE IF NOT EXISTS notas (id INTEGER PRIMARY KEY, texto TEXT NOT NULL)");
    ctx.commit();
    for (int i = 0; i < n; ++i) {
        ctx.preparar("INSERT INTO notas (texto) VALUES (?)")
            .vincular(1, std::string(16000, 'a' + i % 26))
            .ejecutar();
        ctx.commit();
    }
}

TEST(Checkpoints, LosCommitsNoPasanElRegistroALaBaseYElUltimoCierreLoQuita) {
    Archivo archivo;
    OpcionesEngine opciones;
    opciones.checkpoint = {.paginas = 1'000'000, .intervalo = std::chrono::hours(1), .inactividad = std::chrono::hours(1)};
    auto engine = crear_engine(archivo.ruta(), opciones);
    {
        SessionFactory factory(engine);
        auto ctx = factory.crear();
        commits_anchos(*ctx, 400);  // about 1,600 pages: past SQLite's own 1,000-page checkpoint
        EXPECT_GT(tamano_wal(archivo.ruta()), 1000u * 4096u);
        EXPECT_EQ(engine->checkpoints_pasivos(), 0);
    }
    EXPECT_FALSE(fs::exists(archivo.ruta() + "-wal"));
    engine->disponer();
    SessionFactory otra(crear_engine(archivo.ruta()));
    auto leer = otra.crear();
    auto s = leer->preparar("SELECT count(*) FROM notas");
    ASSERT_TRUE(s.siguiente());
    EXPECT_EQ(s.entero(0), 400);
}

TEST(Checkpoints, ElTrabajadorCopiaPorTamanoYVaciaElRegistroCuandoNoHayCommits) {
    Archivo archivo;
    OpcionesEngine opciones;
    opciones.checkpoint = {.paginas = 50, .intervalo = std::chrono::hours(1), .inactividad = 200ms};
    auto engine = crear_engine(archivo.ruta(), opciones);
    SessionFactory factory(engine);
    auto ctx = factory.crear();
    commits_anchos(*ctx, 200);
    EXPECT_TRUE(llega([&] { return engine->checkpoints_pasivos() > 0; }));
    EXPECT_TRUE(llega([&] { return engine->checkpoints_truncados() > 0; }));
    EXPECT_EQ(tamano_wal(archivo.ruta()), 0u);
    insertar_nota(*ctx);
    auto s = ctx->preparar("SELECT count(*) FROM notas");
    ASSERT_TRUE(s.siguiente());
    EXPECT_EQ(s.entero(0), 201);
}

// Two contexts of one engine on the file, with a table of notes to commit into.
struct DosContextos {
    std::shared_ptr<Engine> engine;
    SessionFactory factory;
    std::unique_ptr<Contexto> ctx;
    std::unique_ptr<Contexto> otro;

    DosContextos(const Archivo& archivo, OpcionesCheckpoint checkpoint)
        : engine(crear_engine(archivo.ruta(), OpcionesEngine{.checkpoint = checkpoint})),
          factory(engine),
          ctx(factory.crear()) {
        ctx->ejecutar_script("CREATE TABLE notas (id INTEGER PRIMARY KEY, texto TEXT NOT NULL)");
        ctx->commit();
        otro = factory.crear();
    }
};

TEST(Checkpoints, UnVaciadoPropioNoTropiezaConLosCheckpointsDelTrabajador) {
    Archivo archivo;
    DosContextos dos(archivo, {.paginas = 1, .intervalo = 1ms, .inactividad = std::chrono::hours(1)});
    for (int vuelta = 0; vuelta < 5; ++vuelta) {
        for (int i = 0; i < 20; ++i) insertar_nota(i % 2 ? *dos.otro : *dos.ctx);
        // The worker copies after every commit; the program's own truncating checkpoint waits
        // for none of them to fail.
        EXPECT_TRUE(dos.engine->vaciar_registro(dos.ctx->conexion().getHandle())) << "vuelta " << vuelta;
        EXPECT_EQ(tamano_wal(archivo.ruta()), 0u);
    }
    EXPECT_GT(dos.engine->checkpoints_pasivos(), 0);
    insertar_nota(*dos.ctx);
    auto s = dos.otro->preparar("SELECT count(*) FROM notas");
    ASSERT_TRUE(s.siguiente());
    EXPECT_EQ(s.entero(0), 101);
}

TEST(Checkpoints, CommitsSinPausaNoHacenCrecerElRegistroSinLimite) {
    Archivo archivo;
    DosContextos dos(archivo,
                     {.paginas = 20, .intervalo = 1ms, .inactividad = std::chrono::hours(1), .paginas_maximas = 200});
    // Two contexts commit back to back, as a busy counter and the waiters' server may.
    uintmax_t mayor = 0;
    for (int i = 0; i < 6000; ++i) {
        Contexto& c = i % 2 ? *dos.otro : *dos.ctx;
        c.preparar("INSERT INTO notas (texto) VALUES (?)").vincular(1, std::string(12000, 'a' + i % 26)).ejecutar();
        c.commit();
        mayor = std::max(mayor, tamano_wal(archivo.ruta()));
    }
    // A log that never started over passes 30,000 pages here. The bound is half of that: it
    // leaves room for a worker that a loaded machine (a parallel sanitizer run) lets run late.
    EXPECT_LT(mayor, 15000u * 4096u);
    EXPECT_GT(dos.engine->checkpoints_reiniciados(), 0);
    for (Contexto* c : {dos.ctx.get(), dos.otro.get()}) {
        auto s = c->preparar("SELECT count(*) FROM notas");
        ASSERT_TRUE(s.siguiente());
        EXPECT_EQ(s.entero(0), 6000);
    }
    auto integridad = dos.ctx->preparar("PRAGMA integrity_check");
    ASSERT_TRUE(integridad.siguiente());
    EXPECT_EQ(integridad.texto(0), "ok");
}

TEST(Checkpoints, UnProcesoMatadoMientrasCorrenLosCheckpointsNoPierdeVentasConfirmadas) {
    Archivo archivo;
    int tubo[2];
    ASSERT_EQ(pipe(tubo), 0);
    const pid_t hijo = fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        // Child: commits sales with checkpoints running all the time and reports each id once
        // its commit has returned.
        close(tubo[0]);
        try {
            OpcionesEngine opciones;
            opciones.checkpoint = {.paginas = 4, .intervalo = 1ms, .inactividad = 2ms};
            SessionFactory factory(crear_engine(archivo.ruta(), opciones));
            auto ctx = factory.crear();
            SqlProductoRepository productos(*ctx);
            SqlVentaRepository ventas(*ctx, productos);
            const Venta venta = venta_de(archivo);
            for (int i = 0;; ++i) {
                const int64_t id = *ventas.guardar(venta).id;
                ctx->commit();
                const std::string linea = std::to_string(id) + "\n";
                if (write(tubo[1], linea.data(), linea.size()) != static_cast<ssize_t>(linea.size())) _exit(2);
                if (i % 7 == 0) std::this_thread::sleep_for(3ms);  // lets the idle truncation run too
            }
        } catch (...) {
            _exit(1);
        }
    }
    close(tubo[1]);
    std::set<int64_t> confirmadas;
    std::string pendiente;
    char bufer[4096];
    while (confirmadas.size() < 400) {
        const ssize_t n = read(tubo[0], bufer, sizeof bufer);
        if (n <= 0) break;
        pendiente.append(bufer, static_cast<size_t>(n));
        for (size_t fin; (fin = pendiente.find('\n')) != std::string::npos; pendiente.erase(0, fin + 1))
            confirmadas.insert(std::stoll(pendiente.substr(0, fin)));
    }
    kill(hijo, SIGKILL);
    int estado = 0;
    waitpid(hijo, &estado, 0);
    close(tubo[0]);
    ASSERT_TRUE(WIFSIGNALED(estado)) << "the child stopped by itself: " << WEXITSTATUS(estado);
    ASSERT_GE(confirmadas.size(), 400u);

    SessionFactory factory(crear_engine(archivo.ruta()));
    auto ctx = factory.crear();
    {
        auto s = ctx->preparar("PRAGMA integrity_check");
        ASSERT_TRUE(s.siguiente());
        EXPECT_EQ(s.texto(0), "ok");
    }
    std::set<int64_t> guardadas;
    auto s = ctx->preparar("SELECT v.id FROM ventas v WHERE (SELECT count(*) FROM venta_detalle d "
                           "WHERE d.venta_id = v.id) = 2");
    while (s.siguiente()) guardadas.insert(s.entero(0));
    for (int64_t id : confirmadas) EXPECT_TRUE(guardadas.contains(id)) << "venta " << id;
}

}  // namespace
}  // namespace varnel
