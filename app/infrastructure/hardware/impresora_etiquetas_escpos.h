#pragma once

#include <string>
#include <vector>

#include "domain/entities/etiqueta_gondola.h"
#include "infrastructure/hardware/cola_impresion.h"

namespace varnel {

// Shelf labels one after another on the roll of an ESC/POS printer, for one print job. Unlike
// the ticket printer, its failures reach the caller.
class ImpresoraEtiquetasEscpos {
public:
    // `ancho_caracteres`: 48 for 80 mm, 32 for 58 mm.
    ImpresoraEtiquetasEscpos(std::string nombre_impresora, int ancho_caracteres,
                             std::string codepage = "cp850",
                             const IColaImpresion& cola = cola_impresion_sistema());

    // Each label max(copias, 1) times in a row, each followed by a cut, or by an empty line and
    // one cut after the last. An empty list connects to nothing. A failed barcode is logged and
    // its code printed as text; any other failure (connection, code page, writing, cutting)
    // propagates once the connection is closed.
    void imprimir(const std::vector<EtiquetaGondola>& etiquetas, int copias = 1,
                  bool cortar_por_etiqueta = true, bool incluir_codigo_barras = true) const;

private:
    std::string nombre_impresora_;
    int ancho_caracteres_;
    std::string codepage_;
    const IColaImpresion& cola_;
};

// A name wrapped to `ancho` characters: words split at runs of blanks and joined by one blank;
// a word longer than the width stays whole on its own line; no words give one empty line.
std::vector<std::string> _envolver_nombre(const std::string& nombre, int ancho);

}  // namespace varnel
