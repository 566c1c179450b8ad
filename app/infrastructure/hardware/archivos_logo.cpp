/*
 * Reads an image, converts its pixel format and writes it as a PNG, with the ticket version first
 * reduced to two colours. Reading and converting finish before writing begins, so an unreadable
 * source throws before the destination's folder or file is touched. The source file is no longer
 * in use by then, so both paths may be the same.
 */
#include "infrastructure/hardware/archivos_logo.h"

#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

namespace varnel {

namespace {

QImage leer_imagen(const std::string& ruta) {
    QImageReader lector(QString::fromStdString(ruta));
    QImage imagen = lector.read();
    if (imagen.isNull()) {
        throw std::runtime_error(fmt::format("No se pudo leer la imagen '{}': {}", ruta,
                                             lector.errorString().toStdString()));
    }
    return imagen;
}

// Written beside the destination and renamed over it, so a failed write leaves the old file.
void escribir_png(const QImage& imagen, const std::string& ruta) {
    const std::filesystem::path destino(ruta);
    // A bare file name has no parent path, so there is no folder to create.
    if (destino.has_parent_path()) std::filesystem::create_directories(destino.parent_path());
    QSaveFile archivo(QString::fromStdString(ruta));
    if (!archivo.open(QIODevice::WriteOnly)) {
        throw std::runtime_error(fmt::format("No se pudo escribir la imagen '{}': {}", ruta,
                                             archivo.errorString().toStdString()));
    }
    // The format is fixed here, so the file is a PNG whatever extension the path has.
    QImageWriter escritor(&archivo, "png");
    if (!escritor.write(imagen)) {
        throw std::runtime_error(fmt::format("No se pudo escribir la imagen '{}': {}", ruta,
                                             escritor.errorString().toStdString()));
    }
    // The destination changes only at this commit; leaving earlier by an exception discards the
    // temporary file.
    if (!archivo.commit()) {
        throw std::runtime_error(fmt::format("No se pudo escribir la imagen '{}': {}", ruta,
                                             archivo.errorString().toStdString()));
    }
}

// Floyd–Steinberg: each pixel goes to black below 128, else white, and its error is passed on
// 7/16 right, 3/16 below left, 5/16 below, 1/16 below right.
QImage difundir_a_bn(const QImage& gris) {
    const int ancho = gris.width();
    const int alto = gris.height();
    QImage bn(ancho, alto, QImage::Format_Mono);
    // Pixels of a mono image are indexes into this colour table, so the order decides that 0 is
    // black and 1 is white in setPixel below.
    bn.setColorCount(2);
    bn.setColor(0, qRgb(0, 0, 0));
    bn.setColor(1, qRgb(255, 255, 255));
    // Errors of this row and the next, with one spare column on each side.
    std::vector<float> actual(static_cast<std::size_t>(ancho) + 2, 0.0F);
    std::vector<float> siguiente(actual.size(), 0.0F);
    for (int y = 0; y < alto; ++y) {
        const uchar* fila = gris.constScanLine(y);
        for (int x = 0; x < ancho; ++x) {
            const auto i = static_cast<std::size_t>(x) + 1;
            // A grey of 100 with no carried error turns black and leaves an error of 100: 43.75
            // goes right, 18.75 below left, 31.25 below and 6.25 below right.
            const float valor = static_cast<float>(fila[x]) + actual[i];
            const bool blanco = valor >= 128.0F;
            bn.setPixel(x, y, blanco ? 1U : 0U);
            const float error = valor - (blanco ? 255.0F : 0.0F);
            actual[i + 1] += error * 7.0F / 16.0F;
            siguiente[i - 1] += error * 3.0F / 16.0F;
            siguiente[i] += error * 5.0F / 16.0F;
            siguiente[i + 1] += error * 1.0F / 16.0F;
        }
        // The next row's errors become the current ones, and the old buffer is cleared so they are
        // not counted twice.
        actual.swap(siguiente);
        std::fill(siguiente.begin(), siguiente.end(), 0.0F);
    }
    return bn;
}

}  // namespace

void convertir_logo_a_bn(const std::string& ruta_origen, const std::string& ruta_destino) {
    // The diffusion reads one byte per pixel, which this format guarantees.
    const QImage gris = leer_imagen(ruta_origen).convertToFormat(QImage::Format_Grayscale8);
    escribir_png(difundir_a_bn(gris), ruta_destino);
}

void guardar_logo_color(const std::string& ruta_origen, const std::string& ruta_destino) {
    escribir_png(leer_imagen(ruta_origen).convertToFormat(QImage::Format_ARGB32), ruta_destino);
}

}  // namespace varnel
