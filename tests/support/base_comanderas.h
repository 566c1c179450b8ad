#pragma once

#include <memory>

#include "infrastructure/hardware/impresoras_spooler.h"
#include "infrastructure/persistence/bootstrap.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/repositories/sql_autorizacion_repository.h"
#include "infrastructure/repositories/sql_comandera_repository.h"
#include "infrastructure/repositories/sql_usuario_repository.h"
#include "services/autorizacion.h"
#include "services/comandera_service.h"
#include "support/base_temporal.h"
#include "support/carpeta_temporal.h"
#include "support/impresora_archivo.h"
#include "support/usuario_de_rol.h"

namespace varnel::pruebas {

// A migrated data base seeded as at start-up, with an administrator and a cashier (who lacks
// "configuracion.mesas"), the stations' repository on one context and a file spooler that knows
// the printers "Cocina 1" and "Barra". The test picks the kitchen printer of the service.
class BaseComanderas {
public:
    BaseComanderas() {
        sembrar_roles_y_permisos_por_defecto(*ctx);
        admin = usuario_de_rol(*ctx, usuarios, "admin", "Administrador");
        cajero = usuario_de_rol(*ctx, usuarios, "caja", "Cajero");
    }

    DependenciasComanderaService dependencias(IComanderaImpresora& impresora) {
        return {.comandera_repo = comanderas,
                .impresora_comandera = impresora,
                .autorizador = autorizador,
                .unit_of_work = uow,
                .impresoras_sistema = impresoras};
    }

    BaseTemporal base;
    std::unique_ptr<Contexto> ctx = base.contexto();
    CarpetaTemporal carpeta;
    ImpresoraArchivo cola{carpeta.ruta(), {"Cocina 1", "Barra"}};
    ImpresorasSpooler impresoras{cola};
    SqlUsuarioRepository usuarios{*ctx};
    SqlAutorizacionRepository autorizacion{*ctx};
    SqlComanderaRepository comanderas{*ctx};
    SqlUnitOfWork uow{*ctx};
    Autorizador autorizador{autorizacion};
    Usuario admin, cajero;
};

}  // namespace varnel::pruebas
