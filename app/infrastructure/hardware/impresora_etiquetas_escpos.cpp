/*
 * Prints shelf labels as a single job: one connection is opened, the code page selected, every
 * label sent in turn and the connection closed. Each label is framed by two rules and changes its
 * style step by step, because an ESC/POS printer keeps a style until it is told otherwise. A
 * barcode error stays within its label, which then shows the code as text, while other errors stop
 * the job and leave through `imprimir` after an attempt to close it.
 */
#include "infrastructure/hardware/impresora_etiquetas_escpos.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "domain/texto.h"
#include "infrastructure/hardware/conexion_escpos.h"
#include "infrastructure/hardware/escpos_impresora.h"
#include "infrastructure/hardware/utf8.h"
#include "log/log.h"

namespace varnel {

namespace {

constexpr int ALTO_BARRAS = 35;
constexpr int MODULO_BARRAS = 2;
constexpr int TAMANO_PRECIO = 3;

// Applied at both ends of a label, so the rules never print bold or enlarged.
const EstiloEscpos CENTRO_NORMAL{
    .alineacion = Alineacion::CENTRO, .negrita = false, .tamano_normal = true};

void linea(ConexionEscpos& printer, const std::string& texto) { printer.text(texto + "\n"); }

// Printable ASCII only: what CODE128 set B carries as it is.
bool codigo_imprimible(const std::string& codigo) {
    // `all_of` is true for an empty range, hence the separate test. The cast turns the UTF-8 bytes
    // of an accented letter into values above 126, so a single "ñ" rules out the barcode.
    return !codigo.empty() && std::all_of(codigo.begin(), codigo.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) <= 126;
    });
}

// Set B data: "{" is the command's escape, so a "{" of the code goes as "{{".
std::string datos_code128_b(const std::string& codigo) {
    // The leading "{B" selects set B; the code "A{1" becomes "{BA{{1".
    std::string datos = "{B";
    for (const char c : codigo) {
        datos.push_back(c);
        if (c == '{') datos.push_back('{');
    }
    return datos;
}

// Changes a to z alone, independent of the locale: "cp850" becomes "CP850" and other bytes pass
// through.
std::string mayusculas_ascii(std::string texto) {
    for (char& c : texto) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return texto;
}

void imprimir_etiqueta(ConexionEscpos& printer, const EtiquetaGondola& etiqueta, int ancho,
                       bool incluir_codigo_barras) {
    const std::string regla = _separador(ancho);
    printer.set(CENTRO_NORMAL);
    linea(printer, regla);

    printer.set({.negrita = true});
    for (const std::string& renglon : _envolver_nombre(etiqueta.nombre, ancho)) linea(printer, renglon);

    // At triple width a 32-column roll holds 10 characters of price and a 48-column roll 16; the
    // price is not wrapped here.
    printer.set({.negrita = true, .ancho_caracter = TAMANO_PRECIO, .alto_caracter = TAMANO_PRECIO});
    linea(printer, etiqueta.precio_venta.to_string());

    // Back to normal size before the pack lines and the code, which would otherwise print as large
    // as the price.
    printer.set({.negrita = false, .tamano_normal = true});
    // Dereferencing `unidades_por_bulto` relies on `precio_por_unidad()` having a value only when
    // that count is present.
    if (const auto precio_unidad = etiqueta.precio_por_unidad()) {
        linea(printer, linea_bulto(*etiqueta.unidades_por_bulto));
        linea(printer, linea_precio_unidad(*precio_unidad));
    }

    const std::string codigo = recortar(etiqueta.codigo_para_barras());
    // Becomes true only after the barcode call returns, so a barcode that is switched off, not
    // encodable or failed leads to the plain text below. An empty code prints neither.
    bool con_barras = false;
    if (incluir_codigo_barras && codigo_imprimible(codigo)) {
        try {
            printer.barcode_code128(datos_code128_b(codigo),
                                    {.alto = ALTO_BARRAS,
                                     .ancho_modulo = MODULO_BARRAS,
                                     .texto = TextoBarras::DEBAJO,
                                     .centrar = true});
            con_barras = true;
        } catch (const std::exception& e) {
            log_warning("No se pudo imprimir el código de barras de {} — {}", etiqueta.codigo_interno,
                        e.what());
        }
    }
    if (!con_barras && !codigo.empty()) linea(printer, codigo);

    printer.set(CENTRO_NORMAL);
    linea(printer, regla);
}

}  // namespace

// Greedy wrapping: with `ancho` 10, "Yerba mate suave" gives "Yerba mate" (5 + 1 + 4 = 10 fits)
// and then "suave", since 10 + 1 + 5 = 16 does not.
std::vector<std::string> _envolver_nombre(const std::string& nombre, int ancho) {
    std::vector<std::string> renglones;
    std::string actual;
    for (std::string& p : separar_palabras(nombre)) {
        if (actual.empty()) {
            actual = std::move(p);
        } else if (static_cast<int>(utf8::largo(actual) + 1 + utf8::largo(p)) > ancho) {
            // Stores the finished row and starts the next one with the word that did not fit, in
            // one step.
            renglones.push_back(std::exchange(actual, std::move(p)));
        } else {
            actual += ' ';
            actual += p;
        }
    }
    // The last row is still pending when the words run out.
    if (!actual.empty() || renglones.empty()) renglones.push_back(std::move(actual));
    return renglones;
}

ImpresoraEtiquetasEscpos::ImpresoraEtiquetasEscpos(std::string nombre_impresora, int ancho_caracteres,
                                                   std::string codepage, const IColaImpresion& cola)
    : nombre_impresora_(std::move(nombre_impresora)),
      ancho_caracteres_(ancho_caracteres),
      codepage_(std::move(codepage)),
      cola_(cola) {}

void ImpresoraEtiquetasEscpos::imprimir(const std::vector<EtiquetaGondola>& etiquetas, int copias,
                                        bool cortar_por_etiqueta, bool incluir_codigo_barras) const {
    if (etiquetas.empty()) return;
    const std::unique_ptr<ConexionEscpos> printer =
        conectar_impresora_escpos(nombre_impresora_, ancho_caracteres_, cola_);
    try {
        // Inside the `try`, so that a rejected code page also closes the connection.
        printer->charcode(mayusculas_ascii(codepage_));
        for (const EtiquetaGondola& etiqueta : etiquetas) {
            for (int copia = 0; copia < std::max(copias, 1); ++copia) {
                imprimir_etiqueta(*printer, etiqueta, ancho_caracteres_, incluir_codigo_barras);
                if (cortar_por_etiqueta) {
                    printer->cut();
                } else {
                    printer->text("\n");
                }
            }
        }
        if (!cortar_por_etiqueta) printer->cut();
    } catch (...) {
        // An exception from `close` would replace the one being handled; logging it here lets
        // `throw` pass on the original cause.
        try {
            printer->close();
        } catch (const std::exception& e) {
            log_warning("ImpresoraEtiquetasEscpos: no se pudo cerrar el trabajo — {}", e.what());
        }
        throw;
    }
    // Outside the `try`: a failure to close reaches the caller and does not trigger a second
    // `close`.
    printer->close();
}

}  // namespace varnel
