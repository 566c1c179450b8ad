#pragma once

#include <memory>
#include <type_traits>

#include "domain/arca/resultado_autorizacion.h"
#include "domain/entities/cliente.h"
#include "domain/entities/venta.h"

namespace varnel {

// Base of the optional operations that only the real invoicing client offers. Each operation is
// an abstract interface deriving virtually from this one; a client offers it by implementing it.
class ICapacidadArca {
public:
    virtual ~ICapacidadArca() = default;
};

// The tax agency's invoicing service. Clients are held by std::shared_ptr: an optional operation
// obtained through `capacidad<T>()` shares the ownership of the client that offers it, so it stays
// usable (on that client) after the configuration has replaced the client.
class IArcaClient : public std::enable_shared_from_this<IArcaClient> {
public:
    virtual ~IArcaClient() = default;

    // Authorises the invoice of a confirmed, stored sale ("factura_a", "factura_b" or
    // "factura_c") for `cliente`. ArcaNoDisponibleError when the agency did not answer or the
    // outcome stays uncertain, ArcaComprobanteRechazadoError when it refused the voucher,
    // ComprobanteInvalidoError when the local fiscal register refuses.
    virtual ResultadoAutorizacion solicitar_cae(const Venta& venta, const Cliente& cliente) = 0;

    // Whether the agency's service answers.
    virtual bool probar_conexion() noexcept = 0;

    // The optional operation T of this client, or null when it does not offer it.
    template <class T>
    std::shared_ptr<T> capacidad() {
        static_assert(std::is_base_of_v<ICapacidadArca, T> && std::is_abstract_v<T>,
                      "an optional operation is an abstract interface deriving from ICapacidadArca");
        return std::dynamic_pointer_cast<T>(capacidades());
    }

    // The object that offers this client's optional operations: the client itself when it
    // implements any of them and is held by a shared_ptr, else null. Facades forward another
    // client's.
    virtual std::shared_ptr<ICapacidadArca> capacidades() {
        return std::dynamic_pointer_cast<ICapacidadArca>(weak_from_this().lock());
    }
};

}  // namespace varnel
