#include "services/configuracion_service.h"

#include <utility>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"

namespace varnel {

ConfiguracionService::ConfiguracionService(DependenciasConfiguracion dependencias)
    : deps_(std::move(dependencias)) {}

std::vector<FilaOperacionFiscal> ConfiguracionService::listar_operaciones_fiscales(const Usuario& usuario) {
    deps_.autorizador->requiere(usuario, permisos::CONFIGURACION_FACTURACION);
    const auto listado = deps_.arca_client->capacidad<ICapacidadListadoFiscal>();
    if (!listado) return {};
    return listado->listar_operaciones();
}

DocumentoFiscal ConfiguracionService::obtener_documento_fiscal(const Usuario& usuario, const std::string& clave) {
    deps_.autorizador->requiere(usuario, permisos::CONFIGURACION_FACTURACION);
    const auto documentos = deps_.arca_client->capacidad<ICapacidadDocumentoFiscal>();
    if (!documentos) throw DatosInvalidosError("No hay registro fiscal disponible");
    return documentos->documento_fiscal(clave);
}

ConsultaFiscal ConfiguracionService::preparar_consulta_fiscal(const Usuario& usuario) {
    deps_.autorizador->requiere(usuario, permisos::CONFIGURACION_FACTURACION);
    auto recuperacion = deps_.arca_client->capacidad<ICapacidadRecuperacion>();
    if (!recuperacion) throw DatosInvalidosError("La facturación ARCA no está habilitada");
    return [recuperacion](const std::string& clave) { return recuperacion->recuperar_operacion(clave); };
}

EjecutorAjusteFiscal ConfiguracionService::preparar_ajuste_fiscal(const Usuario& usuario, const std::string& clase) {
    if (clase != "credito" && clase != "debito") throw DatosInvalidosError("Tipo de ajuste fiscal inválido");
    deps_.autorizador->requiere(usuario, clase == "credito" ? permisos::FISCAL_NOTA_CREDITO
                                                            : permisos::FISCAL_NOTA_DEBITO);
    auto ajustes = deps_.arca_client->capacidad<ICapacidadAjustesFiscales>();
    if (!ajustes || !usuario.id) throw DatosInvalidosError("La emisión de notas no está disponible");
    return [ajustes, clase, usuario_id = usuario.id](const std::string& original_clave, const std::string& importe,
                                                    const std::string& motivo, const std::string& operacion_uuid) {
        return ajustes->emitir_ajuste(original_clave, clase, importe, motivo, operacion_uuid, usuario_id, false);
    };
}

ResolucionRechazo ConfiguracionService::preparar_resolucion_rechazo(const Usuario& usuario) {
    deps_.autorizador->requiere(usuario, permisos::FISCAL_RESOLVER_RECHAZO);
    auto resolucion = deps_.arca_client->capacidad<ICapacidadResolucionRechazo>();
    if (!resolucion || !usuario.id) throw DatosInvalidosError("No hay resolución de rechazos disponible");
    return [resolucion, usuario_id = usuario.id](const std::string& clave) {
        return resolucion->resolver_rechazo(clave, usuario_id);
    };
}

}  // namespace varnel
