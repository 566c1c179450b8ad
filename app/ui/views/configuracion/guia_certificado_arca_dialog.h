#pragma once

#include <QDialog>

class QLabel;

namespace varnel {

// "Cómo obtener el certificado de ARCA": the steps from the private key to a tested certificate.
class GuiaCertificadoArcaDialog : public QDialog {
    Q_OBJECT
public:
    explicit GuiaCertificadoArcaDialog(QWidget* parent = nullptr);

    QLabel* titulo_pasos() const { return titulo_; }
    QLabel* texto_pasos() const { return texto_; }

private:
    QLabel* titulo_;
    QLabel* texto_;
};

}  // namespace varnel
