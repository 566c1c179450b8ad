#pragma once

#include <vector>

#include <QString>
#include <QWidget>

#include "domain/sync/transferencias_store.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace varnel {

// The tab "Transferencias" of the stock page: the transfers between depots known to this
// terminal, and one button that confirms the dispatch or the receipt of the selected one.
class TransferenciasView : public QWidget {
    Q_OBJECT
public:
    explicit TransferenciasView(QWidget* parent = nullptr);

    // One row per transfer, in the given order; the selection is lost.
    void mostrar(const std::vector<TransferenciaVista>& transferencias);

    // The label of a stored state; an unknown one as stored.
    static QString etiqueta_estado(const std::string& estado);
    // "2.5 × Yerba, 3 × Azúcar": the confirmed quantity when set, else the sent one.
    static QString texto_productos(const TransferenciaVista& transferencia);

    QLabel* aviso() const { return aviso_; }
    QTableWidget* tabla() const { return tabla_; }
    QPushButton* boton_accion() const { return accion_; }

signals:
    void confirmar_envio(int transferencia_id);
    void confirmar_recepcion(int transferencia_id);

private:
    // The transfer of the selected row; nullptr with no selection.
    const TransferenciaVista* seleccionada() const;
    void actualizar_accion();

    QLabel* aviso_;
    QTableWidget* tabla_;
    QPushButton* accion_;
    std::vector<TransferenciaVista> transferencias_;  // in row order
};

}  // namespace varnel
