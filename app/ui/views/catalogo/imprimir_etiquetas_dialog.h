#pragma once

#include <string>
#include <vector>

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QRadioButton;
class QSpinBox;

namespace varnel {

// How to print the shelf labels of the price list: A4 sheets or a thermal roll.
class ImprimirEtiquetasDialog : public QDialog {
    Q_OBJECT
public:
    static inline const QString FORMATO_A4 = QStringLiteral("a4");
    static inline const QString FORMATO_80MM = QStringLiteral("80mm");
    static inline const QString FORMATO_58MM = QStringLiteral("58mm");

    ImprimirEtiquetasDialog(int cantidad_productos, const std::vector<std::string>& impresoras_disponibles,
                            const QString& impresora_configurada, QWidget* parent = nullptr);

    QString formato() const;
    // 48 for 80 mm, 32 for 58 mm (0 for A4).
    int ancho_caracteres() const;
    // The printer text without surrounding blanks.
    QString impresora_termica() const;
    int copias() const;
    bool incluir_codigo_barras() const;
    bool cortar_por_etiqueta() const;

    QRadioButton* opcion_a4() const { return a4_; }
    QRadioButton* opcion_80mm() const { return mm80_; }
    QRadioButton* opcion_58mm() const { return mm58_; }
    QComboBox* impresora() const { return impresora_; }
    QSpinBox* campo_copias() const { return copias_; }
    QCheckBox* codigo_barras() const { return codigo_barras_; }
    QCheckBox* cortar() const { return cortar_; }

private:
    void refrescar();

    QRadioButton* a4_;
    QRadioButton* mm80_;
    QRadioButton* mm58_;
    QComboBox* impresora_;
    QSpinBox* copias_;
    QCheckBox* codigo_barras_;
    QCheckBox* cortar_;
};

}  // namespace varnel
