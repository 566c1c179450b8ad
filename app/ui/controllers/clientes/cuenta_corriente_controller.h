#pragma once

#include <cstdint>
#include <functional>

#include <QObject>
#include <QString>

#include "domain/entities/usuario.h"
#include "domain/hardware/impresora.h"
#include "domain/repositories/cliente_repository.h"

class QWidget;

namespace varnel {

class CajaService;
class CobranzaService;
class CuentaCorrienteDetalleDialog;
class CuentaCorrienteService;
class CuentasCorrientesView;
class FormaPagoService;

// Drives the "Cuentas corrientes" page: the customers with a balance, filtered by name, and
// their statements.
class CuentaCorrienteController : public QObject {
    Q_OBJECT
public:
    // Opens a sale's read-only detail (sale id, parent window).
    using AbrirDetalleVenta = std::function<void(int64_t, QWidget*)>;

    // Connects the view and fills the list without any warning.
    CuentaCorrienteController(CuentasCorrientesView& view, CuentaCorrienteService& cuenta_corriente_service,
                              CobranzaService& cobranza_service, IClienteRepository& cliente_repo,
                              FormaPagoService& forma_pago_service, CajaService& caja_service,
                              IImpresora& impresora, Usuario usuario, AbrirDetalleVenta abrir_detalle_venta = {},
                              QObject* parent = nullptr);

    // Lists again with the last search (F5).
    void recargar();
    // Focus to the search field (Ctrl+F).
    void enfocar_busqueda();

    // Shows the statement modally. Replaceable for tests.
    std::function<void(CuentaCorrienteDetalleDialog&)> ejecutar_detalle;

private:
    void listar(const QString& texto, bool informar);
    void ver_detalle(int64_t cliente_id);

    CuentasCorrientesView& view_;
    CuentaCorrienteService& cuentas_;
    CobranzaService& cobranzas_;
    IClienteRepository& clientes_;
    FormaPagoService& formas_;
    CajaService& caja_service_;
    IImpresora& impresora_;
    Usuario usuario_;
    AbrirDetalleVenta abrir_detalle_venta_;
    QString ultimo_texto_;
};

}  // namespace varnel
