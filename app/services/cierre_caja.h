#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/entities/caja.h"
#include "domain/entities/forma_pago.h"
#include "domain/entities/venta.h"
#include "domain/hardware/impresora.h"
#include "domain/hardware/lineas_impresion.h"
#include "domain/repositories/auditoria_repository.h"
#include "domain/repositories/forma_pago_repository.h"
#include "domain/repositories/usuario_repository.h"
#include "domain/repositories/venta_repository.h"
#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/decimal.h"
#include "domain/value_objects/dinero.h"
#include "services/arqueo_service.h"
#include "services/caja_service.h"

// The figures of the closing receipt and the two places that print it. Nothing here writes to
// storage or raises to the user.
namespace varnel {

// Confirmed sales by payment type, labelled: every active type and every type that took
// something; the known types in their display order, then the others alphabetically.
std::vector<std::pair<std::string, Dinero>> totales_cierre_por_medio_de_pago(
    const std::vector<Venta>& ventas, const std::vector<FormaPago>& formas_pago);

// Units removed from carts and table orders between the register's opening and its close
// (now while open); none without an audit repository or an opening time. Unreadable audit
// details are skipped.
std::optional<Decimal> productos_eliminados_de_caja(const Caja& caja,
                                                    IAuditoriaRepository* auditoria_repo,
                                                    const IReloj& reloj = RelojSistema{});

// General discounts plus line discounts of the confirmed sales.
Dinero total_descuentos_de_ventas(const std::vector<Venta>& ventas);

// Lines consumed inside per-person menus of the confirmed sales, by product and price, in
// case-folded name order.
std::vector<ConsumoIncluido> consumos_incluidos_de_ventas(const std::vector<Venta>& ventas);

// The arguments of `IImpresora::imprimir_cierre_caja`, in its order.
struct ArgumentosCierreCaja {
    Caja caja;
    std::vector<std::pair<std::string, Dinero>> totales_por_medio_pago;
    std::vector<LineaArqueo> arqueo;
    std::string operador_nombre;
    std::optional<Dinero> retiro_automatico;
    std::optional<Decimal> productos_eliminados;
    Dinero total_descuentos;
    std::vector<ConsumoIncluido> consumos_incluidos;
};

// Where the receipt's figures are read and where it is printed.
struct FuentesCierreCaja {
    IVentaRepository& venta_repo;
    IFormaPagoRepository& forma_pago_repo;
    ArqueoService& arqueo_service;
    IImpresora& impresora;
    IAuditoriaRepository* auditoria_repo = nullptr;
    const IReloj* reloj = nullptr;
};

// The receipt of `caja` with the given count lines. A register not closed yet shows its
// expected cash as the system amount, without closing time or difference.
ArgumentosCierreCaja armar_cierre_caja(const Caja& caja, std::vector<LineaArqueo> arqueo,
                                       std::string operador_nombre,
                                       std::optional<Dinero> retiro_automatico,
                                       const FuentesCierreCaja& fuentes);

// The receipt right after a close, with the lines of the count just typed. Nothing for a
// register without an id.
void imprimir_cierre(const Caja& caja, const std::vector<ConteoDenominacion>& conteo,
                     const std::optional<Dinero>& retiro_automatico,
                     const std::string& operador_nombre, const FuentesCierreCaja& fuentes);

// Prints a stored register's receipt again, with its stored count and the name of its closing
// user, else of its opener. False, printing nothing, when the register does not exist.
bool reimprimir_cierre_de_caja(int64_t caja_id, CajaService& caja_service,
                               IVentaRepository& venta_repo, IFormaPagoRepository& forma_pago_repo,
                               ArqueoService& arqueo_service, IUsuarioRepository& usuario_repo,
                               IImpresora& impresora, IAuditoriaRepository* auditoria_repo = nullptr,
                               const IReloj* reloj = nullptr);

}  // namespace varnel
