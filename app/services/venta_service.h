/*
 * Declares the sales service, which takes a sale from draft to stored record. The Venta returned
 * by a starting method is passed back by reference to the item and discount methods, then to a
 * collecting method, which returns the stored sale with its change. Annulment and conversion read
 * a sale through a const reference and return another Venta by value. The service works through
 * objects its caller supplies in one struct; it holds references and pointers to them, so they
 * must outlive it.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/config/app_config.h"
#include "domain/entities/caja.h"
#include "domain/entities/cliente.h"
#include "domain/entities/enums.h"
#include "domain/entities/pago.h"
#include "domain/entities/producto.h"
#include "domain/entities/usuario.h"
#include "domain/entities/venta.h"
#include "domain/ports/password_hasher.h"
#include "domain/repositories/auditoria_repository.h"
#include "domain/repositories/cliente_repository.h"
#include "domain/repositories/forma_pago_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/repositories/usuario_repository.h"
#include "domain/repositories/venta_repository.h"
#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/decimal.h"
#include "domain/value_objects/dinero.h"
#include "services/autorizacion.h"
#include "services/caja_service.h"
#include "services/cuenta_corriente_service.h"
#include "services/stock_service.h"

namespace varnel {

// What a manual discount request was granted, and whose cap cut it.
struct ResultadoDescuentoGeneral {
    Dinero monto{};
    // Kept beside the requested percentage so that a screen can show both figures; fue_recortado
    // needs the two of them.
    Decimal porcentaje_aplicado{};
    Decimal porcentaje_solicitado{};
    std::optional<std::string> motivo_recorte{};
    std::optional<Dinero> monto_solicitado{};  // fixed-amount requests only

    // The comparison uses percentages even when the request was an amount of money. With 15
    // requested and 10 granted it returns true; equal values, including two untouched defaults,
    // return false.
    bool fue_recortado() const { return porcentaje_aplicado < porcentaje_solicitado; }
};

// The stored sale and the change handed back.
struct ResultadoCobro {
    Venta venta;
    Dinero vuelto{};
};

// The reference members have to be bound when the struct is created, while the three pointers may
// stay null. As an aggregate it is initialised in declaration order, so moving a member affects
// callers that list the values by position.
struct DependenciasVentaService {
    IVentaRepository& venta_repo;
    StockService& stock_service;
    CajaService& caja_service;
    IFormaPagoRepository& forma_pago_repo;
    Autorizador& autorizador;
    IUnitOfWork& unit_of_work;
    IAuditoriaRepository& auditoria_repo;
    IClienteRepository& cliente_repo;
    CuentaCorrienteService& cuenta_corriente_service;
    const AppConfig& config;
    // Without both, no supervisor code is ever accepted.
    IUsuarioRepository* usuario_repo = nullptr;
    // Needed together with usuario_repo: setting only one of the two is the same as setting
    // neither as far as supervisor codes go.
    const IPasswordHasher* password_hasher = nullptr;
    const IReloj* reloj = nullptr;
};

// Starting, filling, discounting, collecting, annulling and converting sales. Draft operations
// change the caller's sale in place and store nothing; removals commit their audit records.
class VentaService {
public:
    // Runs on the stored sale inside the collection's transaction, before it commits; whatever
    // it writes commits with the sale, and a failure undoes the whole collection.
    using AntesDeConfirmar = std::function<void(const Venta&)>;

    // The class stores the objects the struct names and not the struct itself, so the struct may
    // be a temporary while the objects may not.
    explicit VentaService(const DependenciasVentaService& dependencias);
    // A member-wise copy could leave reloj_ bound to the clock inside the object it was copied
    // from. Deleting the copy also means no move is generated, so the service stays where it was
    // built.
    VentaService(const VentaService&) = delete;
    VentaService& operator=(const VentaService&) = delete;

    Venta iniciar_venta(const Usuario& usuario, const Caja& caja, int punto_venta,
                        const std::optional<Cliente>& cliente = std::nullopt,
                        TipoComprobante tipo_comprobante = TipoComprobante::TICKET);
    // Takes no Caja, unlike iniciar_venta: an order for a table can be started without naming a
    // register, and one is first required when collecting.
    Venta iniciar_comanda(const Usuario& usuario, int punto_venta, int mesa_numero,
                          const std::optional<Cliente>& cliente = std::nullopt);

    Venta& agregar_item(Venta& venta, const Producto& producto, const Decimal& cantidad,
                        const Usuario& usuario, const Decimal& descuento_pct = Decimal(0));
    // Lines are addressed by position and not by an id, so an index taken before a removal may
    // name another line afterwards. Read it again after each change to the list.
    Venta& actualizar_cantidad_item(Venta& venta, std::size_t indice, const Decimal& nueva_cantidad,
                                    const Usuario& usuario);
    Venta& actualizar_precio_item(Venta& venta, std::size_t indice, const Dinero& nuevo_precio,
                                  const Usuario& usuario);
    // exigir_codigo has three states: true and false are explicit answers from the caller, while
    // nullopt gives none and leaves the decision to the removal rule. These last parameters
    // correspond to those of aplicar_regla_eliminacion.
    Venta& quitar_item(Venta& venta, std::size_t indice, const Usuario& usuario,
                       const std::optional<std::string>& codigo_supervisor = std::nullopt,
                       std::optional<bool> exigir_codigo = std::nullopt, bool exigir_permiso = true);
    // The sale is const here, so the caller's draft keeps its lines after the call and dropping it
    // is the caller's job.
    void descartar_venta(const Venta& venta, const Usuario& usuario,
                         const std::optional<std::string>& codigo_supervisor = std::nullopt);

    // Only calculates: both the sale and the service are const, so the granted amount takes effect
    // only when the caller uses the returned result.
    ResultadoDescuentoGeneral calcular_descuento_general(const Venta& venta, const Decimal& porcentaje,
                                                         const std::optional<Cliente>& cliente,
                                                         const Usuario& usuario) const;
    // The amount arrives as a plain Decimal, whereas the result reports amounts as Dinero. This is
    // the form of request that monto_solicitado belongs to.
    ResultadoDescuentoGeneral calcular_descuento_general_por_monto(const Venta& venta, const Decimal& monto,
                                                                   const std::optional<Cliente>& cliente,
                                                                   const Usuario& usuario) const;
    // Unlike the two calculations above, this one receives a modifiable sale and changes the line
    // at `indice`; the const refers to the service alone.
    ResultadoDescuentoGeneral aplicar_descuento_item(Venta& venta, std::size_t indice, const Decimal& porcentaje,
                                                     const std::optional<Cliente>& cliente,
                                                     const Usuario& usuario) const;

    // One transaction; on failure nothing is stored and `venta` is left as it was.
    ResultadoCobro cobrar(Venta& venta, const Caja& caja, const Usuario& usuario, const std::vector<Pago>& pagos,
                          const AntesDeConfirmar& antes_de_confirmar = {});
    // Takes the cash handed over instead of a list of payments, and accepts the same hook as
    // cobrar.
    ResultadoCobro cobrar_efectivo(Venta& venta, const Caja& caja, const Usuario& usuario,
                                   const Dinero& monto_recibido, const AntesDeConfirmar& antes_de_confirmar = {});

    // `caja`: the register open now, or none. The caller's sale is not changed.
    Venta anular_venta(const Venta& venta, const std::string& motivo, const Usuario& usuario,
                       const std::optional<Caja>& caja);
    // The client is mandatory here, while it is optional when a sale is started.
    Venta convertir_a_factura(const Venta& venta, const Cliente& cliente, TipoComprobante nuevo_tipo,
                              const Usuario& usuario);

private:
    ResultadoCobro cobrar_con_permiso(Venta& venta, const Caja& caja, const Usuario& usuario,
                                      const std::vector<Pago>& pagos, const AntesDeConfirmar& antes_de_confirmar);
    // Returns nothing, as do the stock check and the removal rule below, so a refusal can reach
    // the calling method only as an exception.
    void verificar_limites_de_monto(const Venta& venta, const Dinero& total);
    void verificar_stock(const Producto& producto, const Decimal& cantidad, const Usuario& usuario,
                         const char* aviso);
    void aplicar_regla_eliminacion(const Usuario& usuario, const std::optional<std::string>& codigo,
                                   std::optional<bool> exigir_codigo, bool exigir_permiso);
    // Answers with a bool instead of throwing, which leaves the reaction to a wrong or absent code
    // to its caller.
    bool codigo_supervisor_valido(const std::optional<std::string>& codigo);
    void registrar_eliminacion(const Venta& venta, const VentaDetalle& linea, const Usuario& usuario,
                               bool venta_cancelada);

    IVentaRepository& ventas_;
    StockService& stock_;
    CajaService& caja_;
    IFormaPagoRepository& formas_pago_;
    Autorizador& autorizador_;
    IUnitOfWork& uow_;
    IAuditoriaRepository& auditoria_;
    IClienteRepository& clientes_;
    CuentaCorrienteService& cuentas_;
    // Held by reference, so settings changed in that object after construction are seen here too.
    const AppConfig& config_;
    // This pointer and hasher_ may both be null, so check them before use.
    IUsuarioRepository* usuarios_;
    const IPasswordHasher* hasher_;
    // Must stay declared before reloj_: members are constructed in declaration order, and a
    // reference needs an existing object to bind to even when no clock was passed in.
    RelojSistema reloj_sistema_;
    const IReloj& reloj_;
};

}  // namespace varnel
