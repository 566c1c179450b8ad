/*
 * Maintains supplier records, with permission check, input clean-up, reading and saving all inside
 * one transaction per operation. Creation and update pass their input through normalizar before
 * touching an entity, so both store text in the same form. Deactivation and reactivation share
 * cambiar_estado, and every change to an existing supplier loads it through cargar, which throws
 * if the id is unknown.
 */
#include "services/proveedor_service.h"

#include <stdexcept>
#include <utility>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "domain/texto.h"
#include "domain/value_objects/cuit.h"

namespace varnel {

namespace {

// Gives absent and blank text a single form: " 12 " becomes "12", while "   " and a missing value
// both become nullopt. Later code can then test for presence alone.
std::optional<std::string> recortado_o_vacio(const std::optional<std::string>& texto) {
    if (!texto) return std::nullopt;
    std::string limpio = recortar(*texto);
    if (limpio.empty()) return std::nullopt;
    return limpio;
}

// The input as stored: trimmed, blanks as empty, the CUIT as its 11 digits.
DatosProveedor normalizar(const DatosProveedor& datos) {
    // Starting from a full copy carries over the fields that are not cleaned, such as
    // condicion_iva and tipo.
    DatosProveedor limpio = datos;
    limpio.razon_social = recortar(datos.razon_social);
    if (limpio.razon_social.empty()) throw DatosInvalidosError("La razón social es obligatoria");
    limpio.codigo = recortado_o_vacio(datos.codigo);
    limpio.cuit = recortado_o_vacio(datos.cuit);
    limpio.telefono = recortado_o_vacio(datos.telefono);
    limpio.direccion = recortado_o_vacio(datos.direccion);
    // The CUIT is optional, so a blank one, already nullopt by now, skips validation.
    if (limpio.cuit) {
        try {
            limpio.cuit = Cuit(*limpio.cuit).valor();
        } catch (const std::invalid_argument& e) {
            throw DatosInvalidosError(std::string("CUIT inválido: ") + e.what());
        }
    }
    return limpio;
}

}  // namespace

ProveedorService::ProveedorService(IProveedorRepository& proveedor_repo, Autorizador& autorizador,
                                   IUnitOfWork& unit_of_work)
    : proveedores_(proveedor_repo), autorizador_(autorizador), uow_(unit_of_work) {}

std::vector<Proveedor> ProveedorService::listar(const Usuario& usuario, const std::string& texto) {
    // In a transaction, so that a supervisor authorisation's record is committed.
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario, permisos::PRODUCTOS_VER);
        // A text of spaces counts as no filter. Otherwise the text is passed on as typed, without
        // trimming.
        if (es_blanco(texto)) return proveedores_.listar_todos();
        return proveedores_.buscar_por_texto(texto);
    });
}

std::string ProveedorService::proximo_codigo() { return proveedores_.proximo_codigo(); }

Proveedor ProveedorService::crear(const Usuario& usuario, const DatosProveedor& datos) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario, permisos::PRODUCTOS_CREAR);
        // Runs after the permission check, so a user without permission gets that error and not
        // one about the data.
        DatosProveedor limpio = normalizar(datos);
        Proveedor p;
        p.razon_social = std::move(limpio.razon_social);
        // A blank code was reduced to nullopt by normalizar and is replaced by the next free one,
        // asked for within the same transaction as the save.
        p.codigo = limpio.codigo ? std::move(limpio.codigo) : proveedores_.proximo_codigo();
        p.cuit = std::move(limpio.cuit);
        p.condicion_iva = limpio.condicion_iva;
        p.telefono = std::move(limpio.telefono);
        p.direccion = std::move(limpio.direccion);
        p.tipo = std::move(limpio.tipo);
        p.activo = true;
        return proveedores_.guardar(p);
    });
}

Proveedor ProveedorService::actualizar(const Usuario& usuario, int64_t proveedor_id, const DatosProveedor& datos) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario, permisos::PRODUCTOS_CREAR);
        DatosProveedor limpio = normalizar(datos);
        // The stored supplier is the base, so its id, active flag and anything else not assigned
        // below survive the update.
        Proveedor p = cargar(proveedor_id);
        p.razon_social = std::move(limpio.razon_social);
        // Only the code treats blank as "keep". For the CUIT, telephone and address below, a blank
        // field erases the stored value.
        if (limpio.codigo) p.codigo = std::move(limpio.codigo);
        p.cuit = std::move(limpio.cuit);
        p.condicion_iva = limpio.condicion_iva;
        p.telefono = std::move(limpio.telefono);
        p.direccion = std::move(limpio.direccion);
        p.tipo = std::move(limpio.tipo);
        return proveedores_.guardar(p);
    });
}

Proveedor ProveedorService::dar_de_baja(const Usuario& usuario, int64_t proveedor_id) {
    return cambiar_estado(usuario, proveedor_id, false);
}

Proveedor ProveedorService::reactivar(const Usuario& usuario, int64_t proveedor_id) {
    return cambiar_estado(usuario, proveedor_id, true);
}

Proveedor ProveedorService::cambiar_estado(const Usuario& usuario, int64_t proveedor_id, bool activo) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario, permisos::PRODUCTOS_CREAR);
        Proveedor p = cargar(proveedor_id);
        // Sets the flag without looking at its present value, so repeating a deactivation or
        // reactivation is not an error; the record is simply saved again.
        p.activo = activo;
        return proveedores_.guardar(p);
    });
}

Proveedor ProveedorService::cargar(int64_t proveedor_id) {
    std::optional<Proveedor> p = proveedores_.obtener_por_id(proveedor_id);
    if (!p) throw RegistroNoEncontradoError("El proveedor " + std::to_string(proveedor_id) + " no existe");
    // Moves the supplier out of the optional instead of copying it; the check above guarantees
    // that it holds one.
    return *std::move(p);
}

}  // namespace varnel
