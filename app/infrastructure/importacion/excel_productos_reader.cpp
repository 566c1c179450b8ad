#include "infrastructure/importacion/excel_productos_reader.h"

#include "infrastructure/importacion/api_zip.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include <pugixml.hpp>

#include "domain/exceptions/errores.h"
#include "domain/texto.h"
#include "domain/value_objects/decimal.h"

namespace varnel {

namespace {

// Columns past XFD do not exist in a worksheet.
constexpr int MAX_COLUMNAS = 16384;

[[noreturn]] void no_se_pudo_abrir(const std::string& motivo) {
    throw DatosInvalidosError("No se pudo abrir el archivo Excel: " + motivo);
}

std::string motivo_zip(int codigo, int errno_sistema) {
    switch (codigo) {
        case ZIP_ER_NOENT:
            return "el archivo no existe";
        case ZIP_ER_NOZIP:
            return "no es un libro de Excel (.xlsx)";
        case ZIP_ER_INCONS:
        case ZIP_ER_CRC:
            return "el archivo está dañado";
        case ZIP_ER_OPEN:
        case ZIP_ER_READ:
            if (errno_sistema != 0) return std::generic_category().message(errno_sistema);
            break;
        default:
            break;
    }
    zip_error_t error;
    zip_api().error_init_with_code(&error, codigo);
    std::string texto = zip_api().error_strerror(&error);
    zip_api().error_fini(&error);
    return texto;
}

// The archive, read-only; hands out its parts unpacked up to the size limit.
class Archivo {
  public:
    Archivo(const std::string& ruta, const LimitesLibroExcel& limites) : limites_(limites) {
        int codigo = 0;
        errno = 0;
        zip_ = zip_api().open(ruta.c_str(), ZIP_RDONLY, &codigo);
        if (zip_ == nullptr) no_se_pudo_abrir(motivo_zip(codigo, errno));
        if (zip_api().get_num_entries(zip_, 0) > limites_.max_partes) {
            zip_api().discard(zip_);
            no_se_pudo_abrir("el archivo tiene más de " + std::to_string(limites_.max_partes) +
                             " partes");
        }
    }
    ~Archivo() { zip_api().discard(zip_); }
    Archivo(const Archivo&) = delete;
    Archivo& operator=(const Archivo&) = delete;

    // The part's bytes; none when the archive has no such part.
    std::optional<std::string> parte(const std::string& nombre) {
        zip_int64_t indice = zip_api().name_locate(zip_, nombre.c_str(), 0);
        if (indice < 0) indice = zip_api().name_locate(zip_, nombre.c_str(), ZIP_FL_NOCASE);
        if (indice < 0) return std::nullopt;
        const auto indice_u = static_cast<zip_uint64_t>(indice);
        zip_stat_t stat;
        zip_api().stat_init(&stat);
        if (zip_api().stat_index(zip_, indice_u, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
            stat.size > limites_.max_bytes_parte) {
            demasiado_grande(nombre);
        }
        zip_file_t* archivo = zip_api().fopen_index(zip_, indice_u, 0);
        if (archivo == nullptr)
            no_se_pudo_abrir("no se pudo leer la parte " + nombre + ": " + zip_api().strerror(zip_));
        // Unpacked straight into the buffer, which grows past the stated size only when the
        // stated size lies; the limit holds on what is actually unpacked.
        std::string bytes;
        std::size_t usados = 0;
        bytes.resize((stat.valid & ZIP_STAT_SIZE) ? static_cast<std::size_t>(stat.size) + 1 : 65536);
        for (;;) {
            if (usados == bytes.size())
                bytes.resize(std::min<std::uint64_t>(bytes.size() * 2, limites_.max_bytes_parte + 1));
            const zip_int64_t leidos = zip_api().fread(archivo, bytes.data() + usados, bytes.size() - usados);
            if (leidos < 0) {
                std::string motivo =
                    "no se pudo leer la parte " + nombre + ": " + zip_api().file_strerror(archivo);
                zip_api().fclose(archivo);
                no_se_pudo_abrir(motivo);
            }
            if (leidos == 0) break;
            usados += static_cast<std::size_t>(leidos);
            if (usados > limites_.max_bytes_parte) {
                zip_api().fclose(archivo);
                demasiado_grande(nombre);
            }
        }
        zip_api().fclose(archivo);
        bytes.resize(usados);
        return bytes;
    }

    std::string parte_requerida(const std::string& nombre) {
        auto bytes = parte(nombre);
        if (!bytes) no_se_pudo_abrir("falta la parte " + nombre);
        return std::move(*bytes);
    }

  private:
    [[noreturn]] void demasiado_grande(const std::string& nombre) const {
        no_se_pudo_abrir("la parte " + nombre + " supera el tamaño máximo admitido (" +
                         std::to_string(limites_.max_bytes_parte / (1024 * 1024)) + " MB)");
    }

    zip_t* zip_ = nullptr;
    LimitesLibroExcel limites_;
};

// A parsed XML part; keeps the bytes it was parsed in place from.
struct Xml {
    std::string bytes;
    pugi::xml_document doc;
};

void parsear(Xml& xml, const std::string& nombre) {
    // An element's leading text is kept in the element itself (a cell's value needs no node of
    // its own); a blank text alone in an element is kept, as it may be a run of a shared string.
    const auto resultado = xml.doc.load_buffer_inplace(
        xml.bytes.data(), xml.bytes.size(),
        pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata_single |
            pugi::parse_embed_pcdata);
    if (!resultado) {
        no_se_pudo_abrir("la parte " + nombre + " no es XML válido (" + resultado.description() +
                         ", posición " + std::to_string(resultado.offset) + ")");
    }
    for (const auto& nodo : xml.doc.children()) {
        if (nodo.type() == pugi::node_doctype)
            no_se_pudo_abrir("la parte " + nombre +
                             " declara un tipo de documento, que no se admite");
    }
}

bool iguales(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Whether the element's name, without its namespace prefix, is `local`.
bool es(const pugi::xml_node& nodo, const char* local) {
    const char* nombre = nodo.name();
    if (iguales(nombre, local)) return true;
    const char* dos_puntos = std::strrchr(nombre, ':');
    return dos_puntos != nullptr && iguales(dos_puntos + 1, local);
}

// Text nodes have no name, so only elements match.
pugi::xml_node hijo(const pugi::xml_node& padre, const char* local) {
    for (auto n = padre.first_child(); n; n = n.next_sibling()) {
        if (es(n, local)) return n;
    }
    return {};
}

pugi::xml_node raiz(const Xml& xml) { return xml.doc.document_element(); }

// The element's text: the text kept in the element in the usual case, else its first text or
// CDATA child.
const char* texto_de(const pugi::xml_node& nodo) {
    const char* valor = nodo.value();
    return *valor != '\0' ? valor : nodo.text().get();
}

// A relationship id attribute ("r:id" under whatever prefix).
const char* atributo_id_relacion(const pugi::xml_node& nodo) {
    for (const auto& a : nodo.attributes()) {
        const std::string_view nombre = a.name();
        if (nombre.size() > 3 && nombre.substr(nombre.size() - 3) == ":id") return a.value();
    }
    return "";
}

struct Relacion {
    std::string tipo;
    std::string destino;  // part name inside the archive
};

std::string carpeta_de(const std::string& parte) {
    const auto barra = parte.rfind('/');
    return barra == std::string::npos ? std::string() : parte.substr(0, barra + 1);
}

// `destino` of a relationship of a part in `carpeta`, as an archive name ("." and ".." resolved).
std::string resolver(const std::string& carpeta, const std::string& destino) {
    const std::string ruta =
        !destino.empty() && destino[0] == '/' ? destino.substr(1) : carpeta + destino;
    std::vector<std::string> tramos;
    std::size_t inicio = 0;
    while (inicio <= ruta.size()) {
        auto fin = ruta.find('/', inicio);
        if (fin == std::string::npos) fin = ruta.size();
        const std::string tramo = ruta.substr(inicio, fin - inicio);
        if (tramo == "..") {
            if (!tramos.empty()) tramos.pop_back();
        } else if (!tramo.empty() && tramo != ".") {
            tramos.push_back(tramo);
        }
        inicio = fin + 1;
    }
    std::string r;
    for (const auto& t : tramos) r += (r.empty() ? "" : "/") + t;
    return r;
}

// The relationships of `parte` by id; empty when it has none.
std::map<std::string, Relacion> relaciones(Archivo& archivo, const std::string& parte) {
    const std::string carpeta = carpeta_de(parte);
    const std::string nombre = carpeta + "_rels/" + parte.substr(carpeta.size()) + ".rels";
    std::map<std::string, Relacion> r;
    Xml xml;
    auto bytes = archivo.parte(nombre);
    if (!bytes) return r;
    xml.bytes = std::move(*bytes);
    parsear(xml, nombre);
    for (const auto& rel : raiz(xml).children()) {
        if (rel.type() != pugi::node_element || !es(rel, "Relationship")) continue;
        if (std::string_view(rel.attribute("TargetMode").value()) == "External") continue;
        r[rel.attribute("Id").value()] = Relacion{
            rel.attribute("Type").value(), resolver(carpeta, rel.attribute("Target").value())};
    }
    return r;
}

bool tipo_es(const std::string& tipo, std::string_view final) {
    return tipo.size() >= final.size() &&
           std::string_view(tipo).substr(tipo.size() - final.size()) == final;
}

// The text of a shared or inline string item: its plain text or its runs, phonetic hints left out.
std::string texto_de_item(const pugi::xml_node& item) {
    std::string r;
    for (auto n = item.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element) continue;
        if (es(n, "t")) {
            r += n.text().get();
        } else if (es(n, "r")) {
            for (auto t = n.first_child(); t; t = t.next_sibling())
                if (t.type() == pugi::node_element && es(t, "t")) r += t.text().get();
        }
    }
    return r;
}

// The shared strings, viewed in their parsed part (or in `propios` for texts made of runs).
struct Compartidas {
    Xml xml;
    std::deque<std::string> propios;
    std::vector<std::string_view> textos;
};

void cargar_compartidas(Archivo& archivo, const std::string& nombre, Compartidas& c) {
    auto bytes = archivo.parte(nombre);
    if (!bytes) return;
    c.xml.bytes = std::move(*bytes);
    parsear(c.xml, nombre);
    for (auto si = raiz(c.xml).first_child(); si; si = si.next_sibling()) {
        if (!es(si, "si")) continue;
        const auto primero = si.first_child();
        if (primero && !primero.next_sibling() && es(primero, "t")) {
            c.textos.emplace_back(texto_de(primero));
        } else {
            c.textos.emplace_back(c.propios.emplace_back(texto_de_item(si)));
        }
    }
}

bool blanco(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view recortado(std::string_view v) {
    std::size_t inicio = 0;
    std::size_t fin = v.size();
    while (inicio < fin && blanco(v[inicio])) ++inicio;
    while (fin > inicio && blanco(v[fin - 1])) --fin;
    return v.substr(inicio, fin - inicio);
}

// A fraction stored in plain positional form ("-0012.50"), split into its digits: none for any
// other form or past 15 significant digits. Up to 15 digits the text, without its leading zeros
// and the trailing zeros of its decimals, is the shortest one of the double it stores.
struct FraccionSimple {
    std::string_view enteras;    // no leading zeros: empty for a value below 1
    std::string_view decimales;  // no trailing zeros
    bool negativo = false;
};

bool cifra(char c) { return c >= '0' && c <= '9'; }

std::optional<FraccionSimple> fraccion_simple(std::string_view crudo) {
    constexpr std::size_t MAX_CIFRAS = 15;
    FraccionSimple f;
    if (!crudo.empty() && crudo[0] == '-') {
        f.negativo = true;
        crudo.remove_prefix(1);
    }
    const auto punto = crudo.find('.');
    if (punto == std::string_view::npos) return std::nullopt;
    std::string_view enteras = crudo.substr(0, punto);
    std::string_view decimales = crudo.substr(punto + 1);
    if (enteras.empty() && decimales.empty()) return std::nullopt;
    if (!std::all_of(enteras.begin(), enteras.end(), cifra) ||
        !std::all_of(decimales.begin(), decimales.end(), cifra))
        return std::nullopt;
    while (!enteras.empty() && enteras.front() == '0') enteras.remove_prefix(1);
    while (!decimales.empty() && decimales.back() == '0') decimales.remove_suffix(1);
    const std::size_t ceros = enteras.empty() ? decimales.find_first_not_of('0') : 0;
    const std::size_t cifras =
        enteras.size() + decimales.size() - (ceros == std::string_view::npos ? decimales.size() : ceros);
    if (cifras > MAX_CIFRAS || decimales.size() > static_cast<std::size_t>(Decimal::MAX_ESCALA))
        return std::nullopt;
    f.enteras = enteras;
    f.decimales = decimales;
    return f;
}

// A number as the file stores it, in plain decimal text: whole numbers exactly as written and
// without a point, fractions by the shortest text that reads back as the same stored double.
std::string texto_de_numero(std::string_view valor) {
    const std::string_view crudo = recortado(valor);
    if (const auto f = fraccion_simple(crudo)) {
        if (f->enteras.empty() && f->decimales.empty()) return "0";
        std::string r = f->negativo ? "-" : "";
        r += f->enteras.empty() ? std::string_view("0") : f->enteras;
        if (!f->decimales.empty()) {
            r += '.';
            r += f->decimales;
        }
        return r;
    }
    if (crudo.find_first_of(".eE") == std::string_view::npos) {
        std::string_view v = crudo;
        const bool negativo = !v.empty() && v[0] == '-';
        if (!v.empty() && (v[0] == '-' || v[0] == '+')) v.remove_prefix(1);
        if (v.empty() ||
            !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::string(crudo);
        const auto primero = v.find_first_not_of('0');
        if (primero == std::string_view::npos) return "0";
        std::string r = negativo ? "-" : "";
        r += v.substr(primero);
        return r;
    }
    double numero = 0;
    const auto [fin, error] = std::from_chars(crudo.data(), crudo.data() + crudo.size(), numero);
    if (error != std::errc() || fin != crudo.data() + crudo.size() || !std::isfinite(numero))
        return std::string(crudo);
    if (std::fpclassify(numero) == FP_ZERO) return "0";
    char cientifico[64];
    const auto escrito = std::to_chars(cientifico, cientifico + sizeof cientifico, numero,
                                       std::chars_format::scientific);
    const std::string_view s(cientifico, static_cast<std::size_t>(escrito.ptr - cientifico));
    const auto e = s.find('e');
    std::string_view mantisa = s.substr(0, e);
    const std::string_view texto_exponente = s.substr(e + (s[e + 1] == '+' ? 2 : 1));
    int exponente = 0;
    std::from_chars(texto_exponente.data(), texto_exponente.data() + texto_exponente.size(),
                    exponente);
    std::string r;
    if (!mantisa.empty() && mantisa[0] == '-') {
        r = "-";
        mantisa.remove_prefix(1);
    }
    std::string cifras;
    for (char c : mantisa)
        if (c != '.') cifras += c;
    const int enteras = exponente + 1;  // digits before the point
    if (enteras <= 0) {
        r += "0.";
        r.append(static_cast<std::size_t>(-enteras), '0');
        r += cifras;
    } else if (enteras >= static_cast<int>(cifras.size())) {
        r += cifras;
        r.append(static_cast<std::size_t>(enteras) - cifras.size(), '0');
    } else {
        r.append(cifras, 0, static_cast<std::size_t>(enteras));
        r += '.';
        r.append(cifras, static_cast<std::size_t>(enteras));
    }
    return r;
}

// The decimal of a stored number, as the decimal reading of texto_de_numero's text.
std::optional<Decimal> decimal_de_numero(std::string_view valor) {
    const std::string_view crudo = recortado(valor);
    if (const auto f = fraccion_simple(crudo)) {
        int64_t coeficiente = 0;
        for (const auto parte : {f->enteras, f->decimales})
            for (const char c : parte) coeficiente = coeficiente * 10 + (c - '0');
        return Decimal::desde_coeficiente(f->negativo ? -coeficiente : coeficiente,
                                          static_cast<int>(f->decimales.size()));
    }
    if (crudo.find_first_of(".eE+") == std::string_view::npos) {
        int64_t entero = 0;
        const auto [fin, error] =
            std::from_chars(crudo.data(), crudo.data() + crudo.size(), entero);
        if (error == std::errc() && fin == crudo.data() + crudo.size()) return Decimal(entero);
    } else {
        double numero = 0;
        const auto [fin, error] =
            std::from_chars(crudo.data(), crudo.data() + crudo.size(), numero);
        if (error == std::errc() && fin == crudo.data() + crudo.size() && std::isfinite(numero)) {
            // Shortest digits and exponent: at most 17 digits, so they fit the coefficient.
            char cientifico[64];
            const auto escrito = std::to_chars(cientifico, cientifico + sizeof cientifico, numero,
                                               std::chars_format::scientific);
            const std::string_view s(cientifico,
                                     static_cast<std::size_t>(escrito.ptr - cientifico));
            const auto e = s.find('e');
            int128 coeficiente = 0;
            int cifras = 0;
            for (char c : s.substr(0, e)) {
                if (c >= '0' && c <= '9') {
                    coeficiente = coeficiente * 10 + (c - '0');
                    ++cifras;
                }
            }
            const std::string_view texto_exponente = s.substr(e + (s[e + 1] == '+' ? 2 : 1));
            int exponente = 0;
            std::from_chars(texto_exponente.data(), texto_exponente.data() + texto_exponente.size(),
                            exponente);
            int escala = cifras - 1 - exponente;
            for (; escala < 0 && escala > -20; ++escala) coeficiente *= 10;
            if (escala >= 0 && escala <= Decimal::MAX_ESCALA) {
                if (s[0] == '-') coeficiente = -coeficiente;
                return Decimal::desde_coeficiente(coeficiente, escala).normalizado();
            }
        }
    }
    return Decimal::try_parse(texto_de_numero(valor));
}

// Zero-based column of a cell reference ("AB12" -> 27); -1 when it has no letters.
int columna_de(const char* referencia) {
    int columna = 0;
    std::size_t i = 0;
    for (; referencia[i] != '\0'; ++i) {
        const char c = referencia[i];
        if (c >= 'A' && c <= 'Z') {
            columna = columna * 26 + (c - 'A' + 1);
        } else if (c >= 'a' && c <= 'z') {
            columna = columna * 26 + (c - 'a' + 1);
        } else {
            break;
        }
        if (columna > MAX_COLUMNAS) return MAX_COLUMNAS;
    }
    return i == 0 ? -1 : columna - 1;
}

long numero_de(std::string_view texto, long si_falta) {
    long n = 0;
    const auto [p, error] = std::from_chars(texto.data(), texto.data() + texto.size(), n);
    return error == std::errc() && p != texto.data() ? n : si_falta;
}

// A cell's value, viewed in the parsed part or the shared strings (both outlive the reading);
// `numero` marks stored number text, turned into plain text only when a column reads it.
struct Valor {
    std::string_view texto;  // empty: no value (an empty text counts as none)
    bool numero = false;
};

class LectorCeldas {
  public:
    explicit LectorCeldas(const std::vector<std::string_view>& compartidas)
        : compartidas_(compartidas) {}

    // The cell's column (one past `anterior` without a reference) and value.
    Valor leer(const pugi::xml_node& celda, int& columna) {
        const char* ref = "";
        const char* tipo = "";
        for (auto a = celda.first_attribute(); a; a = a.next_attribute()) {
            const char* nombre = a.name();
            if (nombre[0] == 'r' && nombre[1] == '\0')
                ref = a.value();
            else if (nombre[0] == 't' && nombre[1] == '\0')
                tipo = a.value();
        }
        const int indicada = columna_de(ref);
        columna = indicada >= 0 ? indicada : columna + 1;
        if (iguales(tipo, "inlineStr")) {
            const auto is = hijo(celda, "is");
            if (!is) return {};
            const auto t = hijo(is, "t");
            if (t && !t.next_sibling()) return {texto_de(t)};  // plain text, no runs
            return {guardar(texto_de_item(is))};
        }
        const auto v = hijo(celda, "v");
        if (!v) return {};
        const char* texto = texto_de(v);
        if (*texto == '\0') return {};
        if (tipo[0] == '\0' || iguales(tipo, "n")) return {texto, true};
        if (iguales(tipo, "s")) {
            std::size_t indice = 0;
            const char* c = texto;
            for (; *c >= '0' && *c <= '9' && indice <= compartidas_.size(); ++c)
                indice = indice * 10 + static_cast<std::size_t>(*c - '0');
            if (*c != '\0' || c == texto || indice >= compartidas_.size())
                no_se_pudo_abrir("la celda " + std::string(ref) +
                                 " nombra un texto compartido que no existe");
            return {compartidas_[indice]};
        }
        if (iguales(tipo, "b")) return {iguales(texto, "1") ? "VERDADERO" : "FALSO"};
        return {texto};  // "str" (a formula's text), "e" (an error), "d" (a date)
    }

  private:
    std::string_view guardar(std::string texto) { return propios_.emplace_back(std::move(texto)); }

    const std::vector<std::string_view>& compartidas_;
    std::deque<std::string> propios_;
};

// _texto: any value as text, trimmed; none when empty.
std::optional<std::string> _texto(const Valor& valor) {
    if (valor.texto.empty()) return std::nullopt;
    if (valor.numero) return texto_de_numero(valor.texto);
    const auto t = recortado(valor.texto);
    if (t.empty()) return std::nullopt;
    return std::string(t);
}

// _decimal: comma or point as decimal separator; none for an empty cell or a text that is not
// a number (thousands separators included).
std::optional<Decimal> _decimal(const Valor& valor) {
    if (valor.texto.empty()) return std::nullopt;
    if (valor.numero) return decimal_de_numero(valor.texto);
    std::string t(recortado(valor.texto));
    if (t.empty()) return std::nullopt;
    std::replace(t.begin(), t.end(), ',', '.');
    return Decimal::try_parse(t);
}

// _si_no: yes exactly for "S" in any case; the column's default when empty.
bool _si_no(const Valor& valor, bool por_defecto) {
    if (valor.numero) return false;
    const auto t = recortado(valor.texto);
    if (t.empty()) return por_defecto;
    return t == "S" || t == "s";
}

enum Campo : int {
    CODIGO,
    DESCRIPCION,
    BARRAS,
    BARRAS_2,
    BARRAS_3,
    FAMILIA,
    RUBRO,
    MARCA,
    PROVEEDOR,
    COSTO,
    PRECIO,
    STOCK_MINIMO,
    IVA,
    TOPE,
    PESABLE,
    ACTIVO,
};
static_assert(COLUMNAS_PLANTILLA.size() == ACTIVO + 1);

using Celdas = std::array<Valor, COLUMNAS_PLANTILLA.size()>;

void llenar(FilaProductoExcel& f, int numero, const Celdas& c) {
    f.numero_fila = numero;
    f.codigo_interno = _texto(c[CODIGO]).value_or("");
    f.nombre = _texto(c[DESCRIPCION]).value_or("");
    f.codigo_barras = _texto(c[BARRAS]);
    f.codigo_barras_2 = _texto(c[BARRAS_2]);
    f.codigo_barras_3 = _texto(c[BARRAS_3]);
    f.familia = _texto(c[FAMILIA]);
    f.rubro = _texto(c[RUBRO]);
    f.marca = _texto(c[MARCA]);
    f.proveedor = _texto(c[PROVEEDOR]);
    f.costo = _decimal(c[COSTO]);
    f.precio_venta = _decimal(c[PRECIO]);
    f.stock_minimo = _decimal(c[STOCK_MINIMO]).value_or(Decimal(0));
    f.alicuota_iva = _decimal(c[IVA]).value_or(Decimal(0));
    f.tope_descuento = _decimal(c[TOPE]).value_or(Decimal(0));
    f.es_pesable = _si_no(c[PESABLE], false);
    f.activo = _si_no(c[ACTIVO], true);
}

// Worksheet column of each field from the header row (-1: missing); the rightmost duplicate wins.
std::array<int, COLUMNAS_PLANTILLA.size()> columnas_de_encabezado(const pugi::xml_node& fila,
                                                                  LectorCeldas& celdas) {
    std::vector<std::pair<int, std::string>> encabezados;
    int columna = -1;
    for (auto c = fila.first_child(); c; c = c.next_sibling()) {
        if (!es(c, "c")) continue;
        if (const auto texto = _texto(celdas.leer(c, columna)))
            encabezados.emplace_back(columna, *texto);
    }
    std::stable_sort(encabezados.begin(), encabezados.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::map<std::string, int> por_nombre;
    for (const auto& [col, nombre] : encabezados) por_nombre[nombre] = col;
    std::array<int, COLUMNAS_PLANTILLA.size()> r{};
    for (std::size_t i = 0; i < COLUMNAS_PLANTILLA.size(); ++i) {
        const auto it = por_nombre.find(COLUMNAS_PLANTILLA[i]);
        r[i] = it == por_nombre.end() ? -1 : it->second;
    }
    return r;
}

}  // namespace

ExcelProductosReader::ExcelProductosReader(LimitesLibroExcel limites) : limites_(limites) {}

std::vector<FilaProductoExcel> ExcelProductosReader::leer(const std::string& ruta) {
    Archivo archivo(ruta, limites_);

    std::string libro = "xl/workbook.xml";
    for (const auto& [id, rel] : relaciones(archivo, "")) {
        if (tipo_es(rel.tipo, "/officeDocument")) {
            libro = rel.destino;
            break;
        }
    }
    Xml xml_libro;
    xml_libro.bytes = archivo.parte_requerida(libro);
    parsear(xml_libro, libro);
    const auto rels_libro = relaciones(archivo, libro);

    // The first worksheet in tab order, whichever was active.
    std::optional<std::string> hoja;
    for (const auto& s : hijo(raiz(xml_libro), "sheets").children()) {
        if (s.type() != pugi::node_element || !es(s, "sheet")) continue;
        const auto it = rels_libro.find(atributo_id_relacion(s));
        if (it != rels_libro.end() && tipo_es(it->second.tipo, "/worksheet")) {
            hoja = it->second.destino;
            break;
        }
    }
    if (!hoja) no_se_pudo_abrir("el libro no tiene ninguna hoja de cálculo");

    Compartidas compartidas;
    for (const auto& [id, rel] : rels_libro) {
        if (tipo_es(rel.tipo, "/sharedStrings")) {
            cargar_compartidas(archivo, rel.destino, compartidas);
            break;
        }
    }

    Xml xml_hoja;
    xml_hoja.bytes = archivo.parte_requerida(*hoja);
    parsear(xml_hoja, *hoja);
    const auto datos = hijo(raiz(xml_hoja), "sheetData");

    // Rows as stored, numbered by their "r" (or one past the previous row).
    auto fila_siguiente = [](pugi::xml_node f) {
        while (f && !es(f, "row")) f = f.next_sibling();
        return f;
    };
    const auto primera = fila_siguiente(datos.first_child());
    if (!primera) throw DatosInvalidosError("El archivo Excel está vacío");
    const long numero_primera = numero_de(primera.attribute("r").value(), 1);

    std::array<int, COLUMNAS_PLANTILLA.size()> columnas;
    columnas.fill(-1);
    LectorCeldas lector(compartidas.textos);
    if (numero_primera == 1) columnas = columnas_de_encabezado(primera, lector);
    std::string faltan;
    for (const char* requerida : _COLUMNAS_REQUERIDAS) {
        const auto it = std::find_if(COLUMNAS_PLANTILLA.begin(), COLUMNAS_PLANTILLA.end(),
                                     [&](const char* c) { return std::strcmp(c, requerida) == 0; });
        // Every required column is one of the template's; the end test only keeps the index in range.
        if (it == COLUMNAS_PLANTILLA.end() || columnas[static_cast<std::size_t>(it - COLUMNAS_PLANTILLA.begin())] < 0)
            faltan += (faltan.empty() ? "" : ", ") + std::string(requerida);
    }
    if (!faltan.empty())
        throw DatosInvalidosError("Faltan columnas obligatorias en el Excel: " + faltan);

    // Field of each worksheet column (-1: ignored).
    const int ultima = *std::max_element(columnas.begin(), columnas.end());
    std::vector<int> campo_de(static_cast<std::size_t>(ultima) + 1, -1);
    for (std::size_t i = 0; i < columnas.size(); ++i)
        if (columnas[i] >= 0) campo_de[static_cast<std::size_t>(columnas[i])] = static_cast<int>(i);

    std::size_t cuantas = 0;
    for (auto fila = primera; fila; fila = fila_siguiente(fila.next_sibling())) ++cuantas;
    std::vector<FilaProductoExcel> r;
    r.reserve(cuantas);
    long n = 0;
    for (auto fila = primera; fila; fila = fila_siguiente(fila.next_sibling())) {
        n = numero_de(fila.attribute("r").value(), n + 1);
        if (n <= 1) continue;
        Celdas celdas{};
        bool con_valor = false;
        int columna = -1;
        for (auto c = fila.first_child(); c; c = c.next_sibling()) {
            if (!es(c, "c")) continue;
            const Valor valor = lector.leer(c, columna);
            if (valor.texto.empty()) continue;
            con_valor = true;
            if (columna < static_cast<int>(campo_de.size()) &&
                campo_de[static_cast<std::size_t>(columna)] >= 0)
                celdas[static_cast<std::size_t>(campo_de[static_cast<std::size_t>(columna)])] =
                    valor;
        }
        if (con_valor) llenar(r.emplace_back(), static_cast<int>(n), celdas);
    }
    return r;
}

}  // namespace varnel
