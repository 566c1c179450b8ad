// A commit that returned is on disk: a process killed at any moment, or a power cut at any point
// of the writes, loses no acknowledged sale and never leaves a corrupt file. The workload mixes
// sales with a transaction larger than the page cache on another connection, while the
// checkpoint worker copies, restarts and empties the log.
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "domain/entities/venta.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/persistence/migrador.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_venta_repository.h"
#include "support/carpeta_temporal.h"
#include "support/datos_catalogo.h"
#include "support/filas_minimas.h"
#include "support/vfs_grabador.h"
#include "venta_confirmada.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A migrated file with a user, two products to sell and `relleno` more products, each with a
// description of `largo` bytes, for the large transaction to rewrite.
struct Tienda {
    int64_t usuario_id = 0;
    std::vector<Producto> productos;
};

Tienda preparar_tienda(Contexto& ctx, int relleno, int largo) {
    Migrador(VARNEL_SOURCE_DIR "/migrations").migrar(ctx);
    Tienda t;
    t.usuario_id = pruebas::insertar_usuario(ctx);
    SqlProductoRepository repo(ctx);
    t.productos.push_back(repo.guardar(pruebas::producto_nuevo("1", "Yerba")));
    t.productos.push_back(repo.guardar(pruebas::producto_nuevo("2", "Azúcar")));
    ctx.preparar("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
                 "INSERT INTO productos (codigo_interno, nombre, precio_venta, descripcion) "
                 "SELECT 'R' || i, 'Relleno ' || i, 10, printf('%.*c', ?2, 'x') FROM n")
        .vincular_todos(int64_t{relleno}, int64_t{largo})
        .ejecutar();
    ctx.commit();
    return t;
}

Venta venta_de(const Tienda& t) { return pruebas::venta_confirmada(t.usuario_id, t.productos); }

// The large transaction: every product's description rewritten with the round's number first,
// then every price, so that pages already spilled to the log change again before the commit.
void reescribir_catalogo(Contexto& ctx, int64_t vuelta, int largo) {
    ctx.preparar("UPDATE productos SET descripcion = printf('%08d%.*c', ?1, ?2, 'y')")
        .vincular_todos(vuelta, int64_t{largo - 8})
        .ejecutar();
    ctx.preparar("UPDATE productos SET precio_costo = ?").vincular(1, vuelta).ejecutar();
    ctx.commit();
}

// What was acknowledged before the kill or the cut.
struct Confirmado {
    std::set<int64_t> ventas;
    int64_t vuelta = 0;  // of the latest acknowledged large transaction
};

int64_t un_entero(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    int64_t v = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        v = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return v;
}

// Opens the file with SQLite's own file system, as the next start would, and checks it.
::testing::AssertionResult intacto(const fs::path& ruta, const Confirmado& confirmado, int relleno) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READWRITE, "unix") != SQLITE_OK) {
        sqlite3_close(db);
        return ::testing::AssertionFailure() << "no abre: " << ruta;
    }
    auto falla = [&](const std::string& que) {
        sqlite3_close(db);
        return ::testing::AssertionFailure() << que;
    };
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) != SQLITE_OK)
        return falla(std::string("integrity_check: ") + sqlite3_errmsg(db));
    std::string integridad = sqlite3_step(s) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0))
                                                           : sqlite3_errmsg(db);
    sqlite3_finalize(s);
    if (integridad != "ok") return falla("integrity_check: " + integridad);

    std::set<int64_t> guardadas;
    sqlite3_prepare_v2(db,
                       "SELECT v.id FROM ventas v WHERE (SELECT count(*) FROM venta_detalle d "
                       "WHERE d.venta_id = v.id) = 2",
                       -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) guardadas.insert(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
    std::vector<int64_t> perdidas;
    std::set_difference(confirmado.ventas.begin(), confirmado.ventas.end(), guardadas.begin(), guardadas.end(),
                        std::back_inserter(perdidas));
    if (!perdidas.empty())
        return falla(std::to_string(perdidas.size()) + " de " + std::to_string(confirmado.ventas.size()) +
                     " ventas confirmadas perdidas, la primera " + std::to_string(perdidas.front()));

    // The large transaction is all or nothing, and the latest acknowledged one (or a later one) holds.
    const int64_t distintas = un_entero(db, "SELECT count(DISTINCT substr(descripcion, 1, 8)) FROM productos "
                                            "WHERE codigo_interno LIKE 'R%'");
    const int64_t vuelta = un_entero(db, "SELECT min(CAST(substr(descripcion, 1, 8) AS INTEGER)) FROM productos "
                                         "WHERE codigo_interno LIKE 'R%'");
    const int64_t filas = un_entero(db, "SELECT count(*) FROM productos WHERE codigo_interno LIKE 'R%'");
    sqlite3_close(db);
    if (filas != relleno || distintas != 1)
        return ::testing::AssertionFailure() << "catálogo a medias: " << filas << " filas, " << distintas << " versiones";
    if (vuelta < confirmado.vuelta)
        return ::testing::AssertionFailure() << "se perdió la reescritura " << confirmado.vuelta << " (quedó " << vuelta
                                             << ")";
    return ::testing::AssertionSuccess();
}

// Checkpoints often, so that copies, restarts and the emptying of the log all fall among the
// writes.
OpcionesEngine checkpoints_frecuentes() {
    OpcionesEngine o;
    o.checkpoint = {.paginas = 50, .intervalo = 10ms, .inactividad = 40ms, .paginas_maximas = 400};
    return o;
}

// ---- Kill -------------------------------------------------------------------------------

constexpr int RELLENO_GRANDE = 8000;
// About 3.5 MB of descriptions: past the connection's 2 MB page cache, so the transaction spills
// pages into the log before it commits.
constexpr int LARGO_GRANDE = 420;

// A process of its own: sales on one context, the large transaction on another every
// `cada` sales; each acknowledgement goes down the pipe once its commit has returned
// ("v <id>", "g <round>").
[[noreturn]] void vender_hasta_morir(const std::string& ruta, const Tienda& tienda, int tubo, int64_t primera_vuelta) {
    try {
        SessionFactory factory(crear_engine(ruta, checkpoints_frecuentes()));
        auto ventas_ctx = factory.crear();
        auto catalogo_ctx = factory.crear();
        SqlProductoRepository productos(*ventas_ctx);
        SqlVentaRepository ventas(*ventas_ctx, productos);
        const Venta venta = venta_de(tienda);
        auto avisar = [&](const std::string& linea) {
            if (write(tubo, linea.data(), linea.size()) != static_cast<ssize_t>(linea.size())) _exit(2);
        };
        for (int64_t i = 0, vuelta = primera_vuelta;; ++i) {
            if (i % 20 == 0) {
                reescribir_catalogo(*catalogo_ctx, vuelta, LARGO_GRANDE);
                avisar("g " + std::to_string(vuelta++) + "\n");
            }
            const int64_t id = *ventas.guardar(venta).id;
            ventas_ctx->commit();
            avisar("v " + std::to_string(id) + "\n");
            if (i % 9 == 0) std::this_thread::sleep_for(5ms);
        }
    } catch (...) {
        _exit(1);
    }
}

TEST(Durabilidad, UnProcesoMatadoNoPierdeNingunCommitConfirmadoNiDejaElArchivoRoto) {
    pruebas::CarpetaTemporal carpeta;
    const std::string ruta = (carpeta / "varnel.db").string();
    Tienda tienda;
    {
        SessionFactory factory(crear_engine(ruta));
        auto ctx = factory.crear();
        tienda = preparar_tienda(*ctx, RELLENO_GRANDE, LARGO_GRANDE);
    }
    Confirmado confirmado;
    // Killed right after a large commit, a few sales after one, and many sales after one; each
    // round starts on what the kill before it left.
    for (int ventas_tras_la_grande : {0, 4, 30}) {
        int tubo[2];
        ASSERT_EQ(pipe(tubo), 0);
        const pid_t hijo = fork();
        ASSERT_GE(hijo, 0);
        if (hijo == 0) {
            close(tubo[0]);
            vender_hasta_morir(ruta, tienda, tubo[1], confirmado.vuelta + 1);
        }
        close(tubo[1]);
        int grandes = 0, ventas_desde = -1;
        std::string pendiente;
        char bufer[4096];
        while (!(grandes >= 2 && ventas_desde >= ventas_tras_la_grande)) {
            const ssize_t n = read(tubo[0], bufer, sizeof bufer);
            if (n <= 0) break;
            pendiente.append(bufer, static_cast<size_t>(n));
            for (size_t fin; (fin = pendiente.find('\n')) != std::string::npos; pendiente.erase(0, fin + 1)) {
                const int64_t valor = std::stoll(pendiente.substr(2, fin - 2));
                if (pendiente[0] == 'g') {
                    confirmado.vuelta = valor;
                    if (++grandes == 2) ventas_desde = 0;
                } else {
                    confirmado.ventas.insert(valor);
                    if (ventas_desde >= 0) ++ventas_desde;
                }
            }
        }
        kill(hijo, SIGKILL);
        int estado = 0;
        waitpid(hijo, &estado, 0);
        close(tubo[0]);
        ASSERT_TRUE(WIFSIGNALED(estado)) << "the child stopped by itself: " << WEXITSTATUS(estado);
        ASSERT_GE(grandes, 2);
        EXPECT_TRUE(intacto(ruta, confirmado, RELLENO_GRANDE)) << "matado " << ventas_tras_la_grande
                                                               << " ventas después de una transacción grande";
    }
}

// ---- Power cut ---------------------------------------------------------------------------

constexpr int RELLENO_CHICO = 1500;
constexpr int LARGO_CHICO = 300;
// Pages of the large transaction's cache: its 450 KB spill into the log long before it commits.
constexpr int PAGINAS_DE_CACHE_CHICA = 20;

struct Grabacion {
    std::unique_ptr<pruebas::CortesDeLuz> cortes;
    std::size_t inicio = 0;  // cut points from here on: the setup is over
    // Each acknowledged commit with the cut point right after it returned.
    std::vector<std::pair<std::size_t, int64_t>> ventas;
    std::vector<std::pair<std::size_t, int64_t>> vueltas;
    int64_t pasivos = 0, truncados = 0;
};

// Sales and large transactions on one engine, recorded from before the file exists.
void grabar(const std::string& ruta, int ventas_a_grabar, Grabacion& g) {
    pruebas::VfsGrabador grabador;
    {
        auto engine = crear_engine(ruta, checkpoints_frecuentes());
        SessionFactory factory(engine);
        auto ventas_ctx = factory.crear();
        const Tienda tienda = preparar_tienda(*ventas_ctx, RELLENO_CHICO, LARGO_CHICO);
        auto catalogo_ctx = factory.crear();
        catalogo_ctx->conexion().exec("PRAGMA cache_size=" + std::to_string(PAGINAS_DE_CACHE_CHICA));
        SqlProductoRepository productos(*ventas_ctx);
        SqlVentaRepository ventas(*ventas_ctx, productos);
        const Venta venta = venta_de(tienda);
        // The setup is in the file itself before the first cut point.
        ASSERT_TRUE(engine->vaciar_registro(ventas_ctx->conexion().getHandle()));
        g.inicio = grabador.marca();
        for (int i = 0, vuelta = 1; i < ventas_a_grabar; ++i) {
            if (i % 40 == 0) {
                reescribir_catalogo(*catalogo_ctx, vuelta, LARGO_CHICO);
                g.vueltas.emplace_back(grabador.marca(), vuelta++);
            }
            const int64_t id = *ventas.guardar(venta).id;
            ventas_ctx->commit();
            g.ventas.emplace_back(grabador.marca(), id);
            // Pauses let the idle truncation run now and then.
            if (i % 30 == 29) std::this_thread::sleep_for(80ms);
        }
        g.pasivos = engine->checkpoints_pasivos();
        g.truncados = engine->checkpoints_truncados();
        ventas_ctx.reset();
        catalogo_ctx.reset();
        engine->disponer();
    }
    g.cortes = std::make_unique<pruebas::CortesDeLuz>(grabador);
}

TEST(Durabilidad, UnCorteDeLuzEnCualquierPuntoNoPierdeVentasConfirmadasNiCorrompeElArchivo) {
    pruebas::CarpetaTemporal carpeta;
    Grabacion g;
    ASSERT_NO_FATAL_FAILURE(grabar((carpeta / "varnel.db").string(), 240, g));
    ASSERT_GT(g.cortes->total(), g.inicio);
    // The worker copied and emptied the log among the recorded writes.
    EXPECT_GT(g.pasivos, 0);
    EXPECT_GT(g.truncados, 0);

    // Cuts right after acknowledgements (the moment a ticket prints) and anywhere else.
    std::mt19937_64 azar(20240611);
    std::vector<std::size_t> puntos;
    for (std::size_t i = 0; i < g.ventas.size(); i += 2) puntos.push_back(g.ventas[i].first);
    for (const auto& [punto, vuelta] : g.vueltas) puntos.push_back(punto);
    std::uniform_int_distribution<std::size_t> cualquiera(g.inicio, g.cortes->total());
    for (int i = 0; i < 200; ++i) puntos.push_back(cualquiera(azar));
    std::sort(puntos.begin(), puntos.end());

    pruebas::CarpetaTemporal restos;
    int fallidos = 0, corruptos = 0;
    for (std::size_t punto : puntos) {
        g.cortes->escribir(punto, restos.ruta(), azar);
        Confirmado confirmado;
        for (const auto& [marca, id] : g.ventas)
            if (marca <= punto) confirmado.ventas.insert(id);
        for (const auto& [marca, vuelta] : g.vueltas)
            if (marca <= punto) confirmado.vuelta = vuelta;
        const auto resultado = intacto(restos / "varnel.db", confirmado, RELLENO_CHICO);
        if (resultado) continue;
        const std::string mensaje = resultado.message();
        if (mensaje.starts_with("integrity_check") || mensaje.starts_with("no abre")) ++corruptos;
        if (++fallidos <= 5) ADD_FAILURE() << "corte en " << punto << ": " << mensaje;
    }
    EXPECT_EQ(fallidos, 0) << "de " << puntos.size() << " cortes, " << corruptos << " con el archivo roto";
}

// A write or sync of the log that fails is the failure of the commit that needed it, reported to
// that commit; nothing of it is kept, and the next commit works once the disk does.
TEST(Durabilidad, UnFalloDeEscrituraOSincronizacionLoRecibeElCommitQueLoSufrio) {
    pruebas::CarpetaTemporal carpeta;
    pruebas::VfsGrabador grabador;
    auto engine = crear_engine((carpeta / "varnel.db").string());
    SessionFactory factory(engine);
    auto ctx = factory.crear();
    ctx->ejecutar_script("CREATE TABLE movimientos (id INTEGER PRIMARY KEY, monto TEXT NOT NULL)");
    ctx->commit();
    auto contar = [&] {
        auto s = ctx->preparar("SELECT count(*) FROM movimientos");
        s.siguiente();
        return s.entero(0);
    };
    for (auto fallo : {pruebas::VfsGrabador::Fallo::ESCRITURA, pruebas::VfsGrabador::Fallo::SINCRONIZACION}) {
        SCOPED_TRACE(fallo == pruebas::VfsGrabador::Fallo::ESCRITURA ? "escritura" : "sincronización");
        const int64_t antes = contar();
        ctx->preparar("INSERT INTO movimientos (monto) VALUES ('100.00')").ejecutar();
        grabador.fallar(fallo);
        try {
            ctx->commit();
            ADD_FAILURE() << "el commit no avisó el fallo";
        } catch (const ErrorBaseDatos& e) {
            EXPECT_EQ(e.codigo_extendido() & 0xff, SQLITE_IOERR) << e.what();
        }
        grabador.fallar(pruebas::VfsGrabador::Fallo::NINGUNO);
        EXPECT_FALSE(ctx->en_transaccion());
        EXPECT_EQ(contar(), antes);
        // The next commit reports nothing of the earlier failure and is kept.
        ctx->preparar("INSERT INTO movimientos (monto) VALUES ('200.00')").ejecutar();
        EXPECT_NO_THROW(ctx->commit());
        EXPECT_EQ(contar(), antes + 1);
    }
    ctx.reset();
    engine->disponer();
}

}  // namespace
}  // namespace varnel
