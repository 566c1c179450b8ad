#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/entities/cliente.h"
#include "domain/entities/usuario.h"
#include "domain/padron/datos_padron.h"
#include "domain/padron/padron_client.h"
#include "domain/repositories/cliente_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/value_objects/condicion_iva.h"
#include "domain/value_objects/decimal.h"
#include "services/autorizacion.h"

namespace varnel {

// What the customer form hands to `crear` and `actualizar`. Validation normalises it in place.
struct DatosCliente {
    std::string razon_social{};
    CondicionIva condicion_iva = CondicionIva::CONSUMIDOR_FINAL;
    std::optional<std::string> nro_doc{};  // as typed; dashes, dots and blanks allowed
    std::optional<std::string> email{};
    std::optional<std::string> telefono{};
    std::optional<std::string> direccion{};
    std::optional<Decimal> limite_credito{};  // empty: no limit
    bool vende_a_cuenta_corriente = false;
    std::optional<std::string> codigo{};  // empty: the next free code
    std::optional<std::string> nombre_fantasia{};
    std::optional<std::string> localidad{};
    std::optional<std::string> provincia{};
    std::optional<std::string> codigo_postal{};
    Decimal tope_descuento = Decimal(0);
    std::string tipo_doc = "DNI";  // derived by validation: "CUIT" or "DNI"

    friend bool operator==(const DatosCliente&, const DatosCliente&) = default;
};

// Customer master data: listing, creation and update with their checks, the default customer,
// deactivation and the registry lookup. Writes check their permission first and are one
// transaction, rolled back on any error.
class ClienteService {
public:
    ClienteService(IClienteRepository& cliente_repo, IUnitOfWork& unit_of_work,
                   std::shared_ptr<IPadronClient> padron_client, Autorizador& autorizador);

    // Active and inactive, in stored order; a text keeps those holding every word in the name,
    // trade name, code or document. "clientes.ver".
    std::vector<Cliente> listar(const Usuario& usuario_actual, const std::string& texto = "");

    // The registry's answer for a valid 11-digit CUIT (other characters ignored); none without a
    // call for anything else. Never raises; touches no data base state.
    std::optional<DatosPadron> consultar_padron(const std::string& documento);
    // The same lookup on a given port, for workers that hold the port by themselves.
    static std::optional<DatosPadron> consultar_padron_en(IPadronClient& padron, const std::string& documento) noexcept;
    // The registry port, shared with the workers that call it off the user-interface thread.
    const std::shared_ptr<IPadronClient>& padron() const { return padron_; }

    std::string proximo_codigo();

    Cliente crear(const Usuario& usuario_actual, DatosCliente datos);
    // The system final consumer takes only its cap.
    Cliente actualizar(const Usuario& usuario_actual, int64_t cliente_id, DatosCliente datos);

    // The default customer while it is active, else none.
    std::optional<Cliente> obtener_predeterminado();
    // Clears the mark of the previous default (active or not) and marks this one.
    Cliente marcar_predeterminado(const Usuario& usuario_actual, int64_t cliente_id);
    Cliente dar_de_baja(const Usuario& usuario_actual, int64_t cliente_id);
    Cliente reactivar(const Usuario& usuario_actual, int64_t cliente_id);

    // Checks and normalises `datos` in place (first failure as DatosInvalidosError).
    static void validar(DatosCliente& datos);

private:
    Cliente cargar(int64_t cliente_id);
    Cliente cambiar_estado(const Usuario& usuario_actual, int64_t cliente_id, bool activo);

    IClienteRepository& clientes_;
    IUnitOfWork& uow_;
    std::shared_ptr<IPadronClient> padron_;
    Autorizador& autorizador_;
};

}  // namespace varnel
