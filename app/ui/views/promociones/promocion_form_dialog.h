/*
 * Declares the form's widgets as fields and hands them out through inline accessors, with
 * promocion() turning what they hold back into an entity. The accessors return the dialog's own
 * widgets, so a change made through one is a change to the form itself. The lists passed to the
 * constructor supply what can be chosen, and an optional promotion supplies the starting values.
 * Two flags at the end keep the start and end dates from being confused while one moves the other.
 */
#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QDialog>

#include "domain/entities/cliente.h"
#include "domain/entities/forma_pago.h"
#include "domain/entities/producto.h"
#include "domain/entities/promocion.h"
#include "domain/entities/rubro.h"

// Forward declarations are enough here because the class holds and returns these as pointers; code
// that calls into a returned widget needs that widget's own header.
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialogButtonBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;

namespace varnel {

class ComboCheckBuscable;
class ComboFamilias;

// The modal form of a new or edited promotion, in five groups. It checks nothing beyond its
// field validators: Save accepts it and the service validates.
class PromocionFormDialog : public QDialog {
    Q_OBJECT
public:
    // The promotion comes after the parent, so a caller that edits an existing one has to pass the
    // parent explicitly, even if it is null.
    PromocionFormDialog(const std::vector<Rubro>& rubros, const std::vector<Producto>& productos,
                        const std::vector<Cliente>& clientes, const std::vector<FormaPago>& formas_pago,
                        QWidget* parent = nullptr, std::optional<Promocion> promocion = std::nullopt);

    // The promotion as typed.
    Promocion promocion() const;

    QLineEdit* nombre_input() const { return nombre_; }
    QPlainTextEdit* descripcion_input() const { return descripcion_; }
    QCheckBox* activa_check() const { return activa_; }
    QDateEdit* desde_input() const { return desde_; }
    QDateEdit* hasta_input() const { return hasta_; }
    QComboBox* tipo_combo() const { return tipo_; }
    QLineEdit* valor_input() const { return valor_; }
    QComboBox* redondeo_combo() const { return redondeo_; }
    QComboBox* paso_combo() const { return paso_; }
    ComboFamilias* familias() const { return familias_; }
    QLineEdit* incluidos_busqueda() const { return busqueda_incluidos_; }
    QListWidget* incluidos_lista() const { return incluidos_; }
    QLineEdit* excluidos_busqueda() const { return busqueda_excluidos_; }
    QListWidget* excluidos_lista() const { return excluidos_; }
    QCheckBox* minimo_check() const { return con_minimo_; }
    QLineEdit* minimo_input() const { return minimo_; }
    QCheckBox* horario_check() const { return con_horario_; }
    QTimeEdit* hora_desde_input() const { return hora_desde_; }
    QTimeEdit* hora_hasta_input() const { return hora_hasta_; }
    // Monday = 0 ... Sunday = 6.
    QCheckBox* dia(int numero) const { return dias_[static_cast<std::size_t>(numero)]; }
    ComboCheckBuscable* clientes() const { return clientes_; }
    ComboCheckBuscable* formas_pago() const { return formas_pago_; }
    QCheckBox* no_acumulable_check() const { return no_acumulable_; }
    QSpinBox* prioridad_input() const { return prioridad_; }
    QPushButton* boton_guardar() const;
    QPushButton* boton_cancelar() const;

private:
    void llenar(const Promocion& p);
    void ajustar_tamano();

    // An empty optional keeps "no id" distinct from an id of 0.
    std::optional<int64_t> id_;
    QLineEdit* nombre_;
    QPlainTextEdit* descripcion_;
    QCheckBox* activa_;
    QDateEdit* desde_;
    QDateEdit* hasta_;
    QComboBox* tipo_;
    QLineEdit* valor_;
    QComboBox* redondeo_;
    QComboBox* paso_;
    ComboFamilias* familias_;
    QLineEdit* busqueda_incluidos_;
    QListWidget* incluidos_;
    QLineEdit* busqueda_excluidos_;
    QListWidget* excluidos_;
    QCheckBox* con_minimo_;
    QLineEdit* minimo_;
    QCheckBox* con_horario_;
    QTimeEdit* hora_desde_;
    QTimeEdit* hora_hasta_;
    // The braces start the seven pointers at null, whereas the other widget pointers have no
    // initialiser here and mean nothing until the constructor sets them.
    std::array<QCheckBox*, 7> dias_{};
    ComboCheckBuscable* clientes_;
    ComboCheckBuscable* formas_pago_;
    QCheckBox* no_acumulable_;
    QSpinBox* prioridad_;
    QDialogButtonBox* botones_;
    bool fin_editado_ = false;  // the end date was changed by hand
    // QDateEdit emits the same change signal for setDate as for typing, so a handler needs this
    // flag to tell a programmatic move from the manual edit that fin_editado_ records.
    bool moviendo_fin_ = false;  // the start date is moving it
};

}  // namespace varnel
