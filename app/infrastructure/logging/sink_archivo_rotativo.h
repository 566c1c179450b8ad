#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include <spdlog/sinks/base_sink.h>

namespace varnel {

// File sink of the program's log: "tolvek.log" in its folder, rotated when it would pass
// `tamano_maximo` bytes to "tolvek.<date>_<time>.log", rotated files older than `retencion`
// (by modification time) deleted at start and at every rotation. Each line is one append, under
// the sink's lock, so lines of different threads never mix. A failed write is reported once on
// the standard error stream and never reaches the caller.
class SinkArchivoRotativo final : public spdlog::sinks::base_sink<std::mutex> {
public:
    static constexpr const char* NOMBRE_ACTUAL = "tolvek.log";

    SinkArchivoRotativo(std::filesystem::path directorio, uintmax_t tamano_maximo,
                        std::chrono::seconds retencion);
    ~SinkArchivoRotativo() override;

    SinkArchivoRotativo(const SinkArchivoRotativo&) = delete;
    SinkArchivoRotativo& operator=(const SinkArchivoRotativo&) = delete;

    // Whether `nombre` is one of the program's rotated log files.
    static bool es_rotado(const std::string& nombre);

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    bool abrir();
    void cerrar();
    void rotar();
    void purgar();
    void avisar_fallo(const std::string& que);

    std::filesystem::path directorio_;
    std::filesystem::path actual_;
    uintmax_t tamano_maximo_;
    std::chrono::seconds retencion_;
    int fd_ = -1;
    uintmax_t tamano_ = 0;
    bool fallo_avisado_ = false;
};

}  // namespace varnel
