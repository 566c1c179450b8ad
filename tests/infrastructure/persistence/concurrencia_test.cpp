/*
 * Checks how two contexts on one database file behave when they overlap: what a reader sees around
 * a commit, how a second writer waits for the first, and what happens when that wait runs out.
 * Each test creates the table, keeps one context on the test thread and gives the other to a
 * worker that runs lambdas and hands back futures. Waiting on those futures orders the two
 * threads; the waiting-writer test adds a promise and a short sleep.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "domain/repositories/unit_of_work.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "support/base_temporal.h"

namespace varnel {
namespace {

using pruebas::BaseTemporal;
using pruebas::OpcionesBaseTemporal;

void crear_tabla(BaseTemporal& base) {
    auto ctx = base.contexto();
    ctx->ejecutar_script("CREATE TABLE notas (id INTEGER PRIMARY KEY, texto TEXT NOT NULL)");
    ctx->commit();
}

void insertar(Contexto& ctx, const std::string& texto) {
    ctx.preparar("INSERT INTO notas (texto) VALUES (?)").vincular(1, texto).ejecutar();
}

std::vector<std::string> textos(Contexto& ctx) {
    auto s = ctx.preparar("SELECT texto FROM notas ORDER BY id");
    std::vector<std::string> t;
    while (s.siguiente()) t.push_back(s.texto(0));
    return t;
}

using V = std::vector<std::string>;

// A worker thread with its own context that runs the steps it is given, one at a time.
class Hilo {
public:
    explicit Hilo(BaseTemporal& base) : ctx_(base.contexto()) {}
    ~Hilo() {
        // Joins before the members are destroyed, so the context outlives the last step;
        // destroying a std::thread that is still joinable would end the process.
        if (hilo_.joinable()) hilo_.join();
    }
    template <class F>
    auto correr(F f) {
        // Finishes the previous step first, so two steps never use the context at once, even when
        // the caller did not wait on the earlier future.
        if (hilo_.joinable()) hilo_.join();
        // The packaged task carries the return value or the exception of f into the future, so a
        // failure in the worker is thrown again by get() on the test thread.
        auto tarea = std::make_shared<std::packaged_task<decltype(f(std::declval<Contexto&>()))()>>(
            [this, f] { return f(*ctx_); });
        auto futuro = tarea->get_future();
        hilo_ = std::thread([tarea] { (*tarea)(); });
        return futuro;
    }

private:
    std::unique_ptr<Contexto> ctx_;
    std::thread hilo_;
};

TEST(Concurrencia, OtroContextoNoVeNadaHastaElCommitNiTrasUnRollback) {
    BaseTemporal base;
    crear_tabla(base);
    auto lector = base.contexto();
    Hilo escritor(base);

    // get() returns once the insert is done but not committed, which is the moment the reader must
    // still see nothing.
    escritor.correr([](Contexto& c) { insertar(c, "a"); }).get();
    EXPECT_EQ(textos(*lector), V{});
    escritor.correr([](Contexto& c) { c.rollback(); }).get();
    EXPECT_EQ(textos(*lector), V{});

    escritor.correr([](Contexto& c) { insertar(c, "b"); }).get();
    EXPECT_EQ(textos(*lector), V{});
    escritor.correr([](Contexto& c) { c.commit(); }).get();
    EXPECT_EQ(textos(*lector), V{"b"});
}

TEST(Concurrencia, UnEscritorEsperaElCommitDelOtroEnVezDeFallar) {
    BaseTemporal base;
    crear_tabla(base);
    auto primero = base.contexto();
    insertar(*primero, "primero");  // holds the write lock

    Hilo segundo(base);
    std::promise<void> empezo;
    auto visto = segundo.correr([&](Contexto& c) {
        // Signals before the insert, because the insert blocks until the other context commits.
        empezo.set_value();
        insertar(c, "segundo");  // waits for the lock
        V v = textos(c);
        c.commit();
        return v;
    });
    empezo.get_future().wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let it reach the wait
    primero->commit();

    // Its transaction began after the first one's commit, so it saw that row.
    EXPECT_EQ(visto.get(), (V{"primero", "segundo"}));
}

TEST(Concurrencia, UnBloqueoMasLargoQueLaEsperaEsUnErrorClaroYDeshaceAlQueLlama) {
    // The owner commits only after the result is read, so the second writer must use up its whole
    // wait; 50 ms keeps that short.
    BaseTemporal base(OpcionesBaseTemporal{.busy_timeout = std::chrono::milliseconds(50)});
    crear_tabla(base);
    auto dueno = base.contexto();
    insertar(*dueno, "del dueño");

    Hilo otro(base);
    auto resultado = otro.correr([](Contexto& c) -> std::string {
        SqlUnitOfWork uow(c);
        try {
            TransaccionAcotada tx(uow);
            insertar(c, "perdida");
            tx.commit();
            return "sin error";
        } catch (const BaseBloqueadaError& e) {
            // tx was destroyed on the way to this handler, so en_transaccion() tells whether its
            // destructor already rolled back.
            return std::string(c.en_transaccion() ? "abierta: " : "deshecha: ") + e.what();
        }
    });
    std::string r = resultado.get();
    EXPECT_EQ(r.rfind("deshecha: La base de datos está ocupada", 0), 0u) << r;

    dueno->commit();
    // The same context works again once the lock is gone.
    otro.correr([](Contexto& c) {
            insertar(c, "después");
            c.commit();
        }).get();
    EXPECT_EQ(textos(*dueno), (V{"del dueño", "después"}));
}

}  // namespace
}  // namespace varnel
