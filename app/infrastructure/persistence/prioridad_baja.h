#pragma once

namespace varnel {

// Lowers the calling thread's processor priority (nice 10) and its disk priority (the
// lowest level of the normal class)
// for a long task that must not slow the counter down; for a thread of its own, since an ordinary
// process cannot raise its priority back. Best effort: nothing happens where the system has no
// such setting or refuses it.
void bajar_prioridad_del_hilo() noexcept;

}  // namespace varnel
