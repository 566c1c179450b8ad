#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/entities/caja.h"
#include "domain/entities/movimiento_caja.h"
#include "domain/entities/usuario.h"
#include "domain/repositories/auditoria_repository.h"
#include "domain/repositories/caja_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/dinero.h"
#include "services/autorizacion.h"

namespace varnel {

// What a close with automatic withdrawal stored.
struct CierreConRetiro {
    Caja caja;
    std::optional<MovimientoCaja> retiro;
};

// Every change to the terminal's cash registers. A register passed to an operation is changed
// in place and the stored register is returned; a committing operation that fails leaves the
// passed register as it was and stores nothing.
class CajaService {
public:
    // Runs on the stored register inside the close's transaction, before it commits; whatever
    // it writes is stored with the close, and a failure undoes the close.
    using AntesDeConfirmar = std::function<void(const Caja&)>;

    CajaService(ICajaRepository& caja_repo, Autorizador& autorizador, IUnitOfWork& unit_of_work,
                IAuditoriaRepository& auditoria_repo, const IReloj* reloj = nullptr);
    CajaService(const CajaService&) = delete;
    CajaService& operator=(const CajaService&) = delete;

    // Only a register in state "abierta"; one pending approval is not returned.
    std::optional<Caja> obtener_caja_abierta();
    std::optional<Caja> obtener_por_id(int64_t caja_id);
    // Every state, newest opening first.
    std::vector<Caja> listar_cajas_recientes(int limite = 50);

    Caja abrir_caja(const Dinero& monto_inicial, const Usuario& usuario);

    // Joins the caller's transaction: no permission, no commit; the caller rolls back.
    Caja registrar_movimiento(Caja& caja, TipoMovimientoCaja tipo, const Dinero& monto,
                              const std::string& concepto, const Usuario& usuario,
                              std::optional<int64_t> venta_id = std::nullopt);
    // Like registrar_movimiento for a caller that does not go on with the register: writes
    // only the movement, checking in the same statement that the stored register is still
    // open, whatever the passed record says (CajaCerradaError otherwise). Returns the stored
    // movement; `caja` is not changed.
    MovimientoCaja agregar_movimiento(const Caja& caja, TipoMovimientoCaja tipo, const Dinero& monto,
                                      const std::string& concepto, const Usuario& usuario,
                                      std::optional<int64_t> venta_id = std::nullopt);
    // `tipo` "ingreso" or "egreso".
    Caja registrar_movimiento_manual(Caja& caja, TipoMovimientoCaja tipo, const Dinero& monto,
                                     const std::string& concepto, const Usuario& usuario);

    // "cerrada" within the tolerance, else "pendiente_aprobacion".
    Caja cerrar_caja(Caja& caja, const Dinero& monto_declarado, const Usuario& usuario,
                     const AntesDeConfirmar& antes_de_confirmar = {});
    // Withdraws the declared cash (when above zero) and closes declaring zero, together.
    CierreConRetiro cerrar_caja_con_retiro_automatico(
        Caja& caja, const Dinero& monto_declarado, const Usuario& usuario,
        const AntesDeConfirmar& antes_de_confirmar = {});
    Caja aprobar_cierre_con_diferencia(Caja& caja, const Usuario& usuario);
    // Appends the opposite movement and writes its audit record.
    Caja anular_movimiento(Caja& caja, int64_t movimiento_id, const std::string& motivo,
                           const Usuario& usuario);

private:
    // Runs `cambios` and commits; on any error rolls back, restores `caja` and rethrows.
    template <class F>
    auto guardado(Caja& caja, F&& cambios);
    Caja cerrar_y_guardar(Caja& caja, const Dinero& monto_declarado, const Usuario& usuario,
                          const AntesDeConfirmar& antes_de_confirmar);

    ICajaRepository& cajas_;
    Autorizador& autorizador_;
    IUnitOfWork& uow_;
    IAuditoriaRepository& auditoria_;
    RelojSistema reloj_sistema_;
    const IReloj& reloj_;
};

}  // namespace varnel
