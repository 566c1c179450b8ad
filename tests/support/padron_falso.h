/*
 * The test and the lookup meet through one mutex and one condition variable. A lookup logs its
 * CUIT, counts itself as in progress and sleeps while the gate is closed. A test can therefore
 * close the gate, start the lookup on another thread, wait for it to arrive and change the answer
 * before opening the gate.
 */
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "domain/padron/padron_client.h"

namespace varnel::pruebas {

// Registry port for tests: records every CUIT asked for and answers `respuesta`. With
// `bloquear()` each lookup waits until `soltar()`.
class PadronFalso final : public IPadronClient {
public:
    std::optional<DatosPadron> consultar(const std::string& cuit) noexcept override {
        std::unique_lock lock(mutex_);
        consultas_.push_back(cuit);
        ++en_curso_;
        cambio_.notify_all();
        cambio_.wait(lock, [this] { return !bloqueado_; });
        --en_curso_;
        cambio_.notify_all();
        // Read after the wait, so an answer set while the lookup was held is the one returned.
        return respuesta_;
    }

    void responder(std::optional<DatosPadron> respuesta) {
        std::lock_guard lock(mutex_);
        respuesta_ = std::move(respuesta);
    }
    void bloquear() {
        std::lock_guard lock(mutex_);
        bloqueado_ = true;
    }
    void soltar() {
        std::lock_guard lock(mutex_);
        bloqueado_ = false;
        cambio_.notify_all();
    }
    // Waits until a lookup is inside the port.
    void esperar_consulta_en_curso() {
        std::unique_lock lock(mutex_);
        // With the gate open the count rises and falls under one hold of the mutex, so only a held
        // lookup ends this wait.
        cambio_.wait(lock, [this] { return en_curso_ > 0; });
    }
    std::vector<std::string> consultas() {
        std::lock_guard lock(mutex_);
        return consultas_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cambio_;
    std::optional<DatosPadron> respuesta_;
    std::vector<std::string> consultas_;
    bool bloqueado_ = false;
    int en_curso_ = 0;
};

}  // namespace varnel::pruebas
