#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/entities/cliente.h"
#include "domain/entities/promocion.h"
#include "domain/entities/promocion_aplicacion.h"
#include "domain/entities/usuario.h"
#include "domain/entities/venta.h"
#include "domain/entities/venta_detalle.h"
#include "domain/repositories/promocion_aplicacion_repository.h"
#include "domain/repositories/promocion_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/tiempo/tiempo.h"
#include "domain/tiempo/zona_horaria.h"
#include "domain/value_objects/dinero.h"

namespace varnel {

class AuthService;
class Autorizador;

// A promotion whose conditions hold for an evaluated list of lines, with its discount. A stacked
// result carries the principal's promotion, base and cart subtotal, the capped total as its
// discount, and its components (principal first).
struct PromocionCandidata {
    Promocion promocion{};
    Dinero monto_base{};
    Dinero monto_descuento{};
    // Positions in the evaluated list of the lines reached; empty = every line.
    std::vector<int> indices_items_afectados{};
    std::optional<Dinero> subtotal_carrito{};
    std::vector<PromocionCandidata> componentes{};

    // The promotion's name, or the components' names joined with " + ".
    std::string nombre() const;
    // The promotion's id, or those of every component.
    std::set<int64_t> ids_promociones() const;

    friend bool operator==(const PromocionCandidata&, const PromocionCandidata&) = default;
};

// A promotion the operator excluded in a sale, who allowed it and why.
struct PromocionExcluida {
    Promocion promocion{};
    std::optional<Usuario> autorizante{};
    std::optional<std::string> motivo{};
};

// The named arguments of the record of use.
struct OpcionesAplicacion {
    bool manual = false;  // the operator chose the applied promotion by hand
    std::optional<Usuario> supervisor{};
    std::optional<std::string> motivo{};
    std::vector<PromocionExcluida> excluidas{};
};

// The promotions engine: evaluation, choice and stacking (stateless, read only), the
// administration of the promotions and the record of their use in a sale.
class MotorPromocionesService {
public:
    // `zona` converts the lines' load times; `reloj` (the system clock when null) dates the
    // record of use.
    MotorPromocionesService(IPromocionRepository& promocion_repo,
                            IPromocionAplicacionRepository& promocion_aplicacion_repo, AuthService& auth_service,
                            Autorizador& autorizador, IUnitOfWork& unit_of_work, const IZonaHoraria& zona,
                            const IReloj* reloj = nullptr);

    // --- Evaluation ---

    // The promotions valid on the local day of `momento` whose conditions hold, in ascending id.
    // `pagos_reales`: every given method must qualify; otherwise one is enough.
    std::vector<PromocionCandidata> evaluar(const std::vector<VentaDetalle>& items,
                                            const std::optional<Cliente>& cliente,
                                            const std::optional<std::vector<int64_t>>& forma_pago_ids,
                                            FechaHoraLocal momento, bool pagos_reales = false) const;

    // Highest priority, then highest discount, then first in the list; stacked when stackable.
    static std::optional<PromocionCandidata> seleccionar_mejor(const std::vector<PromocionCandidata>& candidatas);
    // `principal` (a candidate of evaluar) with the stackable others, capped at its cart subtotal.
    static PromocionCandidata acumular(const PromocionCandidata& principal,
                                       const std::vector<PromocionCandidata>& candidatas);
    // One list of promotion names per cart line.
    static std::vector<std::vector<std::string>> nombres_por_item(const std::optional<PromocionCandidata>& aplicada,
                                                                  int cantidad_items);
    // The lines the promotion reaches, its time window judged by each line's own load time
    // (a line without one passes).
    static std::vector<VentaDetalle> items_alcanzados(const Promocion& promocion,
                                                      const std::vector<VentaDetalle>& items,
                                                      const IZonaHoraria& zona);

    // Whether the two lines of one product get a different time-window treatment.
    bool distinto_trato_horario(const VentaDetalle& item, const VentaDetalle& otro, FechaHoraLocal momento) const;
    // Whether units added to the line at `momento` would get a different treatment.
    bool cambia_condicion_horaria(const VentaDetalle& item, FechaHoraLocal momento) const;

    // --- Administration (permission first; writes commit once or roll back) ---

    std::vector<Promocion> listar_todas(const Usuario& usuario);
    Promocion crear(const Promocion& promocion, const Usuario& usuario);
    Promocion actualizar(const Promocion& promocion, const Usuario& usuario);
    void activar(int64_t promocion_id, const Usuario& usuario);
    void desactivar(int64_t promocion_id, const Usuario& usuario);
    // An inactive copy named "<nombre> (copia)", not validated.
    Promocion duplicar(int64_t promocion_id, const Usuario& usuario);
    // Refused while any sale names the promotion; an unknown id changes nothing.
    void eliminar(int64_t promocion_id, const Usuario& usuario);
    // Signs the user in without touching the logged-in one and requires
    // "promociones.autorizar_excepcion" of it.
    Usuario autorizar_supervisor(const std::string& username, const std::string& password);

    // --- Record of use ---

    // Writes the rows of the applied promotion (one per component) and of the exclusions, all
    // dated with one UTC moment, and commits once (also with nothing to write). On failure rolls
    // back, logs and raises the error again.
    void registrar_aplicacion(const Venta& venta, const std::optional<PromocionCandidata>& aplicada,
                              const Usuario& usuario, const OpcionesAplicacion& opciones = {});
    // The same rows, staged in the caller's open transaction: neither commits nor rolls back.
    std::vector<PromocionAplicacion> preparar_aplicacion(const Venta& venta,
                                                         const std::optional<PromocionCandidata>& aplicada,
                                                         const Usuario& usuario,
                                                         const OpcionesAplicacion& opciones = {});

private:
    Promocion cargar(int64_t promocion_id);
    void cambiar_activo(int64_t promocion_id, const Usuario& usuario, bool activo);

    IPromocionRepository& promociones_;
    IPromocionAplicacionRepository& aplicaciones_;
    AuthService& auth_;
    Autorizador& autorizador_;
    IUnitOfWork& uow_;
    const IZonaHoraria& zona_;
    RelojSistema reloj_sistema_;
    const IReloj& reloj_;
};

}  // namespace varnel
