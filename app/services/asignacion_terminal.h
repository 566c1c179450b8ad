#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "domain/config/app_config.h"
#include "domain/portal/opcion_punto_venta.h"
#include "domain/ports/archivos_configuracion.h"
#include "domain/sync/sync_client.h"

namespace varnel::asignacion_terminal {

inline constexpr const char* MENSAJE_SIN_NUBE =
    "Esta PC no inició sesión en la cuenta del negocio en la nube, o no hay un servidor del portal configurado.";
inline constexpr const char* MENSAJE_SIN_OPCIONES =
    "El portal no tiene puntos de venta y depósitos creados para esta cuenta.";

// The points of sale with their depots that the cloud service offers this terminal, in the
// order received. SyncNoDisponibleError without a client or a token (no call is made), for an
// empty list, and for the client's own failures (passed on unchanged).
std::vector<OpcionPuntoVenta> listar_opciones(ISyncClient* client, const std::optional<std::string>& token);

// Reserves `opcion` in the cloud service, then stores the assignment: the section `terminal`
// (point of sale and depot from the answer, else from the option; sharing settings cleared) and
// `empresa.punto_venta_default`, both replaced and the configuration file rewritten under the
// configuration lock. Nothing is saved when the reservation fails (SyncNoDisponibleError passed
// on) or the file cannot be written (memory keeps the old sections).
void asignar(ISyncClient* client, const std::optional<std::string>& token, AppConfig& config,
             const std::filesystem::path& config_path, IArchivosConfiguracion& archivos,
             const OpcionPuntoVenta& opcion);

}  // namespace varnel::asignacion_terminal
