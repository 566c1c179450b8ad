/*
 * Declares the controller that ties the reports page to the services behind it. A generation
 * produces rows, ids and a summary together; the rows are then kept per tab, so that exporting
 * needs no new query. Requests arrive through the view's signals, connected in the constructor,
 * which also generates the sales tab.
 */
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include "domain/entities/forma_pago.h"
#include "domain/entities/usuario.h"
#include "domain/entities/venta.h"
#include "domain/hardware/impresora.h"
#include "domain/repositories/auditoria_repository.h"
#include "domain/repositories/cliente_repository.h"
#include "domain/repositories/forma_pago_repository.h"
#include "domain/repositories/mozo_repository.h"
#include "domain/repositories/usuario_repository.h"
#include "domain/repositories/venta_repository.h"
#include "services/arqueo_service.h"
#include "services/caja_service.h"
#include "services/facturacion_service.h"
#include "services/reporte_service.h"
#include "services/venta_service.h"

namespace varnel {

// Declared only, since the header uses these types by reference; the source file includes their
// full definitions.
class DetalleVentaDialog;
class ReportesView;
class ResumenCajaDialog;

// The reports page: generates each tab from ReporteService and formats its cells, keeps each
// tab's last rows for the export, and opens the sale detail (reprint, annulment) and the cash
// summary (closing receipt reprint).
class ReportesController : public QObject {
    Q_OBJECT
public:
    // Everything taken by reference must outlive the controller. Without `mozo_repo` the mozo
    // filter is not filled.
    ReportesController(ReportesView& view, ReporteService& reporte_service, IClienteRepository& cliente_repo,
                       IVentaRepository& venta_repo, IFormaPagoRepository& forma_pago_repo, CajaService& caja_service,
                       VentaService& venta_service, FacturacionService& facturacion_service,
                       ArqueoService& arqueo_service, IImpresora& impresora, IUsuarioRepository& usuario_repo,
                       Usuario usuario, IAuditoriaRepository* auditoria_repo = nullptr,
                       IMozoRepository* mozo_repo = nullptr, QObject* parent = nullptr);

    // Generates the tab shown with its dates, warning on a refused permission.
    void recargar();

    // Modal runs, replaceable for tests.
    std::function<void(DetalleVentaDialog&)> ejecutar_detalle;
    // Left empty, the dialog's own `exec` is used; the same holds for the sale detail.
    std::function<void(ResumenCajaDialog&)> ejecutar_resumen_caja;

private:
    // What a builder returns for one tab. `filas` and `ids` have the same length and match by
    // position.
    struct Generado {
        std::vector<QStringList> filas;
        // Empty for rows with nothing to open, as in the products and menus tabs.
        std::vector<std::optional<int64_t>> ids;
        QString resumen;
    };

    // `silencioso` suppresses the warning boxes, not the log entry of an unexpected failure.
    void generar(int indice, const QDate& desde, const QDate& hasta, bool silencioso = false);
    // The five builders let exceptions out; `generar` catches them and stores the result, so they
    // should be called through it.
    Generado ventas(const QDate& desde, const QDate& hasta);
    Generado productos(const QDate& desde, const QDate& hasta);
    Generado cajas(const QDate& desde, const QDate& hasta);
    Generado libro_iva(const QDate& desde, const QDate& hasta);
    Generado menus(const QDate& desde, const QDate& hasta);

    void exportar(int indice);
    void abrir_detalle(qint64 venta_id);
    void anular(int64_t venta_id, DetalleVentaDialog& detalle);
    void abrir_resumen_caja(qint64 caja_id);

    // Queries the customer at each call; the sales tab keeps its own cache instead.
    QString nombre_cliente(const Venta& venta);
    QString comprobante(const Venta& venta);
    QString nombres_formas_pago(const std::vector<int64_t>& formas_pago_ids) const;

    ReportesView& view_;
    ReporteService& reporte_service_;
    IClienteRepository& cliente_repo_;
    IVentaRepository& venta_repo_;
    IFormaPagoRepository& forma_pago_repo_;
    CajaService& caja_service_;
    VentaService& venta_service_;
    FacturacionService& facturacion_service_;
    ArqueoService& arqueo_service_;
    IImpresora& impresora_;
    IUsuarioRepository& usuario_repo_;
    // Held by value for the controller's whole life, and passed to the service calls that check
    // permissions.
    Usuario usuario_;
    IAuditoriaRepository* auditoria_repo_;
    IMozoRepository* mozo_repo_;

    // A payment method added later shows as "?" in the sales rows until a new controller is built;
    // the sale detail reads the list afresh.
    std::vector<FormaPago> formas_pago_;                        // read once, all of them, by id
    // No value until the tab is first generated, which is how the export tells "not generated"
    // from "no rows". The size must cover CANTIDAD_REPORTES, the bound `exportar` checks against.
    std::array<std::optional<std::vector<QStringList>>, 5> filas_;  // each tab's last generation
    QString resumen_menus_;
};

}  // namespace varnel
