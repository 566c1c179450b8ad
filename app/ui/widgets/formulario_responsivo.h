#pragma once

#include <QFrame>
#include <QGridLayout>
#include <QString>
#include <vector>

namespace varnel {

// Form card that lays its fields out in 1, 2 or 3 columns depending on its width.
class FormularioResponsivo : public QFrame {
    Q_OBJECT
public:
    explicit FormularioResponsivo(QWidget* parent = nullptr);

    // Adds a field (label above the editor) and lays the form out again. Mirrors QFormLayout.
    void addRow(const QString& etiqueta, QWidget* editor);

    // Columns of the current layout (0 before the first one).
    int columnas() const { return columnas_; }
    static int columnas_para_ancho(int ancho);
    QGridLayout* grilla() const { return grilla_; }

    static constexpr const char* ETIQUETA_ANCHO_COMPLETO = "Logo del negocio";

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    struct Campo {
        QWidget* contenedor;
        bool ancho_completo;
    };
    void distribuir(int columnas);

    QGridLayout* grilla_;
    std::vector<Campo> campos_;
    int columnas_ = 0;
};

}  // namespace varnel
