#pragma once

#include "domain/tiempo/zona_horaria.h"

namespace varnel {

// The process's local zone (zona_local(): the machine's unless one was set).
class ZonaHorariaLocal final : public IZonaHoraria {
public:
    FechaHoraLocal a_local(InstanteUtc momento) const override;
    InstanteUtc a_utc(FechaHoraLocal momento) const override;
};

}  // namespace varnel
