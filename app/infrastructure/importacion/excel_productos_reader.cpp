#include "infrastructure/importacion/excel_productos_reader.h"

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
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
    zip_error_init_with_code(&error, codigo);
    std::string texto = zip_error_strerror(&error);
    zip_error_fini(&error);
    return texto;
}

// The archive, read-only; hands out its parts unpacked up to the size limit.
class Archivo {
public:
    Archivo(const std::string& ruta, const LimitesLibroExcel& limites) : limites_(limites) {
        int codigo = 0;
        errno = 0;
        zip_ = zip_open(ruta.c_str(), ZIP_RDONLY, &codigo);
        if (zip_ == nullptr) no_se_pudo_abrir(motivo_zip(codigo, errno));
        if (zip_get_num_entries(zip_, 0) > limites_.max_partes) {
            zip_discard(zip_);
            no_se_pudo_abrir("el archivo tiene más de " + std::to_string(limites_.max_partes) + " partes");
        }
    }
    ~Archivo() { zip_discard(zip_); }
    Archivo(const Archivo&) = delete;
    Archivo& operator=(const Archivo&) = delete;

    // The part's bytes; none when the archive has no such part.
    std::optional<std::string> parte(const std::string& nombre) {
        zip_int64_t indice = zip_name_locate(zip_, nombre.c_str(), 0);
        if (indice < 0) indice = zip_name_locate(zip_, nombre.c_str(), ZIP_FL_NOCASE);
        if (indice < 0) return std::nullopt;
        const auto indice_u = static_cast<zip_uint64_t>(indice);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip_, indice_u, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
            stat.size > limites_.max_bytes_parte) {
            demasiado_grande(nombre);
        }
        zip_file_t* archivo = zip_fopen_index(zip_, indice_u, 0);
        if (archivo == nullptr) no_se_pudo_abrir("no se pudo leer la parte " + nombre + ": " + zip_strerror(zip_));
        std::string bytes;
        if (stat.valid & ZIP_STAT_SIZE) bytes.reserve(static_cast<std::size_t>(stat.size));
        // The stated size may lie: the limit holds on what is actually unpacked.
        char bloque[65536];
        for (;;) {
            const zip_int64_t leidos = zip_fread(archivo, bloque, sizeof bloque);
            if (leidos < 0) {
                std::string motivo = "no se pudo leer la parte " + nombre + ": " + zip_file_strerror(archivo);
                zip_fclose(archivo);
                no_se_pudo_abrir(motivo);
            }
            if (leidos == 0) break;
            if (bytes.size() + static_cast<std::uint64_t>(leidos) > limites_.max_bytes_parte) {
                zip_fclose(archivo);
                demasiado_grande(nombre);
            }
            bytes.append(bloque, static_cast<std::size_t>(leidos));
        }
        zip_fclose(archivo);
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
    const auto resultado =
        xml.doc.load_buffer_inplace(xml.bytes.data(), xml.bytes.size(),
                                    pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata_single);
    if (!resultado) {
        no_se_pudo_abrir("la parte " + nombre + " no es XML válido (" + resultado.description() + ", posición " +
                         std::to_string(resultado.offset) + ")");
    }
    for (const auto& nodo : xml.doc.children()) {
        if (nodo.type() == pugi::node_doctype)
            no_se_pudo_abrir("la parte " + nombre + " declara un tipo de documento, que no se admite");
    }
}

std::string_view nombre_local(const char* nombre) {
    const char* dos_puntos = std::strrchr(nombre, ':');
    return dos_puntos ? std::string_view(dos_puntos + 1) : std::string_view(nombre);
}

bool es(const pugi::xml_node& nodo, std::string_view local) { return nombre_local(nodo.name()) == local; }

pugi::xml_node hijo(const pugi::xml_node& padre, std::string_view local) {
    for (auto n = padre.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element && es(n, local)) return n;
    }
    return {};
}

pugi::xml_node raiz(const Xml& xml) { return xml.doc.document_element(); }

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
    const std::string ruta = !destino.empty() && destino[0] == '/' ? destino.substr(1) : carpeta + destino;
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
        r[rel.attribute("Id").value()] = Relacion{rel.attribute("Type").value(),
                                                  resolver(carpeta, rel.attribute("Target").value())};
    }
    return r;
}

bool tipo_es(const std::string& tipo, std::string_view final) {
    return tipo.size() >= final.size() && std::string_view(tipo).substr(tipo.size() - final.size()) == final;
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

std::vector<std::string> cadenas_compartidas(Archivo& archivo, const std::string& nombre) {
    std::vector<std::string> r;
    Xml xml;
    auto bytes = archivo.parte(nombre);
    if (!bytes) return r;
    xml.bytes = std::move(*bytes);
    parsear(xml, nombre);
    for (auto si = raiz(xml).first_child(); si; si = si.next_sibling())
        if (si.type() == pugi::node_element && es(si, "si")) r.push_back(texto_de_item(si));
    return r;
}

// A number as the file stores it, in plain decimal text: whole numbers exactly as written and
// without a point, fractions by the shortest text that reads back as the same stored double.
std::string texto_de_numero(std::string_view valor) {
    const std::string crudo = recortar(valor);
    const bool fraccion = crudo.find_first_of(".eE") != std::string::npos;
    if (!fraccion) {
        std::string_view v = crudo;
        const bool negativo = !v.empty() && v[0] == '-';
        if (!v.empty() && (v[0] == '-' || v[0] == '+')) v.remove_prefix(1);
        if (v.empty() || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return crudo;
        const auto primero = v.find_first_not_of('0');
        if (primero == std::string_view::npos) return "0";
        return (negativo ? "-" : "") + std::string(v.substr(primero));
    }
    double numero = 0;
    const auto [fin, error] = std::from_chars(crudo.data(), crudo.data() + crudo.size(), numero);
    if (error != std::errc() || fin != crudo.data() + crudo.size() || !std::isfinite(numero)) return crudo;
    if (std::fpclassify(numero) == FP_ZERO) return "0";
    char cientifico[64];
    const auto escrito = std::to_chars(cientifico, cientifico + sizeof cientifico, numero,
                                       std::chars_format::scientific);
    const std::string_view s(cientifico, static_cast<std::size_t>(escrito.ptr - cientifico));
    const auto e = s.find('e');
    std::string_view mantisa = s.substr(0, e);
    const int exponente = std::stoi(std::string(s.substr(e + 1)));
    std::string signo;
    if (!mantisa.empty() && mantisa[0] == '-') {
        signo = "-";
        mantisa.remove_prefix(1);
    }
    std::string cifras;
    for (char c : mantisa)
        if (c != '.') cifras += c;
    const int enteras = exponente + 1;  // digits before the point
    std::string r;
    if (enteras <= 0) {
        r = "0." + std::string(static_cast<std::size_t>(-enteras), '0') + cifras;
    } else if (enteras >= static_cast<int>(cifras.size())) {
        r = cifras + std::string(static_cast<std::size_t>(enteras) - cifras.size(), '0');
    } else {
        r = cifras.substr(0, static_cast<std::size_t>(enteras)) + "." +
            cifras.substr(static_cast<std::size_t>(enteras));
    }
    return signo + r;
}

// Zero-based column of a cell reference ("AB12" -> 27); -1 when it has no letters.
int columna_de(std::string_view referencia) {
    int columna = 0;
    std::size_t i = 0;
    for (; i < referencia.size(); ++i) {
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

long numero_de(const char* texto, long si_falta) {
    long n = 0;
    const auto fin = texto + std::strlen(texto);
    const auto [p, error] = std::from_chars(texto, fin, n);
    return error == std::errc() && p != texto ? n : si_falta;
}

// The value of a cell as text; none for a cell without value (an empty text counts as none).
std::optional<std::string> valor_de(const pugi::xml_node& celda, const std::vector<std::string>& compartidas) {
    const std::string_view tipo = celda.attribute("t").value();
    if (tipo == "inlineStr") {
        const auto is = hijo(celda, "is");
        if (!is) return std::nullopt;
        std::string texto = texto_de_item(is);
        if (texto.empty()) return std::nullopt;
        return texto;
    }
    const auto v = hijo(celda, "v");
    if (!v) return std::nullopt;
    const char* crudo = v.text().get();
    if (*crudo == '\0') return std::nullopt;
    if (tipo == "s") {
        const long indice = numero_de(crudo, -1);
        if (indice < 0 || static_cast<std::size_t>(indice) >= compartidas.size())
            no_se_pudo_abrir("la celda " + std::string(celda.attribute("r").value()) +
                             " nombra un texto compartido que no existe");
        const auto& texto = compartidas[static_cast<std::size_t>(indice)];
        if (texto.empty()) return std::nullopt;
        return texto;
    }
    if (tipo == "b") return std::string(std::string_view(crudo) == "1" ? "VERDADERO" : "FALSO");
    if (tipo == "str" || tipo == "e" || tipo == "d") return std::string(crudo);
    return texto_de_numero(crudo);
}

// _texto: trimmed text, none when empty.
std::optional<std::string> _texto(const std::optional<std::string>& valor) {
    if (!valor) return std::nullopt;
    std::string t = recortar(*valor);
    if (t.empty()) return std::nullopt;
    return t;
}

// _decimal: comma or point as decimal separator; none for an empty cell or a text that is not
// a number (thousands separators included).
std::optional<Decimal> _decimal(const std::optional<std::string>& valor) {
    if (!valor) return std::nullopt;
    std::string t = recortar(*valor);
    if (t.empty()) return std::nullopt;
    std::replace(t.begin(), t.end(), ',', '.');
    return Decimal::try_parse(t);
}

// _si_no: yes exactly for "S" in any case; the column's default when empty.
bool _si_no(const std::optional<std::string>& valor, bool por_defecto) {
    const auto t = _texto(valor);
    if (!t) return por_defecto;
    return *t == "S" || *t == "s";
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

using Celdas = std::array<std::optional<std::string>, COLUMNAS_PLANTILLA.size()>;

FilaProductoExcel fila_de(int numero, Celdas& c) {
    FilaProductoExcel f;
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
    return f;
}

// Worksheet column of each field from the header row (-1: missing); the rightmost duplicate wins.
std::array<int, COLUMNAS_PLANTILLA.size()> columnas_de_encabezado(const pugi::xml_node& fila,
                                                                  const std::vector<std::string>& compartidas) {
    std::vector<std::pair<int, std::string>> encabezados;
    int columna = -1;
    for (auto c = fila.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element || !es(c, "c")) continue;
        const int indicada = columna_de(c.attribute("r").value());
        columna = indicada >= 0 ? indicada : columna + 1;
        if (const auto texto = _texto(valor_de(c, compartidas))) encabezados.emplace_back(columna, *texto);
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

    std::vector<std::string> compartidas;
    for (const auto& [id, rel] : rels_libro) {
        if (tipo_es(rel.tipo, "/sharedStrings")) {
            compartidas = cadenas_compartidas(archivo, rel.destino);
            break;
        }
    }

    Xml xml_hoja;
    xml_hoja.bytes = archivo.parte_requerida(*hoja);
    parsear(xml_hoja, *hoja);
    const auto datos = hijo(raiz(xml_hoja), "sheetData");

    // Rows as stored, numbered by their "r" (or one past the previous row).
    std::vector<std::pair<long, pugi::xml_node>> filas;
    long numero = 0;
    for (auto f = datos.first_child(); f; f = f.next_sibling()) {
        if (f.type() != pugi::node_element || !es(f, "row")) continue;
        numero = numero_de(f.attribute("r").value(), numero + 1);
        filas.emplace_back(numero, f);
    }
    if (filas.empty()) throw DatosInvalidosError("El archivo Excel está vacío");

    std::array<int, COLUMNAS_PLANTILLA.size()> columnas;
    columnas.fill(-1);
    if (filas.front().first == 1) columnas = columnas_de_encabezado(filas.front().second, compartidas);
    std::string faltan;
    for (const char* requerida : _COLUMNAS_REQUERIDAS) {
        const auto it = std::find_if(COLUMNAS_PLANTILLA.begin(), COLUMNAS_PLANTILLA.end(),
                                     [&](const char* c) { return std::strcmp(c, requerida) == 0; });
        if (columnas[static_cast<std::size_t>(it - COLUMNAS_PLANTILLA.begin())] < 0)
            faltan += (faltan.empty() ? "" : ", ") + std::string(requerida);
    }
    if (!faltan.empty()) throw DatosInvalidosError("Faltan columnas obligatorias en el Excel: " + faltan);

    // Field of each worksheet column (-1: ignored).
    const int ultima = *std::max_element(columnas.begin(), columnas.end());
    std::vector<int> campo_de(static_cast<std::size_t>(ultima) + 1, -1);
    for (std::size_t i = 0; i < columnas.size(); ++i)
        if (columnas[i] >= 0) campo_de[static_cast<std::size_t>(columnas[i])] = static_cast<int>(i);

    std::vector<FilaProductoExcel> r;
    r.reserve(filas.size());
    for (const auto& [n, fila] : filas) {
        if (n <= 1) continue;
        Celdas celdas;
        bool con_valor = false;
        int columna = -1;
        for (auto c = fila.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || !es(c, "c")) continue;
            const int indicada = columna_de(c.attribute("r").value());
            columna = indicada >= 0 ? indicada : columna + 1;
            auto valor = valor_de(c, compartidas);
            if (!valor) continue;
            con_valor = true;
            if (columna < static_cast<int>(campo_de.size()) && campo_de[static_cast<std::size_t>(columna)] >= 0)
                celdas[static_cast<std::size_t>(campo_de[static_cast<std::size_t>(columna)])] = std::move(valor);
        }
        if (con_valor) r.push_back(fila_de(static_cast<int>(n), celdas));
    }
    return r;
}

}  // namespace varnel
