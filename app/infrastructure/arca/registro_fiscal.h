#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/arca/capacidades_arca.h"
#include "domain/arca/instantanea_fiscal.h"
#include "domain/arca/resultado_autorizacion.h"
#include "domain/arca/resumen_ajustes.h"
#include "domain/arca/solicitud_cae.h"
#include "domain/config/secciones.h"
#include "domain/ports/generador_uuid.h"
#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/decimal.h"

namespace varnel {

class SessionFactory;

// States of a stored authorisation request.
namespace estado_fiscal {
inline constexpr const char* ENVIANDO = "enviando";
inline constexpr const char* AUTORIZADO = "autorizado";
inline constexpr const char* RECHAZADO = "rechazado";
inline constexpr const char* RESULTADO_INCIERTO = "resultado_incierto";
inline constexpr const char* RECHAZO_RESUELTO = "rechazo_resuelto";
// A voucher the agency authorised in a series of ours that matches no request of the register.
inline constexpr const char* NO_CONCILIADO = "no_conciliado";
}  // namespace estado_fiscal

struct OperacionFiscal {
    std::string id{};
    std::string clave{};
    std::string serie{};
    std::string estado{};
    std::string solicitud{};                 // JSON text of the exact request
    std::optional<std::string> resultado{};  // JSON text once authorised
    std::optional<InstantaneaFiscal> instantanea{};
    int64_t numero = 0;  // the request's `CbteDesde`
};

// The SQL of the register's listings, shared with the benchmark's raw baseline and plan check.
namespace sql_registro_fiscal {
// Binds: the three unsettled states, the prefix's length in characters, the prefix.
extern const char* const PENDIENTES;
// Binds: the prefix's length in characters, the prefix ("" for every row), the row limit.
extern const char* const LISTAR;
}  // namespace sql_registro_fiscal

// The local record of every authorisation request, so that a voucher is never authorised twice
// and a granted authorisation is never lost. Keeps no state: each call opens its own context and
// closes it before returning, so it never holds one across a network call. Every write on an
// existing request first takes the data base's write lock, then reads.
class RegistroFiscal {
  public:
    // The refusal to release a request whose answer is still awaited.
    static constexpr const char* ENVIO_EN_CURSO =
        "Seleccioná una operación rechazada, incierta o con un envío colgado";

    explicit RegistroFiscal(const SessionFactory& sesiones,
                            std::shared_ptr<IGeneradorUuid> uuids = nullptr);

    std::optional<OperacionFiscal> obtener(const std::string& clave) const;
    // The latest attempt of a sale's invoice, following released attempts.
    std::optional<OperacionFiscal> obtener_intento_venta(const std::string& clave) const;

    // The send begins with the reservation; `plazo_envio` is how long its sender may wait for the
    // answer. Until then the request counts as in flight for every process on the data base.
    void reservar(const std::string& clave, const std::string& serie, const SolicitudCae& solicitud,
                  const std::optional<InstantaneaFiscal>& instantanea = std::nullopt,
                  std::chrono::seconds plazo_envio = std::chrono::seconds(0));
    void autorizar(const std::string& clave, const ResultadoAutorizacion& resultado);
    void registrar_error(const std::string& clave, bool rechazado = false, bool definitivo = false);
    // Besides the agency's evidence (`ultimo`), a request whose outcome is unknown is released
    // only once its sender stopped waiting and `ventana` has passed since its send began.
    void cerrar_rechazo(
        const std::string& clave, std::optional<int64_t> usuario_id, int64_t ultimo,
        std::chrono::minutes ventana = std::chrono::minutes(VENTANA_PROCESAMIENTO_ARCA_MINUTOS));
    // Refuses, as `cerrar_rechazo` would, a request that is still in flight or inside `ventana`.
    void exigir_plazo_cumplido(const std::string& clave, std::chrono::minutes ventana) const;
    SolicitudCae reservar_nota(const std::string& clave, const std::string& serie,
                               const std::string& original_clave, const std::string& clase,
                               const Decimal& importe, std::chrono::year_month_day fecha,
                               const std::string& cuit, int64_t numero, const std::string& motivo,
                               std::optional<int64_t> usuario_id, bool anulacion_total = false,
                               std::chrono::seconds plazo_envio = std::chrono::seconds(0));

    // Reconciliation of a series with the agency's numbering.
    // The highest number of `serie` known to be authorised at the agency; without one, the
    // lowest number any request of the series took, minus 1; none for a series without rows.
    std::optional<int64_t> ultimo_conocido(const std::string& serie) const;
    // The released and unsettled requests of `serie` with a number in (desde, hasta], oldest
    // first, without their snapshots.
    std::vector<OperacionFiscal> por_conciliar(const std::string& serie, int64_t desde,
                                               int64_t hasta) const;
    // A released request that the agency authorised after all becomes authorised. False, with
    // nothing changed, when a later attempt of its sale is not released too.
    bool adoptar(const std::string& clave, const ResultadoAutorizacion& resultado);
    // Records a voucher of `serie` that matches no request (`motivo` says why), so the monitor
    // lists it. Recording the same voucher twice keeps the first row.
    void registrar_no_conciliado(const std::string& serie, const SolicitudCae& comprobante,
                                 const std::optional<ResultadoAutorizacion>& autorizacion,
                                 const std::string& motivo);

    // Newest first; the limit is kept within 1..500 and the prefix matched literally.
    std::vector<FilaOperacionFiscal> listar(
        int limite = 100, const std::optional<std::string>& prefijo = std::nullopt) const;
    // Keys of the unsettled requests of the series under `prefijo`, oldest first.
    std::vector<std::string> pendientes(const std::string& prefijo) const;
    ResumenAjustes resumen_ajustes(const std::string& original_clave) const;

  private:
    const SessionFactory& sesiones_;
    std::shared_ptr<IGeneradorUuid> uuids_;
};

}  // namespace varnel
