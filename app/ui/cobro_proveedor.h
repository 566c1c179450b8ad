#pragma once

#include <optional>

#include <QString>

#include "domain/entities/forma_pago.h"
#include "domain/mercado_pago/mercado_pago_client.h"
#include "domain/value_objects/dinero.h"

namespace varnel {

class CobroDialog;
class MercadoPagoService;

// The provider step of a payment line, shared by the screens that charge: the QR dialog for a
// "mercado_pago" method, else the wait for a transfer, which never offers a transfer already
// entered in `dialogo` or stored (`ya_registrado`, may be empty). The approved payment id;
// none when cancelled.
std::optional<QString> cobrar_con_proveedor(CobroDialog& dialogo, const FormaPago& forma, const Dinero& monto,
                                            MercadoPagoService& mercado_pago,
                                            const IMercadoPagoClient::PagoYaRegistrado& ya_registrado);

// Gives `dialogo` that step when there is a provider service; without one it is left unset.
// `ya_registrado` is read at each step, so it must outlive the dialog's use.
void conectar_cobro_proveedor(CobroDialog& dialogo, MercadoPagoService* mercado_pago,
                              const IMercadoPagoClient::PagoYaRegistrado& ya_registrado);

}  // namespace varnel
