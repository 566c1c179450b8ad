#pragma once

#include <optional>
#include <vector>

#include <QDialog>
#include <QString>

#include "services/estado_mesa.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace varnel {

// One table a move can go to; `ocupada`: it has an open order, so the move merges into it.
struct DestinoMesa {
    int numero = 0;
    bool ocupada = false;
    friend bool operator==(const DestinoMesa&, const DestinoMesa&) = default;
};

// "Mostrador" for table 0, else "Mesa " and the number.
QString _texto_mesa(int numero);

// Picks the destination of a move of a whole table or, with `item`, of one line: every table of
// the salon but the origin and those waiting for payment, filtered by the typed number.
class TrasladarMesaDialog : public QDialog {
    Q_OBJECT
public:
    TrasladarMesaDialog(int origen, const std::vector<EstadoMesa>& estados,
                        const std::optional<QString>& item = std::nullopt, QWidget* parent = nullptr);

    // The chosen table once accepted; none otherwise.
    std::optional<int> mesa_destino() const;
    // Whether a table was chosen and it was occupied.
    bool es_unificacion() const;

    const std::vector<DestinoMesa>& destinos() const { return destinos_; }
    // The choices the list shows now, in order.
    const std::vector<DestinoMesa>& visibles() const { return visibles_; }

    QLabel* etiqueta_ayuda() const { return ayuda_; }
    QLineEdit* busqueda() const { return busqueda_; }
    QListWidget* lista() const { return lista_; }
    QPushButton* boton_trasladar() const { return trasladar_; }

    void accept() override;
    void reject() override;

private:
    void filtrar();

    std::vector<DestinoMesa> destinos_;
    std::vector<DestinoMesa> visibles_;
    std::optional<DestinoMesa> elegido_;
    QLabel* ayuda_;
    QLineEdit* busqueda_;
    QListWidget* lista_;
    QPushButton* trasladar_;
};

}  // namespace varnel
