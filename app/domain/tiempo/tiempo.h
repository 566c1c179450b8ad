#pragma once

#include <chrono>

namespace varnel {

// A stored moment: UTC, microsecond precision.
using InstanteUtc = std::chrono::sys_time<std::chrono::microseconds>;
// A wall-clock time in the business's local zone (no zone attached).
using FechaHoraLocal = std::chrono::local_time<std::chrono::microseconds>;

// Injectable source of the present moment.
class IReloj {
public:
    virtual ~IReloj() = default;
    virtual InstanteUtc ahora_utc() const = 0;
};

class RelojSistema : public IReloj {
public:
    InstanteUtc ahora_utc() const override {
        return std::chrono::time_point_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now());
    }
};

}  // namespace varnel
