// The weighted searches take their rows from the engine's cache of decoded products. After every
// kind of change (an edit, a stock move on another connection or thread, a rollback, rows deleted
// and their ids reused, a restore over the file) the next search answers exactly what the same
// search reads through an engine without that cache.
#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "domain/config/app_config.h"
#include "infrastructure/persistence/cache_productos.h"
#include "infrastructure/persistence/funciones_busqueda.h"
#include "infrastructure/persistence/mantenimiento_base.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "support/base_temporal.h"
#include "support/datos_catalogo.h"
#include "support/volcado_producto.h"

namespace varnel {
namespace {

using pruebas::volcados;

const char* const TEXTOS[] = {"leche", "Leche entera", "entera leche", "yerba", "LECHE", "café", "7790001", "cod1"};

std::shared_ptr<Engine> engine_sin_cache(const std::string& ruta) {
    OpcionesEngine opciones;
    opciones.productos_en_memoria = 0;
    return crear_engine(ruta, opciones);
}

// Stores a small catalogue whose names reach every weight level.
void sembrar(Contexto& ctx, const std::string& sufijo) {
    SqlProductoRepository repo(ctx);
    const char* const nombres[] = {"Leche entera", "leche descremada", "Dulce de leche", "LECHE", "Yerba mate",
                                   "Café molido", "Entera leche en polvo", "Yerba con leche"};
    for (int i = 0; i < 24; ++i) {
        Producto p = pruebas::producto_nuevo("P" + std::to_string(i), nombres[i % std::size(nombres)] + sufijo);
        p.stock_actual = Decimal(std::to_string(i));
        if (i == 5) p.codigo_barras = "7790001";
        if (i == 6) p.codigo_interno = "COD1";
        repo.guardar(p);
    }
    ctx.commit();
}

class BusquedaEnMemoriaTest : public ::testing::Test {
protected:
    BusquedaEnMemoriaTest() : ctx(base.contexto()), repo(*ctx), sin_cache(engine_sin_cache(base.ruta())) {
        sembrar(*ctx, "");
    }

    CacheProductos& cache() const { return *base.engine()->cache_productos(); }

    // Every text, through both cached searches of `r`, as an engine without the cache reads it.
    void igual_que_sin_cache(SqlProductoRepository& r) {
        auto otro = sin_cache.crear();
        SqlProductoRepository leido(*otro);
        for (const char* t : TEXTOS) {
            SCOPED_TRACE(t);
            EXPECT_EQ(volcados(r.buscar_para_catalogo(t)), volcados(leido.buscar_para_catalogo(t)));
            EXPECT_EQ(volcados(r.buscar_para_venta(t)), volcados(leido.buscar_para_venta(t)));
        }
        EXPECT_GT(cache().tamano(), 0u);  // the searches ran on the cache
    }
    void igual_que_sin_cache() { igual_que_sin_cache(repo); }

    Producto renombrado(int64_t id, const std::string& nombre) {
        Producto p = *repo.obtener_por_id(id);
        p.nombre = nombre;
        p.precio_venta = Dinero("777.50");
        return p;
    }

    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    SqlProductoRepository repo;
    SessionFactory sin_cache;
};

TEST_F(BusquedaEnMemoriaTest, CadaCambioConfirmadoSeVeEnLaBusquedaSiguiente) {
    struct Caso {
        const char* nombre;
        std::function<void()> cambio;
    };
    const Caso casos[] = {
        {"edición en la misma conexión",
         [&] {
             repo.guardar(renombrado(2, "Leche entera cambiada"));
             ctx->commit();
         }},
        {"stock movido en otra conexión",
         [&] {
             auto otro = base.contexto();
             SqlProductoRepository(*otro).mover_stock(1, Decimal("2.5"));
             otro->commit();
         }},
        {"nombre cambiado en otro hilo",
         [&] {
             std::thread hilo([&] {
                 auto otro = base.contexto();
                 SqlProductoRepository r(*otro);
                 Producto p = *r.obtener_por_id(3);
                 p.nombre = "Yerba suave";
                 r.guardar(p);
                 r.mover_stock(4, Decimal("-1"));
                 otro->commit();
             });
             hilo.join();
         }},
        {"cambio deshecho",
         [&] {
             repo.guardar(renombrado(7, "Leche deshecha"));
             repo.mover_stock(8, Decimal("100"));
             // Inside its transaction the connection sees its own changes.
             const auto propios = repo.buscar_para_venta("leche deshecha");
             ASSERT_EQ(propios.size(), 1u);
             EXPECT_EQ(propios.front().precio_venta.monto().to_string(), "777.50");
             bool visto = false;
             for (const auto& p : repo.buscar_para_catalogo("yerba con leche"))
                 if (p.id == 8) visto = p.stock_actual.to_string() == "107.000";
             EXPECT_TRUE(visto);
             ctx->rollback();
         }},
        {"tabla reconstruida: esquema nuevo y filas escritas sin avisar",
         [&] {
             // A rebuild moves rows without reporting them as changes of "productos".
             SQLite::Database db(base.ruta(), SQLite::OPEN_READWRITE);
             db.exec("BEGIN; CREATE TABLE productos_nueva (x); UPDATE productos SET precio_venta = 5 WHERE id = 1; "
                     "DROP TABLE productos_nueva; COMMIT");
         }},
        {"todas las filas borradas y sus ids reutilizados",
         [&] {
             ctx->preparar("DELETE FROM productos").ejecutar();
             for (int i = 0; i < 10; ++i)
                 repo.guardar(pruebas::producto_nuevo("N" + std::to_string(i), "Leche nueva " + std::to_string(i)));
             ctx->commit();
         }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        igual_que_sin_cache();
        caso.cambio();
        EXPECT_FALSE(ctx->en_transaccion());
        igual_que_sin_cache();
    }
    // Another connection of the engine shares the cache and sees the same.
    auto otro = base.contexto();
    SqlProductoRepository r(*otro);
    igual_que_sin_cache(r);
}

// A writer renames and moves while another thread searches: no row read before a change is kept
// after it.
TEST_F(BusquedaEnMemoriaTest, LasBusquedasDeOtroHiloNoDejanFilasViejas) {
    std::atomic<bool> fin{false};
    std::thread lector([&] {
        auto otro = base.contexto();
        SqlProductoRepository r(*otro);
        while (!fin) {
            r.buscar_para_catalogo("leche");
            r.buscar_para_venta("yerba");
        }
    });
    for (int vuelta = 0; vuelta < 150; ++vuelta) {
        const int64_t id = 1 + vuelta % 24;
        Producto p = *repo.obtener_por_id(id);
        p.nombre = vuelta % 2 ? "Yerba leche " + std::to_string(vuelta) : "Leche yerba " + std::to_string(vuelta);
        repo.guardar(p);
        repo.mover_stock(id, Decimal("1"));
        ctx->commit();
    }
    fin = true;
    lector.join();
    igual_que_sin_cache();
}

// A restore replaces the file once no connection holds it; the engine's next connections read the
// restored rows, never the ones cached before.
TEST_F(BusquedaEnMemoriaTest, UnaRestauracionNoDejaFilasDeLaBaseAnterior) {
    for (bool como_terminal_nueva : {false, true}) {
        SCOPED_TRACE(como_terminal_nueva);
        pruebas::BaseTemporal otra;
        sembrar(*otra.contexto(), " restaurada");
        const auto copia = std::filesystem::path(otra.ruta() + ".copia");
        {
            SQLite::Database origen(otra.ruta(), SQLite::OPEN_READONLY);
            SQLite::Database destino(copia.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            SQLite::Backup(destino, origen).executeStep(-1);
            destino.exec("PRAGMA journal_mode=DELETE");
        }
        std::ifstream entrada(copia, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(entrada)), {});

        {
            auto c = base.contexto();
            SqlProductoRepository r(*c);
            igual_que_sin_cache(r);
        }
        ctx.reset();
        AppConfig config;
        config.database->ruta = base.ruta();
        restaurar_base_desde_backup(config, bytes, como_terminal_nueva);

        ctx = base.contexto();
        SqlProductoRepository r(*ctx);
        EXPECT_EQ(r.buscar_para_venta("leche entera restaurada").size(), 3u);
        igual_que_sin_cache(r);
        if (como_terminal_nueva) {
            for (const auto& p : r.buscar_para_catalogo("leche")) EXPECT_EQ(p.stock_actual.to_string(), "0.000");
        }
    }
}

// Another process's commits never reach the cache: while one has the file open, the searches
// read their rows, and what it changed shows at once.
TEST_F(BusquedaEnMemoriaTest, OtroProcesoConLaBaseAbiertaApagaLaCache) {
    igual_que_sin_cache();
    EXPECT_TRUE(base.engine()->sin_otros_procesos());
    // A process of its own: a forked copy of this one would share SQLite's state of the file.
    int salida[2], entrada[2];
    ASSERT_EQ(pipe(salida), 0);
    ASSERT_EQ(pipe(entrada), 0);
    std::vector<std::string> argumentos = {VARNEL_HIJO_SQLITE, base.ruta(),
                                           "UPDATE productos SET nombre = 'Leche de otro proceso' WHERE id = 1"};
    std::vector<char*> argv;
    for (auto& a : argumentos) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t hijo = fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        dup2(entrada[0], STDIN_FILENO);
        dup2(salida[1], STDOUT_FILENO);
        for (int fd : {salida[0], salida[1], entrada[0], entrada[1]}) close(fd);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(salida[1]);
    close(entrada[0]);
    char c = 0;
    ASSERT_EQ(read(salida[0], &c, 1), 1);
    EXPECT_FALSE(base.engine()->sin_otros_procesos());
    EXPECT_EQ(repo.buscar_para_venta("leche de otro proceso").size(), 1u);
    for (const char* t : TEXTOS) {
        auto otro = sin_cache.crear();
        SqlProductoRepository leido(*otro);
        EXPECT_EQ(volcados(repo.buscar_para_catalogo(t)), volcados(leido.buscar_para_catalogo(t))) << t;
    }
    EXPECT_EQ(cache().tamano(), 0u);
    close(entrada[1]);  // the child closes the file and ends
    int estado = 0;
    waitpid(hijo, &estado, 0);
    close(salida[0]);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
    // Alone again: the cache serves, in step.
    EXPECT_TRUE(base.engine()->sin_otros_procesos());
    igual_que_sin_cache();
}

// The cache's LIKE twin, on the bytes for ASCII text with open ends and decoded otherwise,
// answers as SQLite's LIKE, one value tested against several patterns.
TEST(PatronLikeTest, ContestaComoElLikeDeSqlite) {
    pruebas::BaseTemporal base;
    auto ctx = base.contexto();
    const std::vector<std::string> valores = {"Leche entera", "LECHE", "leche", "Dulce de leche", "léche", "lech",
                                              "", "Café", "CAFé", "\xc1\x81leche", "x\xc3leche", "le\xe2\x82" "che",
                                              "leche\xff", "Ñandú leche", "a_b%c"};
    const std::vector<std::string> patrones = {"leche", "%leche%", "leche%", "%leche", "LECHE%", "%LeChE%", "%", "%%",
                                               "", "café", "%é%", "Caf_", "%c%", "le%he", "%_%", "a_b%c", "%\x81le%"};
    for (const auto& v : valores) {
        ValorLike valor(v);
        for (const auto& p : patrones) {
            auto s = ctx->preparar("SELECT ? LIKE ?");
            s.vincular_todos(v, p);
            ASSERT_TRUE(s.siguiente());
            const bool esperado = s.entero(0) == 1;
            EXPECT_EQ(PatronLike(p).coincide(valor), esperado) << "'" << v << "' LIKE '" << p << "'";
            EXPECT_EQ(PatronLike(p).coincide(v), esperado) << "'" << v << "' LIKE '" << p << "'";
        }
    }
}

TEST(CacheProductosTest, GuardaSoloLoLeidoSinCambiosEnMedioYHastaSuMaximo) {
    CacheProductos cache(2);
    auto producto = [](int64_t id) {
        auto p = std::make_shared<Producto>();
        p->id = id;
        return std::shared_ptr<const Producto>(p);
    };
    const uint64_t antes = cache.generacion();
    cache.descartar({9});  // a commit between the read and the offer
    cache.agregar(antes, {producto(1)});
    EXPECT_EQ(cache.tamano(), 0u);
    cache.agregar(cache.generacion(), {producto(1), producto(2), producto(3)});
    EXPECT_EQ(cache.tamano(), 2u);
    const auto hallados = cache.buscar({3, 2, 1});
    EXPECT_EQ(hallados[0], nullptr);
    EXPECT_EQ(hallados[1]->id, 2);
    cache.conexion_abierta();
    cache.conexion_abierta();
    cache.conexion_cerrada();
    EXPECT_EQ(cache.tamano(), 2u);
    cache.conexion_cerrada();  // the last one: the file may now change without the engine
    EXPECT_EQ(cache.tamano(), 0u);

    cache.comprobar_esquema(7);
    cache.agregar(cache.generacion(), {producto(1)});
    cache.comprobar_esquema(7);
    EXPECT_EQ(cache.tamano(), 1u);
    cache.comprobar_esquema(8);
    EXPECT_EQ(cache.tamano(), 0u);
}

}  // namespace
}  // namespace varnel
