/*
 * Turns calls from the settings screen into saved configuration, connection tests and prepared
 * fiscal operations. Calls that take a user check a permission before they touch the
 * configuration, a file or a client. Saves then follow one of two paths: `reemplazar_y_guardar`
 * swaps a whole section, while `editar_y_guardar` changes fields in place and undoes them if the
 * file cannot be written. Tests work from the saved settings, so a form must be saved before its
 * values are tested. The state shared by these calls is the `AppConfig` in `deps_`, read and
 * changed under the lock from `AppConfig::bloquear()`.
 */
#include "services/configuracion_service.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "log/log.h"
#include "services/guardado_config.h"

namespace varnel {

namespace {

// Turns a dependency left null into a `logic_error` that names it, so each port is demanded at the
// call that needs it and not at construction.
template <class T>
T& requerido(T* puerto, const char* nombre) {
    if (!puerto) throw std::logic_error(std::string("ConfiguracionService sin ") + nombre);
    return *puerto;
}

// Hands back a plain reference without taking a share of ownership, so it is valid only while the
// pointer in the dependencies still holds the object.
template <class T>
T& requerido(const std::shared_ptr<T>& puerto, const char* nombre) {
    return requerido(puerto.get(), nombre);
}

// The member pointer selects the section, and S is deduced from both it and `datos`, so pairing a
// section with the wrong struct does not compile. `datos` arrives by value and is moved on; the
// caller's own object is untouched.
template <class S>
void reemplazar_y_guardar(const DependenciasConfiguracion& deps, std::shared_ptr<S> AppConfig::*seccion, S datos) {
    reemplazar_seccion_y_guardar(requerido(deps.archivos, "archivos"), *deps.config, deps.config_path, seccion,
                                 std::move(datos));
}

// Runs `cambiar` on the shared object and rewrites the file, under the configuration lock; when
// the file cannot be written, `deshacer` restores what `cambiar` changed.
template <class Cambio, class Deshacer>
void editar_y_guardar(const DependenciasConfiguracion& deps, Cambio cambiar, Deshacer deshacer) {
    // Resolved before the lock and before `cambiar`, so a missing port throws with nothing
    // changed.
    auto& archivos = requerido(deps.archivos, "archivos");
    // Held through the change, the write and a possible rollback, so code that takes the same lock
    // does not meet a value that is about to be undone.
    auto lock = AppConfig::bloquear();
    // Runs outside the try: `deshacer` is called only once `cambiar` has finished, and relies on
    // the old values that `cambiar` recorded before overwriting them.
    cambiar(*deps.config);
    try {
        archivos.guardar_config(deps.config_path, *deps.config);
    } catch (...) {
        // The rollback still happens under the lock, and the bare `throw` passes on the original
        // exception with its type intact.
        deshacer(*deps.config);
        throw;
    }
}

// Strips blanks, tabs and line ends from both ends: "  5 " starts at 2, its last kept character is
// also at 2, and the length 2 - 2 + 1 gives "5".
std::string recortar(const std::string& texto) {
    const auto inicio = texto.find_first_not_of(" \t\r\n");
    // Empty or all-blank text has no first character to keep; without this return, `substr` would
    // get `npos` as its start and throw `out_of_range`.
    if (inicio == std::string::npos) return {};
    return texto.substr(inicio, texto.find_last_not_of(" \t\r\n") - inicio + 1);
}

// The lambda takes `unsigned char` because `std::toupper` is undefined for negative values, which
// bytes of accented text become where `char` is signed.
std::string mayusculas(std::string texto) {
    std::transform(texto.begin(), texto.end(), texto.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return texto;
}

// A point-of-sale number as the agency wrote it, or none when it is not a whole number.
std::optional<long long> numero_punto(const std::string& texto) {
    // After trimming, 1 to 9 digits are accepted and nothing else: " 0012 " gives 12, while "-3",
    // "4.0" and "" give none. The cap of 9 keeps the value at or below 999999999, so `stoll`
    // cannot overflow. The empty test is needed because `all_of` is true for an empty range and
    // `stoll` would then throw.
    const std::string limpio = recortar(texto);
    if (limpio.empty() || limpio.size() > 9 ||
        !std::all_of(limpio.begin(), limpio.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    return std::stoll(limpio);
}

// Goes from the cheapest check to the most specific: section enabled, access ticket, server state,
// then the configured point of sale. The first failure ends the test with an exception, so
// reaching the return means that every step passed.
std::string diagnosticar_arca(const DependenciasConfiguracion& deps) {
    const auto facturacion = deps.config->seccion(&AppConfig::facturacion);
    const EmpresaConfig empresa = deps.config->copia(&AppConfig::empresa);
    std::string ambiente;
    {
        // The block limits the lock to reading the section; it is released before the remote
        // calls, so a slow answer does not hold up other users of the configuration.
        auto lock = AppConfig::bloquear();
        if (!facturacion->habilitada)
            throw DatosInvalidosError("Habilitá y guardá la configuración de ARCA antes de probar.");
        // Copied while locked because the text is needed after the remote calls, when the section
        // may already have changed.
        ambiente = facturacion->ambiente;
    }
    auto sonda =
        requerido(deps.fabrica_diagnostico, "fabrica_diagnostico").crear_sonda_arca(facturacion, empresa.cuit);
    // The returned ticket is not used here; the call is made so that an authentication failure
    // reaches the caller before any query is sent.
    sonda->obtener_ticket();

    const EstadoServidoresArca estado = sonda->consultar_estado();
    // Each of the three must be exactly "OK"; an empty or different text in one of them is enough
    // to refuse.
    if (estado.app_server != "OK" || estado.db_server != "OK" || estado.auth_server != "OK")
        throw DatosInvalidosError("ARCA informa que alguno de sus servicios no está disponible.");

    const PuntosVentaArca respuesta = sonda->consultar_puntos_venta();
    // Reported errors end the test even if points were also returned. They are joined into one
    // message: codes 1 and 2 with messages a and b give "1: a; 2: b".
    if (!respuesta.errores.empty()) {
        std::string texto;
        for (const ErrorArca& e : respuesta.errores) {
            if (!texto.empty()) texto += "; ";
            texto += e.code + ": " + e.msg;
        }
        throw DatosInvalidosError(texto);
    }
    // Numbers are compared as integers, so "0003" matches a configured 3. An entry whose number
    // cannot be read yields an empty optional, which equals no number and is passed over.
    const auto punto = std::find_if(respuesta.puntos.begin(), respuesta.puntos.end(), [&](const PuntoVentaArca& p) {
        return numero_punto(p.nro) == static_cast<long long>(empresa.punto_venta_default);
    });
    // The end test must come first, since `punto` cannot be dereferenced when nothing matched. Any
    // `bloqueado` value other than "N" counts as unavailable.
    if (punto == respuesta.puntos.end() || punto->bloqueado != "N") {
        throw DatosInvalidosError("El punto de venta configurado no está disponible en ARCA.");
    }
    // An absent, blank or "null" date in any letter case passes as no date; any other text refuses
    // the point.
    const std::string baja = mayusculas(recortar(punto->fch_baja.value_or("")));
    if (!baja.empty() && baja != "NULL")
        throw DatosInvalidosError("El punto de venta configurado no está disponible en ARCA.");
    // Looks for the four letters anywhere in the uppercased text, so plain "CAE" passes while a
    // longer description containing "caea" is refused.
    if (mayusculas(punto->emision_tipo).find("CAEA") != std::string::npos)
        throw DatosInvalidosError("El punto configurado es de contingencia CAEA. Seleccioná uno principal CAE.");
    // `numero_punto` holds a value here because the search matched on it; using it also shows
    // "0003" as 3.
    return "ARCA " + ambiente + ": conexión y punto de venta " + std::to_string(*numero_punto(punto->nro)) +
           " verificados. No se emitieron comprobantes.";
}

// Proves more than a working token: the account that the token belongs to must equal the saved
// identifier, so a valid token of another account fails too.
std::string diagnosticar_mercado_pago(const DependenciasConfiguracion& deps) {
    const auto seccion = deps.config->seccion(&AppConfig::mercado_pago);
    std::string user_id;
    {
        // `user_id` is copied under the lock and compared later, which keeps the remote call
        // outside the lock.
        auto lock = AppConfig::bloquear();
        if (!seccion->habilitada) throw DatosInvalidosError("Habilitá y guardá Mercado Pago antes de probar.");
        user_id = seccion->user_id;
    }
    auto cliente = requerido(deps.fabrica_diagnostico, "fabrica_diagnostico").crear_cliente_mercado_pago(seccion);
    if (cliente->obtener_user_id() != user_id)
        throw DatosInvalidosError("El token no corresponde al identificador de cuenta guardado.");
    return "Cuenta de Mercado Pago autenticada. No se generaron cobros.";
}

// Success requires an actual weight from `leer_peso`; an error it throws goes straight to the
// caller and no text is returned.
std::string diagnosticar_balanza(const DependenciasConfiguracion& deps) {
    if (!deps.config->copia(&AppConfig::hardware).balanza.habilitada)
        throw DatosInvalidosError("La balanza está deshabilitada.");
    auto balanza = requerido(deps.fabrica_diagnostico, "fabrica_diagnostico").crear_balanza();
    return "Lectura real recibida: " + balanza->leer_peso().to_string() + " kg.";
}

// Serves both the printer and the drawer test. The printer must be enabled in either case, because
// the drawer is opened through it.
std::string diagnosticar_impresora(const DependenciasConfiguracion& deps, bool cajon) {
    const HardwareConfig hardware = deps.config->copia(&AppConfig::hardware);
    if (!hardware.impresora.habilitada)
        throw DatosInvalidosError("Habilitá la impresora y guardá su configuración.");
    auto impresora = requerido(deps.fabrica_diagnostico, "fabrica_diagnostico").crear_impresora();
    if (cajon) {
        // A drawer connected by another route is refused before the pulse, since this test can
        // reach it only through the printer.
        if (!hardware.cajon_monedero.habilitada || hardware.cajon_monedero.via != "impresora")
            throw DatosInvalidosError("Configurá el cajón conectado a la impresora.");
        impresora->abrir_cajon();
        return "Pulso enviado a la impresora. Verificá que el cajón se haya abierto.";
    }
    // `probar_conexion` reports failure as false; it becomes an exception here so that a returned
    // text means the connection opened.
    if (!impresora->probar_conexion()) throw DatosInvalidosError("No se pudo abrir la conexión con la impresora.");
    return "Conexión con la impresora abierta. Esto no confirma la salida de papel.";
}

// The provider's client over a section made of the typed token alone.
std::unique_ptr<IMercadoPagoClient> cliente_temporal(const DependenciasConfiguracion& deps,
                                                     const std::string& access_token) {
    // Built locally and never stored in the configuration, so a token can be tried before it is
    // saved. The section is handed over in a `shared_ptr`, which lets the client keep it after
    // this function returns.
    MercadoPagoConfig seccion;
    seccion.access_token = access_token;
    return requerido(deps.fabrica_diagnostico, "fabrica_diagnostico")
        .crear_cliente_mercado_pago(std::make_shared<const MercadoPagoConfig>(std::move(seccion)));
}

}  // namespace

// `config` and `autorizador` must not be null, and the fiscal calls need `arca_client` as well:
// they are dereferenced directly. The ports read through `requerido` may be null until a call
// needs them.
ConfiguracionService::ConfiguracionService(DependenciasConfiguracion dependencias)
    : deps_(std::move(dependencias)) {}

void ConfiguracionService::guardar_empresa(const Usuario& usuario, const EmpresaConfig& datos) {
    deps_.autorizador->requiere(usuario, permisos::CONFIGURACION_EMPRESA);
    // Taken before the assigned number is read and kept until the save ends, so the assignment
    // cannot change in between under the same lock.
    auto lock = AppConfig::bloquear();
    EmpresaConfig seccion = datos;
    // An assigned number of 0 counts as none: with 4 assigned and 7 sent, 4 is saved; with 0
    // assigned, 7 stays.
    if (const auto asignado = deps_.config->terminal->punto_venta_asignado; asignado && *asignado != 0)
        seccion.punto_venta_default = static_cast<int>(*asignado);
    reemplazar_y_guardar(deps_, &AppConfig::empresa, std::move(seccion));
}

void ConfiguracionService::guardar_hardware(const Usuario& usuario, const HardwareConfig& datos) {
    deps_.autorizador->requiere(usuario, permisos::CONFIGURACION_HARDWARE);
    reemplazar_y_guardar(deps_, &AppConfig::hardware, datos);
}

void ConfiguracionService::guardar_facturacion(const Usuario& usuario, const FacturacionConfig& datos) {
    deps_.autorizador->requiere(usuario, permisos::CONFIGURACION_FACTURACION);
    reemplazar_y_guardar(deps_, &AppConfig::facturacion, datos);
}

void ConfiguracionService::guardar_mercado_pago(const Usuario& usuario, const MercadoPagoConfig& datos) {
    deps_.autorizador->requiere(usuario, permisos::CONFIGURACION_MERCADO_PAGO);
    reemplazar_y_guardar(deps_, &AppConfig::mercado_pago, datos);
}

void ConfiguracionService::guardar_ticket(const Usuario& usuario, const TicketConfig& datos) {
    deps_.autorizador->requiere(usuario, permisos::CONFIGURACION_HARDWARE);
    reemplazar_y_guardar(deps_, &AppConfig::ticket, datos);
}

void ConfiguracionService::guardar_apariencia(const Usuario& usuario, const AparienciaConfig& datos) {
    deps_.autorizador->requiere(usuario, permisos::CONFIGURACION_APARIENCIA);
    reemplazar_y_guardar(deps_, &AppConfig::apariencia, datos);
}

void ConfiguracionService::guardar_stock(const Usuario& usuario, const StockConfig& datos) {
    deps_.autorizador->requiere(usuario, permisos::CONFIGURACION_APARIENCIA);
    reemplazar_y_guardar(deps_, &AppConfig::stock, datos);
}

void ConfiguracionService::guardar_margen(const Usuario& usuario, const MargenConfig& datos) {
    deps_.autorizador->requiere(usuario, permisos::CONFIGURACION_APARIENCIA);
    reemplazar_y_guardar(deps_, &AppConfig::margen, datos);
}

void ConfiguracionService::guardar_mesas(const Usuario& usuario, const MesasConfig& datos,
                                         const std::vector<Venta>& comandas_abiertas) {
    deps_.autorizador->requiere(usuario, permisos::CONFIGURACION_MESAS);
    // Covers both the check and the save, so the salon mode compared below is the one being
    // replaced. The open orders are the caller's snapshot, and the checks are only as current as
    // that list.
    auto lock = AppConfig::bloquear();
    if (!comandas_abiertas.empty()) {
        // Refuses only the step from on to off; with salon mode already off, open orders do not
        // block the save here.
        if (deps_.config->mesas->habilitado && !datos.habilitado) {
            throw DatosInvalidosError("Hay " + std::to_string(comandas_abiertas.size()) +
                                      " comanda(s) de mesa abiertas — cerralas (cobrar o anular) antes de apagar "
                                      "el modo salón.");
        }
        // Orders without a table number count as 0. With tables 3, none and 8 the highest is 8, so
        // a `cantidad` of 8 is accepted and 7 refused; with counter orders alone, the limit is 0.
        int mas_alta = 0;
        for (const Venta& comanda : comandas_abiertas) mas_alta = std::max(mas_alta, comanda.mesa_numero.value_or(0));
        if (datos.cantidad < mas_alta) {
            throw DatosInvalidosError("La mesa " + std::to_string(mas_alta) +
                                      " está ocupada — no se puede bajar la cantidad de mesas a " +
                                      std::to_string(datos.cantidad) + ".");
        }
    }
    reemplazar_y_guardar(deps_, &AppConfig::mesas, datos);
}

void ConfiguracionService::guardar_mozos(const Usuario& usuario, const MozosConfig& datos) {
    deps_.autorizador->requiere(usuario, permisos::CONFIGURACION_MESAS);
    reemplazar_y_guardar(deps_, &AppConfig::mozos, datos);
}

void ConfiguracionService::guardar_sync(const Usuario& usuario, bool habilitado, int intervalo_minutos) {
    deps_.autorizador->requiere(usuario, permisos::CONFIGURACION_APARIENCIA);
    // Both ends are allowed, 1 and 60; 0 and 61 are refused before anything changes.
    if (intervalo_minutos < 1 || intervalo_minutos > 60)
        throw DatosInvalidosError("El intervalo de sincronización debe estar entre 1 y 60 minutos");
    // Filled by the first lambda and read by the second, both through references, which works
    // because `editar_y_guardar` runs them before it returns.
    bool habilitado_antes = false;
    int intervalo_antes = 0;
    editar_y_guardar(
        deps_,
        [&](AppConfig& c) {
            // The old values are read under the lock, just before they are overwritten, so a
            // rollback restores what was really there.
            habilitado_antes = c.sync->habilitado;
            intervalo_antes = c.sync->intervalo_minutos;
            c.sync->habilitado = habilitado;
            c.sync->intervalo_minutos = intervalo_minutos;
        },
        [&](AppConfig& c) {
            c.sync->habilitado = habilitado_antes;
            c.sync->intervalo_minutos = intervalo_antes;
        });
}

std::string ConfiguracionService::guardar_logo_empresa(const Usuario& usuario, const std::string& ruta_origen) {
    deps_.autorizador->requiere(usuario, permisos::CONFIGURACION_EMPRESA);
    // The image is stored before the configuration names it; if this step throws, the configured
    // path has not been touched.
    requerido(deps_.archivos, "archivos").guardar_logo_color(ruta_origen, RUTA_LOGO_EMPRESA);
    std::string anterior;
    editar_y_guardar(
        deps_,
        [&](AppConfig& c) {
            anterior = c.empresa->logo_path;
            c.empresa->logo_path = RUTA_LOGO_EMPRESA;
        },
        [&](AppConfig& c) { c.empresa->logo_path = anterior; });
    return RUTA_LOGO_EMPRESA;
}

void ConfiguracionService::quitar_logo_empresa(const Usuario& usuario) {
    deps_.autorizador->requiere(usuario, permisos::CONFIGURACION_EMPRESA);
    // Kept outside the lambdas because it serves twice: to restore the path when the save fails,
    // and to decide afterwards which file to delete.
    std::string anterior;
    editar_y_guardar(
        deps_,
        [&](AppConfig& c) {
            anterior = c.empresa->logo_path;
            c.empresa->logo_path.clear();
        },
        [&](AppConfig& c) { c.empresa->logo_path = anterior; });
    // Reached only once the save has succeeded, so the saved configuration does not point to a
    // file that is then deleted. With no earlier logo there is nothing more to do.
    if (anterior.empty()) return;
    // Only the file this service writes is deleted: a path set by hand or by another writer may
    // name a picture of the user's own.
    if (std::filesystem::path(anterior).lexically_normal() !=
        std::filesystem::path(RUTA_LOGO_EMPRESA).lexically_normal()) {
        // The comparison is on normalized text, without looking at the disk:
        // "config/logo_empresa.png" matches the "./config/" form, but an absolute path to the same
        // file does not and is kept.
        log_info("El logo anterior {} no es el archivo del programa; no se borra.", anterior);
        return;
    }
    try {
        // `archivos` cannot be null here, as `editar_y_guardar` has already demanded it.
        deps_.archivos->borrar(anterior);
    } catch (const std::exception& e) {
        // The configuration no longer names the file; a file left behind harms nothing.
        log_warning("No se pudo borrar el logo anterior {}: {}", anterior, e.what());
    }
}

std::string ConfiguracionService::guardar_logo_ticket(const Usuario& usuario, const std::string& ruta_origen) {
    deps_.autorizador->requiere(usuario, permisos::CONFIGURACION_HARDWARE);
    requerido(deps_.archivos, "archivos").convertir_logo_a_bn(ruta_origen, RUTA_LOGO_TICKET);
    return RUTA_LOGO_TICKET;
}

std::vector<FilaOperacionFiscal> ConfiguracionService::listar_operaciones_fiscales(const Usuario& usuario) {
    deps_.autorizador->requiere(usuario, permisos::CONFIGURACION_FACTURACION);
    const auto listado = deps_.arca_client->capacidad<ICapacidadListadoFiscal>();
    // A missing register gives an empty list and not an error, so the caller cannot tell it from a
    // register without operations.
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
    // Captures neither `this` nor the user, so the function does not depend on this service's
    // lifetime. The permission was checked when it was prepared and is not checked again on each
    // call.
    return [recuperacion](const std::string& clave) { return recuperacion->recuperar_operacion(clave); };
}

EjecutorAjusteFiscal ConfiguracionService::preparar_ajuste_fiscal(const Usuario& usuario, const std::string& clase) {
    // Comes before the permission check because the permission depends on it: an unknown word
    // would otherwise be checked as "debito" below.
    if (clase != "credito" && clase != "debito") throw DatosInvalidosError("Tipo de ajuste fiscal inválido");
    deps_.autorizador->requiere(usuario, clase == "credito" ? permisos::FISCAL_NOTA_CREDITO
                                                            : permisos::FISCAL_NOTA_DEBITO);
    auto ajustes = deps_.arca_client->capacidad<ICapacidadAjustesFiscales>();
    if (!ajustes || !usuario.id) throw DatosInvalidosError("La emisión de notas no está disponible");
    // `clase` is fixed at preparation, so a function authorized for credit notes cannot issue
    // debit notes. The user's id is copied too, which ties each note to the user whose permission
    // was checked.
    return [ajustes, clase, usuario_id = usuario.id](const std::string& original_clave, const std::string& importe,
                                                    const std::string& motivo, const std::string& operacion_uuid) {
        return ajustes->emitir_ajuste(original_clave, clase, importe, motivo, operacion_uuid, usuario_id, false);
    };
}

ResolucionRechazo ConfiguracionService::preparar_resolucion_rechazo(const Usuario& usuario) {
    deps_.autorizador->requiere(usuario, permisos::FISCAL_RESOLVER_RECHAZO);
    auto resolucion = deps_.arca_client->capacidad<ICapacidadResolucionRechazo>();
    if (!resolucion || !usuario.id) throw DatosInvalidosError("No hay resolución de rechazos disponible");
    // The release is requested under the id captured here, that of the user who passed the
    // permission check, whoever later runs the function.
    return [resolucion, usuario_id = usuario.id](const std::string& clave) {
        return resolucion->resolver_rechazo(clave, usuario_id);
    };
}

std::string ConfiguracionService::diagnosticar_conexion(const Usuario& usuario, const std::string& dispositivo) {
    // Names that are not recognized fall to the hardware permission, so even they are checked
    // before the dispatch below.
    const char* permiso = dispositivo == "arca"           ? permisos::CONFIGURACION_FACTURACION
                          : dispositivo == "mercado_pago" ? permisos::CONFIGURACION_MERCADO_PAGO
                                                          : permisos::CONFIGURACION_HARDWARE;
    deps_.autorizador->requiere(usuario, permiso);
    if (dispositivo == "arca") return diagnosticar_arca(deps_);
    if (dispositivo == "mercado_pago") return diagnosticar_mercado_pago(deps_);
    if (dispositivo == "balanza") return diagnosticar_balanza(deps_);
    if (dispositivo == "impresora" || dispositivo == "cajon")
        return diagnosticar_impresora(deps_, dispositivo == "cajon");
    // An unrecognized name gets an ordinary text and no exception, so a returned string alone does
    // not prove that a device was tested.
    return "Esta prueba requiere interacción con el dispositivo.";
}

bool ConfiguracionService::probar_lector(const Usuario& usuario) {
    deps_.autorizador->requiere(usuario, permisos::CONFIGURACION_HARDWARE);
    // Uses the reader already held in the dependencies, unlike the tests above, which create a new
    // driver or client.
    return requerido(deps_.lector, "lector").probar_conexion();
}

std::vector<std::string> ConfiguracionService::listar_impresoras_windows() const {
    return requerido(deps_.impresoras_sistema, "impresoras_sistema").listar();
}

std::string ConfiguracionService::estado_impresora_windows(const std::string& nombre) const {
    return requerido(deps_.impresoras_sistema, "impresoras_sistema").estado(nombre);
}

std::string ConfiguracionService::detectar_mercado_pago_user_id(const Usuario& usuario,
                                                                const std::string& access_token) {
    deps_.autorizador->requiere(usuario, permisos::CONFIGURACION_MERCADO_PAGO);
    // The temporary client lives until the end of this statement, long enough for the answer to be
    // returned by value.
    return cliente_temporal(deps_, access_token)->obtener_user_id();
}

std::vector<PuntoDeVentaMercadoPago> ConfiguracionService::listar_puntos_de_venta_mercado_pago(
    const Usuario& usuario, const std::string& access_token) {
    deps_.autorizador->requiere(usuario, permisos::CONFIGURACION_MERCADO_PAGO);
    return cliente_temporal(deps_, access_token)->listar_puntos_de_venta();
}

std::string ConfiguracionService::generar_clave_privada_arca(const Usuario& usuario) {
    deps_.autorizador->requiere(usuario, permisos::CONFIGURACION_FACTURACION);
    // Read from the saved section, so a path typed in the form but not yet saved has no effect on
    // where the key goes.
    const std::string destino = deps_.config->copia(&AppConfig::facturacion).clave_privada_path;
    requerido(deps_.claves_arca, "claves_arca").generar_clave_privada(destino);
    // Only the returned text gets the platform's separators, backslashes on Windows; the path in
    // the configuration stays as it was.
    return std::filesystem::path(destino).make_preferred().string();
}

std::string ConfiguracionService::generar_csr_arca(const Usuario& usuario, const std::string& alias) {
    deps_.autorizador->requiere(usuario, permisos::CONFIGURACION_FACTURACION);
    auto& claves = requerido(deps_.claves_arca, "claves_arca");
    const std::string ruta = deps_.config->copia(&AppConfig::facturacion).clave_privada_path;
    // Checked first so that a missing key gives the user a clear instruction before the request is
    // attempted.
    if (!claves.existe(ruta))
        throw DatosInvalidosError("Todavía no generaste la clave privada — generala primero.");
    // The tax number and company name come from the saved company section, so they must be saved
    // before the request is generated; only `alias` comes from the caller.
    const EmpresaConfig empresa = deps_.config->copia(&AppConfig::empresa);
    return claves.generar_csr(ruta, empresa.cuit, empresa.razon_social, alias);
}

}  // namespace varnel
