/*
 * Replays ESC/POS printer bytes into rows that tests can compare. Lector walks the bytes once:
 * printable ones gather in linea_, a line feed turns them into a text row, and ESC or GS commands
 * either change the style, barcode settings or code page kept for later, or append a row of their
 * own, such as a cut or an image. Text becomes UTF-8 through ICU, using the selected code page.
 * Unknown commands, stray control bytes and input cut short inside a command throw instead of
 * being skipped. Impreso and Renglon then present the rows as short strings or counts.
 */
#include "support/decodificador_escpos.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>

#include <fmt/format.h>

namespace varnel::pruebas {

namespace {

// ESC t numbers of the Epson command set and the matching ICU converters.
const std::map<int, std::pair<std::string, std::string>>& paginas() {
    // The key is the ESC t argument, the first name is what a PAGINA row shows, and the second is
    // what ucnv_open receives. Page 0 must stay listed because decoding starts there.
    static const std::map<int, std::pair<std::string, std::string>> p = {
        {0, {"CP437", "ibm-437"}},       {2, {"CP850", "ibm-850"}},  {3, {"CP860", "ibm-860"}},
        {4, {"CP863", "ibm-863"}},       {5, {"CP865", "ibm-865"}},  {16, {"CP1252", "windows-1252"}},
        {17, {"CP866", "ibm-866"}},      {18, {"CP852", "ibm-852"}}, {19, {"CP858", "ibm-858"}},
    };
    return p;
}

// Converts in two steps, code page to UTF-16 and UTF-16 to UTF-8, and throws if either fails. The
// ICU error code carries over between calls, so it is checked before the next converter is opened.
std::string a_utf8(const std::string& bytes, const std::string& convertidor) {
    UErrorCode error = U_ZERO_ERROR;
    UConverter* conv = ucnv_open(convertidor.c_str(), &error);
    if (U_FAILURE(error)) throw std::runtime_error("sin convertidor " + convertidor);
    std::vector<UChar> intermedio(bytes.size() * 2 + 4);
    const int32_t n = ucnv_toUChars(conv, intermedio.data(), static_cast<int32_t>(intermedio.size()),
                                    bytes.data(), static_cast<int32_t>(bytes.size()), &error);
    ucnv_close(conv);
    if (U_FAILURE(error)) throw std::runtime_error("bytes no decodificables");
    UConverter* utf8 = ucnv_open("UTF-8", &error);
    // A UTF-16 unit needs at most three bytes in UTF-8, so four per unit plus a margin cannot
    // overflow. The string is cut to the real length below.
    std::string salida(static_cast<std::size_t>(n) * 4 + 4, '\0');
    const int32_t m = ucnv_fromUChars(utf8, salida.data(), static_cast<int32_t>(salida.size()),
                                      intermedio.data(), n, &error);
    ucnv_close(utf8);
    if (U_FAILURE(error)) throw std::runtime_error("texto no convertible");
    salida.resize(static_cast<std::size_t>(m));
    return salida;
}

// A cursor over the bytes plus the printer state built up so far. It holds a view, so the bytes
// must outlive it, and leer() moves the result out, so an instance serves for one reading.
class Lector {
public:
    explicit Lector(std::string_view bytes) : bytes_(bytes) {}

    Impreso leer() {
        while (i_ < bytes_.size()) {
            const auto c = byte();
            if (c == 0x0A) {
                fin_de_linea();
            } else if (c == 0x1B) {
                esc();
            } else if (c == 0x1D) {
                gs();
            } else if (c < 0x20 || c == 0x7F) {
                // Tab and carriage return end up here too: line feed, ESC and GS are the only
                // control bytes accepted.
                throw std::runtime_error(fmt::format("byte de control inesperado 0x{:02X}", c));
            } else {
                // A row reports the style of its first character. With bold on for "TOTAL" and off
                // again before the line feed, the row still counts as bold.
                if (linea_.empty()) estilo_linea_ = estilo_;
                linea_.push_back(static_cast<char>(c));
            }
        }
        // Text after the last line feed never became a row, so it is handed over separately.
        impreso_.pendiente = texto(linea_);
        return std::move(impreso_);
    }

private:
    struct Estilo {
        char alineacion = 'I';
        bool negrita = false;
        int ancho = 1;
        int alto = 1;
    };

    // Barcode settings (GS h, GS w, GS H), kept until changed.
    struct Barras {
        int alto = 162;
        int modulo = 3;
        int posicion = 0;
    };

    // Both text and command arguments are read through here, which is what turns a truncated
    // command into an error instead of a read past the end.
    unsigned char byte() {
        if (i_ >= bytes_.size()) throw std::runtime_error("comando cortado al final de los bytes");
        return static_cast<unsigned char>(bytes_[i_++]);
    }

    // at() finds its key because pagina_ is either 0 or a number that ESC t has already checked.
    std::string texto(const std::string& crudo) const {
        return a_utf8(crudo, paginas().at(pagina_).second);
    }

    void fin_de_linea() {
        Renglon r;
        // An empty line has no first character to take a style from, so it uses the current one.
        const Estilo& e = linea_.empty() ? estilo_ : estilo_linea_;
        r.texto = texto(linea_);
        r.alineacion = e.alineacion;
        r.negrita = e.negrita;
        r.doble_ancho = e.ancho > 1;
        r.doble_alto = e.alto > 1;
        r.ancho_caracter = e.ancho;
        r.alto_caracter = e.alto;
        impreso_.renglones.push_back(std::move(r));
        linea_.clear();
    }

    void agregar(TipoRenglon tipo, std::string texto = {}) {
        Renglon r;
        r.tipo = tipo;
        r.texto = std::move(texto);
        impreso_.renglones.push_back(std::move(r));
    }

    // Each case must consume exactly the arguments of its command; one byte too few or too many
    // and the rest would be read as text or as other commands.
    void esc() {
        const auto c = byte();
        switch (c) {
            case '@':
                estilo_ = {};
                barras_ = {};
                pagina_ = 0;
                agregar(TipoRenglon::INICIO);
                return;
            case '!': {
                const auto n = byte();
                // Sets all three properties at once, clearing those whose bit is off: 0x30 gives
                // double height and width without bold, even if ESC E had turned bold on.
                estilo_.negrita = (n & 0x08) != 0;
                estilo_.alto = (n & 0x10) != 0 ? 2 : 1;
                estilo_.ancho = (n & 0x20) != 0 ? 2 : 1;
                return;
            }
            case 'E':
                estilo_.negrita = (byte() & 0x01) != 0;
                return;
            case 'a': {
                const auto n = byte();
                // The argument may be a number or its ASCII digit; any other value means left.
                estilo_.alineacion = (n == 1 || n == '1') ? 'C' : (n == 2 || n == '2') ? 'D' : 'I';
                return;
            }
            case 't': {
                const int n = byte();
                if (!paginas().count(n)) throw std::runtime_error(fmt::format("ESC t {} desconocida", n));
                pagina_ = n;
                agregar(TipoRenglon::PAGINA, paginas().at(n).first);
                return;
            }
            case 'd': {
                const int n = byte();
                // The first call ends the line being built and the loop adds n - 1 empty ones: "A"
                // followed by ESC d 3 gives "A" and two blank rows.
                fin_de_linea();
                for (int k = 1; k < n; ++k) fin_de_linea();
                return;
            }
            case 'p': {
                const auto m = byte();
                // The on and off times of the pulse are read only to move past them.
                byte();
                byte();
                Renglon r;
                r.tipo = TipoRenglon::PULSO;
                r.pin = (m == 0 || m == '0') ? 2 : 5;
                impreso_.renglones.push_back(std::move(r));
                return;
            }
            default:
                throw std::runtime_error(fmt::format("ESC 0x{:02X} desconocido", c));
        }
    }

    void gs() {
        const auto c = byte();
        switch (c) {
            case '!': {
                const auto n = byte();
                // Width sits in the high half and height in the low half, each stored as the
                // multiple minus one: 0x10 is double width at normal height, and 0x77 is eight by
                // eight.
                estilo_.ancho = ((n >> 4) & 0x07) + 1;
                estilo_.alto = (n & 0x07) + 1;
                return;
            }
            case 'h':
                barras_.alto = byte();
                return;
            case 'w':
                barras_.modulo = byte();
                return;
            case 'H': {
                const int n = byte();
                // '2' is 50 and becomes 2, the same as a plain 2. The check below keeps the value
                // within 0 to 3, which codigo_barras() relies on as an index.
                barras_.posicion = n >= '0' ? n - '0' : n;
                if (barras_.posicion > 3) throw std::runtime_error(fmt::format("GS H {} desconocido", n));
                return;
            }
            case 'f':
                byte();  // font of the readable text
                return;
            case 'k':
                codigo_barras();
                return;
            case 'V': {
                const auto m = byte();
                // These cut modes carry one more byte, the feed amount; the others end at the
                // mode.
                if (m == 65 || m == 66 || m == 97 || m == 98 || m == 103 || m == 104) byte();
                agregar(TipoRenglon::CORTE);
                return;
            }
            case 'v': {
                if (byte() != '0') throw std::runtime_error("GS v desconocido");
                byte();  // density mode
                // The low byte is read in its own statement because the operands of | have no
                // fixed evaluation order. With 48 and then 0 the image is 48 bytes wide, or 384
                // dots.
                const int xl = byte();
                const int ancho_bytes = xl | (byte() << 8);
                const int yl = byte();
                const int alto = yl | (byte() << 8);
                Renglon r;
                r.tipo = TipoRenglon::IMAGEN;
                r.ancho = ancho_bytes * 8;
                r.alto = alto;
                // Starting from the full width lets the minimum below find the leftmost dot of the
                // whole image; a blank image keeps its width as the margin.
                r.margen_izquierdo = r.ancho;
                for (int y = 0; y < alto; ++y) {
                    std::string fila(static_cast<std::size_t>(r.ancho), '.');
                    for (int xb = 0; xb < ancho_bytes; ++xb) {
                        const auto b = byte();
                        for (int bit = 0; bit < 8; ++bit) {
                            // The highest bit is the leftmost dot: 0x81 in the second byte of a
                            // row marks columns 8 and 15.
                            if (b & (0x80 >> bit)) {
                                const int x = xb * 8 + bit;
                                fila[static_cast<std::size_t>(x)] = '#';
                                r.margen_izquierdo = std::min(r.margen_izquierdo, x);
                            }
                        }
                    }
                    r.puntos.push_back(std::move(fila));
                }
                impreso_.renglones.push_back(std::move(r));
                return;
            }
            default:
                throw std::runtime_error(fmt::format("GS 0x{:02X} desconocido", c));
        }
    }

    // GS k 73 n d...: CODE128, code set B only.
    void codigo_barras() {
        const int m = byte();
        if (m != 73) throw std::runtime_error(fmt::format("GS k {} no soportado", m));
        // The count includes the two bytes of the "{B" prefix, which are dropped from the content
        // below.
        const int n = byte();
        std::string datos;
        for (int k = 0; k < n; ++k) datos.push_back(static_cast<char>(byte()));
        if (datos.rfind("{B", 0) != 0) {
            throw std::runtime_error("CODE128 sin el juego B al comienzo: " + datos);
        }
        std::string contenido;
        for (std::size_t k = 2; k < datos.size(); ++k) {
            const auto c = static_cast<unsigned char>(datos[k]);
            if (c < 32 || c > 127) throw std::runtime_error(fmt::format("CODE128 B con byte 0x{:02X}", c));
            // A literal brace is sent doubled, so "{BA{{1" yields "A{1". A single brace would
            // start a code set change or a function code, which is rejected.
            if (c == '{') {
                if (k + 1 >= datos.size() || datos[k + 1] != '{') {
                    throw std::runtime_error("CODE128 con un escape no soportado: " + datos);
                }
                ++k;
            }
            contenido.push_back(static_cast<char>(c));
        }
        static constexpr std::array<const char*, 4> POSICIONES = {"ninguno", "arriba", "debajo", "ambos"};
        Renglon r;
        r.tipo = TipoRenglon::BARRAS;
        r.texto = std::move(contenido);
        // Barcodes take the alignment in force now, since they do not pass through linea_.
        r.alineacion = estilo_.alineacion;
        r.alto = barras_.alto;
        r.modulo = barras_.modulo;
        r.posicion_texto = POSICIONES.at(static_cast<std::size_t>(barras_.posicion));
        impreso_.renglones.push_back(std::move(r));
    }

    std::string_view bytes_;
    std::size_t i_ = 0;
    Impreso impreso_;
    Estilo estilo_;
    Estilo estilo_linea_;
    Barras barras_;
    std::string linea_;
    int pagina_ = 0;
};

}  // namespace

// Text rows start with three fixed columns for alignment, bold and size, so a centred, bold row of
// double width and height reads "CN2 TOTAL".
std::string Renglon::resumen() const {
    switch (tipo) {
        case TipoRenglon::TEXTO: {
            const int a = ancho_caracter;
            const int h = alto_caracter;
            // Equal multiples show as a digit, double width alone as 'A' and double height alone
            // as 'H'. All other mixes, such as 3 by 2, share '*' and cannot be told apart here.
            const char tamano = a == 1 && h == 1   ? ' '
                                : a == h           ? static_cast<char>('0' + a)
                                : a == 2 && h == 1 ? 'A'
                                : a == 1 && h == 2 ? 'H'
                                                   : '*';
            return fmt::format("{}{}{} {}", alineacion, negrita ? 'N' : ' ', tamano, texto);
        }
        case TipoRenglon::IMAGEN:
            return fmt::format("[imagen {}x{} margen {}]", ancho, alto, margen_izquierdo);
        case TipoRenglon::CORTE:
            return "[corte]";
        case TipoRenglon::PULSO:
            return fmt::format("[pulso pin {}]", pin);
        case TipoRenglon::PAGINA:
            return "[página " + texto + "]";
        case TipoRenglon::INICIO:
            return "[inicio]";
        case TipoRenglon::BARRAS:
            return fmt::format("[code128 {} alto {} módulo {} texto {}: {}]", alineacion, alto, modulo,
                               posicion_texto, texto);
    }
    return {};
}

std::vector<std::string> Impreso::tabla() const {
    std::vector<std::string> r;
    for (const Renglon& x : renglones) r.push_back(x.resumen());
    return r;
}

// Blank text rows are kept, so line feeds can be checked as well; text left in `pendiente` is not
// included.
std::vector<std::string> Impreso::lineas() const {
    std::vector<std::string> r;
    for (const Renglon& x : renglones) {
        if (x.tipo == TipoRenglon::TEXTO) r.push_back(x.resumen());
    }
    return r;
}

// The same rows as lineas() but without the style columns, for tests that care about wording only.
std::vector<std::string> Impreso::textos() const {
    std::vector<std::string> r;
    for (const Renglon& x : renglones) {
        if (x.tipo == TipoRenglon::TEXTO) r.push_back(x.texto);
    }
    return r;
}

int Impreso::cortes() const {
    int n = 0;
    for (const Renglon& x : renglones) n += x.tipo == TipoRenglon::CORTE ? 1 : 0;
    return n;
}

int Impreso::pulsos() const {
    int n = 0;
    for (const Renglon& x : renglones) n += x.tipo == TipoRenglon::PULSO ? 1 : 0;
    return n;
}

// Each call starts from a fresh state, so a style or code page set in one block of bytes does not
// reach the next.
Impreso decodificar_escpos(std::string_view bytes) { return Lector(bytes).leer(); }

}  // namespace varnel::pruebas
