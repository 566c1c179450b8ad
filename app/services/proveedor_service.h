#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/entities/proveedor.h"
#include "domain/entities/usuario.h"
#include "domain/repositories/proveedor_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/value_objects/condicion_iva.h"
#include "services/autorizacion.h"

namespace varnel {

// A supplier as the form hands it over. The VAT condition and the kind are taken unchanged.
struct DatosProveedor {
    std::string razon_social;
    std::optional<std::string> codigo;
    std::optional<std::string> cuit;
    CondicionIva condicion_iva = CondicionIva::RESPONSABLE_INSCRIPTO;
    std::optional<std::string> telefono;
    std::optional<std::string> direccion;
    std::string tipo = "productos";
};

// The supplier master records. Listing needs "productos.ver", every change "productos.crear",
// checked first; each change commits once and rolls back on any error.
class ProveedorService {
public:
    ProveedorService(IProveedorRepository& proveedor_repo, Autorizador& autorizador, IUnitOfWork& unit_of_work);

    // Active and inactive; with text, those whose name holds every word of it.
    std::vector<Proveedor> listar(const Usuario& usuario, const std::string& texto = "");
    // The first free numeric code; no permission.
    std::string proximo_codigo();

    Proveedor crear(const Usuario& usuario, const DatosProveedor& datos);
    // An empty code keeps the stored one; the active flag stays.
    Proveedor actualizar(const Usuario& usuario, int64_t proveedor_id, const DatosProveedor& datos);
    Proveedor dar_de_baja(const Usuario& usuario, int64_t proveedor_id);
    Proveedor reactivar(const Usuario& usuario, int64_t proveedor_id);

private:
    Proveedor cargar(int64_t proveedor_id);
    Proveedor cambiar_estado(const Usuario& usuario, int64_t proveedor_id, bool activo);

    IProveedorRepository& proveedores_;
    Autorizador& autorizador_;
    IUnitOfWork& uow_;
};

}  // namespace varnel
