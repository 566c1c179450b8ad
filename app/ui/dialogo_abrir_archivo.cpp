/*
 * Shows Qt's own open-file dialog with its date column rewritten by a proxy model placed over the
 * dialog's file system model. The constructor sets the dialog up and installs the proxy, and
 * elegir() runs one and returns the single chosen path. The proxy takes its date text from
 * texto_fecha().
 */
#include "ui/dialogo_abrir_archivo.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace varnel {

namespace {

// Column of the modification date in the file system model.
constexpr int COLUMNA_FECHA = 3;

// Rewrites the date column of the dialog's file system model; everything else passes through.
class FechasArgentinas : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& indice, int rol) const override {
        if (rol == Qt::DisplayRole && indice.column() == COLUMNA_FECHA) {
            if (const auto* archivos = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                // The index belongs to this proxy, so it is mapped back before the file system
                // model is asked. An invalid date falls through to the model's own text.
                const QDateTime momento = archivos->lastModified(mapToSource(indice));
                if (momento.isValid()) return DialogoAbrirArchivo::texto_fecha(momento);
            }
        }
        return QIdentityProxyModel::data(indice, rol);
    }
};

}  // namespace

DialogoAbrirArchivo::DialogoAbrirArchivo(QWidget* parent, const QString& titulo, const QString& filtro,
                                         const QString& carpeta)
    : QFileDialog(parent, titulo, carpeta, filtro) {
    // A native dialog would ignore the proxy and has no tree view to find below, so the toolkit's
    // dialog is chosen before either is touched.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setProxyModel(new FechasArgentinas(this));
    resize(860, 520);
    // The date column shows its whole text.
    if (auto* detalle = findChild<QTreeView*>(QStringLiteral("treeView"))) {
        detalle->header()->setSectionResizeMode(COLUMNA_FECHA, QHeaderView::ResizeToContents);
    }
}

QString DialogoAbrirArchivo::elegir(QWidget* parent, const QString& titulo, const QString& filtro) {
    DialogoAbrirArchivo dialogo(parent, titulo, filtro);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return {};
    return dialogo.selectedFiles().constFirst();
}

QString DialogoAbrirArchivo::texto_fecha(const QDateTime& momento) {
    // A time given in UTC is shifted to the machine's zone first: 15:30 UTC reads 12:30 on a
    // machine at UTC-3.
    return QLocale(QLocale::Spanish, QLocale::Argentina)
        .toString(momento.toLocalTime(), QStringLiteral("dd/MM/yyyy HH:mm"));
}

}  // namespace varnel
