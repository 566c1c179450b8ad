#pragma once

#include <memory>

#include "domain/actualizaciones/manifiesto_version.h"
#include "ui/main_window/main_window_dependencias.h"

namespace varnel {

class Container;
class UpdateService;

// The main window's hooks that reach outside services: the header's weather, the About dialog's
// update search (with an update service only), the user menu's support upload and the installed
// version.
void agregar_ganchos_nube(DependenciasVentana& dependencias, Container& container);

// Builds the non-modal notice of `manifiesto` for a parent; it deletes itself when closed.
CrearAvisoActualizacion crear_aviso_actualizacion(std::shared_ptr<UpdateService> service, ManifiestoVersion manifiesto);

}  // namespace varnel
