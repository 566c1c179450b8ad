#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace varnel {

// Writes `contenido` to `nombre` inside the temporary folder and gives its path.
inline QString escribir_temporal(const QTemporaryDir& dir, const QString& nombre,
                                 const QByteArray& contenido) {
    const QString ruta = dir.filePath(nombre);
    QFile f(ruta);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << ruta.toStdString();
    f.write(contenido);
    return ruta;
}

}  // namespace varnel
