#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <QDate>
#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

#include "domain/value_objects/decimal.h"
#include "ui/widgets/filtro_mozo.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace varnel {

// The six texts of one row of the sales list.
struct FilaVenta {
    QString fecha;  // "%d/%m/%Y %H:%M", empty without a date
    QString tipo;
    QString numero;
    QString cliente;
    QString estado;
    QString total;  // money text
};

// One card of the results panel: the value, the variation in percent (none: no badge) and the
// comparison text.
struct DatoEstadistica {
    QString valor;
    std::optional<Decimal> variacion;
    QString comparacion;
};
// By period key ("dia", "semana", "mes") and metric key ("monto", "cantidad", "promedio").
using EstadisticasPanel = std::map<QString, std::map<QString, DatoEstadistica>>;

// The badge of a variation: "▲" (zero or more) or "▼", a blank, the absolute value with no
// decimals (halves to even) and "%".
QString texto_insignia(const Decimal& variacion);

// The "Ventas" page: dates, filters, the sales table with its summary and the results panel.
// Renders and emits requests only.
class VentasView : public QWidget {
    Q_OBJECT
public:
    explicit VentasView(QWidget* parent = nullptr);

    std::pair<QDate, QDate> rango_actual() const;
    // The chosen value, empty for "all".
    QString filtro_tipo_comprobante() const;
    QString filtro_estado() const;
    QString filtro_mozo() const;
    void poblar_mozos(const std::vector<OpcionMozo>& opciones);

    // Replaces every row (each with its id and flags) and the summary line, keeping the sort.
    void refrescar(const std::vector<FilaVenta>& filas, const std::vector<int64_t>& ids,
                   const std::vector<bool>& convertibles, const QString& resumen, const std::vector<bool>& sin_cae);
    void actualizar_estadisticas(const EstadisticasPanel& datos);

    // The context menu of a row (as shown on a right click there).
    QMenu* crear_menu_contextual(int fila);
    // Runs the menu at the pointer (global position); replaceable for tests.
    std::function<void(QMenu&, const QPoint&)> ejecutar_menu;

    QDateEdit* desde() const { return desde_; }
    QDateEdit* hasta() const { return hasta_; }
    QPushButton* boton_buscar() const { return buscar_; }
    QComboBox* combo_tipo() const { return tipo_; }
    QComboBox* combo_estado() const { return estado_; }
    QComboBox* combo_mozo() const { return mozo_; }
    QTableWidget* tabla() const { return tabla_; }
    QLabel* resumen() const { return resumen_; }
    QTabWidget* pestanas_resultados() const { return pestanas_; }
    // The labels of a card: title, badge, value, comparison.
    struct Tarjeta {
        QLabel* titulo;
        QLabel* insignia;
        QLabel* valor;
        QLabel* comparacion;
    };
    const Tarjeta& tarjeta(const QString& periodo, const QString& metrica) const {
        return tarjetas_.at(periodo).at(metrica);
    }

signals:
    void buscar(const QDate& desde, const QDate& hasta);
    void solicitar_detalle(qint64 venta_id);
    void solicitar_convertir_a_factura(qint64 venta_id);
    void solicitar_emitir_pendientes(const QList<qint64>& venta_ids);

private:
    void mostrar_menu(const QPoint& pos);
    void emitir_buscar();
    QList<qint64> ids_sin_cae() const;

    QDateEdit* desde_;
    QDateEdit* hasta_;
    QPushButton* buscar_;
    QComboBox* tipo_;
    QComboBox* estado_;
    QComboBox* mozo_;
    QTableWidget* tabla_;
    QLabel* resumen_;
    QTabWidget* pestanas_;
    std::map<QString, std::map<QString, Tarjeta>> tarjetas_;
};

}  // namespace varnel
