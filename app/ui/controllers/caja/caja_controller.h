#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "domain/config/app_config.h"
#include "domain/entities/caja.h"
#include "domain/entities/usuario.h"
#include "domain/entities/venta.h"
#include "domain/hardware/impresora.h"
#include "domain/repositories/auditoria_repository.h"
#include "domain/repositories/cliente_repository.h"
#include "domain/repositories/forma_pago_repository.h"
#include "domain/repositories/promocion_aplicacion_repository.h"
#include "domain/repositories/promocion_repository.h"
#include "domain/repositories/rubro_repository.h"
#include "domain/repositories/usuario_repository.h"
#include "domain/repositories/venta_repository.h"
#include "domain/tiempo/tiempo.h"
#include "domain/tiempo/zona_horaria.h"
#include "services/arqueo_service.h"
#include "services/caja_service.h"
#include "services/facturacion_service.h"
#include "services/informes_cierre.h"
#include "services/venta_service.h"
#include "ui/views/caja/caja_view.h"
#include "ui/views/caja/detalle_medio_pago_dialog.h"

namespace varnel {

class DetalleVentaDialog;
class MovimientoCajaDialog;

// What the cash screen's controller works with.
struct DependenciasCaja {
    CajaService& caja_service;
    ArqueoService& arqueo_service;
    IVentaRepository& venta_repo;
    IFormaPagoRepository& forma_pago_repo;
    IImpresora& impresora;
    IUsuarioRepository& usuario_repo;
    IAuditoriaRepository* auditoria_repo = nullptr;
    std::shared_ptr<AppConfig> config;
    const IReloj* reloj = nullptr;  // none: the system clock
    // The closing reports, the payment breakdown and the sale detail.
    VentaService* venta_service = nullptr;
    FacturacionService* facturacion_service = nullptr;
    IClienteRepository* cliente_repo = nullptr;
    IRubroRepository* rubro_repo = nullptr;
    IPromocionAplicacionRepository* promocion_aplicacion_repo = nullptr;
    IPromocionRepository* promocion_repo = nullptr;
    const IZonaHoraria* zona = nullptr;
};

// The bucket id of a payment method's type: "efectivo", "tarjetas", "transferencias", "otros".
std::string bucket_por_tipo(const std::string& tipo_forma_pago);

// "Hoy, 5 de marzo de 2025" for a day equal to `hoy`, else "5 de marzo de 2025" after the
// weekday's name ("Lunes, ...").
QString texto_pildora_fecha(std::chrono::local_days dia, std::chrono::local_days hoy);

// Drives the cash page: which panel it shows, the open register's summary and the open,
// close, approval, movement and void flows. Every refresh emits caja_cambiada.
class CajaController : public QObject {
    Q_OBJECT
public:
    // Fills the count table, connects the view and shows the register found in storage.
    CajaController(CajaView& view, DependenciasCaja dependencias, Usuario usuario, int punto_venta,
                   QObject* parent = nullptr);

    const std::optional<Caja>& caja() const { return caja_; }
    // The signed-in user as stored after an edit: the summary shown and every later receipt
    // name them so.
    void establecer_usuario(Usuario usuario);

    // The open register again; while none is open, the newest one waiting for approval.
    void recargar();
    void avisar_mesas_abiertas_al_entrar();
    void atajo_abrir_caja();
    void atajo_cerrar_caja();

    // The confirmed sales of the shown register by bucket id, as the last summary found them.
    const std::map<std::string, std::vector<Venta>>& ventas_por_bucket() const { return ventas_por_bucket_; }

    // Shows the movement form modally; true when accepted. Replaceable for tests.
    std::function<bool(MovimientoCajaDialog&)> ejecutar_movimiento;
    // The difference question (text, informative text); true for "Aceptar". Replaceable for tests.
    std::function<bool(const QString&, const QString&)> confirmar_diferencia;
    // Run the payment breakdown and the sale detail modally. Replaceable for tests.
    std::function<void(DetalleMedioPagoDialog&)> ejecutar_detalle_medio_pago;
    std::function<void(DetalleVentaDialog&)> ejecutar_detalle_venta;

    // The register the reports dialog reads: its choice, else the shown register.
    std::optional<Caja> caja_de_informes() const;
    // The breakdown of one bucket of the shown register: confirmed payments, then the annulled
    // sales' payments flagged and outside the total; sorted by time.
    std::pair<std::vector<FilaDetalleMedioPago>, Dinero> filas_y_total_medio_pago(const std::string& bucket);
    // The breakdown that is open, if any.
    DetalleMedioPagoDialog* detalle_medio_pago_abierto() const { return detalle_abierto_; }

signals:
    void caja_cambiada(const std::optional<Caja>& caja);

private:
    void refrescar(std::optional<Caja> caja);
    ResumenCaja construir_resumen(const Caja& caja);
    void cargar_historial();
    void mostrar_detalle_historial(int64_t caja_id);
    std::optional<Dinero> parsear_monto(const QString& texto);
    QString resumen_mesas_abiertas(const std::vector<Venta>& comandas) const;

    void abrir(const QString& texto);
    void cerrar(const ConteoArqueo& pares);
    void aprobar();
    void nuevo_movimiento();
    void anular_movimiento(int64_t movimiento_id);
    void reimprimir(int64_t caja_id);

    FuentesInformesCierre fuentes_informes() const;
    void mostrar_informe(const QString& informe);
    void imprimir_informe(const QString& informe);
    void abrir_detalle_medio_pago(const QString& bucket);
    void ver_detalle(int64_t venta_id);
    void reimprimir_venta(const Venta& venta);
    void anular_venta(DetalleVentaDialog& detalle, const Venta& venta, const QString& identificador);
    // The automatic opening of the next register: the new register, or the refusal's text.
    struct AperturaAutomatica {
        std::optional<Caja> caja;
        QString rechazo;
    };
    AperturaAutomatica abrir_siguiente(const Dinero& monto);
    // Refreshes with the new register, or shows the refusal and reloads.
    void terminar_apertura(AperturaAutomatica apertura);
    void imprimir_cierre(const Caja& caja, const std::vector<ConteoDenominacion>& conteo,
                         const std::optional<Dinero>& retiro);
    FechaHoraLocal ahora_local() const;

    CajaView& view_;
    DependenciasCaja deps_;
    Usuario usuario_;
    int punto_venta_;
    RelojSistema reloj_sistema_;
    std::optional<Caja> caja_;
    std::map<int64_t, Caja> historial_;
    std::map<std::string, std::vector<Venta>> ventas_por_bucket_;
    DetalleMedioPagoDialog* detalle_abierto_ = nullptr;
    std::string bucket_abierto_;
};

}  // namespace varnel
