#pragma once

#include "domain/tiempo/tiempo.h"

namespace varnel {

// Conversions between stored UTC moments and the business's local wall-clock time, for the
// layers that cannot reach a time zone data base themselves.
class IZonaHoraria {
public:
    virtual ~IZonaHoraria() = default;
    virtual FechaHoraLocal a_local(InstanteUtc momento) const = 0;
    virtual InstanteUtc a_utc(FechaHoraLocal momento) const = 0;
};

}  // namespace varnel
