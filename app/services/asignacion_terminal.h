#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "domain/config/app_config.h"
#include "domain/portal/opcion_punto_venta.h"
#include "domain/ports/archivos_configuracion.h"
#include "domain/sync/sync_client.h"

namespace varnel {

// This terminal's own choice of a point of sale and depot among those the cloud service offers,
// for a backup restored as a new terminal. Both run on the user-interface thread.
namespace asignacion_terminal {

// The cloud's options in the order received. SyncNoDisponibleError without a client or a token
// (no call is made), when the cloud fails or refuses, and when it offers none.
std::vector<OpcionPuntoVenta> listar_opciones(ISyncClient* client, const std::optional<std::string>& token);

// Reserves `opcion` in the cloud, then puts what was reserved in the section `terminal` and in
// `empresa.punto_venta_default` and rewrites the configuration file at `ruta`, all under the
// configuration lock. A refusal of the cloud (SyncNoDisponibleError, with its own text on a 409)
// saves nothing; a file that cannot be written leaves both sections as they were. Gives the
// section `terminal` saved.
TerminalConfig asignar(ISyncClient* client, const std::optional<std::string>& token, AppConfig& config,
                       const std::filesystem::path& ruta, IArchivosConfiguracion& archivos,
                       const OpcionPuntoVenta& opcion);

}  // namespace asignacion_terminal
}  // namespace varnel
