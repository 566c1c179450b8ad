/*
 * Declares the cash page and the plain structs it is fed with. Data goes in through the poblar_,
 * mostrar_ and cargar_ methods, mostly as finished text, and user actions come out as signals
 * carrying ids or texts, so no service type appears here. The cash count is the part that keeps
 * real values: rows pair a denomination with its spin box, and conteo_arqueo() reads them back as
 * pairs. The accessors hand out inner widgets as plain pointers, which the caller must not delete.
 */
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QString>
#include <QWidget>

#include "domain/entities/denominacion.h"
#include "domain/value_objects/dinero.h"

// Forward declarations are enough because the header holds only pointers to these classes. A
// source file that calls through one of the accessors has to include the Qt header itself.
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QToolButton;

namespace varnel {

// One payment bucket of the open register, ready to show.
struct ResumenMedioPago {
    QString monto_texto;
    QString porcentaje_texto;
    // Kept as a number, so it needs the initializer: a default-built bucket would otherwise hold
    // an indeterminate count, while the QString members start out empty by themselves.
    int cantidad_ventas = 0;
};

// One row of the movements table.
struct FilaMovimientoCaja {
    int64_t id = 0;
    QString fecha_texto;
    QString tipo;  // raw kind: "ingreso" or "egreso"
    QString concepto;
    QString monto_texto;
};

// Everything the open panel shows; texts are ready to show.
struct ResumenCaja {
    QString operador;
    QString punto_venta;
    QString fecha_apertura_texto;
    QString fecha_pill_texto;
    QString monto_inicial_texto;
    QString cierre_anterior_texto;
    QString venta_total_texto;
    QString cantidad_ventas_texto;
    // std::less<> lets find() take a string_view such as MedioPagoCaja::id without building a
    // std::string. Nothing in the type forces the four ids of MEDIOS_PAGO to be present, so a
    // reader has to allow for a missing key.
    std::map<std::string, ResumenMedioPago, std::less<>> medios_pago;  // by bucket id
    std::vector<FilaMovimientoCaja> movimientos;                       // newest first
    QString total_ingresos_texto;
    QString total_egresos_texto;
    QString total_teorico_texto;
    // The one amount passed as a Dinero instead of text, so it can take part in arithmetic.
    // Reading a formatted text back into a number would depend on its format.
    Dinero monto_esperado;
};

// The views own no text. The entries of MEDIOS_PAGO point at string literals, which live as long
// as the program; an entry built from a temporary std::string would dangle.
struct MedioPagoCaja {
    std::string_view id;
    std::string_view etiqueta;
    std::string_view icono;
    std::string_view color;
};

// The four payment buckets, in the order of their tiles.
inline constexpr std::array<MedioPagoCaja, 4> MEDIOS_PAGO{{
    {"efectivo", "Efectivo", "payments", "#16a34a"},
    {"tarjetas", "Tarjetas", "credit_card", "#2563eb"},
    {"transferencias", "Transferencias", "account_balance", "#7c3aed"},
    {"otros", "QR / Otros", "qr_code_2", "#ea580c"},
}};

// (denomination id, quantity).
using ConteoArqueo = std::vector<std::pair<int64_t, int64_t>>;

// The cash page: header, the closed, open and pending panels, and the history and closing
// reports dialogs. It renders what its controller gives and emits signals.
class CajaView : public QWidget {
    Q_OBJECT
public:
    explicit CajaView(QWidget* parent = nullptr);

    // A FilaArqueo stores its Denominacion by value, so the rows do not need the caller's vector
    // to stay alive.
    void poblar_denominaciones(const std::vector<Denominacion>& denominaciones);
    // (report id, label), once.
    void poblar_informes_cierre(const std::vector<std::pair<QString, QString>>& informes);

    void mostrar_cerrada();
    void mostrar_abierta(const ResumenCaja& resumen);
    // The three amounts are all QString, so the compiler cannot catch a swapped order: declared
    // first, then system, then difference.
    void mostrar_pendiente_aprobacion(const QString& declarado, const QString& sistema, const QString& diferencia);

    // Rows whose quantity is above zero, in row order.
    ConteoArqueo conteo_arqueo() const;
    // One quantity above zero is enough to make this true: 3 in one row and 0 in the others gives
    // one pair. A count of all zeros cannot be told apart from an untouched one.
    bool hay_conteo_arqueo_sin_guardar() const { return !conteo_arqueo().empty(); }
    void limpiar_arqueo();

    // (register id, label), newest first.
    void cargar_historial(const std::vector<std::pair<int64_t, QString>>& filas);
    // Rows of (kind text, concept, amount text).
    void mostrar_detalle_historial(const QString& resumen, const std::vector<std::array<QString, 3>>& movimientos);
    // Callers have to test the optional before reading the id, as there may be no current
    // register.
    std::optional<int64_t> caja_informe_actual() const;
    // Rows of (name, quantity, total).
    void mostrar_tabla_informe(const std::vector<std::array<QString, 3>>& filas);

    void abrir_historial();
    void abrir_informes();

    // Runs a dialog of the view modally; replaceable for tests.
    std::function<void(QDialog&)> ejecutar_dialogo;

    // For the controller's shortcut and for tests.
    QLineEdit* monto_inicial_input = nullptr;
    // Looked up by denomination id, the first half of a ConteoArqueo pair, and not by row number.
    QSpinBox* campo_cantidad(int64_t denominacion_id) const;
    QTableWidget* tabla_arqueo() const { return tabla_arqueo_; }
    QTableWidget* tabla_movimientos() const { return tabla_movimientos_; }
    QStackedWidget* panel() const { return panel_; }
    QWidget* panel_cerrada() const { return panel_cerrada_; }
    QWidget* panel_abierta() const { return panel_abierta_; }
    QWidget* panel_pendiente() const { return panel_pendiente_; }
    QLabel* subtitulo() const { return subtitulo_; }
    QPushButton* boton_pildora() const { return pildora_; }
    QPushButton* boton_informes() const { return boton_informes_; }
    QToolButton* boton_historial() const { return boton_historial_; }
    QPushButton* boton_abrir() const { return boton_abrir_; }
    QPushButton* boton_cerrar() const { return boton_cerrar_; }
    QPushButton* boton_aprobar() const { return boton_aprobar_; }
    QPushButton* boton_agregar_movimiento() const { return boton_agregar_; }
    QPushButton* boton_anular_movimiento() const { return boton_anular_; }
    QPushButton* boton_ver_detalle(std::string_view bucket) const;
    QLabel* etiqueta(const char* nombre) const;  // a named label of the panels (see .cpp)
    QDialog* dialogo_historial() const { return historial_; }
    QDialog* dialogo_informes() const { return informes_; }
    QComboBox* historial_cajas() const { return historial_cajas_; }
    QComboBox* informe_cajas() const { return informe_cajas_; }
    QComboBox* informe_tipos() const { return informe_tipos_; }
    QLabel* historial_resumen() const { return historial_resumen_; }
    QTableWidget* historial_tabla() const { return historial_tabla_; }
    QTableWidget* informe_tabla() const { return informe_tabla_; }
    QPushButton* boton_reimprimir() const { return boton_reimprimir_; }
    QPushButton* boton_informes_de_caja() const { return boton_informes_de_caja_; }
    QPushButton* boton_imprimir_informe() const { return boton_imprimir_informe_; }

signals:
    // The amount travels as text and not as a Dinero, so turning it into a number is the
    // receiver's job.
    void solicitar_abrir(const QString& monto);
    // Id and quantity have the same integer type, so a receiver that swaps the halves of a pair
    // still compiles.
    void solicitar_cerrar(const ConteoArqueo& conteo);
    void solicitar_aprobar_cierre();
    void solicitar_anular_movimiento(qint64 movimiento_id);
    void solicitar_nuevo_movimiento();
    void solicitar_detalle_medio_pago(const QString& bucket);
    void historial_caja_seleccionada(qint64 caja_id);
    void solicitar_reimprimir_cierre(qint64 caja_id);
    void solicitar_informe_cierre(const QString& informe);
    void solicitar_imprimir_informe_cierre(const QString& informe);

protected:
    // Qt calls this on each show, not just the first, so whatever is done here has to bear
    // repeating.
    void showEvent(QShowEvent* evento) override;

private:
    QWidget* construir_header();
    QWidget* construir_panel_cerrada();
    QWidget* construir_panel_abierta();
    QWidget* construir_panel_pendiente();
    QWidget* construir_arqueo(QWidget* parent);
    void construir_historial();
    void construir_informes();
    void recalcular_totales();
    void enfocar_arqueo_luego();
    void emitir_informe();

    // Ties a denomination to the spin box that holds its quantity. The pointer does not own the
    // box, so copying a row copies only the reference to it.
    struct FilaArqueo {
        Denominacion denominacion;
        QSpinBox* campo = nullptr;
    };
    struct Tile {
        QLabel* monto = nullptr;
        QLabel* detalle = nullptr;
        QPushButton* ver_detalle = nullptr;
    };

    // The vector's order is the row order that conteo_arqueo() promises, so reordering it changes
    // the result.
    std::vector<FilaArqueo> filas_arqueo_;
    std::map<std::string, Tile, std::less<>> tiles_;
    // etiqueta() takes a const char*, which the transparent comparator can compare with the
    // std::string keys directly.
    std::map<std::string, QLabel*, std::less<>> etiquetas_;
    Dinero monto_esperado_;

    // From here down the pointers start as null, so a widget that has not been built yet reads as
    // null and not as garbage.
    QLabel* subtitulo_ = nullptr;
    QPushButton* pildora_ = nullptr;
    QPushButton* boton_informes_ = nullptr;
    QToolButton* boton_historial_ = nullptr;
    QStackedWidget* panel_ = nullptr;
    QWidget* panel_cerrada_ = nullptr;
    QWidget* panel_abierta_ = nullptr;
    QWidget* panel_pendiente_ = nullptr;
    QPushButton* boton_abrir_ = nullptr;
    QPushButton* boton_cerrar_ = nullptr;
    QPushButton* boton_aprobar_ = nullptr;
    QPushButton* boton_agregar_ = nullptr;
    QPushButton* boton_anular_ = nullptr;
    QTableWidget* tabla_movimientos_ = nullptr;
    QTableWidget* tabla_arqueo_ = nullptr;
    QLabel* banner_ = nullptr;

    QDialog* historial_ = nullptr;
    QComboBox* historial_cajas_ = nullptr;
    QLabel* historial_resumen_ = nullptr;
    QTableWidget* historial_tabla_ = nullptr;
    QPushButton* boton_reimprimir_ = nullptr;
    QPushButton* boton_informes_de_caja_ = nullptr;

    QDialog* informes_ = nullptr;
    QComboBox* informe_cajas_ = nullptr;
    QComboBox* informe_tipos_ = nullptr;
    QTableWidget* informe_tabla_ = nullptr;
    QPushButton* boton_imprimir_informe_ = nullptr;
};

}  // namespace varnel
