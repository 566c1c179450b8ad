#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QDialog>
#include <QString>

class QButtonGroup;
class QDialogButtonBox;
class QPushButton;
class QRadioButton;

namespace varnel {

// The choice offered from the login screen when nobody can get in: recover access, restore a
// backup, restore a backup as a new terminal, or wipe everything. It only answers the key.
class ReiniciarInstalacionDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* ACCESO = "acceso";
    static constexpr const char* RESTAURAR = "restaurar";
    static constexpr const char* RESTAURAR_NUEVA = "restaurar_nueva";
    static constexpr const char* BORRAR = "borrar";

    struct Opcion {
        const char* clave;
        QString titulo;
        QString descripcion;
    };

    // The four options in order, the first selected.
    explicit ReiniciarInstalacionDialog(QWidget* parent = nullptr);

    // Modal; the chosen key, or none when cancelled or closed.
    static std::optional<std::string> elegir_opcion(QWidget* parent);

    // Every option, in the order shown.
    static const std::vector<Opcion>& opciones();

    // Key of the selected option.
    std::string opcion_elegida() const;

    // The radio button of a key; nullptr for an unknown key.
    QRadioButton* boton_opcion(const std::string& clave) const;
    QPushButton* boton_ok() const;

private:
    QButtonGroup* grupo_;
    std::vector<std::pair<std::string, QRadioButton*>> botones_opcion_;
    QDialogButtonBox* botones_;
};

}  // namespace varnel
