#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QDialog>

#include "domain/sync/transferencias_store.h"
#include "domain/value_objects/decimal.h"

class QDialogButtonBox;
class QLabel;
class QPushButton;

namespace varnel {

class SpinDecimal;

// The receipt of a transfer: one field per line with the quantity that arrived, from 0 to what
// was sent, starting at what was sent.
class RecibirTransferenciaDialog : public QDialog {
    Q_OBJECT
public:
    explicit RecibirTransferenciaDialog(const TransferenciaVista& transferencia, QWidget* parent = nullptr);

    // Each line's internal code with the quantity shown in its field.
    std::map<std::string, Decimal> recibido() const;

    QLabel* texto() const { return texto_; }
    // The fields in line order.
    const std::vector<SpinDecimal*>& campos() const { return campos_; }
    QPushButton* boton_ok() const;

private:
    QLabel* texto_;
    std::vector<std::pair<std::string, SpinDecimal*>> lineas_;
    std::vector<SpinDecimal*> campos_;
    QDialogButtonBox* botones_;
};

}  // namespace varnel
