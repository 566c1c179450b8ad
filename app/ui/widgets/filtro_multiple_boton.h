#pragma once

#include <QList>
#include <QMenu>
#include <QPair>
#include <QPushButton>
#include <QString>
#include <QVariant>

namespace varnel {

// Push button with a drop-down of checkable options; several can be ticked without closing it.
// An empty selection means no filter.
class FiltroMultipleBoton : public QPushButton {
    Q_OBJECT
public:
    using Opcion = QPair<QVariant, QString>;  // id (integer, text key or none) and name

    explicit FiltroMultipleBoton(const QString& etiqueta, QWidget* parent = nullptr);

    // Replaces the options, keeping ticked the ids that were ticked; emits nothing.
    void establecer_opciones(const QList<Opcion>& opciones);
    // Sets the management entry (for example "ABM Rubro") after a separator.
    void establecer_accion_abm(const QString& texto);
    // Ids of the ticked options in menu order.
    QList<QVariant> seleccionados() const;
    // Unticks every option; emits `cambiado` once when something was ticked.
    void limpiar();

    QMenu* menu_opciones() const { return menu_; }

signals:
    void cambiado();
    void administrar();

private:
    void agregar_accion_abm();
    void renovar_texto();

    QString etiqueta_;
    QString texto_abm_;
    QMenu* menu_;
    QList<QAction*> opciones_;
    QAction* accion_abm_ = nullptr;
    QAction* separador_abm_ = nullptr;
};

}  // namespace varnel
