#pragma once

#include <optional>
#include <vector>

#include <QDialog>
#include <QString>

#include "domain/portal/opcion_punto_venta.h"

class QComboBox;
class QDialogButtonBox;
class QPushButton;

namespace varnel {

// Choice of this terminal's point of sale and depot among the cloud service's options. Options
// held by another terminal are listed but cannot be chosen.
class ElegirPuntoVentaDialog : public QDialog {
    Q_OBJECT
public:
    explicit ElegirPuntoVentaDialog(std::vector<OpcionPuntoVenta> opciones, QWidget* parent = nullptr);

    // Modal; the chosen option, or none when cancelled or closed.
    static std::optional<OpcionPuntoVenta> elegir(const std::vector<OpcionPuntoVenta>& opciones,
                                                  QWidget* parent);

    // The option of the selected entry; none when no free entry is selected.
    std::optional<OpcionPuntoVenta> opcion_elegida() const;

    // "Punto de venta 3 — Depósito Centro (en uso por otra terminal)".
    static QString texto_opcion(const OpcionPuntoVenta& opcion);

    QComboBox* lista() const { return lista_; }
    QPushButton* boton_ok() const;

private:
    void actualizar_ok();

    std::vector<OpcionPuntoVenta> opciones_;
    QComboBox* lista_;
    QDialogButtonBox* botones_;
};

}  // namespace varnel
