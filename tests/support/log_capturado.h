/*
 * Swaps spdlog's default logger for one that writes to an in-memory ring, so a test can read back
 * what was logged through the default logger.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

namespace varnel::pruebas {

// Captures every log line, from trace up, as "<level> <message>" while it lives; the earlier
// default logger comes back afterwards.
class LogCapturado {
public:
    // The previous logger is taken in the initialiser list, before the body replaces it. The ring
    // holds 64 messages: a 65th pushes out the oldest.
    LogCapturado()
        : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64)),
          anterior_(spdlog::default_logger()) {
        auto logger = std::make_shared<spdlog::logger>("prueba", sink_);
        // A new spdlog logger starts at info, which would drop trace and debug lines.
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(std::move(logger));
    }
    ~LogCapturado() { spdlog::set_default_logger(anterior_); }
    LogCapturado(const LogCapturado&) = delete;
    LogCapturado& operator=(const LogCapturado&) = delete;

    std::vector<std::string> lineas() const {
        std::vector<std::string> r;
        for (const auto& msg : sink_->last_raw()) {
            const auto nivel = spdlog::level::to_string_view(msg.level);
            // Built from pointer and length, since a string view need not end in a null.
            r.push_back(std::string(nivel.data(), nivel.size()) + " " +
                        std::string(msg.payload.data(), msg.payload.size()));
        }
        return r;
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
    std::shared_ptr<spdlog::logger> anterior_;
};

}  // namespace varnel::pruebas
