/*
 * Keeps customer records by checking and normalising form data, copying it onto the entity and
 * saving it, with the permission check, the load and the save inside one transaction. Creation and
 * ordinary edits run the validation before the copy, so what reaches the entity is already trimmed
 * and has its document type derived. The system final consumer follows a narrower path: an edit
 * changes its discount cap and nothing else, and a change of state is refused. The registry lookup
 * stands apart, as it uses neither the repository nor the transaction.
 */
#include "services/cliente_service.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "domain/texto.h"
#include "domain/value_objects/cuit.h"
#include "domain/value_objects/precision_numerica.h"

namespace varnel {

namespace {

// Compares with '0' and '9' directly, so the locale plays no part. "12.345.678" becomes
// "12345678", whose 8 digits `validar` then takes as a DNI.
std::string solo_digitos(const std::string& texto) {
    std::string digitos;
    for (const char c : texto) {
        if (c >= '0' && c <= '9') digitos += c;
    }
    return digitos;
}

// A field holding nothing but blanks becomes absent, so the stored customer has one way of saying
// "no value".
void recortar_opcional(std::optional<std::string>& campo) {
    if (!campo) return;
    std::string limpio = recortar(*campo);
    if (limpio.empty()) {
        campo.reset();
    } else {
        *campo = std::move(limpio);
    }
}

// Both ends are accepted: 0 and 100 pass, 100.01 throws. `actualizar` calls it directly for the
// system final consumer, which skips `validar`.
void validar_tope(const Decimal& tope) {
    if (tope < Decimal(0) || tope > Decimal(100)) {
        throw DatosInvalidosError("El tope de descuento debe estar entre 0 y 100");
    }
}

// The refusal of `Cuit` for these digits, or none when they pass the check digit.
std::optional<std::string> falla_cuit(const std::string& digitos) {
    // The constructor is the check and the object is dropped at once. Exceptions other than
    // `std::invalid_argument` pass through to the caller.
    try {
        const Cuit cuit(digitos);
        return std::nullopt;
    } catch (const std::invalid_argument& e) {
        return std::string(e.what());
    }
}

std::string no_existe(int64_t cliente_id) { return "El cliente " + std::to_string(cliente_id) + " no existe"; }

// Copies every field of the checked data onto the customer; flags of state are left alone.
void aplicar(Cliente& c, const DatosCliente& d) {
    c.razon_social = d.razon_social;
    c.condicion_iva = d.condicion_iva;
    c.tipo_doc = d.tipo_doc;
    c.nro_doc = d.nro_doc;
    c.email = d.email;
    c.telefono = d.telefono;
    c.direccion = d.direccion;
    c.limite_credito = d.limite_credito;
    c.vende_a_cuenta_corriente = d.vende_a_cuenta_corriente;
    // An edit without a code keeps the stored one; on creation the field stays empty and `crear`
    // fills it afterwards.
    if (d.codigo) c.codigo = d.codigo;
    c.nombre_fantasia = d.nombre_fantasia;
    c.localidad = d.localidad;
    c.provincia = d.provincia;
    c.codigo_postal = d.codigo_postal;
    c.tope_descuento = d.tope_descuento;
}

}  // namespace

ClienteService::ClienteService(IClienteRepository& cliente_repo, IUnitOfWork& unit_of_work,
                               std::shared_ptr<IPadronClient> padron_client, Autorizador& autorizador)
    : clientes_(cliente_repo), uow_(unit_of_work), padron_(std::move(padron_client)), autorizador_(autorizador) {}

std::vector<Cliente> ClienteService::listar(const Usuario& usuario_actual, const std::string& texto) {
    // In a transaction, so that a supervisor authorisation's record is committed.
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario_actual, permisos::CLIENTES_VER);
        return es_blanco(texto) ? clientes_.listar_todos() : clientes_.buscar_por_texto(texto);
    });
}

std::optional<DatosPadron> ClienteService::consultar_padron(const std::string& documento) {
    if (!padron_) return std::nullopt;
    return consultar_padron_en(*padron_, documento);
}

std::optional<DatosPadron> ClienteService::consultar_padron_en(IPadronClient& padron,
                                                               const std::string& documento) noexcept {
    // The function is `noexcept`, so an exception leaving it would end the program. The catch-all
    // turns a failure of the port into the same "none" as an invalid document.
    try {
        const std::string digitos = solo_digitos(documento);
        if (digitos.size() != 11) return std::nullopt;
        if (falla_cuit(digitos)) return std::nullopt;
        return padron.consultar(digitos);
    } catch (...) {
        return std::nullopt;
    }
}

std::string ClienteService::proximo_codigo() { return clientes_.proximo_codigo(); }

void ClienteService::validar(DatosCliente& d) {
    // Compared on the trimmed text because the fields are not normalised until the next step;
    // blanks around the reserved code make no difference.
    if (d.codigo && recortar(*d.codigo) == CODIGO_CONSUMIDOR_FINAL_LEGADO) {
        throw DatosInvalidosError("El código de Consumidor Final está reservado al sistema.");
    }
    // The list holds pointers, so the trimming changes the fields of `d` itself and not copies.
    for (auto* campo : {&d.codigo, &d.nombre_fantasia, &d.email, &d.telefono, &d.direccion, &d.localidad,
                        &d.provincia, &d.codigo_postal}) {
        recortar_opcional(*campo);
    }
    if (d.limite_credito) exigir_decimal(*d.limite_credito, PRECISION_MONTO, "El límite de crédito");
    validar_tope(d.tope_descuento);

    // The number of digits decides the type, and the `tipo_doc` that came in is overwritten. Text
    // without a single digit counts as no document.
    const std::string digitos = solo_digitos(d.nro_doc.value_or(""));
    if (digitos.empty()) {
        d.tipo_doc = "DNI";
        d.nro_doc.reset();
    } else if (digitos.size() == 11) {
        if (auto falla = falla_cuit(digitos)) throw DatosInvalidosError("CUIT inválido: " + *falla);
        d.tipo_doc = "CUIT";
        d.nro_doc = digitos;
    } else if (digitos.size() == 7 || digitos.size() == 8) {
        d.tipo_doc = "DNI";
        d.nro_doc = digitos;
    } else {
        throw DatosInvalidosError("El documento debe ser un CUIT de 11 dígitos o un DNI de 7 u 8 dígitos");
    }

    // Must follow the derivation above, since it reads the type just set: an 8-digit document with
    // MONOTRIBUTISTA is refused here.
    const bool requiere_cuit =
        d.condicion_iva == CondicionIva::RESPONSABLE_INSCRIPTO || d.condicion_iva == CondicionIva::MONOTRIBUTISTA;
    if (requiere_cuit && d.tipo_doc != "CUIT") {
        throw DatosInvalidosError("Un cliente Responsable Inscripto o Monotributista requiere CUIT");
    }
}

Cliente ClienteService::crear(const Usuario& usuario_actual, DatosCliente datos) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario_actual, permisos::CLIENTES_CREAR);
        validar(datos);
        Cliente cliente;
        aplicar(cliente, datos);
        // Asked for after validation and inside the transaction, so a refused form does not
        // request a code.
        if (!cliente.codigo) cliente.codigo = clientes_.proximo_codigo();
        // `aplicar` does not touch the state flags, so creation sets them: a new customer starts
        // active, not the default and not the system one.
        cliente.activo = true;
        cliente.es_predeterminado = false;
        cliente.consumidor_final_sistema = false;
        return clientes_.guardar(cliente);
    });
}

Cliente ClienteService::actualizar(const Usuario& usuario_actual, int64_t cliente_id, DatosCliente datos) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario_actual, permisos::CLIENTES_EDITAR);
        Cliente cliente = cargar(cliente_id);
        // For the system customer the remaining form fields are ignored without an error, and just
        // the cap is validated.
        if (cliente.es_consumidor_final_sistema()) {
            validar_tope(datos.tope_descuento);
            cliente.tope_descuento = datos.tope_descuento;
        } else {
            validar(datos);
            aplicar(cliente, datos);
        }
        return clientes_.guardar(cliente);
    });
}

std::optional<Cliente> ClienteService::obtener_predeterminado() {
    std::optional<Cliente> cliente = clientes_.obtener_predeterminado();
    // The mark itself stays stored, so a default customer that is reactivated is the default
    // again.
    if (cliente && !cliente->activo) return std::nullopt;
    return cliente;
}

Cliente ClienteService::marcar_predeterminado(const Usuario& usuario_actual, int64_t cliente_id) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario_actual, permisos::CLIENTES_EDITAR);
        Cliente cliente = cargar(cliente_id);
        // Runs even when the chosen customer already has the mark, so a second marked customer
        // would be cleared too. Comparing ids keeps the chosen one out of the loop's writes.
        for (Cliente& otro : clientes_.listar_todos()) {
            if (otro.es_predeterminado && otro.id != cliente.id) {
                otro.es_predeterminado = false;
                clientes_.guardar(otro);
            }
        }
        if (cliente.es_predeterminado) return cliente;
        cliente.es_predeterminado = true;
        return clientes_.guardar(cliente);
    });
}

Cliente ClienteService::dar_de_baja(const Usuario& usuario_actual, int64_t cliente_id) {
    return cambiar_estado(usuario_actual, cliente_id, false);
}

Cliente ClienteService::reactivar(const Usuario& usuario_actual, int64_t cliente_id) {
    return cambiar_estado(usuario_actual, cliente_id, true);
}

Cliente ClienteService::cambiar_estado(const Usuario& usuario_actual, int64_t cliente_id, bool activo) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario_actual, permisos::CLIENTES_DAR_BAJA);
        Cliente cliente = cargar(cliente_id);
        // Deactivation and reactivation both come through here, so the refusal covers the two.
        if (cliente.es_consumidor_final_sistema()) {
            throw DatosInvalidosError("Consumidor Final es un cliente del sistema y no se puede dar de baja.");
        }
        cliente.activo = activo;
        return clientes_.guardar(cliente);
    });
}

Cliente ClienteService::cargar(int64_t cliente_id) {
    std::optional<Cliente> cliente = clientes_.obtener_por_id(cliente_id);
    if (!cliente) throw RegistroNoEncontradoError(no_existe(cliente_id));
    return *std::move(cliente);
}

}  // namespace varnel
