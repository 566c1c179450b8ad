#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "domain/config/app_config.h"
#include "domain/exceptions/errores.h"
#include "domain/hardware/balanza.h"
#include "domain/value_objects/decimal.h"

namespace varnel {

// A serial port that could not be opened or read; the message carries the port's own
// description of the failure.
class ErrorPuertoSerie : public DomainError {
public:
    using DomainError::DomainError;
};

// One weight frame as the scale sent it.
struct LecturaBalanza {
    Decimal peso{};
    bool estable = false;

    friend bool operator==(const LecturaBalanza&, const LecturaBalanza&) = default;
};

// A Toledo scale on a serial port, sending continuous ASCII frames ("S+001.234kg" CR; "U" when
// the weight is moving). Reads the port name from the shared configuration at every call and
// keeps no port open between calls.
class SerialBalanzaToledo final : public IBalanza {
public:
    explicit SerialBalanzaToledo(std::shared_ptr<AppConfig> config);

    // The first stable weight, as sent (negatives too). Opens the port at 9600 8N1 without flow
    // control; each frame is read until CR or until `timeout` passes without one; the deadline
    // (now + `timeout`, monotonic) is tested between frames. BalanzaTimeoutError when no
    // stable frame came in time or a read brought nothing; ErrorPuertoSerie when the port
    // cannot be opened or read. The port is closed in every case.
    Decimal leer_peso(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) override;
    // Whether the configured port opens; a failure is logged as a warning, never raised.
    bool probar_conexion() override;

    // A frame read as a weight, or none for noise, partial frames, lower-case or other first
    // letters and unreadable numbers.
    static std::optional<LecturaBalanza> _parsear_trama(std::string_view bytes);

private:
    std::string puerto() const;

    std::shared_ptr<AppConfig> config_;
};

// Seconds always with their decimal point: 3000 ms "3.0", 1500 ms "1.5", 250 ms "0.25".
std::string texto_segundos(std::chrono::milliseconds tiempo);

}  // namespace varnel
