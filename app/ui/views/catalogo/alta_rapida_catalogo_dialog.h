#pragma once

#include <optional>
#include <string>

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;

namespace varnel {

// Quick add of a rubro or a brand: code (digits, prefilled with the suggestion), description
// (required) and state.
class AltaRapidaCatalogoDialog : public QDialog {
    Q_OBJECT

public:
    AltaRapidaCatalogoDialog(const QString& titulo, const QString& codigo_sugerido, QWidget* parent = nullptr);

    // Trimmed; none when empty.
    std::optional<std::string> codigo() const;
    // Trimmed.
    std::string descripcion() const;
    bool activo() const;

    void accept() override;

private:
    QLineEdit* codigo_;
    QLineEdit* descripcion_;
    QCheckBox* activo_;
};

}  // namespace varnel
