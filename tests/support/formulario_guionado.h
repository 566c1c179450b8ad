#pragma once

#include <functional>
#include <vector>

#include <QDialog>
#include <QLineEdit>
#include <QString>
#include <QTest>

#include "support/mensajes_guionados.h"

namespace varnel::pruebas {

// Runs a controller's form without a modal loop: each step fills the form and presses its OK
// (`boton_ok()`); the run ends accepted as soon as the form accepts, cancelled once the steps run
// out. `mostrados` counts the runs.
template <class Form>
class FormularioGuionado {
public:
    using Paso = std::function<void(Form&)>;

    std::function<bool(Form&)> ejecutor() {
        return [this](Form& form) {
            form.setResult(QDialog::Rejected);
            form.show();
            ++mostrados;
            while (!pasos.empty()) {
                const Paso paso = pasos.front();
                pasos.erase(pasos.begin());
                paso(form);
                QTest::mouseClick(form.boton_ok(), Qt::LeftButton);
                if (form.result() == QDialog::Accepted) return true;
            }
            return false;
        };
    }

    std::vector<Paso> pasos;
    int mostrados = 0;
};

// Replaces the field's text by typing `texto`, as a person would.
inline void reescribir(QLineEdit* campo, const QString& texto) {
    campo->selectAll();
    QTest::keyClick(campo, Qt::Key_Delete);
    QTest::keyClicks(campo, texto);
}

// "<title> | <text>" of every box shown so far.
inline std::vector<QString> avisos(const MensajesGuionados& guion) {
    std::vector<QString> r;
    for (const auto& m : guion.mostrados) r.push_back(m.titulo + " | " + m.texto);
    return r;
}

}  // namespace varnel::pruebas
