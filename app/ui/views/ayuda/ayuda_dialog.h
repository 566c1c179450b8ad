#pragma once

#include <array>
#include <string_view>

#include <QDialog>

class QTableWidget;
class QLabel;

namespace varnel {

// The online user manual.
inline constexpr const char* URL_MANUAL = "https://varnel.com.ar/manual";

struct FilaAyuda {
    std::string_view atajo;
    std::string_view accion;
    std::string_view pantalla;
};

// The shortcut table shown by the Help dialog, in order.
extern const std::array<FilaAyuda, 30> ATAJOS;

// F1: the manual's link and the fixed table of keyboard shortcuts.
class AyudaDialog : public QDialog {
    Q_OBJECT
public:
    explicit AyudaDialog(QWidget* parent = nullptr);

    QTableWidget* tabla() const { return tabla_; }
    QLabel* enlace_manual() const { return enlace_; }

    // Every column whole and most rows in view.
    QSize tamano_inicial() const;

private:
    QTableWidget* tabla_;
    QLabel* enlace_;
};

}  // namespace varnel
