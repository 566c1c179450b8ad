#include "infrastructure/persistence/prioridad_baja.h"

#if defined(__linux__)
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace varnel {

#if defined(__linux__)
namespace {
constexpr int NICE_BAJO = 10;
}
#endif

void bajar_prioridad_del_hilo() noexcept {
#if defined(__linux__)
    const auto hilo = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int actual = ::getpriority(PRIO_PROCESS, hilo);
    if (errno == 0 && actual < NICE_BAJO) ::setpriority(PRIO_PROCESS, hilo, NICE_BAJO);
    // ioprio_set(IOPRIO_WHO_PROCESS, thread, IOPRIO_PRIO_VALUE(IOPRIO_CLASS_BE, 7)), the lowest
    // level of the normal class (glibc has no wrapper). Not the idle class: on a busy disk it
    // would keep the copy waiting for seconds at a time.
    constexpr int QUIEN_PROCESO = 1;
    constexpr int CLASE_NORMAL = 2;
    constexpr int NIVEL_MAS_BAJO = 7;
    constexpr int DESPLAZAMIENTO_CLASE = 13;
    ::syscall(SYS_ioprio_set, QUIEN_PROCESO, static_cast<int>(hilo), (CLASE_NORMAL << DESPLAZAMIENTO_CLASE) | NIVEL_MAS_BAJO);
#endif
}

}  // namespace varnel
