#pragma once

#include <functional>
#include <vector>

#include <QObject>

#include "domain/entities/usuario.h"
#include "services/transferencia_stock_service.h"

class QDialog;

namespace varnel {

class TransferenciasView;

// The stock page's transfers between depots: lists them and confirms a dispatch (after a Yes/No
// question) or a receipt (with the quantities typed in RecibirTransferenciaDialog). A refusal is
// shown as a warning titled "Transferencia" and changes nothing.
class TransferenciasController : public QObject {
    Q_OBJECT
public:
    // Connects the view and loads the list at once. `on_stock_cambiado` runs after each
    // successful confirmation (the stock page's reload).
    TransferenciasController(TransferenciasView& view, TransferenciaStockService& servicio, Usuario usuario,
                             std::function<void()> on_stock_cambiado = {}, QObject* parent = nullptr);

    // Every transfer again; a refused permission shows an empty table.
    void recargar();

    // Runs the receipt dialog modally; replaceable for tests. QDialog::Accepted goes on.
    std::function<int(QDialog&)> ejecutar_dialogo;

private:
    void on_confirmar_envio(int transferencia_id);
    void on_confirmar_recepcion(int transferencia_id);
    // Runs a confirmation: on success reloads and calls on_stock_cambiado; a failure is warned.
    void confirmar(const std::function<void()>& operacion);
    // Warns about a failure; false.
    bool avisar(const std::exception& error);

    TransferenciasView& view_;
    TransferenciaStockService& servicio_;
    Usuario usuario_;
    std::function<void()> on_stock_cambiado_;
};

}  // namespace varnel
