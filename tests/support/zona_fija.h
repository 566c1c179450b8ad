#pragma once

#include <chrono>

#include "domain/tiempo/zona_horaria.h"

namespace varnel::pruebas {

// A time zone at a fixed offset from UTC (Argentina's -03:00 by default), whatever the machine's.
class ZonaFija final : public IZonaHoraria {
public:
    explicit ZonaFija(std::chrono::minutes desfase = std::chrono::hours(-3)) : desfase_(desfase) {}
    FechaHoraLocal a_local(InstanteUtc momento) const override {
        return FechaHoraLocal(momento.time_since_epoch() + desfase_);
    }
    InstanteUtc a_utc(FechaHoraLocal momento) const override {
        return InstanteUtc(momento.time_since_epoch() - desfase_);
    }

private:
    std::chrono::minutes desfase_;
};

}  // namespace varnel::pruebas
