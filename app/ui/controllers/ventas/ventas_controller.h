#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

#include "domain/arca/documento_fiscal.h"
#include "domain/config/app_config.h"
#include "domain/entities/usuario.h"
#include "domain/entities/venta.h"
#include "domain/repositories/cliente_repository.h"
#include "domain/repositories/factura_repository.h"
#include "domain/repositories/forma_pago_repository.h"
#include "domain/repositories/mozo_repository.h"
#include "domain/repositories/venta_repository.h"
#include "domain/tiempo/tiempo.h"
#include "services/caja_service.h"
#include "services/cliente_service.h"
#include "services/facturacion_service.h"
#include "services/reporte_service.h"
#include "services/venta_service.h"

class QWidget;

namespace varnel {

class DetalleVentaDialog;
class SeleccionarClienteDialog;
class VentasView;

struct DependenciasVentasController {
    ReporteService& reporte_service;
    VentaService& venta_service;
    FacturacionService& facturacion_service;
    CajaService& caja_service;
    ClienteService& cliente_service;  // for the customer picker
    IVentaRepository& venta_repo;
    IClienteRepository& cliente_repo;
    IFormaPagoRepository& forma_pago_repo;
    IFacturaRepository& factura_repo;
    IMozoRepository* mozo_repo = nullptr;  // without it the waiter list stays "Sin mozo" only
    const AppConfig& config;
    const IReloj* reloj = nullptr;  // the date of a pending invoice's request; the system clock without one
};

// What the note dialog is opened with: the invoice's key, "credito" or "debito", the issuing
// operation, the reference line and, to annul, the amount fixed to the whole balance.
struct PedidoNotaFiscal {
    std::string clave;
    std::string clase;
    EjecutorNota ejecutor;
    QString referencia;
    std::optional<Decimal> importe_fijo;
};

// The sales list: search with the view's filters, the sale detail with reprint, annulment, fiscal
// notes and documents, ticket-to-invoice conversion and the issue of invoices left without CAE.
// Keeps no sale between searches: every flow reads the sale again by id.
class VentasController : public QObject {
    Q_OBJECT
public:
    VentasController(VentasView& view, DependenciasVentasController dependencias, Usuario usuario,
                     QObject* parent = nullptr);

    // Searches again with the dates on screen.
    void recargar();

    // Modal runs, replaceable for tests. The picker answers whether it was accepted.
    std::function<void(DetalleVentaDialog&)> ejecutar_detalle;
    std::function<bool(SeleccionarClienteDialog&)> ejecutar_selector_cliente;
    // The note dialog (AjusteFiscalDialog) over `parent`; emptied, the detail of an invoice
    // offers no note and no annulment.
    std::function<void(const PedidoNotaFiscal&, QWidget* parent)> ejecutar_nota;
    // The historical document dialog (DocumentoFiscalDialog) over `parent`; emptied, a note's
    // document is not offered.
    std::function<void(const DocumentoFiscal&, QWidget* parent)> ejecutar_documento;

private:
    void buscar(const QDate& desde, const QDate& hasta);
    void abrir_detalle(qint64 venta_id);
    void convertir_a_factura(qint64 venta_id);
    void emitir_pendientes(const QList<qint64>& venta_ids);

    void reimprimir(int64_t venta_id, QWidget* parent);
    void anular(int64_t venta_id, DetalleVentaDialog& detalle);
    void nota(int64_t venta_id, DetalleVentaDialog& detalle, const std::string& accion);
    void documento(int64_t venta_id, DetalleVentaDialog& detalle, const QString& clave);
    void cargar_resumen(const Venta& venta, DetalleVentaDialog& detalle);

    // The sale read again, or the warning "No encontrada" over `parent` and none.
    std::optional<Venta> leer_venta(int64_t venta_id, QWidget* parent);
    std::optional<Factura> factura_de(const Venta& venta);
    QString identificador(const Venta& venta, const std::optional<Factura>& factura) const;
    QString nombre_cliente(const Venta& venta);
    bool sin_cae(const Venta& venta, const std::optional<Factura>& factura) const;

    VentasView& view_;
    DependenciasVentasController d_;
    Usuario usuario_;
    RelojSistema reloj_sistema_;
};

}  // namespace varnel
