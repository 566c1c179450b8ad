/*
 * Checks that waiting on detached threads times out while one is still running and succeeds once
 * it has ended.
 */
#include "ui/relevo_hilo.h"

#include <gtest/gtest.h>

#include <atomic>

namespace varnel {
namespace {

TEST(HilosDesprendidos, ElCierreEsperaAQueTerminenConUnLimite) {
    std::atomic<bool> seguir{false};
    std::atomic<bool> terminado{false};
    // Captures locals by reference, so the thread must end before this test returns.
    lanzar_hilo_desprendido([&] {
        while (!seguir) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        terminado = true;
    });
    EXPECT_FALSE(esperar_hilos_desprendidos(std::chrono::milliseconds(30)));  // still running
    seguir = true;
    EXPECT_TRUE(esperar_hilos_desprendidos(std::chrono::seconds(5)));
    EXPECT_TRUE(terminado);
    // A job that throws must still count as finished.
    lanzar_hilo_desprendido([] { throw std::runtime_error("falla del trabajo"); });
    EXPECT_TRUE(esperar_hilos_desprendidos(std::chrono::seconds(5)));
}

}  // namespace
}  // namespace varnel
