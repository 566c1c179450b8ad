#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnel::pruebas {

// Reads captured ESC/POS bytes back into what the paper shows, independently of our writer.
//
//   const Impreso impreso = decodificar_escpos(cola.ultimo_trabajo());
//   EXPECT_EQ(impreso.tabla(), (std::vector<std::string>{
//       "[página CP850]",
//       "CN  EMPRESA SA",           // centred, bold
//       "C   CUIT: 20-12345678-9",  // centred
//       "I   --------------------------------",
//       "CN2 $ 1.500,00",           // centred, bold, double width and height
//       "[corte]",
//   }));
//
// Known commands: LF, ESC @, ESC ! n, ESC E n, ESC a n, ESC t n, ESC d n, ESC p m t1 t2,
// GS ! n, GS V m [n], GS v 0 m xL xH yL yH d..., GS h n, GS w n, GS H n, GS f n and CODE128
// in code set B (GS k 73 n "{B" d...). Any other control byte or command throws
// std::runtime_error naming it, so a test notices bytes it did not expect; add the command here
// when a layout starts to use it.
enum class TipoRenglon { TEXTO, IMAGEN, CORTE, PULSO, PAGINA, INICIO, BARRAS };

struct Renglon {
    TipoRenglon tipo = TipoRenglon::TEXTO;
    // TEXTO: the line in UTF-8 without its line feed, decoded in the code page in force.
    // PAGINA: the page's name ("CP850"). BARRAS: what a scanner reads, the command's escapes
    // resolved ("{{" is one "{"); an escape other than "{{" after the leading "{B" throws.
    std::string texto{};
    // Style of a text line, as in force at its first character (at its line feed when empty).
    // BARRAS: the alignment in force.
    char alineacion = 'I';  // 'I' left, 'C' centre, 'D' right
    bool negrita = false;
    bool doble_ancho = false;  // wider than normal
    bool doble_alto = false;   // taller than normal
    int ancho_caracter = 1;    // times the normal size
    int alto_caracter = 1;
    // IMAGEN: size in dots, blank columns before the first black dot, rows as '#' and '.'.
    int ancho = 0;
    int alto = 0;
    int margen_izquierdo = 0;
    std::vector<std::string> puntos{};
    // PULSO: the drawer pin (2 or 5).
    int pin = 0;
    // BARRAS: bar height in dots (`alto`), module width and where the readable text goes
    // ("ninguno", "arriba", "debajo", "ambos").
    int modulo = 0;
    std::string posicion_texto{};

    // One-line summary. Text: alignment letter, 'N' when bold else ' ', size (' ' normal, 'A'
    // double width, 'H' double height, '2' both, '3' to '8' that many times both ways, '*' any
    // other), a blank and the text: "CN2 TOTAL".
    // Others: "[imagen 384x40 margen 172]", "[corte]", "[pulso pin 2]", "[página CP850]",
    // "[inicio]", "[code128 C alto 35 módulo 2 texto debajo: 7790001]".
    std::string resumen() const;
};

struct Impreso {
    std::vector<Renglon> renglones{};
    // Text still waiting for a line feed at the end of the bytes (a half-written line).
    std::string pendiente{};

    // resumen() of every renglón, in order.
    std::vector<std::string> tabla() const;
    // resumen() of the text lines only.
    std::vector<std::string> lineas() const;
    // Plain texts of the text lines.
    std::vector<std::string> textos() const;
    int cortes() const;
    int pulsos() const;
};

Impreso decodificar_escpos(std::string_view bytes);

}  // namespace varnel::pruebas
