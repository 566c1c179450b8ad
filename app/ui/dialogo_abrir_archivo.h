#pragma once

#include <QFileDialog>
#include <QString>

namespace varnel {

// The program's open-file dialog: the toolkit's own dialog (its texts come from Qt's Spanish
// translation) with the files' dates written in the Argentine form, "dd/MM/yyyy HH:mm", whatever
// the machine's regional settings.
class DialogoAbrirArchivo : public QFileDialog {
    Q_OBJECT
public:
    DialogoAbrirArchivo(QWidget* parent, const QString& titulo, const QString& filtro,
                        const QString& carpeta = {});

    // Modal; the chosen file, or an empty text when cancelled.
    static QString elegir(QWidget* parent, const QString& titulo, const QString& filtro);

    // Date text of a file's modification time as the dialog shows it.
    static QString texto_fecha(const QDateTime& momento);
};

}  // namespace varnel
