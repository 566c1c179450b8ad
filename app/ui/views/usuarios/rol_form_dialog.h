#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QDialog>
#include <QString>

#include "domain/entities/rol.h"
#include "domain/permisos/permiso_info.h"

class QCheckBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;

namespace varnel {

// Create (no `rol`) or edit form of a role: name, description, and per permission a tick
// (granted) and a "Visible" tick (unlockable by supervisor code when not granted).
class RolFormDialog : public QDialog {
    Q_OBJECT
public:
    RolFormDialog(const std::vector<PermisoInfo>& catalogo_permisos, const std::optional<Rol>& rol = std::nullopt,
                  const std::set<std::string>& permisos_actuales = {},
                  const std::set<std::string>& permisos_ocultos = {}, QWidget* parent = nullptr);

    QString nombre() const;       // trimmed
    QString descripcion() const;  // trimmed, empty when blank
    std::set<std::string> permisos_seleccionados() const;
    // Codes neither ticked nor visible.
    std::set<std::string> permisos_ocultos() const;

    QLineEdit* nombre_input() const { return nombre_; }
    QLineEdit* descripcion_input() const { return descripcion_; }
    QCheckBox* casilla_permiso(const std::string& codigo) const;
    QCheckBox* casilla_visible(const std::string& codigo) const;
    QPushButton* boton_ok() const;

private:
    struct Casillas {
        QCheckBox* permiso;
        QCheckBox* visible;
    };
    void aceptar();

    QLineEdit* nombre_;
    QLineEdit* descripcion_;
    std::map<std::string, Casillas> casillas_;
    QDialogButtonBox* botones_;
};

}  // namespace varnel
