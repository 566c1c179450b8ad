#pragma once

#include "domain/entities/usuario.h"
#include "ui/views/facturacion/monitor_fiscal_dialog.h"

class QWidget;

namespace varnel {

class ConfiguracionService;

// The monitor's functions over the settings service, acting as `usuario`: the listing, the query
// prepared beforehand (`consulta`), and notes, documents and series release, each prepared with
// its own permission check when the monitor asks for it.
AccionesMonitorFiscal acciones_monitor_fiscal(ConfiguracionService& servicio, const Usuario& usuario,
                                              ConsultaMonitorFiscal consulta);

// Opens the fiscal monitor modally once the query is prepared (its permission and the client's
// recovery checked), with the environment in capitals, " · CUIT " and the tax id as context; a
// refusal at any step is a warning titled "Monitor fiscal".
void abrir_monitor_fiscal(ConfiguracionService& servicio, const Usuario& usuario, QWidget* parent);

}  // namespace varnel
