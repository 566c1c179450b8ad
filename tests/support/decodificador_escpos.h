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
// GS ! n, GS V m [n], GS v 0 m xL xH yL yH d... Any other control byte or command throws
// std::runtime_error naming it, so a test notices bytes it did not expect; add the command here
// when a layout starts to use it.
enum class TipoRenglon { TEXTO, IMAGEN, CORTE, PULSO, PAGINA, INICIO };

struct Renglon {
    TipoRenglon tipo = TipoRenglon::TEXTO;
    // TEXTO: the line in UTF-8 without its line feed, decoded in the code page in force.
    // PAGINA: the page's name ("CP850").
    std::string texto{};
    // Style of a text line, as in force at its first character (at its line feed when empty).
    char alineacion = 'I';  // 'I' left, 'C' centre, 'D' right
    bool negrita = false;
    bool doble_ancho = false;
    bool doble_alto = false;
    // IMAGEN: size in dots, blank columns before the first black dot, rows as '#' and '.'.
    int ancho = 0;
    int alto = 0;
    int margen_izquierdo = 0;
    std::vector<std::string> puntos{};
    // PULSO: the drawer pin (2 or 5).
    int pin = 0;

    // One-line summary. Text: alignment letter, 'N' when bold else ' ', size (' ' normal, 'A'
    // double width, 'H' double height, '2' both), a blank and the text: "CN2 TOTAL".
    // Others: "[imagen 384x40 margen 172]", "[corte]", "[pulso pin 2]", "[página CP850]",
    // "[inicio]".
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
