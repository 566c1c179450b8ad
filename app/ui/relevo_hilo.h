#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <QObject>

namespace varnel {

// Hands the results of worker threads to an object of the user-interface thread. After
// `soltar()` nothing more is queued; what was queued for an object that is then destroyed is
// dropped by the toolkit. Workers keep it through a shared pointer.
class RelevoHilo {
public:
    explicit RelevoHilo(QObject* destino) : destino_(destino) {}

    // Called by the owner before its destruction; waits for a delivery being queued.
    void soltar() {
        std::lock_guard lock(mutex_);
        destino_ = nullptr;
    }

    // Queues `entrega` to run on the target's thread, unless released.
    void entregar(std::function<void()> entrega) {
        std::lock_guard lock(mutex_);
        if (destino_ != nullptr) QMetaObject::invokeMethod(destino_, std::move(entrega), Qt::QueuedConnection);
    }

private:
    std::mutex mutex_;
    QObject* destino_;
};

// Starts a worker; the default runs it on a new detached thread, which never holds the
// process open. The shutdown waits a bounded time for those still running.
using LanzarEnHilo = std::function<void(std::function<void()>)>;

namespace detalle_hilos {
struct Registro {
    std::mutex mutex;
    std::condition_variable terminado;
    int activos = 0;
};
inline Registro& registro() {
    static Registro* r = new Registro;  // never destroyed: workers may outlive static teardown
    return *r;
}
}  // namespace detalle_hilos

inline void lanzar_hilo_desprendido(std::function<void()> trabajo) {
    auto& r = detalle_hilos::registro();
    {
        std::lock_guard lock(r.mutex);
        ++r.activos;
    }
    std::thread([trabajo = std::move(trabajo), &r] {
        try {
            trabajo();
        } catch (...) {
        }
        std::lock_guard lock(r.mutex);
        --r.activos;
        r.terminado.notify_all();
    }).detach();
}

// Waits up to `limite` for the detached workers to end; true when none is left.
inline bool esperar_hilos_desprendidos(std::chrono::milliseconds limite) {
    auto& r = detalle_hilos::registro();
    std::unique_lock lock(r.mutex);
    return r.terminado.wait_for(lock, limite, [&r] { return r.activos == 0; });
}

}  // namespace varnel
