#pragma once

#include <functional>
#include <map>
#include <optional>

#include <QColor>
#include <QString>
#include <QWidget>

#include "domain/config/secciones.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;

namespace varnel {

// The settings tab "Diseño": the theme (preset buttons, a custom colour, dark mode) and the
// company logo.
class PestanaDiseno : public QWidget {
    Q_OBJECT
public:
    explicit PestanaDiseno(QWidget* parent = nullptr);

    // Checks the theme of `color_principal` (a preset id, or a "#" colour that becomes the custom
    // one; anything else keeps the selection) and sets "Modo oscuro".
    void cargar_tema(const AparienciaConfig& datos);
    // The preset id of the checked button, or the custom colour when its button is checked and a
    // colour was chosen; none otherwise.
    std::optional<QString> tema_seleccionado() const;
    bool modo_oscuro() const;

    // Remembers `ruta` as the company logo and shows it, or the default logo when it is no
    // readable image.
    void mostrar_logo_empresa(const QString& ruta);
    QString ruta_logo_empresa() const { return ruta_logo_; }

    QPushButton* boton_tema(const QString& id) const;
    QPushButton* boton_color_personalizado() const { return personalizado_; }
    std::optional<QString> color_personalizado() const { return color_personalizado_; }
    QCheckBox* casilla_modo_oscuro() const { return modo_oscuro_; }
    QPushButton* boton_guardar_tema() const { return guardar_; }
    QPushButton* boton_cargar_logo() const { return cargar_logo_; }
    QPushButton* boton_quitar_logo() const { return quitar_logo_; }
    QLabel* vista_logo() const { return vista_logo_; }

    // The colour dialog: title and initial colour; none when cancelled. Tests replace it.
    std::function<std::optional<QColor>(QWidget* parent, const QString& titulo, const QColor& inicial)> elegir_color;

signals:
    // The "Guardar cambios" of "Tema" was pressed.
    void guardar_apariencia_pedido();
    void cargar_logo_empresa(const QString& ruta);
    void quitar_logo_empresa();

private:
    void elegir_color_personalizado();
    void pintar_personalizado();

    std::map<QString, QPushButton*> botones_tema_;
    QButtonGroup* grupo_;
    QPushButton* personalizado_;
    std::optional<QString> color_personalizado_;
    QCheckBox* modo_oscuro_;
    QPushButton* guardar_;
    QPushButton* cargar_logo_;
    QPushButton* quitar_logo_;
    QLabel* vista_logo_;
    QString ruta_logo_;
};

}  // namespace varnel
