#pragma once

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

namespace varnel {

// The one family of business failures. The message is Spanish text shown to the user as is.
// Where it replaces a lower failure, that failure travels as its cause, for the log only.
class DomainError : public std::runtime_error {
public:
    explicit DomainError(const std::string& mensaje, std::exception_ptr causa = nullptr)
        : std::runtime_error(mensaje), causa_(std::move(causa)) {}

    std::string mensaje() const { return what(); }
    std::exception_ptr causa() const { return causa_; }

private:
    std::exception_ptr causa_;
};

#define VARNEL_DOMAIN_ERROR(Nombre, Base)  \
    class Nombre : public Base {           \
    public:                                \
        using Base::Base;                  \
    };

VARNEL_DOMAIN_ERROR(DatosInvalidosError, DomainError)
VARNEL_DOMAIN_ERROR(RegistroNoEncontradoError, DomainError)
VARNEL_DOMAIN_ERROR(RegistroDuplicadoError, DomainError)
VARNEL_DOMAIN_ERROR(PermisoDenegadoError, DomainError)
VARNEL_DOMAIN_ERROR(CredencialesInvalidasError, DomainError)
VARNEL_DOMAIN_ERROR(StockInsuficienteError, DomainError)
VARNEL_DOMAIN_ERROR(CajaCerradaError, DomainError)
VARNEL_DOMAIN_ERROR(ComprobanteInvalidoError, DomainError)
VARNEL_DOMAIN_ERROR(LimiteCreditoExcedidoError, DomainError)
VARNEL_DOMAIN_ERROR(ArcaNoDisponibleError, DomainError)
VARNEL_DOMAIN_ERROR(ArcaComprobanteRechazadoError, DomainError)
VARNEL_DOMAIN_ERROR(MercadoPagoNoDisponibleError, DomainError)
// The request may have reached the provider: it got no answer (no connection, time-out).
VARNEL_DOMAIN_ERROR(MercadoPagoSinRespuestaError, MercadoPagoNoDisponibleError)
VARNEL_DOMAIN_ERROR(ImpresoraNoDisponibleError, DomainError)
VARNEL_DOMAIN_ERROR(BalanzaNoConfiguradaError, DomainError)
VARNEL_DOMAIN_ERROR(BalanzaTimeoutError, DomainError)
VARNEL_DOMAIN_ERROR(MesaFueraDeRangoError, DomainError)
VARNEL_DOMAIN_ERROR(ComandaNoEncontradaError, DomainError)
VARNEL_DOMAIN_ERROR(MesaDeOtroMozoError, DomainError)
VARNEL_DOMAIN_ERROR(ProductoNoDisponibleError, DomainError)
VARNEL_DOMAIN_ERROR(ActualizacionNoDisponibleError, DomainError)
VARNEL_DOMAIN_ERROR(EnvioSoporteError, DomainError)
VARNEL_DOMAIN_ERROR(SyncNoDisponibleError, DomainError)
VARNEL_DOMAIN_ERROR(TransferenciaDeOtraTerminalError, SyncNoDisponibleError)

#undef VARNEL_DOMAIN_ERROR

}  // namespace varnel
