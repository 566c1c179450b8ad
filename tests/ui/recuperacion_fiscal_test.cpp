/*
 * Checks the background pass that recovers fiscal authorisations and the status line built from
 * its result. Each threaded test hands RecuperacionFiscal a fake pass, starts it and reads the
 * resultado signal, either through a connected receiver or through a QSignalSpy. Together they fix
 * on which thread the work and the delivery happen, what a throwing pass reports, and how a stop
 * request ends a pass.
 */
#include "ui/recuperacion_fiscal.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "domain/exceptions/errores.h"

namespace varnel {
namespace {

TEST(EstadoFiscal, ReglaDelTextoDeEstado) {
    struct Caso {
        ResultadoRecuperacionFiscal resultado;
        const char* texto;
    };
    // A result with nothing recovered and nothing pending gives an empty text, while an unset
    // pending count still gives a message, since it means unknown and not zero.
    const std::vector<Caso> casos = {
        {{0, 0}, ""},
        {{2, 0}, "ARCA: 2 autorizaciones recuperadas; 0 pendientes. Revisá el monitor fiscal."},
        {{0, 3}, "ARCA: 0 autorizaciones recuperadas; 3 pendientes. Revisá el monitor fiscal."},
        {{1, 1}, "ARCA: 1 autorizaciones recuperadas; 1 pendientes. Revisá el monitor fiscal."},
        {{0, std::nullopt},
         "ARCA: 0 autorizaciones recuperadas; por verificar pendientes. Revisá el monitor fiscal."},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(texto_estado_fiscal(caso.resultado), QString::fromUtf8(caso.texto));
    }
}

// Reads the first argument of the first emission, so the caller must have checked that the spy
// holds one.
ResultadoRecuperacionFiscal recibido(const QSignalSpy& espia) {
    return espia.at(0).at(0).value<ResultadoRecuperacionFiscal>();
}

TEST(RecuperacionFiscal, EmiteElResultadoDeLaPasadaEnElHiloDeLaVista) {
    std::thread::id hilo_pasada;
    RecuperacionFiscal r([&](const std::function<bool()>& detener) {
        hilo_pasada = std::this_thread::get_id();
        EXPECT_FALSE(detener());
        return ResultadoRecuperacion{.recuperadas = 2, .pendientes = 1};
    });
    std::thread::id hilo_recibido;
    // Lives on the test's thread, so a signal emitted from the pass's thread is queued and the
    // lambda runs here, once qWaitFor processes events.
    QObject receptor;
    ResultadoRecuperacionFiscal resultado;
    QObject::connect(&r, &RecuperacionFiscal::resultado, &receptor,
                     [&](const ResultadoRecuperacionFiscal& x) {
                         hilo_recibido = std::this_thread::get_id();
                         resultado = x;
                     });
    r.start();
    // A default thread id stands for no thread, so it doubles as the mark that nothing has been
    // received yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hilo_recibido != std::thread::id(); }, 10000));
    EXPECT_EQ(resultado, (ResultadoRecuperacionFiscal{2, 1}));
    EXPECT_NE(hilo_pasada, std::this_thread::get_id());
    EXPECT_EQ(hilo_recibido, std::this_thread::get_id());
}

TEST(RecuperacionFiscal, UnaPasadaQueFallaInformaPendientesPorVerificar) {
    RecuperacionFiscal r([](const std::function<bool()>&) -> ResultadoRecuperacion {
        throw ArcaNoDisponibleError("No se pudo consultar el comprobante en ARCA");
    });
    QSignalSpy espia(&r, &RecuperacionFiscal::resultado);
    r.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return espia.count() == 1; }, 10000));
    // The exception doesn't escape the thread: it becomes zero recovered with the pending count
    // unset.
    EXPECT_EQ(recibido(espia), (ResultadoRecuperacionFiscal{0, std::nullopt}));
}

// `detener` waits for the operation in progress, which then sees the request and ends the pass.
TEST(RecuperacionFiscal, DetenerEsperaLaOperacionEnCursoYCortaLaPasada) {
    std::mutex m;
    std::condition_variable cv;
    bool en_operacion = false;
    bool seguir = false;
    std::vector<int> terminadas;
    RecuperacionFiscal r([&](const std::function<bool()>& detener) {
        int recuperadas = 0;
        for (int op = 1; op <= 3; ++op) {
            // Checked between operations only. With the stop requested during operation 1,
            // operation 2 never begins, which leaves 1 recovered and 3 - 1 = 2 pending.
            if (detener()) break;
            std::unique_lock l(m);
            en_operacion = true;
            cv.notify_all();
            cv.wait(l, [&] { return seguir; });
            terminadas.push_back(op);
            ++recuperadas;
        }
        return ResultadoRecuperacion{.recuperadas = recuperadas, .pendientes = 3 - recuperadas};
    });
    QSignalSpy espia(&r, &RecuperacionFiscal::resultado);
    r.start();
    {
        std::unique_lock l(m);
        // Makes sure operation 1 is under way before the stop; otherwise the pass could end with
        // nothing done.
        cv.wait(l, [&] { return en_operacion; });
    }
    // Lets the held operation end only once the stop was requested.
    std::thread liberador([&] {
        while (!r.isInterruptionRequested()) std::this_thread::yield();
        std::lock_guard l(m);
        seguir = true;
        cv.notify_all();
    });
    // Blocks until the pass's thread ends, so the release has to come from another thread; done
    // here in sequence, it would deadlock.
    r.detener();
    liberador.join();
    EXPECT_TRUE(r.isFinished());
    EXPECT_EQ(terminadas, (std::vector<int>{1}));
    ASSERT_EQ(espia.count(), 1);  // emitted on the pass's thread before it ended
    EXPECT_EQ(recibido(espia), (ResultadoRecuperacionFiscal{1, 2}));
}

}  // namespace
}  // namespace varnel
