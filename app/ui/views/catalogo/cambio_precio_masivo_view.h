/*
 * A page for changing many prices at once, plus the small removable criterion widgets it is built
 * with. Data goes out as values: filtros() gives the criteria and modificacion() the change, while
 * the signals announce edits and requests. Results come back in through the refrescar and
 * actualizar methods, as text that is ready to show and, for the two tables, the matching ids. The
 * money formatter declared at the end is shared with the batch history dialog.
 */
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <QFrame>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include "domain/value_objects/decimal.h"
#include "services/precio_masivo_service.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QVBoxLayout;

namespace varnel {

class FiltroMultipleBoton;

using OpcionesMasivo = QList<QPair<QVariant, QString>>;  // id (or none) and name

// One optional criterion of the mass change: a brand, a supplier, the price list, or a window of
// days for recent purchases or cost changes. "×" removes it.
class ChipFiltro : public QFrame {
    Q_OBJECT
public:
    // Kinds in menu order: "marca", "proveedor", "lista", "compras", "costo".
    static const QStringList TIPOS;
    // Static, so the menu text for a kind can be had before any chip of that kind exists.
    static QString entrada_menu(const QString& tipo);

    // `opciones` matters to the kinds that pick from a list; the two kinds that work with a window
    // of days have a spin box for their value instead.
    ChipFiltro(const QString& tipo, const OpcionesMasivo& opciones, QWidget* parent = nullptr);

    // Returns a reference into the chip, so copy the text if it must outlive the widget, for
    // instance while handling its removal.
    const QString& tipo() const { return tipo_; }
    // Sets this chip's fields of the criteria.
    void aplicar(FiltrosPrecio& filtros) const;

    // lista_ and dias_ start as null and a kind need not have both, so test the pointer before
    // using it.
    QComboBox* lista() const { return lista_; }
    QSpinBox* dias() const { return dias_; }
    QPushButton* cerrar() const { return cerrar_; }

signals:
    void cambiado();
    // Carries the chip itself because several chips can be present and the receiver has to know
    // which one to take out.
    void quitado(ChipFiltro* chip);

private:
    QString tipo_;
    QComboBox* lista_ = nullptr;
    QSpinBox* dias_ = nullptr;
    QPushButton* cerrar_;
};

// The mass price change page: criteria, one change, its product-by-product preview and the
// summary; renders and emits only.
class CambioPrecioMasivoView : public QWidget {
    Q_OBJECT
public:
    explicit CambioPrecioMasivoView(QWidget* parent = nullptr);

    // Each argument pairs an id with the name to show. The id is a QVariant so that an entry can
    // also stand for no particular id.
    void poblar_opciones(const OpcionesMasivo& familias, const OpcionesMasivo& marcas,
                         const OpcionesMasivo& proveedores, const OpcionesMasivo& listas);
    void set_contexto(int punto_venta, const QString& usuario_caja);
    // Returned by value, so what a caller receives is a snapshot that later edits on the page
    // don't alter.
    FiltrosPrecio filtros() const;
    ModificacionPrecio modificacion() const;
    bool previsualizar_activado() const;
    // The two vectors are parallel: ids[i] belongs to the product shown in filas[i], so build them
    // in the same order and with the same length.
    void refrescar_afectados(const std::vector<QStringList>& filas, const std::vector<int64_t>& ids);
    void refrescar_preview(const std::vector<QStringList>& filas, const std::vector<int64_t>& ids);
    void actualizar_afectados_label(int cantidad);
    void actualizar_resumen(int seleccionados, int aumentan, int disminuyen, int sin_cambios,
                            const Decimal& total_actual, const Decimal& total_nuevo);
    // Pairs of level ("info", "warning", "success") and text.
    void actualizar_informacion(const std::vector<std::pair<QString, QString>>& items);
    // Takes no data: it concerns the state of the page, while the choices on offer are supplied
    // through poblar_opciones.
    void restablecer();

    // The trimmed text as a decimal, "," read as "."; `defecto` when empty or unreadable.
    static Decimal a_decimal(const QString& texto, const Decimal& defecto);

    QComboBox* aplicar_a() const { return aplicar_a_; }
    FiltroMultipleBoton* valor_filtro() const { return valor_filtro_; }
    QPushButton* agregar_filtro() const { return agregar_filtro_; }
    QMenu* menu_filtros() const { return menu_filtros_; }
    QPushButton* limpiar_filtros() const { return limpiar_; }
    // Returns a copy of the list but not of the chips: adding to or removing from the copy leaves
    // the page unchanged, while the pointers still lead to the live widgets.
    QList<ChipFiltro*> chips() const { return chips_; }
    QLineEdit* busqueda() const { return busqueda_; }
    QTableWidget* tabla_afectados() const { return tabla_afectados_; }
    QTableWidget* tabla_preview() const { return tabla_preview_; }
    QLabel* afectados_label() const { return afectados_label_; }
    QRadioButton* radio_costo() const { return radio_costo_; }
    QRadioButton* radio_venta() const { return radio_venta_; }
    QRadioButton* radio_ambos() const { return radio_ambos_; }
    QComboBox* metodo() const { return metodo_; }
    QWidget* tipo_cambio() const { return tipo_cambio_; }
    QRadioButton* aumentar() const { return aumentar_; }
    QRadioButton* disminuir() const { return disminuir_; }
    QLabel* valor_label() const { return valor_label_; }
    QLineEdit* valor() const { return valor_; }
    QComboBox* redondeo() const { return redondeo_; }
    QComboBox* tipo_redondeo() const { return tipo_redondeo_; }
    QComboBox* terminacion() const { return terminacion_; }
    QCheckBox* previsualizar() const { return previsualizar_; }
    QPushButton* boton_aplicar() const { return aplicar_; }
    QPushButton* boton_historial() const { return historial_; }
    QPushButton* boton_volver() const { return volver_; }
    QLabel* subtitulo() const { return subtitulo_; }
    QLabel* contexto() const { return contexto_; }
    // Count labels: seleccionados, aumentan, disminuyen, sin cambios; then the three totals.
    QLabel* conteo(int i) const { return conteos_[std::size_t(i)]; }
    // Valid values are 0 to 2, again unchecked.
    QLabel* total(int i) const { return totales_[std::size_t(i)]; }
    // The texts of the information card, in order.
    QStringList informacion() const;

signals:
    void filtros_cambiaron();
    void modificacion_cambiada();
    void solicitar_cambio();
    void solicitar_historial();
    void solicitar_recargar();
    // The id is the only link back to the product, since the rows themselves hold nothing but
    // text.
    void solicitar_editar_producto(qint64 producto_id);
    void solicitar_volver();

protected:
    // Qt delivers events here first, and QWidget::event is what passes key presses on to
    // keyPressEvent. Whatever isn't handled must go to the base class, or normal key, focus and
    // paint handling stops.
    bool event(QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    QWidget* construir_tarjeta_productos();
    QWidget* construir_tarjeta_preview();
    QWidget* construir_tarjeta_precio();
    QWidget* construir_tarjeta_metodo();
    QWidget* construir_tarjeta_resumen();
    QWidget* construir_tarjeta_informacion();
    void refrescar_valor_filtro(bool limpiar);
    void refrescar_metodo();
    void reconstruir_menu_filtros();
    void agregar_chip(const QString& tipo);
    // Counterpart of agregar_chip. chips_ and fila_chips_ both refer to the same widgets, so a
    // change to one has to be matched in the other.
    void quitar_chip(ChipFiltro* chip);

    QComboBox* aplicar_a_;
    FiltroMultipleBoton* valor_filtro_;
    QWidget* valor_campo_;
    QPushButton* agregar_filtro_;
    QMenu* menu_filtros_;
    QPushButton* limpiar_;
    QHBoxLayout* fila_chips_;
    QList<ChipFiltro*> chips_;
    QLineEdit* busqueda_;
    QTableWidget* tabla_afectados_;
    QTableWidget* tabla_preview_;
    QLabel* afectados_label_;
    QRadioButton* radio_costo_;
    QRadioButton* radio_venta_;
    QRadioButton* radio_ambos_;
    QComboBox* metodo_;
    QWidget* tipo_cambio_;
    QRadioButton* aumentar_;
    QRadioButton* disminuir_;
    QLabel* valor_label_;
    QLineEdit* valor_;
    QComboBox* redondeo_;
    QComboBox* tipo_redondeo_;
    QComboBox* terminacion_;
    QCheckBox* previsualizar_;
    QPushButton* aplicar_;
    QPushButton* historial_;
    QPushButton* volver_;
    QLabel* subtitulo_;
    QLabel* contexto_;
    // The braces make every entry null until a label is assigned, so conteo() and total() give
    // null before the summary card is built.
    std::array<QLabel*, 4> conteos_{};
    std::array<QLabel*, 3> totales_{};
    QVBoxLayout* informacion_;
    QList<QLabel*> mensajes_informacion_;

    OpcionesMasivo familias_;
    OpcionesMasivo marcas_;
    OpcionesMasivo proveedores_;
    OpcionesMasivo listas_;
};

// "$ 1.234,56" (negative "$ -1.234,56"): the text form of Dinero.
QString texto_dinero(const Decimal& monto);

}  // namespace varnel
