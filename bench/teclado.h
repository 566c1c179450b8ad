#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include <string>

namespace varnel::bench {

// The key that completes `texto` typed in `campo` (the rest set before, without signals), then
// the table painted.
inline void teclear(QLineEdit& campo, QAbstractItemView& tabla, const std::string& texto) {
    {
        const QSignalBlocker silencio(campo);
        campo.setText(QString::fromStdString(texto.substr(0, texto.size() - 1)));
    }
    campo.setFocus();
    const QString tecla(QChar::fromLatin1(texto.back()));
    QKeyEvent pulsada(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, tecla);
    QKeyEvent soltada(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, tecla);
    QApplication::sendEvent(&campo, &pulsada);
    QApplication::sendEvent(&campo, &soltada);
    tabla.viewport()->repaint();
}

}  // namespace varnel::bench
