#pragma once

#include <optional>
#include <set>
#include <vector>

#include <QDialog>
#include <QString>

#include "domain/entities/promocion.h"
#include "services/motor_promociones_service.h"

class QPushButton;
class QTableWidget;

namespace varnel {

// What the operator asked for in the choice dialog: "usar" or "excluir", with the promotion.
struct ResultadoPromocionesVenta {
    QString accion;
    Promocion promocion;
};

// Lists the promotions that apply to a cart, marks those in use, and reports whether the
// operator asked to use another one or to exclude one. It changes nothing itself.
class PromocionesVentaDialog : public QDialog {
    Q_OBJECT
public:
    PromocionesVentaDialog(std::vector<PromocionCandidata> candidatas,
                           const std::optional<PromocionCandidata>& seleccionada, QWidget* parent = nullptr);

    // The request after one of the two action buttons accepted the dialog; none otherwise.
    std::optional<ResultadoPromocionesVenta> resultado() const { return resultado_; }

    QTableWidget* tabla() const { return tabla_; }
    QPushButton* boton_usar() const { return usar_; }
    QPushButton* boton_excluir() const { return excluir_; }
    QPushButton* boton_cerrar() const { return cerrar_; }

private:
    std::optional<int> fila_seleccionada() const;
    void actualizar_botones();
    void pedir(const QString& accion);

    std::vector<PromocionCandidata> candidatas_;
    std::set<int64_t> aplicadas_;
    QTableWidget* tabla_;
    QPushButton* usar_;
    QPushButton* excluir_;
    QPushButton* cerrar_;
    std::optional<ResultadoPromocionesVenta> resultado_;
};

}  // namespace varnel
