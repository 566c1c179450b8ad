#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QDate>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "domain/value_objects/decimal.h"
#include "ui/widgets/filtro_mozo.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace varnel {

// The tabs of the reports page, in their order.
enum PestanaReporte : int {
    REPORTE_VENTAS = 0,
    REPORTE_PRODUCTOS = 1,
    REPORTE_CAJAS = 2,
    REPORTE_IVA = 3,
    REPORTE_MENUS = 4,
};
inline constexpr int CANTIDAD_REPORTES = 5;

// The column titles of a tab (also the header row of its CSV file).
QStringList columnas_reporte(int indice);

// The amount a money cell shows: "$", thousands points and blanks dropped, the decimal comma read
// as the point; an empty or unreadable cell is 0.
Decimal leer_celda_dinero(const QString& texto);

// A filter option: its data (sent back as the filter's value) and its label.
using OpcionFiltro = std::pair<QString, QString>;

// The "Reportes" page: five tabs, each with its dates, "Generar", "Exportar CSV", a sortable
// table and a totals line; the sales tab also has its payment-method, waiter and open-register
// filters. Renders and emits requests only.
class ReportesView : public QWidget {
    Q_OBJECT
public:
    explicit ReportesView(QWidget* parent = nullptr);

    int indice_actual() const;
    std::pair<QDate, QDate> rango_actual(int indice) const;
    // Refill a tab's choice without emitting; the current choice stays when still offered.
    void poblar_formas_pago(int indice, const std::vector<OpcionFiltro>& opciones);
    void poblar_mozos(int indice, const std::vector<OpcionMozo>& opciones);
    // The chosen data, empty for "all" (and for a tab without that filter).
    QString filtro_forma_pago_actual(int indice) const;
    QString filtro_mozo_actual(int indice) const;
    bool solo_caja_abierta(int indice) const;

    // Replaces a tab's rows (cell texts; each row's record id or none) and its totals line,
    // keeping the column and direction last sorted by.
    void refrescar(int indice, const std::vector<QStringList>& filas, const std::vector<std::optional<int64_t>>& ids,
                   const QString& resumen);

    QTabWidget* pestanas() const { return pestanas_; }
    QTableWidget* tabla(int indice) const { return tablas_.at(static_cast<std::size_t>(indice)); }
    QDateEdit* desde(int indice) const { return desde_.at(static_cast<std::size_t>(indice)); }
    QDateEdit* hasta(int indice) const { return hasta_.at(static_cast<std::size_t>(indice)); }
    QPushButton* boton_generar(int indice) const { return generar_.at(static_cast<std::size_t>(indice)); }
    QPushButton* boton_exportar(int indice) const { return exportar_.at(static_cast<std::size_t>(indice)); }
    QLabel* resumen(int indice) const { return resumenes_.at(static_cast<std::size_t>(indice)); }
    QComboBox* combo_forma_pago() const { return forma_pago_; }
    QComboBox* combo_mozo() const { return mozo_; }
    QCheckBox* check_caja_abierta() const { return caja_abierta_; }

signals:
    void generar(int indice, const QDate& desde, const QDate& hasta);
    void exportar(int indice);
    void solicitar_detalle_ticket(qint64 venta_id);
    void solicitar_detalle_caja(qint64 caja_id);

private:
    void emitir_generar(int indice);
    void doble_clic(int indice, int fila);

    QTabWidget* pestanas_;
    std::array<QTableWidget*, CANTIDAD_REPORTES> tablas_{};
    std::array<QDateEdit*, CANTIDAD_REPORTES> desde_{};
    std::array<QDateEdit*, CANTIDAD_REPORTES> hasta_{};
    std::array<QPushButton*, CANTIDAD_REPORTES> generar_{};
    std::array<QPushButton*, CANTIDAD_REPORTES> exportar_{};
    std::array<QLabel*, CANTIDAD_REPORTES> resumenes_{};
    QComboBox* forma_pago_ = nullptr;
    QComboBox* mozo_ = nullptr;
    QCheckBox* caja_abierta_ = nullptr;
};

}  // namespace varnel
