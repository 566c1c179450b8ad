/*
 * Builds ESC/POS commands for a ticket printer and writes them to one spooler job at a time. open
 * starts the job and resets the tracked code page and character size, which text and set depend
 * on, and close ends it. Text is decoded from UTF-8, reduced to what the active page can print and
 * sent as one byte per resulting character; images and QR codes are sent as black and white dots.
 * Arguments are checked before anything is written, so a rejected call sends no bytes.
 */
#include "infrastructure/hardware/conexion_escpos.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include <fmt/format.h>

#include "domain/exceptions/errores.h"
#include "infrastructure/hardware/imagen_qr.h"
#include "infrastructure/hardware/utf8.h"

namespace varnel {

namespace {

constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;
constexpr char SUSTITUTO = '?';

// Ties the page number the printer understands to the ICU converter that describes the same page.
// If the two disagree, characters print as other ones.
struct Pagina {
    const char* nombre;
    int numero;       // ESC t n
    const char* icu;  // converter that gives the characters of bytes 0x80 to 0xFF
};

constexpr std::array<Pagina, 9> PAGINAS = {{
    {"CP437", 0, "ibm-437"},
    {"CP850", 2, "ibm-850"},
    {"CP860", 3, "ibm-860"},
    {"CP863", 4, "ibm-863"},
    {"CP865", 5, "ibm-865"},
    {"CP1252", 16, "windows-1252"},
    {"CP866", 17, "ibm-866"},
    {"CP852", 18, "ibm-852"},
    {"CP858", 19, "ibm-858"},
}};

// Names must match exactly, including case. The pointer refers to the constant table and stays
// valid; it is null for an unknown name.
const Pagina* buscar_pagina(std::string_view nombre) {
    for (const Pagina& p : PAGINAS) {
        if (nombre == p.nombre) return &p;
    }
    return nullptr;
}

using TablaPagina = std::unordered_map<char32_t, char>;

// Characters of the upper half of the page, from ICU's converter of that page.
TablaPagina construir_tabla(const Pagina& pagina) {
    UErrorCode error = U_ZERO_ERROR;
    UConverter* conv = ucnv_open(pagina.icu, &error);
    if (U_FAILURE(error)) {
        throw ImpresoraNoDisponibleError(
            fmt::format("Página de códigos no disponible: {}", pagina.nombre));
    }
    // Makes an unassigned byte fail instead of turning into a replacement character, so the loop
    // can skip it.
    ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    TablaPagina tabla;
    for (int b = 0x80; b <= 0xFF; ++b) {
        const char byte = static_cast<char>(b);
        std::array<UChar, 4> destino{};
        // ICU calls do nothing while the code holds an earlier failure, so it is cleared for each
        // byte.
        error = U_ZERO_ERROR;
        ucnv_reset(conv);
        const int32_t n = ucnv_toUChars(conv, destino.data(), static_cast<int32_t>(destino.size()),
                                        &byte, 1, &error);
        if (U_FAILURE(error) || n != 1) continue;
        const char32_t cp = destino[0];
        if (cp < 0xA0 || cp == 0xFFFD) continue;  // controls and unassigned bytes
        // If two bytes gave the same character, the first would be kept.
        tabla.emplace(cp, byte);
    }
    ucnv_close(conv);
    return tabla;
}

const TablaPagina& tabla_de(const Pagina& pagina) {
    // All pages are built together on first use, so one missing converter makes the first use of
    // any page throw; the next call then tries again.
    static const std::map<std::string, TablaPagina> tablas = [] {
        std::map<std::string, TablaPagina> t;
        for (const Pagina& p : PAGINAS) t.emplace(p.nombre, construir_tabla(p));
        return t;
    }();
    return tablas.at(pagina.nombre);
}

// The nearest plain form of characters that many code pages lack. Letters with marks are not
// listed: they lose their marks (below).
struct FormaSimple {
    char32_t caracter;
    const char32_t* forma;
};

constexpr FormaSimple FORMAS_SIMPLES[] = {
    {U'…', U"..."},
    {U'‐', U"-"}, {U'‑', U"-"}, {U'‒', U"-"}, {U'–', U"-"}, {U'—', U"-"}, {U'―', U"-"}, {U'−', U"-"},
    {U'‘', U"'"}, {U'’', U"'"}, {U'‚', U"'"}, {U'‛', U"'"}, {U'′', U"'"}, {U'´', U"'"},
    {U'“', U"\""}, {U'”', U"\""}, {U'„', U"\""}, {U'‟', U"\""}, {U'″', U"\""},
    {U'«', U"<<"}, {U'»', U">>"}, {U'‹', U"<"}, {U'›', U">"},
    {U'•', U"*"}, {U'·', U"."}, {U'∙', U"."},
    {U'\u00A0', U" "}, {U'\u2002', U" "}, {U'\u2003', U" "}, {U'\u2007', U" "},
    {U'\u2008', U" "}, {U'\u2009', U" "}, {U'\u200A', U" "}, {U'\u202F', U" "},
    {U'\u200B', U""}, {U'\u200C', U""}, {U'\u200D', U""}, {U'\u2060', U""}, {U'\uFEFF', U""},
    {U'€', U"EUR"}, {U'™', U"TM"}, {U'©', U"(C)"}, {U'®', U"(R)"}, {U'°', U"o"}, {U'º', U"o"},
    {U'ª', U"a"}, {U'½', U"1/2"}, {U'¼', U"1/4"}, {U'¾', U"3/4"}, {U'×', U"x"}, {U'÷', U"/"},
    {U'≤', U"<="}, {U'≥', U">="}, {U'ß', U"ss"}, {U'æ', U"ae"}, {U'Æ', U"AE"}, {U'œ', U"oe"},
    {U'Œ', U"OE"}, {U'ø', U"o"}, {U'Ø', U"O"}, {U'ł', U"l"}, {U'Ł', U"L"}, {U'đ', U"d"},
    {U'Đ', U"D"}, {U'ı', U"i"}, {U'¡', U"!"}, {U'¿', U"?"},
};

const char32_t* forma_simple(char32_t cp) {
    for (const FormaSimple& f : FORMAS_SIMPLES)
        if (f.caracter == cp) return f.forma;
    return nullptr;
}

// The letter without its marks ("ő" -> "o", "Ą" -> "A"), or none.
std::optional<char32_t> sin_marcas(char32_t cp) {
    UErrorCode error = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(error);
    icu::UnicodeString partes;
    if (U_FAILURE(error) || !nfd->getDecomposition(static_cast<UChar32>(cp), partes)) return std::nullopt;
    const UChar32 base = partes.char32At(0);
    // Starts after the base letter: "é" splits into "e" and an accent and gives "e". A Hangul
    // syllable splits into letters, not marks, and gives none.
    for (int32_t i = partes.moveIndex32(0, 1); i < partes.length(); i = partes.moveIndex32(i, 1)) {
        if (u_charType(partes.char32At(i)) != U_NON_SPACING_MARK) return std::nullopt;
    }
    return static_cast<char32_t>(base);
}

bool en_pagina(char32_t cp, const TablaPagina& tabla) {
    // Printable ASCII is accepted without a lookup, because the tables hold only the upper half of
    // each page.
    return (cp >= 0x20 && cp < 0x7F) || tabla.count(cp) != 0;
}

// How one character prints on the page: itself when the page has it, else its plain form
// (every character of which the page has), else "?". Control characters other than the line
// feed are "?" too, so text never carries a command.
std::u32string como_se_imprime(char32_t cp, const TablaPagina& tabla) {
    if (cp == U'\n' || en_pagina(cp, tabla)) return std::u32string(1, cp);
    if (const char32_t* forma = forma_simple(cp)) {
        std::u32string r;
        // The listed forms are printable ASCII, so this recursion ends at once. On CP437 "€"
        // becomes "EUR", while CP858 has the character and prints it as it is.
        for (const char32_t* c = forma; *c != 0; ++c) r += como_se_imprime(*c, tabla);
        return r;
    }
    // The base may itself need a plain form: on CP437 "ǿ" loses its accent to become "ø", which
    // then prints as "o".
    if (const auto base = sin_marcas(cp)) return como_se_imprime(*base, tabla);
    return std::u32string(1, static_cast<char32_t>(SUSTITUTO));
}

// Takes integers so that values above 0x7F can be listed directly, and appends them one by one so
// that zero bytes are kept.
std::string comando(std::initializer_list<int> bytes) {
    std::string r;
    for (const int b : bytes) r.push_back(static_cast<char>(b));
    return r;
}

// Throws outside 1 to 8, the multiples that the size command can express.
int tamano_caracter(int veces) {
    if (veces < 1 || veces > 8) {
        throw std::invalid_argument(fmt::format("Tamaño de carácter inválido: {}", veces));
    }
    return veces;
}

}  // namespace

bool pagina_codigos_conocida(std::string_view nombre) { return buscar_pagina(nombre) != nullptr; }

// Opens no job yet. The spooler is held by reference and must outlive this object.
ConexionEscpos::ConexionEscpos(const IColaImpresion& cola, std::string impresora,
                               PerfilEscpos perfil, std::string documento)
    : cola_(cola),
      impresora_(std::move(impresora)),
      perfil_(std::move(perfil)),
      documento_(std::move(documento)) {}

ConexionEscpos::~ConexionEscpos() {
    try {
        // Closing can throw, and an exception must not leave the destructor. Call close directly
        // to learn whether the job was accepted.
        close();
    } catch (...) {
    }
}

void ConexionEscpos::open() {
    // Opening again while a job is open keeps that job and its tracked state.
    if (trabajo_) return;
    if (impresora_.empty()) {
        throw ImpresoraNoDisponibleError("No se encontró la impresora ''");
    }
    trabajo_ = cola_.abrir_trabajo(impresora_, documento_);
    // Records the state taken as the start of a job; no command is sent for it.
    pagina_ = "CP437";
    ancho_caracter_ = alto_caracter_ = 1;
}

void ConexionEscpos::close() {
    if (!trabajo_) return;
    // Taken out of the member first, so the object is closed even if cerrar throws, and open can
    // start a new job.
    const auto trabajo = std::move(trabajo_);
    trabajo->cerrar();
}

void ConexionEscpos::escribir(std::string_view bytes) {
    if (!trabajo_) throw ImpresoraNoDisponibleError("La impresora no está abierta");
    trabajo_->escribir(bytes);
}

// Changes of page or size sent this way are not tracked, so text and set go on with the values
// they knew.
void ConexionEscpos::raw(std::string_view bytes) { escribir(bytes); }

void ConexionEscpos::set(const EstiloEscpos& estilo) {
    std::string bytes;
    if (estilo.alineacion) {
        const int n = *estilo.alineacion == Alineacion::IZQUIERDA ? 0
                      : *estilo.alineacion == Alineacion::CENTRO  ? 1
                                                                  : 2;
        bytes += comando({ESC, 'a', n});
    }
    if (estilo.negrita) bytes += comando({ESC, 'E', *estilo.negrita ? 1 : 0});
    int ancho = ancho_caracter_;
    int alto = alto_caracter_;
    // Later settings win over earlier ones: normal size, then the doubles, then the explicit
    // multiples. Normal size with double height gives width 1 and height 2.
    if (estilo.tamano_normal) ancho = alto = 1;
    if (estilo.doble_ancho) ancho = *estilo.doble_ancho ? 2 : 1;
    if (estilo.doble_alto) alto = *estilo.doble_alto ? 2 : 1;
    if (estilo.ancho_caracter) ancho = tamano_caracter(*estilo.ancho_caracter);
    if (estilo.alto_caracter) alto = tamano_caracter(*estilo.alto_caracter);
    if (estilo.tamano_normal || estilo.doble_ancho || estilo.doble_alto || estilo.ancho_caracter ||
        estilo.alto_caracter) {
        // One byte carries both dimensions, so changing one resends the tracked value of the
        // other. Width less one goes in the high half and height less one in the low half: width 2
        // and height 3 give 0x12.
        bytes += comando({GS, '!', ((ancho - 1) << 4) | (alto - 1)});
    }
    // A style with nothing set writes nothing and so does not need an open job.
    if (bytes.empty()) return;
    escribir(bytes);
    // Stored after the write, so a failed write leaves the previous size on record.
    ancho_caracter_ = ancho;
    alto_caracter_ = alto;
}

// Applies the same reduction as text but returns UTF-8, so a caller can measure what will really
// print: "€5" on CP437 becomes "EUR5", four characters instead of two.
std::string ConexionEscpos::imprimible(std::string_view utf8_texto) const {
    // open and charcode store only names found in PAGINAS, so the lookup after them is not null.
    const TablaPagina& tabla = tabla_de(*buscar_pagina(pagina_));
    std::u32string r;
    r.reserve(utf8_texto.size());
    for (const char32_t cp : utf8::decodificar(utf8_texto)) r += como_se_imprime(cp, tabla);
    return utf8::codificar(r);
}

bool ConexionEscpos::tiene(char32_t caracter) const {
    return en_pagina(caracter, tabla_de(*buscar_pagina(pagina_)));
}

void ConexionEscpos::text(std::string_view utf8_texto) {
    const TablaPagina& tabla = tabla_de(*buscar_pagina(pagina_));
    std::string bytes;
    bytes.reserve(utf8_texto.size());
    for (const char32_t cp : utf8::decodificar(utf8_texto)) {
        for (const char32_t c : como_se_imprime(cp, tabla)) {
            if (c < 0x80) {
                bytes.push_back(static_cast<char>(c));
            } else {
                // The lookup cannot fail: como_se_imprime returns only ASCII or characters of this
                // same table. On CP437 "é" goes out as 0x82.
                bytes.push_back(tabla.at(c));
            }
        }
    }
    escribir(bytes);
}

void ConexionEscpos::charcode(std::string_view nombre) {
    const Pagina* pagina = buscar_pagina(nombre);
    if (!pagina) {
        throw ImpresoraNoDisponibleError(
            fmt::format("Página de códigos desconocida: {}", std::string(nombre)));
    }
    // Builds the table before the command is sent, so a failure there leaves the printer and
    // pagina_ on the previous page.
    tabla_de(*pagina);
    escribir(comando({ESC, 't', pagina->numero}));
    pagina_ = pagina->nombre;
}

void ConexionEscpos::image(const std::filesystem::path& archivo, bool centrar) {
    QImage imagen;
    if (!imagen.load(QString::fromStdString(archivo.string()))) {
        throw ImpresoraNoDisponibleError(
            fmt::format("No se pudo leer la imagen '{}'", archivo.string()));
    }
    image(imagen, centrar);
}

void ConexionEscpos::image(const QImage& original, bool centrar) {
    if (original.isNull()) throw ImpresoraNoDisponibleError("La imagen está vacía");
    // Transparent parts print as paper.
    QImage blanca(original.size(), QImage::Format_RGB32);
    blanca.fill(Qt::white);
    {
        QPainter pintor(&blanca);
        pintor.drawImage(0, 0, original);
    }
    const QImage gris = blanca.convertToFormat(QImage::Format_Grayscale8);
    const int ancho_imagen = gris.width();
    const int alto = gris.height();
    // Centring adds blank dots on the left of the raster. An image of 384 dots on a width of 576
    // gets a margin of 96, so each row has 480 dots, or 60 bytes. Wider images get no margin and
    // are not scaled.
    const int margen =
        centrar && ancho_imagen < perfil_.ancho_puntos ? (perfil_.ancho_puntos - ancho_imagen) / 2 : 0;
    const int ancho = ancho_imagen + margen;
    // Rounds up to whole bytes: 100 dots need 13.
    const int bytes_fila = (ancho + 7) / 8;
    // The command has two bytes for each dimension.
    if (bytes_fila > 0xFFFF || alto > 0xFFFF) {
        throw ImpresoraNoDisponibleError("La imagen es demasiado grande para la impresora");
    }
    // Width in bytes and height in dots, each with the low byte first: a height of 300 is sent as
    // 0x2C, 0x01.
    std::string bytes = comando({GS, 'v', '0', 0, bytes_fila & 0xFF, bytes_fila >> 8, alto & 0xFF,
                                 alto >> 8});
    const std::size_t inicio = bytes.size();
    // Zero bits print as paper, so only the dark dots have to be set below.
    bytes.resize(inicio + static_cast<std::size_t>(bytes_fila) * static_cast<std::size_t>(alto), 0);
    for (int y = 0; y < alto; ++y) {
        const uchar* fila = gris.constScanLine(y);
        for (int x = 0; x < ancho_imagen; ++x) {
            if (fila[x] >= 128) continue;
            const int columna = x + margen;
            // The leftmost dot is the highest bit: column 10 falls in byte 1 with mask 0x80 >> 2 =
            // 0x20.
            bytes[inicio + static_cast<std::size_t>(y * bytes_fila + columna / 8)] |=
                static_cast<char>(0x80 >> (columna % 8));
        }
    }
    escribir(bytes);
}

void ConexionEscpos::qr_raster(std::string_view datos, int modulo, bool centrar) {
    const QImage imagen = imagen_qr(datos, modulo);
    if (imagen.isNull()) throw ImpresoraNoDisponibleError("No se pudo generar el código QR");
    image(imagen, centrar);
}

// This form of the cut first feeds the paper to the cutter, with 0 extra feed, so the last printed
// lines stay on the ticket.
void ConexionEscpos::cut() { escribir(comando({GS, 'V', 'A', 0})); }

void ConexionEscpos::barcode_code128(std::string_view datos, const OpcionesBarras& opciones) {
    // The data must choose its Code 128 set itself, as in "{B1234". The two prefix characters
    // count towards the length limit below.
    if (datos.size() < 2 || datos[0] != '{' || (datos[1] != 'A' && datos[1] != 'B' && datos[1] != 'C')) {
        throw std::invalid_argument("El código de barras no empieza con su juego de caracteres");
    }
    // The length is sent as a single byte.
    if (datos.size() > 255) {
        throw std::invalid_argument(
            fmt::format("El código de barras tiene {} bytes; admite hasta 255", datos.size()));
    }
    // The cast matters where char is signed: a byte such as 0xE9 would be negative and pass the
    // test.
    if (std::any_of(datos.begin(), datos.end(), [](char c) { return static_cast<unsigned char>(c) > 127; })) {
        throw std::invalid_argument("El código de barras tiene caracteres fuera de ASCII");
    }
    if (opciones.alto < 1 || opciones.alto > 255 || opciones.ancho_modulo < 2 || opciones.ancho_modulo > 6) {
        throw std::invalid_argument(fmt::format("Tamaño de código de barras inválido: alto {}, módulo {}",
                                                opciones.alto, opciones.ancho_modulo));
    }
    const int posicion = opciones.texto == TextoBarras::NINGUNO  ? 0
                         : opciones.texto == TextoBarras::ARRIBA ? 1
                         : opciones.texto == TextoBarras::DEBAJO ? 2
                                                                 : 3;
    std::string bytes;
    // This alignment stays in force for what is printed after the barcode.
    if (opciones.centrar) bytes += comando({ESC, 'a', 1});
    // The length goes before the data, so no terminator follows it.
    bytes += comando({GS, 'h', opciones.alto, GS, 'w', opciones.ancho_modulo, GS, 'H', posicion,
                      GS, 'k', 73, static_cast<int>(datos.size())});
    bytes += datos;
    escribir(bytes);
}

// Accepts the connector pins 2 and 5, which the command numbers 0 and 1.
void ConexionEscpos::cashdraw(int pin) {
    if (pin != 2 && pin != 5) {
        throw ImpresoraNoDisponibleError(fmt::format("Pin de cajón inválido: {}", pin));
    }
    escribir(comando({ESC, 'p', pin == 2 ? 0 : 1, 0x19, 0xFA}));
}

}  // namespace varnel
