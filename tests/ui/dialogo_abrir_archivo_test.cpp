/*
 * Checks that the open-file dialog shows modification dates as day/month/year in local time,
 * whatever the default locale. The test gives a real file a fixed timestamp, opens the dialog on
 * its folder and reads the date cell through the proxy model that sits over the file system model.
 * Time zone and default locale belong to the whole process, so both are set before the dialog
 * exists.
 */
#include "ui/dialogo_abrir_archivo.h"

#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QDateTime>
#include <QFile>
#include <QFileSystemModel>
#include <QLocale>
#include <QTest>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "support/carpeta_temporal.h"

namespace varnel {
namespace {

TEST(DialogoAbrirArchivo, MuestraLasFechasEnFormaArgentinaSeaCualSeaLaRegion) {
    ::setenv("TZ", "America/Argentina/Buenos_Aires", 1);
    ::tzset();
    // A US default would put the month first, so a date that followed it would come out as 3/5
    // instead of 05/03.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));  // whatever the region

    pruebas::CarpetaTemporal carpeta;
    const QString archivo = QString::fromStdString((carpeta / "backup.enc").string());
    std::ofstream(archivo.toStdString()) << "x";
    // 5 March 2026, 15:04 UTC: 12:04 in Buenos Aires.
    const QDateTime momento(QDate(2026, 3, 5), QTime(15, 4), QTimeZone::utc());
    {
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // setFileTime needs an open file; the enclosing block closes it before the dialog reads
        // the folder.
        ASSERT_TRUE(f.setFileTime(momento, QFileDevice::FileModificationTime));
    }

    DialogoAbrirArchivo dialogo(nullptr, "Backup descargado del portal", "Backup cifrado (*.enc);;Todos (*)",
                                QString::fromStdString(carpeta.ruta().string()));
    EXPECT_EQ(dialogo.windowTitle(), "Backup descargado del portal");
    EXPECT_TRUE(dialogo.testOption(QFileDialog::DontUseNativeDialog));
    auto* proxy = qobject_cast<QAbstractProxyModel*>(dialogo.proxyModel());
    ASSERT_NE(proxy, nullptr);
    auto* archivos = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
    ASSERT_NE(archivos, nullptr);

    // The file system model reads the folder in the background.
    QString fecha;
    // Column 3 is the modification date. The lookup is repeated on each pass because the cell
    // stays empty until the file's details have been read.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        fecha = proxy->mapFromSource(archivos->index(archivo, 3)).data().toString();
        return !fecha.isEmpty();
    }, 5000));
    EXPECT_EQ(fecha, "05/03/2026 12:04");
    // The other columns are the model's own.
    EXPECT_EQ(proxy->mapFromSource(archivos->index(archivo, 0)).data().toString(), "backup.enc");
    QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace varnel
