#pragma once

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
// process open.
using LanzarEnHilo = std::function<void(std::function<void()>)>;

inline void lanzar_hilo_desprendido(std::function<void()> trabajo) { std::thread(std::move(trabajo)).detach(); }

}  // namespace varnel
