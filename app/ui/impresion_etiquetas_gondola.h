#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QImage>
#include <QRectF>

#include "domain/entities/etiqueta_gondola.h"

class QPagedPaintDevice;
class QPainter;
class QPrintPreviewDialog;
class QWidget;

namespace varnel {

// A4 sheet geometry, in millimetres.
inline constexpr double ANCHO_ETIQUETA_MM = 95.0;
inline constexpr double ALTO_ETIQUETA_MM = 40.0;
inline constexpr double MARGEN_HOJA_MM = 6.0;
inline constexpr double SEPARACION_ETIQUETAS_MM = 3.0;
inline constexpr std::size_t CODIGOS_BARRAS_GUARDADOS = 512;

// The grid of labels on a printable area, in device pixels.
struct DisposicionEtiquetas {
    double px_mm_x = 1;
    double px_mm_y = 1;
    int columnas = 1;
    int filas = 1;
    int por_pagina() const { return columnas * filas; }
};

// Where one label of the sequence goes.
struct UbicacionEtiqueta {
    int pagina = 0;
    QRectF rect;  // device pixels from the printable area's top-left corner
};

// Columns and rows (each at least 1) of a printable area of `ancho_px` x `alto_px` at the given
// pixels per millimetre across and down.
DisposicionEtiquetas calcular_disposicion(double ancho_px, double alto_px, double px_mm_x, double px_mm_y);
// The page and rectangle of each of `cantidad` labels; a page is full after por_pagina() labels.
std::vector<UbicacionEtiqueta> ubicar_etiquetas(const DisposicionEtiquetas& d, std::size_t cantidad);
// Each label max(copias, 1) times in a row.
std::vector<EtiquetaGondola> repetir_copias(const std::vector<EtiquetaGondola>& etiquetas, int copias);

// A Code 128 image of `codigo` (no human-readable line, quiet zone 1 mm, bars 10 mm) as 32-bit
// RGB; none with the reason in `error` for an empty code, one holding a character outside
// printable ASCII (refused before the generator), or a generator failure.
std::optional<QImage> generar_code128(const std::string& codigo, std::string* error = nullptr);

// The barcode images of the process, at most CODIGOS_BARRAS_GUARDADOS codes, the least recently
// used dropped first. A code that cannot be drawn logs the warning and gives none.
class AlmacenCodigosBarras {
public:
    const QImage* imagen(const std::string& codigo);
    void vaciar();
    std::size_t cantidad() const { return imagenes_.size(); }

private:
    struct Entrada {
        std::optional<QImage> imagen;
        std::list<std::string>::iterator uso;
    };
    std::list<std::string> usos_;  // most recent first
    std::unordered_map<std::string, Entrada> imagenes_;
};
AlmacenCodigosBarras& almacen_codigos_barras();

// One label drawn into `rect` (device pixels) by its zones.
void dibujar_etiqueta(QPainter& painter, const QRectF& rect, const EtiquetaGondola& etiqueta,
                      bool incluir_codigo_barras);
// Every label of `secuencia` on the pages of `dispositivo`, from its printable area.
void dibujar_hojas(QPagedPaintDevice& dispositivo, const std::vector<EtiquetaGondola>& secuencia,
                   bool incluir_codigo_barras);

// Runs the preview modally; replaceable so that tests render its pages without blocking.
std::function<void(QPrintPreviewDialog&)>& ejecutar_vista_previa_etiquetas();

// The modal print preview of the labels on A4 sheets ("Vista previa — Etiquetas de góndola");
// nothing for an empty list. Printing is done from inside the preview. Throws
// ImpresoraNoDisponibleError when barcodes are asked for and their library is missing.
void mostrar_vista_previa_etiquetas_a4(QWidget* parent, const std::vector<EtiquetaGondola>& etiquetas,
                                       int copias = 1, bool incluir_codigo_barras = true);

}  // namespace varnel
