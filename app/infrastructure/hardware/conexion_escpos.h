#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "infrastructure/hardware/cola_impresion.h"

class QImage;

namespace varnel {

enum class Alineacion { IZQUIERDA, CENTRO, DERECHA };

// A style change: only the attributes given change, the others stay as they are.
// `tamano_normal` returns both sizes to normal first; a size changes by no other means.
// `ancho_caracter`/`alto_caracter` set a size of 1 to 8 times normal and win over
// `doble_ancho`/`doble_alto`; a size outside 1..8 is an std::invalid_argument.
struct EstiloEscpos {
    std::optional<Alineacion> alineacion{};
    std::optional<bool> negrita{};
    std::optional<bool> doble_ancho{};
    std::optional<bool> doble_alto{};
    bool tamano_normal = false;
    std::optional<int> ancho_caracter{};
    std::optional<int> alto_caracter{};
};

// Where a barcode prints its human-readable text.
enum class TextoBarras { NINGUNO, ARRIBA, DEBAJO, AMBOS };

struct OpcionesBarras {
    int alto = 64;          // dots, 1 to 255
    int ancho_modulo = 3;   // 2 to 6
    TextoBarras texto = TextoBarras::DEBAJO;
    bool centrar = true;    // centres the line (the alignment stays centred afterwards)
};

// The capability profile of the printer: the generic one with every feature, and the media
// width in dots.
struct PerfilEscpos {
    std::string nombre = "default";
    int ancho_puntos = 384;
};

// Our ESC/POS command writer over one raw spooler job. Every command goes to the job at once,
// so what was written before a failure stays in it. Text is UTF-8, written in the selected code
// page; a character the page lacks prints as its nearest plain form ("…" as "...", "—" as "-",
// curly quotes as straight ones, a letter without its marks), and only a character with none
// becomes "?"; control characters other than the line feed are written as "?" too, so text
// never carries a command.
class ConexionEscpos {
public:
    ConexionEscpos(const IColaImpresion& cola, std::string impresora, PerfilEscpos perfil,
                   std::string documento = "Varnel");
    ~ConexionEscpos();  // closes the job, swallowing a failure
    ConexionEscpos(const ConexionEscpos&) = delete;
    ConexionEscpos& operator=(const ConexionEscpos&) = delete;

    // Opens the job; nothing is written yet. ImpresoraNoDisponibleError when the printer cannot
    // be opened (an empty name included).
    void open();
    // Ends the job; a second call does nothing.
    void close();
    bool abierta() const { return trabajo_ != nullptr; }

    void set(const EstiloEscpos& estilo);
    void text(std::string_view utf8);
    // `utf8` as text() will print it on the selected page, still UTF-8: what a layout measures
    // when it lines up columns, since a plain form may be wider than its character.
    std::string imprimible(std::string_view utf8) const;
    // Whether the selected page prints `caracter` as itself.
    bool tiene(char32_t caracter) const;
    // Selects a code page by name ("CP850", "CP858", "CP1252", ...); an unknown name is an
    // ImpresoraNoDisponibleError and leaves the page as it was.
    void charcode(std::string_view nombre);
    // A picture file as a raster image, centred on the media width when asked. A file that is
    // not an image is an ImpresoraNoDisponibleError and writes nothing.
    void image(const std::filesystem::path& archivo, bool centrar = false);
    void image(const QImage& imagen, bool centrar = false);
    // The QR code of `datos` drawn by us and sent as a raster image (not the printer's own QR
    // command): `modulo` dots per module, a quiet zone of four modules.
    void qr_raster(std::string_view datos, int modulo = 4, bool centrar = true);
    // Feeds to the cutting position and cuts.
    void cut();
    // A CODE128 barcode. `datos` begins with its code set ("{A", "{B" or "{C") and carries the
    // command's escapes ("{{" is one "{"). Data the command cannot carry (no code set, a byte
    // above 127, more than 255 bytes) or a size out of range is an std::invalid_argument and
    // writes nothing.
    void barcode_code128(std::string_view datos, const OpcionesBarras& opciones = {});
    // Drawer pulse on pin 2 or 5.
    void cashdraw(int pin);
    // Bytes as they are, for commands this writer does not name.
    void raw(std::string_view bytes);

    const PerfilEscpos& perfil() const { return perfil_; }
    const std::string& pagina_codigos() const { return pagina_; }

private:
    void escribir(std::string_view bytes);

    const IColaImpresion& cola_;
    std::string impresora_;
    PerfilEscpos perfil_;
    std::string documento_;
    std::unique_ptr<ITrabajoImpresion> trabajo_;
    std::string pagina_ = "CP437";
    int ancho_caracter_ = 1;
    int alto_caracter_ = 1;
};

// Whether the writer knows the code page `nombre` (exact upper-case name).
bool pagina_codigos_conocida(std::string_view nombre);

}  // namespace varnel
