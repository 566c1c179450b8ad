#include "infrastructure/persistence/prioridad_baja.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace varnel {
namespace {

#if defined(__linux__)
// The thread that lowers its priority gets nice 10 and the lowest normal disk priority; the others
// keep theirs.
TEST(PrioridadBajaTest, SoloElHiloQueLaBajaQuedaConPrioridadBaja) {
    const auto ioprio = [] {
        return static_cast<int>(::syscall(SYS_ioprio_get, 1, static_cast<int>(::syscall(SYS_gettid))));
    };
    const auto nice = [] { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))); };
    const int nice_antes = nice();
    const int ioprio_antes = ioprio();
    int nice_hilo = 0;
    int prioridad_disco = 0;
    std::thread hilo([&] {
        bajar_prioridad_del_hilo();
        nice_hilo = nice();
        prioridad_disco = ioprio();
    });
    hilo.join();
    EXPECT_EQ(nice_hilo, std::max(nice_antes, 10));
    EXPECT_EQ(prioridad_disco, (2 << 13) | 7);  // best effort, level 7
    EXPECT_EQ(nice(), nice_antes);
    EXPECT_EQ(ioprio(), ioprio_antes);
}
#endif

}  // namespace
}  // namespace varnel
