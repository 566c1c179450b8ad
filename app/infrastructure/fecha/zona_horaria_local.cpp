/*
 * Forwards both conversions to the free functions, so each call uses the default zone in force at
 * that moment.
 */
#include "infrastructure/fecha/zona_horaria_local.h"

#include "infrastructure/fecha/fecha.h"

namespace varnel {

FechaHoraLocal ZonaHorariaLocal::a_local(InstanteUtc momento) const { return varnel::a_local(momento); }

InstanteUtc ZonaHorariaLocal::a_utc(FechaHoraLocal momento) const { return varnel::a_utc(momento); }

}  // namespace varnel
