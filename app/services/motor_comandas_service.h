#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "domain/entities/auditoria.h"
#include "domain/entities/comanda.h"
#include "domain/entities/comandera.h"
#include "domain/entities/rubro.h"
#include "domain/entities/usuario.h"
#include "domain/entities/venta.h"
#include "domain/hardware/comandera_impresora.h"
#include "domain/ports/bloqueo_mesas.h"
#include "domain/repositories/auditoria_repository.h"
#include "domain/repositories/comanda_repository.h"
#include "domain/repositories/comandera_repository.h"
#include "domain/repositories/mozo_repository.h"
#include "domain/repositories/rubro_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/repositories/venta_repository.h"
#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/decimal.h"

namespace varnel {

// What one send printed and what failed. Failed quantities stay pending.
struct ResultadoEnvioComanda {
    std::vector<Comanda> impresas;                          // in send order
    std::vector<std::pair<Comandera, Comanda>> con_error;  // station and ticket of each failed print

    bool hubo_error() const { return !con_error.empty(); }
    // Nothing was there to print.
    bool sin_pendientes() const { return impresas.empty() && con_error.empty(); }
};

struct DependenciasMotorComandas {
    IComandaRepository& comanda_repo;
    IComanderaRepository& comandera_repo;
    IVentaRepository& venta_repo;
    IRubroRepository& rubro_repo;
    IMozoRepository& mozo_repo;
    IComanderaImpresora& impresora_comandera;
    IAuditoriaRepository& auditoria_repo;
    IUnitOfWork& unit_of_work;
    // The process-wide locks of this data base's tables, shared with the table-order service.
    IBloqueoMesas& bloqueo_mesas;
    const IReloj* reloj = nullptr;  // the system clock when null
};

// The kitchen tickets ("comandas") of the tables: what is pending on a table's order goes, one
// ticket per station and send, to the station's printer; the only mark left on the order is
// each line's sent quantity, which only a printed order ticket raises.
//
// A write holds the table's lock for its whole course, the print included, so that nothing is
// sent twice and the order's lines cannot change under a ticket. The data base is never held
// while a printer prints: the tickets are committed as "pendiente" first, printed with no
// transaction open, then marked (with the sent quantities) in a second short transaction. A
// ticket that printed but could not be marked stays "pendiente" and can be retried.
class MotorComandasService {
public:
    explicit MotorComandasService(const DependenciasMotorComandas& dependencias);
    MotorComandasService(const MotorComandasService&) = delete;
    MotorComandasService& operator=(const MotorComandasService&) = delete;

    // ---- Reads; a free table has nothing pending and no tickets

    // Lines (not units) of the table's open order with something pending that routes to a station.
    int contar_pendientes(int mesa_numero);
    std::set<int> mesas_con_pendientes();
    // The tickets of the table's open order, by number.
    std::vector<Comanda> listar_comandas(int mesa_numero);
    std::vector<Comanda> comandas_en_error(int mesa_numero);
    // Sorted distinct names of the stations of those tickets ("comandera {id}" for one no
    // longer stored).
    std::vector<std::string> comanderas_con_error(int mesa_numero);
    // The table's printed order tickets.
    std::vector<Comanda> comandas_reimprimibles(int mesa_numero);

    // ---- Writes; `usuario` is a stored user

    // Prints what is pending, one new ticket per station. An order ticket of the sale that has
    // not printed yet goes again first, as it was recorded, and its units stay off the new ones,
    // so that no unit reaches the kitchen on two tickets. A station that is inactive or no longer
    // stored is skipped with a warning and its lines stay pending. ComandaNoEncontradaError "La
    // mesa {mesa_numero} no tiene una comanda abierta" for a free table.
    ResultadoEnvioComanda enviar_comanda(int mesa_numero, const Usuario& usuario);
    // Prints a "pendiente" or "error" ticket again as it was recorded; whether it printed.
    bool reintentar_comanda(int64_t comanda_id, const Usuario& usuario);
    // The annulment ticket of units of the line at `item_indice` taken back from the kitchen,
    // printed or not; none when nothing there reached a station. The caller tests the
    // supervisor code first and lowers or removes the line afterwards.
    std::optional<Comanda> registrar_anulacion(int mesa_numero, int item_indice, const Decimal& cantidad_anulada,
                                               const Usuario& usuario);
    // A marked copy of a ticket; whether it printed. Sent quantities do not change.
    bool reimprimir_comanda(int64_t comanda_id, const Usuario& usuario);

private:
    // What routing needs, read once per call.
    struct Rutas {
        std::optional<int64_t> general;
        std::map<int64_t, Rubro> rubros;

        std::optional<int64_t> de(const Producto& producto) const;
    };
    // A ticket on its way to a printer, with the order lines it was taken from (none for a copy
    // or an annulment).
    struct Envio {
        Comandera comandera;
        Comanda comanda;
        std::vector<std::size_t> lineas{};
        bool impresa = false;
    };

    Rutas leer_rutas();
    int pendientes(const Venta& venta, const Rutas& rutas) const;
    std::optional<std::string> nombre_mozo(std::optional<int64_t> mozo_id);
    std::vector<Comanda> comandas_de_mesa(int mesa_numero);
    Comanda nueva_comanda(const Venta& venta, const Comandera& comandera, const Usuario& usuario,
                          TipoComanda tipo) const;
    // Numbers and stores the tickets as "pendiente" and commits them.
    void registrar_pendientes(std::vector<Envio>& envios);
    // Marks the ticket as printed (or failed) and stages its save.
    void registrar_resultado(Envio& envio);
    void auditar(const std::string& accion, const Envio& envio, int64_t usuario_id, const DetalleAuditoria& extra = {});
    InstanteUtc ahora() const { return reloj_.ahora_utc(); }

    IComandaRepository& comandas_;
    IComanderaRepository& comanderas_;
    IVentaRepository& ventas_;
    IRubroRepository& rubros_;
    IMozoRepository& mozos_;
    IComanderaImpresora& impresora_;
    IAuditoriaRepository& auditoria_;
    IUnitOfWork& uow_;
    IBloqueoMesas& bloqueo_;
    RelojSistema reloj_sistema_;
    const IReloj& reloj_;
};

}  // namespace varnel
