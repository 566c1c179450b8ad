#include "infrastructure/repositories/sql_producto_repository.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <cstdint>
#include <memory>
#include <string_view>
#include <deque>
#include <unordered_map>
#include <variant>

#include "domain/exceptions/errores.h"
#include "domain/texto.h"
#include "infrastructure/persistence/cache_productos.h"
#include "infrastructure/persistence/claves_lista_precios.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/funciones_busqueda.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/persistence/sentencia.h"
#include "infrastructure/repositories/consultas_compartidas.h"
#include "infrastructure/repositories/guardado_catalogo.h"
#include "infrastructure/repositories/lectura_filas.h"
#include "infrastructure/repositories/valores_almacenados.h"

namespace varnel {

namespace {

// The largest stock a NUMERIC(12,3) column holds.
constexpr const char* MAXIMO_STOCK = "999999999.999";

// Column order read by leer_producto; the catalogue search adds the weight after them.
constexpr std::string_view COLUMNAS =
    "id, codigo_interno, nombre, precio_venta, alicuota_iva, codigo_barras, codigo_barras_2, "
    "codigo_barras_3, unidad_medida, unidades_por_bulto, es_pesable, es_favorito, stock_actual, "
    "stock_minimo, activo, disponible_mozos, descripcion, es_combo, excluido_de_promociones, "
    "es_menu, menu_productos, rubro_id, marca_id, proveedor_id, precio_costo, comanda_destino, "
    "comandera_id, tope_descuento";
constexpr int PESO = 28;

std::string seleccion(std::string_view resto) {
    std::string sql = "SELECT ";
    sql += COLUMNAS;
    sql += " FROM productos ";
    sql += resto;
    return sql;
}

// "3,7,12" -> {3, 7, 12}; blank pieces are dropped.
std::vector<int64_t> decodificar_menu(std::string_view texto) {
    std::vector<int64_t> ids;
    while (true) {
        const auto coma = texto.find(',');
        const std::string pieza = recortar(texto.substr(0, coma));
        if (!pieza.empty()) {
            int64_t id = 0;
            auto [fin, ec] = std::from_chars(pieza.data(), pieza.data() + pieza.size(), id);
            if (ec != std::errc{} || fin != pieza.data() + pieza.size())
                throw std::invalid_argument("id de producto no válido");
            ids.push_back(id);
        }
        if (coma == std::string_view::npos) return ids;
        texto.remove_prefix(coma + 1);
    }
}

// Written only for a menu with a list; otherwise NULL.
std::optional<std::string> codificar_menu(const Producto& p) {
    if (!p.es_menu || p.menu_productos_ids.empty()) return std::nullopt;
    std::string texto;
    for (int64_t id : p.menu_productos_ids) {
        if (!texto.empty()) texto += ',';
        texto += std::to_string(id);
    }
    return texto;
}

Producto leer_producto(const Sentencia& s) {
    Producto p;
    p.id = s.entero(0);
    p.codigo_interno = s.texto(1);
    p.nombre = s.texto(2);
    p.precio_venta = s.dinero(3);
    p.alicuota_iva = s.decimal(4, 2);
    p.codigo_barras = s.texto_opcional(5);
    p.codigo_barras_2 = s.texto_opcional(6);
    p.codigo_barras_3 = s.texto_opcional(7);
    p.unidad_medida = s.texto(8);
    p.unidades_por_bulto = s.decimal_opcional(9, 3);
    p.es_pesable = s.bandera(10);
    p.es_favorito = s.bandera(11);
    p.stock_actual = s.decimal(12, 3);
    p.stock_minimo = s.decimal(13, 3);
    p.activo = s.bandera(14);
    p.disponible_mozos = s.bandera(15);
    p.descripcion = s.texto_opcional(16);
    p.es_combo = s.bandera(17);
    p.excluido_de_promociones = s.bandera(18);
    p.es_menu = s.bandera(19);
    if (!s.es_nulo(20))
        p.menu_productos_ids = s.convertido<std::vector<int64_t>>(20, decodificar_menu);
    p.rubro_id = s.entero_opcional(21);
    p.marca_id = s.entero_opcional(22);
    p.proveedor_id = s.entero_opcional(23);
    p.precio_costo = s.dinero(24);
    p.comanda_destino = s.enumerado<ComandaDestino>(25);
    p.comandera_id = s.entero_opcional(26);
    p.tope_descuento = s.decimal_opcional(27, 2).value_or(Decimal(0).cuantizar(2));
    return p;
}

std::vector<Producto> leer_todos(Sentencia& s) { return leer_filas(s, leer_producto); }

std::optional<Producto> leer_uno(Sentencia& s) { return leer_fila(s, leer_producto); }

// Binds every stored column but the stock, from parameter 1, in the order of the INSERT below.
void vincular_columnas(Sentencia& s, const Producto& p) {
    s.vincular_todos(p.codigo_barras, p.codigo_barras_2, p.codigo_barras_3, p.codigo_interno,
                     p.nombre, p.descripcion, p.rubro_id, p.marca_id, p.proveedor_id,
                     p.comanda_destino, p.comandera_id, p.precio_costo.monto(),
                     p.precio_venta.monto(), p.alicuota_iva, p.unidad_medida, p.unidades_por_bulto,
                     p.es_pesable, p.es_favorito, p.es_combo, p.excluido_de_promociones, p.es_menu,
                     codificar_menu(p), p.stock_minimo, p.activo, p.disponible_mozos,
                     p.tope_descuento);
}
constexpr int COLUMNAS_ESCRITAS = 26;

constexpr std::string_view INSERTAR =
    "INSERT INTO productos (codigo_barras, codigo_barras_2, codigo_barras_3, codigo_interno, "
    "nombre, descripcion, rubro_id, marca_id, proveedor_id, comanda_destino, comandera_id, "
    "precio_costo, precio_venta, alicuota_iva, unidad_medida, unidades_por_bulto, es_pesable, "
    "es_favorito, es_combo, excluido_de_promociones, es_menu, menu_productos, stock_minimo, "
    "activo, disponible_mozos, tope_descuento, stock_actual, creado_en, actualizado_en) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

constexpr std::string_view ACTUALIZAR =
    "UPDATE productos SET codigo_barras = ?, codigo_barras_2 = ?, codigo_barras_3 = ?, "
    "codigo_interno = ?, nombre = ?, descripcion = ?, rubro_id = ?, marca_id = ?, "
    "proveedor_id = ?, comanda_destino = ?, comandera_id = ?, precio_costo = ?, precio_venta = ?, "
    "alicuota_iva = ?, unidad_medida = ?, unidades_por_bulto = ?, es_pesable = ?, es_favorito = ?, "
    "es_combo = ?, excluido_de_promociones = ?, es_menu = ?, menu_productos = ?, "
    "stock_minimo = ?, activo = ?, disponible_mozos = ?, tope_descuento = ?, actualizado_en = ? "
    "WHERE id = ? RETURNING stock_actual";

// `p` as reading row `id` back would give it, with the stored `stock`.
Producto como_guardado(Producto p, int64_t id, const Decimal& stock) {
    p.id = id;
    p.precio_venta = almacenado::dinero(p.precio_venta);
    p.alicuota_iva = almacenado::decimal(p.alicuota_iva, 2);
    p.codigo_barras = almacenado::texto(p.codigo_barras);
    p.codigo_barras_2 = almacenado::texto(p.codigo_barras_2);
    p.codigo_barras_3 = almacenado::texto(p.codigo_barras_3);
    p.unidades_por_bulto = almacenado::decimal(p.unidades_por_bulto, 3);
    p.stock_actual = stock;
    p.stock_minimo = almacenado::decimal(p.stock_minimo, 3);
    p.descripcion = almacenado::texto(p.descripcion);
    if (!codificar_menu(p)) p.menu_productos_ids.clear();
    p.precio_costo = almacenado::dinero(p.precio_costo);
    p.tope_descuento = almacenado::decimal(p.tope_descuento, 2);
    return p;
}

// Weighted search over every level: the weight is that of the first rule a product meets, as one
// expression on its row. ?1 is the trimmed text; the all-words condition binds from ?2. The text
// goes to SQLite's LIKE while it fits, else to its C++ twin.
constexpr std::string_view PESO_EXACTO =
    "CASE WHEN codigo_barras = ?1 OR codigo_barras_2 = ?1 OR codigo_barras_3 = ?1 THEN 100 "
    "WHEN lower(codigo_interno) = lower(?1) THEN 90 ";
constexpr std::string_view PESO_POR_NOMBRE = "WHEN nombre LIKE ?1 THEN 70 WHEN nombre LIKE ?1 || '%' THEN 50 ELSE 30 END";
constexpr std::string_view PESO_POR_NOMBRE_LARGO =
    "WHEN varnel_like(?1, nombre) THEN 70 WHEN varnel_like(?1 || '%', nombre) THEN 50 ELSE 30 END";
// The products whose barcode or code equals the text, through the unique indexes. A code equal to
// the text ignoring case (A-Z) sorts between its upper- and lower-case forms, a range of the index.
const std::string IDS_POR_BARRAS =
    "SELECT id FROM productos WHERE codigo_barras = ?1 "
    "UNION ALL SELECT id FROM productos WHERE codigo_barras_2 = ?1 "
    "UNION ALL SELECT id FROM productos WHERE codigo_barras_3 = ?1";
const std::string CONDICION_POR_CODIGO = "codigo_interno BETWEEN upper(?1) AND lower(?1) AND lower(codigo_interno) = lower(?1)";
const std::string SELECCION_IDS_EXACTOS =
    IDS_POR_BARRAS + " UNION ALL SELECT id FROM productos WHERE " + CONDICION_POR_CODIGO;
const std::string IDS_EXACTOS = "id IN (" + SELECCION_IDS_EXACTOS + ")";

// The candidates of the trigram index, ids alone.
constexpr std::string_view IDS_TRIGRAMAS =
    "SELECT rowid FROM productos_nombre_fts WHERE productos_nombre_fts MATCH ?";
// Rows by id, the ids bound as one JSON array.
const std::string POR_IDS = seleccion("WHERE id IN (SELECT value FROM json_each(?))");

// Pre-filter of the name rule on the trigram index; the rule itself re-checks every candidate.
constexpr std::string_view FILTRO_TRIGRAMAS =
    " AND productos.id IN (SELECT rowid FROM productos_nombre_fts WHERE productos_nombre_fts MATCH ?)";
constexpr size_t MAX_PALABRAS_TRIGRAMAS = 8;
constexpr size_t MAX_BYTES_PALABRA_TRIGRAMAS = 200;

// Characters of a well-formed UTF-8 text, or none.
std::optional<size_t> caracteres_utf8(std::string_view t) {
    size_t n = 0;
    for (size_t i = 0; i < t.size(); ++n) {
        const auto c = static_cast<unsigned char>(t[i]);
        const size_t largo = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        if (largo == 0 || i + largo > t.size()) return std::nullopt;
        for (size_t k = 1; k < largo; ++k)
            if ((static_cast<unsigned char>(t[i + k]) & 0xc0) != 0x80) return std::nullopt;
        i += largo;
    }
    return n;
}

// The words the index can answer for, each as a quoted phrase (so nothing typed is read as
// query syntax): three characters or more and no LIKE wildcard. Every one of them is required
// by the name rule, so the rows it finds are a superset of the rule's. Each phrase is the word's
// first CARACTERES_POR_FRASE characters: a name holding the word holds them, and two trigrams
// find about the same rows as the whole word at a fraction of the cost of matching all of its
// trigrams at consecutive positions. None: the rule scans.
constexpr size_t CARACTERES_POR_FRASE = 4;

// The bytes of the first `n` characters of a well-formed UTF-8 text.
size_t bytes_de_los_primeros(std::string_view t, size_t n) {
    size_t i = 0;
    for (; i < t.size() && n > 0; --n) {
        ++i;
        while (i < t.size() && (static_cast<unsigned char>(t[i]) & 0xc0) == 0x80) ++i;
    }
    return i;
}

std::optional<std::string> consulta_trigramas(std::string_view texto) {
    std::string consulta;
    size_t usadas = 0;
    for (const auto& palabra : palabras_de(texto)) {
        if (usadas == MAX_PALABRAS_TRIGRAMAS) break;
        const auto largo = caracteres_utf8(palabra);
        if (!largo || *largo < 3 || palabra.size() > MAX_BYTES_PALABRA_TRIGRAMAS ||
            palabra.find_first_of(std::string_view("%_\0", 3)) != std::string::npos)
            continue;
        if (!consulta.empty()) consulta += ' ';
        consulta += '"';
        for (char c : std::string_view(palabra).substr(0, bytes_de_los_primeros(palabra, CARACTERES_POR_FRASE))) {
            if (c == '"') consulta += '"';
            consulta += c;
        }
        consulta += '"';
        ++usadas;
    }
    if (consulta.empty()) return std::nullopt;
    return consulta;
}

// Case forms of a name prefix: each ASCII letter of `prefijo` both ways, up to this many letters;
// the prefix ends before the next one (the LIKE itself checks the rest).
constexpr size_t MAX_LETRAS_VARIANTES = 4;

// True when `t` is ASCII or well-formed UTF-8 in shortest form, with no code point that SQLite's
// LIKE reads as U+FFFD: then the bytes of a name that LIKE matches against it are its own bytes
// up to A-Z case.
bool utf8_estricto(std::string_view t) {
    for (size_t i = 0; i < t.size();) {
        const auto c = static_cast<unsigned char>(t[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        const size_t largo = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
        if (largo == 0 || i + largo > t.size()) return false;
        uint32_t cp = c & (largo == 2 ? 0x1f : largo == 3 ? 0x0f : 0x07);
        for (size_t k = 1; k < largo; ++k) {
            const auto b = static_cast<unsigned char>(t[i + k]);
            if ((b & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3f);
        }
        const uint32_t minimo = largo == 2 ? 0x80 : largo == 3 ? 0x800 : 0x10000;
        if (cp < minimo || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) || cp == 0xfffd || cp == 0xfffe ||
            cp == 0xffff)
            return false;
        i += largo;
    }
    return true;
}

// The byte prefixes that a name matched by the pattern `texto` (LIKE, A-Z folded) begins with,
// in byte order: the literal start of the text before any wildcard, in every case form of its
// first letters. None when the text starts with a wildcard or its start cannot be read that way.
std::optional<std::vector<std::string>> prefijos_de(std::string_view texto) {
    std::string_view literal = texto.substr(0, texto.find_first_of(std::string_view("%_\0", 3)));
    size_t letras = 0, fin = 0;
    for (; fin < literal.size(); ++fin) {
        const char c = literal[fin];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            if (letras == MAX_LETRAS_VARIANTES) break;
            ++letras;
        }
    }
    // Cut at a character boundary.
    while (fin > 0 && fin < literal.size() && (static_cast<unsigned char>(literal[fin]) & 0xc0) == 0x80) --fin;
    literal = literal.substr(0, fin);
    if (literal.empty() || !utf8_estricto(literal)) return std::nullopt;
    std::vector<std::string> formas{std::string(literal)};
    for (size_t i = 0; i < literal.size(); ++i) {
        const char c = literal[i];
        const bool mayuscula = c >= 'A' && c <= 'Z';
        if (!mayuscula && !(c >= 'a' && c <= 'z')) continue;
        const char otra = mayuscula ? static_cast<char>(c + 32) : static_cast<char>(c - 32);
        const size_t n = formas.size();
        for (size_t k = 0; k < n; ++k) {
            std::string f = formas[k];
            f[i] = otra;
            formas.push_back(std::move(f));
        }
    }
    std::sort(formas.begin(), formas.end());
    return formas;
}

// The smallest text above every text that begins with `prefijo` (bytes compared), or none.
std::optional<std::string> siguiente_prefijo(std::string prefijo) {
    while (!prefijo.empty()) {
        auto& b = reinterpret_cast<unsigned char&>(prefijo.back());
        if (b != 0xff) {
            ++b;
            return prefijo;
        }
        prefijo.pop_back();
    }
    return std::nullopt;
}

}  // namespace

std::optional<Producto> SqlProductoRepository::obtener_por_id(int64_t producto_id) {
    return leer_por_id(ctx_, seleccion(""), producto_id, leer_producto);
}

std::optional<Producto> SqlProductoRepository::buscar_por_codigo_barras(const std::string& codigo) {
    // One indexed lookup per column; the first column that holds it wins.
    auto s = ctx_.preparar(seleccion(
        "WHERE id = coalesce((SELECT id FROM productos WHERE codigo_barras = ?1), "
        "(SELECT id FROM productos WHERE codigo_barras_2 = ?1), "
        "(SELECT id FROM productos WHERE codigo_barras_3 = ?1))"));
    s.vincular(1, codigo);
    return leer_uno(s);
}

std::optional<Producto> SqlProductoRepository::obtener_por_codigo_interno(const std::string& codigo) {
    auto s = ctx_.preparar(seleccion("WHERE codigo_interno = ?"));
    s.vincular(1, codigo);
    return leer_uno(s);
}

std::string SqlProductoRepository::proximo_codigo() {
    return primer_codigo_libre(ctx_, "productos", "codigo_interno");
}

std::vector<Producto> SqlProductoRepository::buscar_por_texto(const std::string& texto) {
    const auto cond = condicion_todas_las_palabras(texto, {"nombre"});
    const auto trigramas = consulta_trigramas(texto);
    auto s = ctx_.preparar(seleccion("WHERE " + cond.sql + (trigramas ? std::string(FILTRO_TRIGRAMAS) : "") +
                                     " ORDER BY id"));
    s.vincular_textos(1, cond.valores);
    if (trigramas) s.vincular(static_cast<int>(cond.valores.size()) + 1, *trigramas);
    return leer_todos(s);
}

namespace {

// Sorts the products from `desde` on by weight (highest first, when given: one per product from
// `desde`), then name (bytes), then id.
void ordenar_por_nombre(std::vector<Producto>& productos, size_t desde, const std::vector<int64_t>* pesos = nullptr) {
    if (productos.size() - desde < 2) return;
    std::vector<size_t> orden(productos.size() - desde);
    for (size_t i = 0; i < orden.size(); ++i) orden[i] = i;
    std::sort(orden.begin(), orden.end(), [&](size_t a, size_t b) {
        if (pesos && (*pesos)[a] != (*pesos)[b]) return (*pesos)[a] > (*pesos)[b];
        const Producto& pa = productos[desde + a];
        const Producto& pb = productos[desde + b];
        const int c = pa.nombre.compare(pb.nombre);
        return c != 0 ? c < 0 : pa.id < pb.id;
    });
    std::vector<Producto> ordenados;
    ordenados.reserve(orden.size());
    for (size_t i : orden) ordenados.push_back(std::move(productos[desde + i]));
    std::move(ordenados.begin(), ordenados.end(), productos.begin() + static_cast<std::ptrdiff_t>(desde));
}

}  // namespace

NivelBusqueda consultas_para_catalogo(const std::string& buscado) {
    const auto cond = condicion_todas_las_palabras(buscado, {"nombre"});
    if (cond.vacia()) return {};
    const auto trigramas = consulta_trigramas(buscado);
    const std::string peso = std::string(PESO_EXACTO) +
                             std::string(cabe_en_like(buscado + "%") ? PESO_POR_NOMBRE : PESO_POR_NOMBRE_LARGO);
    std::vector<std::optional<std::string>> valores{buscado};
    valores.insert(valores.end(), cond.valores.begin(), cond.valores.end());
    // The names that hold every word, each row read once (on the trigram index when a word
    // allows it); then the exact barcodes and codes whose names do not.
    NivelBusqueda consultas;
    consultas.push_back({"SELECT " + std::string(COLUMNAS) + ", " + peso + " FROM productos WHERE " + cond.sql +
                             (trigramas ? std::string(FILTRO_TRIGRAMAS) : ""),
                         valores});
    if (trigramas) consultas.back().valores.emplace_back(*trigramas);
    consultas.push_back({"SELECT " + std::string(COLUMNAS) + ", " + peso + " FROM productos WHERE " +
                             IDS_EXACTOS + " AND NOT (" + cond.sql + ")",
                         std::move(valores)});
    return consultas;
}

std::vector<Producto> SqlProductoRepository::busqueda_catalogo(const std::string& texto) {
    const std::string buscado = recortar(texto);
    if (auto en_memoria = catalogo_en_memoria(buscado)) return std::move(*en_memoria);
    std::vector<Producto> productos;
    std::vector<int64_t> pesos;
    for (const auto& consulta : consultas_para_catalogo(buscado)) {
        auto s = ctx_.preparar(consulta.sql);
        int i = 0;
        for (const auto& valor : consulta.valores) s.vincular(++i, *valor);
        while (s.siguiente()) {
            productos.push_back(leer_producto(s));
            pesos.push_back(s.entero(PESO));
        }
    }
    ordenar_por_nombre(productos, 0, &pesos);
    return productos;
}

namespace {

// A trigram query that finds fewer names than this runs the whole catalogue search at once.
constexpr int64_t CANDIDATOS_DE_UNA_VEZ = 4096;

// One run of a paged search: ids in a fixed list, or the products a condition selects read from
// the name index in name and id order, each slice resuming after the last name and id given.
struct Tramo {
    std::vector<int64_t> ids{};
    std::string condicion{};  // none: the list; else on productos, "?1" the text, then `valores`
    std::vector<std::optional<std::string>> valores{};
};

class BusquedaPorTramos : public IBusquedaProductos {
public:
    BusquedaPorTramos(Contexto& ctx, std::string buscado, std::vector<Tramo> tramos, std::vector<int64_t> excluidos)
        : ctx_(ctx), buscado_(std::move(buscado)), tramos_(std::move(tramos)), excluidos_(std::move(excluidos)) {
        std::sort(excluidos_.begin(), excluidos_.end());
    }

    std::vector<int64_t> siguientes(std::size_t maximo) override {
        std::vector<int64_t> r;
        while (r.size() < maximo && actual_ < tramos_.size()) {
            Tramo& t = tramos_[actual_];
            if (t.condicion.empty()) {
                const std::size_t n = std::min(maximo - r.size(), t.ids.size() - dados_);
                r.insert(r.end(), t.ids.begin() + static_cast<std::ptrdiff_t>(dados_),
                         t.ids.begin() + static_cast<std::ptrdiff_t>(dados_ + n));
                dados_ += n;
                if (dados_ == t.ids.size()) avanzar();
            } else if (!leer_nombres(t, maximo - r.size(), r)) {
                avanzar();
            }
        }
        return r;
    }

private:
    void avanzar() {
        ++actual_;
        dados_ = 0;
        con_ultimo_ = false;
    }

    // Up to `faltan` more ids of the run into `r`; false once the run is exhausted.
    bool leer_nombres(const Tramo& t, std::size_t faltan, std::vector<int64_t>& r) {
        const std::string sql = "SELECT id, nombre FROM productos WHERE (" + t.condicion + ")" +
                                (con_ultimo_ ? " AND (nombre, id) > (?, ?)" : "") + " ORDER BY nombre, id LIMIT ?";
        auto s = ctx_.preparar(sql);
        int i = 1;
        s.vincular(i, buscado_);
        for (const auto& v : t.valores) {
            if (v) s.vincular(++i, *v);
            else s.vincular(++i, std::nullopt);
        }
        if (con_ultimo_) {
            s.vincular(++i, std::string_view(ultimo_nombre_));
            s.vincular(++i, ultimo_id_);
        }
        const int64_t pedidas = static_cast<int64_t>(std::min<std::size_t>(faltan, INT64_MAX));
        s.vincular(++i, pedidas);
        int64_t leidas = 0;
        while (s.siguiente()) {
            ++leidas;
            const int64_t id = s.entero(0);
            if (!std::binary_search(excluidos_.begin(), excluidos_.end(), id)) r.push_back(id);
            if (leidas < pedidas) continue;
            // The last row of the slice: where the next one resumes.
            sqlite3_stmt* nativa = s.nativa();
            ultimo_nombre_.assign(reinterpret_cast<const char*>(sqlite3_column_text(nativa, 1)),
                                  static_cast<std::size_t>(sqlite3_column_bytes(nativa, 1)));
            ultimo_id_ = id;
            con_ultimo_ = true;
        }
        return leidas == pedidas;
    }

    Contexto& ctx_;
    std::string buscado_;
    std::vector<Tramo> tramos_;
    std::vector<int64_t> excluidos_;
    std::size_t actual_ = 0;
    std::size_t dados_ = 0;
    bool con_ultimo_ = false;
    std::string ultimo_nombre_;
    int64_t ultimo_id_ = 0;
};

// The ids a statement binding the text as ?1 answers, in its order.
std::vector<int64_t> ids_por_texto(Contexto& ctx, const std::string& sql, const std::string& buscado) {
    auto s = ctx.preparar(sql);
    s.vincular(1, buscado);
    std::vector<int64_t> ids;
    while (s.siguiente()) ids.push_back(s.entero(0));
    return ids;
}

}  // namespace

namespace {

// The price list's answer. Without a sort it is read from the id index a slice at a time; with
// one, the first slice is the engine's top rows and the next call reads the rest at once.
class BusquedaListaPrecios : public IBusquedaProductos {
public:
    using Vincular = std::function<int(Sentencia&)>;  // binds from 1, returns the next index

    BusquedaListaPrecios(Contexto& ctx, std::string condicion, Vincular vincular, std::string orden)
        : ctx_(ctx), condicion_(std::move(condicion)), vincular_(std::move(vincular)), orden_(std::move(orden)) {}

    std::vector<int64_t> siguientes(std::size_t maximo) override {
        std::vector<int64_t> r;
        if (maximo == 0) return r;
        const auto pedidas = static_cast<int64_t>(std::min<std::size_t>(maximo, INT64_MAX));
        if (orden_.empty()) {
            if (agotada_) return r;
            auto s = ctx_.preparar("SELECT id FROM productos WHERE (" + condicion_ +
                                   ") AND id > ? ORDER BY id LIMIT ?");
            const int i = vincular_(s);
            s.vincular(i, ultimo_).vincular(i + 1, pedidas);
            while (s.siguiente()) r.push_back(s.entero(0));
            if (!r.empty()) ultimo_ = r.back();
            agotada_ = r.size() < maximo;
            return r;
        }
        if (!leido_todo_) {
            // The first slice alone, or everything after what was given.
            auto s = ctx_.preparar("SELECT id FROM productos WHERE (" + condicion_ + ") ORDER BY " + orden_ +
                                   ", id LIMIT ? OFFSET ?");
            const int i = vincular_(s);
            const bool primera = dados_ == 0 && !empezada_;
            s.vincular(i, primera ? pedidas : int64_t{-1}).vincular(i + 1, static_cast<int64_t>(dados_));
            std::vector<int64_t> ids;
            while (s.siguiente()) ids.push_back(s.entero(0));
            empezada_ = true;
            if (primera && ids.size() == maximo) {
                dados_ = ids.size();
                return ids;
            }
            leido_todo_ = true;
            resto_.assign(ids.begin(), ids.end());
            desde_ = 0;
        }
        const std::size_t n = std::min(maximo, resto_.size() - desde_);
        r.assign(resto_.begin() + static_cast<std::ptrdiff_t>(desde_),
                 resto_.begin() + static_cast<std::ptrdiff_t>(desde_ + n));
        desde_ += n;
        dados_ += n;
        return r;
    }

private:
    Contexto& ctx_;
    std::string condicion_;
    Vincular vincular_;
    std::string orden_;
    int64_t ultimo_ = INT64_MIN;
    bool agotada_ = false;
    bool empezada_ = false;
    bool leido_todo_ = false;
    std::size_t dados_ = 0;
    std::vector<int64_t> resto_;
    std::size_t desde_ = 0;
};

// Words beyond this many are left to the caller's own test.
constexpr std::size_t PALABRAS_EN_SQL = 16;

bool es_ascii(std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string minusculas_ascii(std::string t);  // below, with the cache's searches

// A WHERE condition on productos with "?" placeholders and their values, in order.
struct CondicionProductos {
    std::string sql = "1";
    std::vector<std::variant<int64_t, std::string>> valores{};

    void y(std::string_view parte) {
        sql += " AND ";
        sql += parte;
    }
    int vincular(Sentencia& s, int desde = 1) const {
        for (const auto& v : valores) {
            if (const auto* n = std::get_if<int64_t>(&v)) s.vincular(desde++, *n);
            else s.vincular(desde++, std::string_view(std::get<std::string>(v)));
        }
        return desde;
    }
};

// The ticked ids of a column ("Sin asignar" as its NULL).
void filtrar_ids(CondicionProductos& c, std::string_view columna, const std::vector<std::optional<int64_t>>& tildados) {
    if (tildados.empty()) return;
    std::vector<int64_t> ids;
    bool sin_asignar = false;
    for (const auto& t : tildados) {
        if (t) ids.push_back(*t);
        else sin_asignar = true;
    }
    const std::string col(columna);
    c.y("(" + col + " IN (SELECT value FROM json_each(?)) OR (? AND " + col + " IS NULL))");
    c.valores.emplace_back(lista_json(ids));
    c.valores.emplace_back(int64_t{sin_asignar});
}

}  // namespace

std::unique_ptr<IBusquedaProductos> SqlProductoRepository::paginar_lista_precios(const ConsultaListaPrecios& c) {
    {
        // The keys are registered on the connection the first time it sorts the list.
        sqlite3* db = ctx_.conexion().getHandle();
        sqlite3_stmt* prueba = nullptr;
        const int rc = sqlite3_prepare_v2(db, "SELECT varnel_clave_margen(0, 0)", -1, &prueba, nullptr);
        sqlite3_finalize(prueba);
        if (rc != SQLITE_OK) registrar_claves_lista_precios(db);
    }
    // The condition holds only fixed pieces; every value is bound, in the order they appear.
    std::string condicion = "activo = 1";
    std::vector<std::string> palabras;
    bool alguna_no_ascii = false;
    for (const std::string& p : c.palabras) {
        if (p.empty()) continue;
        if (!es_ascii(p)) alguna_no_ascii = true;
        else if (palabras.size() < PALABRAS_EN_SQL) palabras.push_back(minusculas_ascii(p));
    }
    const bool con_palabras = alguna_no_ascii || !palabras.empty();
    auto prueba = std::make_shared<PruebaTextos>(con_palabras ? c.coincide : PruebaTextos{});
    if (con_palabras) {
        // An ASCII code and name lower-case as the screen does, so the words are found in them
        // here; beyond ASCII the caller's test decides. Only two characters beyond ASCII
        // lower-case into ASCII ("İ" and the Kelvin sign, into "i" and "k"): a word without
        // those letters is found in any code or name here too, before the test.
        constexpr const char* NO_ASCII = "(length(CAST(codigo_interno AS BLOB)) <> length(codigo_interno) OR "
                                         "length(CAST(nombre AS BLOB)) <> length(nombre))";
        if (alguna_no_ascii) condicion += std::string(" AND ") + NO_ASCII;
        for (const std::string& p : palabras) {
            condicion += " AND (instr(lower(codigo_interno), ?) > 0 OR instr(lower(nombre), ?) > 0";
            if (p.find_first_of("ik") != std::string::npos) condicion += std::string(" OR ") + NO_ASCII;
            condicion += ")";
        }
        condicion += std::string(" AND (NOT ") + NO_ASCII + " OR varnel_coincide(?, codigo_interno, nombre))";
    }
    CondicionProductos referencias;
    filtrar_ids(referencias, "rubro_id", c.rubros);
    filtrar_ids(referencias, "marca_id", c.marcas);
    filtrar_ids(referencias, "proveedor_id", c.proveedores);
    condicion += " AND " + referencias.sql;
    std::string orden;
    for (const ConsultaListaPrecios::Orden& o : c.orden) {
        const char* dir = o.descendente ? " DESC" : " ASC";
        if (!orden.empty()) orden += ", ";
        switch (o.columna) {
            case ConsultaListaPrecios::Columna::CODIGO: orden += std::string("varnel_clave_codigo(codigo_interno)") + dir; break;
            case ConsultaListaPrecios::Columna::NOMBRE: orden += std::string("varnel_clave_texto(nombre)") + dir; break;
            case ConsultaListaPrecios::Columna::COSTO: orden += std::string("ROUND(precio_costo, 2)") + dir; break;
            case ConsultaListaPrecios::Columna::VENTA: orden += std::string("ROUND(precio_venta, 2)") + dir; break;
            case ConsultaListaPrecios::Columna::MARGEN:
                orden += std::string("(varnel_clave_margen(precio_costo, precio_venta) IS NULL)") + dir +
                         ", varnel_clave_margen(precio_costo, precio_venta)" + dir;
                break;
        }
    }
    auto vincular = [palabras, referencias, con_palabras, prueba](Sentencia& s) {
        int i = 1;
        for (const std::string& p : palabras) {
            s.vincular(i++, p);
            s.vincular(i++, p);
        }
        if (con_palabras) sqlite3_bind_pointer(s.nativa(), i++, prueba.get(), TIPO_PRUEBA, nullptr);
        return referencias.vincular(s, i);
    };
    return std::make_unique<BusquedaListaPrecios>(ctx_, std::move(condicion), std::move(vincular), std::move(orden));
}

std::unique_ptr<IBusquedaProductos> SqlProductoRepository::paginar_todos() {
    // In id order, as listar_todos reads the table.
    class PorId : public IBusquedaProductos {
    public:
        explicit PorId(Contexto& ctx) : ctx_(ctx) {}
        std::vector<int64_t> siguientes(std::size_t maximo) override {
            std::vector<int64_t> r;
            if (agotada_ || maximo == 0) return r;
            auto s = ctx_.preparar("SELECT id FROM productos WHERE id > ? ORDER BY id LIMIT ?");
            s.vincular(1, ultimo_).vincular(2, static_cast<int64_t>(std::min<std::size_t>(maximo, INT64_MAX)));
            while (s.siguiente()) r.push_back(s.entero(0));
            if (!r.empty()) ultimo_ = r.back();
            agotada_ = r.size() < maximo;
            return r;
        }

    private:
        Contexto& ctx_;
        int64_t ultimo_ = INT64_MIN;
        bool agotada_ = false;
    };
    return std::make_unique<PorId>(ctx_);
}

std::unique_ptr<IBusquedaProductos> SqlProductoRepository::paginar_para_catalogo(const std::string& texto) {
    const std::string buscado = recortar(texto);
    const auto cond = condicion_todas_las_palabras(buscado, {"nombre"});
    if (cond.vacia()) return std::make_unique<BusquedaEnLista>(std::vector<int64_t>{});
    // Few names hold the words: the whole search costs about as little as its first slice.
    if (const auto trigramas = consulta_trigramas(buscado)) {
        auto s = ctx_.preparar("SELECT COUNT(*) FROM (" + std::string(IDS_TRIGRAMAS) + " LIMIT ?)");
        s.vincular(1, *trigramas).vincular(2, CANDIDATOS_DE_UNA_VEZ);
        if (s.siguiente() && s.entero(0) < CANDIDATOS_DE_UNA_VEZ) {
            std::vector<int64_t> ids;
            for (const Producto& p : busqueda_catalogo(buscado)) ids.push_back(*p.id);
            return std::make_unique<BusquedaEnLista>(std::move(ids));
        }
    }

    // Weights 100 and 90: the exact barcodes, then the codes equal ignoring case (A-Z), each in
    // name and id order; their names need not hold the words, and no later run repeats them.
    std::vector<Tramo> tramos;
    tramos.push_back(
        {ids_por_texto(ctx_, "SELECT id FROM productos WHERE id IN (" + IDS_POR_BARRAS + ") ORDER BY nombre, id", buscado)});
    std::vector<int64_t> excluidos = tramos[0].ids;
    Tramo por_codigo;
    for (int64_t id : ids_por_texto(ctx_, "SELECT id FROM productos WHERE " + CONDICION_POR_CODIGO + " ORDER BY nombre, id",
                                    buscado))
        if (std::find(excluidos.begin(), excluidos.end(), id) == excluidos.end()) por_codigo.ids.push_back(id);
    excluidos.insert(excluidos.end(), por_codigo.ids.begin(), por_codigo.ids.end());
    tramos.push_back(std::move(por_codigo));

    // Weights 70, 50 and 30 among the names that hold every word, as the catalogue's weight
    // expression tells them apart; 70 and 50 on ranges of the name index, as the sale search
    // reads them.
    const bool en_like = cabe_en_like(buscado + "%");
    const std::string igual = en_like ? "nombre LIKE ?1" : "varnel_like(?1, nombre)";
    const std::string empieza = en_like ? "nombre LIKE ?1 || '%'" : "varnel_like(?1 || '%', nombre)";
    std::vector<std::optional<std::string>> de_palabras(cond.valores.begin(), cond.valores.end());
    const auto prefijos = prefijos_de(buscado);
    auto por_rangos = [&](const std::string& condicion) {
        if (!prefijos) {
            tramos.push_back({{}, condicion + " AND " + cond.sql, de_palabras});
            return;
        }
        for (const std::string& prefijo : *prefijos) {
            auto techo = siguiente_prefijo(prefijo);
            Tramo t{{},
                    condicion + " AND " + cond.sql +
                        (techo ? " AND nombre >= ? AND nombre < ?" : " AND nombre >= ? AND ? IS NULL"),
                    de_palabras};
            t.valores.emplace_back(prefijo);
            t.valores.push_back(std::move(techo));
            tramos.push_back(std::move(t));
        }
    };
    // Without wildcards a name equal to the text is one equal to it ignoring case (A-Z): found on
    // the folded index.
    if (buscado.find_first_of(std::string_view("%_\0", 3)) == std::string::npos)
        tramos.push_back({{}, "lower(nombre) = lower(?1) AND " + igual + " AND " + cond.sql, de_palabras});
    else
        por_rangos(igual);
    por_rangos(empieza + " AND NOT " + igual);
    tramos.push_back({{}, "NOT " + empieza + " AND " + cond.sql, de_palabras});
    return std::make_unique<BusquedaPorTramos>(ctx_, buscado, std::move(tramos), std::move(excluidos));
}

std::vector<Producto> SqlProductoRepository::buscar_para_venta(const std::string& texto) {
    return mejor_nivel(texto, std::nullopt);
}

std::vector<Producto> SqlProductoRepository::buscar_para_venta(const std::string& texto, size_t limite) {
    return mejor_nivel(texto, limite);
}

// The levels in weight order, each on its own index; the first with rows is the answer. Once the
// barcodes and codes found nothing, a product's weight comes from its name alone, and a name
// that matches the text (or the text followed by anything) holds every word of it.
std::vector<NivelBusqueda> niveles_para_venta(const std::string& buscado) {
    std::vector<NivelBusqueda> niveles;
    auto nivel = [&](std::string condicion, std::vector<std::optional<std::string>> valores) {
        niveles.push_back({{std::move(condicion), std::move(valores)}});
    };
    // 100 and 90: through the unique indexes.
    nivel("id IN (" + IDS_POR_BARRAS + ")", {buscado});
    nivel(CONDICION_POR_CODIGO, {buscado});

    // 70 and 50 on ranges of the name index, one per case form of the text's start, in byte order.
    const auto prefijos = prefijos_de(buscado);
    const std::string like = cabe_en_like(buscado + "%") ? "nombre LIKE ?1" : "varnel_like(?1, nombre)";
    auto por_rangos = [&](const std::string& patron) {
        NivelBusqueda rangos;
        if (!prefijos) return NivelBusqueda{{like, {patron}}};
        for (const std::string& prefijo : *prefijos) {
            auto techo = siguiente_prefijo(prefijo);
            rangos.push_back({like + (techo ? " AND nombre >= ?2 AND nombre < ?3" : " AND nombre >= ?2 AND ?3 IS NULL"),
                              {patron, prefijo, std::move(techo)}});
        }
        return rangos;
    };
    // 70. Without wildcards, a name equal to the text is one whose A-Z folded form equals the
    // text's: one lookup on the folded index. With them, the ranges hold the few equal names.
    if (buscado.find_first_of(std::string_view("%_\0", 3)) == std::string::npos)
        nivel("lower(nombre) = lower(?1)", {buscado});
    else
        niveles.push_back(por_rangos(buscado));
    // 50.
    niveles.push_back(por_rangos(buscado + "%"));

    // 30: every word somewhere in the name, on the trigram index when a word allows it.
    const auto cond = condicion_todas_las_palabras(buscado, {"nombre"});
    std::vector<std::optional<std::string>> valores(cond.valores.begin(), cond.valores.end());
    const auto trigramas = consulta_trigramas(buscado);
    if (trigramas) valores.emplace_back(*trigramas);
    nivel(cond.sql + (trigramas ? std::string(FILTRO_TRIGRAMAS) : ""), std::move(valores));

    // Each statement finds its ids by name on the index alone, then reads their rows in id
    // order, which walks the table once instead of seeking it row by row in name order.
    for (auto& n : niveles)
        for (auto& consulta : n) {
            consulta.sql_ids = "SELECT id FROM productos WHERE " + consulta.sql + " ORDER BY nombre, id LIMIT ?";
            consulta.sql = seleccion("WHERE id IN (" + consulta.sql_ids + ")");
        }
    return niveles;
}

std::vector<Producto> SqlProductoRepository::mejor_nivel(const std::string& texto, std::optional<size_t> limite) {
    const std::string buscado = recortar(texto);
    if (buscado.empty() || limite == size_t{0}) return {};
    // A limited search reads a few rows: SQL serves it as fast.
    if (!limite)
        if (auto en_memoria = mejor_nivel_en_memoria(buscado)) return std::move(*en_memoria);
    const int64_t tope = limite ? static_cast<int64_t>(std::min<size_t>(*limite, INT64_MAX)) : -1;
    for (const auto& nivel : niveles_para_venta(buscado)) {
        std::vector<Producto> filas;
        for (const auto& consulta : nivel) {
            auto s = ctx_.preparar(consulta.sql);
            int i = 0;
            for (const auto& valor : consulta.valores) {
                if (valor) s.vincular(++i, *valor);
                else s.vincular(++i, std::nullopt);
            }
            s.vincular(i + 1, tope);
            const size_t desde = filas.size();
            while (s.siguiente()) filas.push_back(leer_producto(s));
            ordenar_por_nombre(filas, desde);
            if (limite && filas.size() >= *limite) break;
        }
        if (limite && filas.size() > *limite) filas.resize(*limite);
        if (!filas.empty()) return filas;
    }
    return {};
}

// The searches on the cache: the same statements' candidates as ids, on the indexes alone, and
// the rules on the cached rows with the C++ twin of LIKE. Names holding a NUL are left to SQL,
// whose LIKE stops at it.
namespace {

bool con_nul(std::string_view t) { return t.find('\0') != std::string_view::npos; }

std::string minusculas_ascii(std::string t) {
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return t;
}

// Every word as LIKE '%word%', as condicion_todas_las_palabras tests it.
struct TodasLasPalabras {
    explicit TodasLasPalabras(std::string_view texto) {
        for (const auto& palabra : palabras_de(texto)) patrones.emplace_back("%" + palabra + "%");
    }
    bool cumple(ValorLike& nombre) const {
        for (const auto& p : patrones)
            if (!p.coincide(nombre)) return false;
        return true;
    }
    std::vector<PatronLike> patrones;
};

// Sorts `filas` by weight (highest first, when given: one per row), name (bytes) and id.
void ordenar_filas(std::vector<std::shared_ptr<const Producto>>& filas, const std::vector<int>* pesos = nullptr) {
    // The first eight bytes of the name as a big-endian number (zero-padded) order as the bytes
    // do; only names that share them compare whole.
    struct Clave {
        int peso;
        uint64_t inicio;
        std::string_view nombre;
        int64_t id;
        size_t fila;
    };
    auto inicio_de = [](std::string_view n) {
        uint64_t v = 0;
        for (size_t k = 0; k < 8; ++k) v = (v << 8) | (k < n.size() ? static_cast<unsigned char>(n[k]) : 0u);
        return v;
    };
    std::vector<Clave> claves;
    claves.reserve(filas.size());
    for (size_t i = 0; i < filas.size(); ++i)
        claves.push_back({pesos ? (*pesos)[i] : 0, inicio_de(filas[i]->nombre), filas[i]->nombre, *filas[i]->id, i});
    std::sort(claves.begin(), claves.end(), [](const Clave& a, const Clave& b) {
        if (a.peso != b.peso) return a.peso > b.peso;
        if (a.inicio != b.inicio) return a.inicio < b.inicio;
        const int c = a.nombre.compare(b.nombre);
        return c != 0 ? c < 0 : a.id < b.id;
    });
    std::vector<std::shared_ptr<const Producto>> ordenadas;
    ordenadas.reserve(filas.size());
    for (const auto& c : claves) ordenadas.push_back(std::move(filas[c.fila]));
    filas = std::move(ordenadas);
}

// The cached rows lie apart in memory: the next ones are fetched while one is copied.
constexpr size_t ADELANTO = 8;
std::vector<Producto> copias(const std::vector<std::shared_ptr<const Producto>>& filas) {
    std::vector<Producto> r;
    r.reserve(filas.size());
    for (size_t i = 0; i < filas.size(); ++i) {
        if (i + ADELANTO < filas.size()) {
            const auto* siguiente = reinterpret_cast<const char*>(filas[i + ADELANTO].get());
            for (size_t b = 0; b < sizeof(Producto); b += 64) __builtin_prefetch(siguiente + b);
        }
        r.push_back(*filas[i]);
    }
    return r;
}

}  // namespace

CacheProductos* SqlProductoRepository::cache_utilizable() {
    // A transaction of this connection may have changed rows the cache still holds as committed.
    if (ctx_.en_transaccion()) return nullptr;
    CacheProductos* cache = ctx_.engine().cache_productos();
    if (!cache) return nullptr;
    // Another process's commits never reach the cache.
    if (!ctx_.engine().sin_otros_procesos()) {
        cache->vaciar();
        return nullptr;
    }
    auto esquema = ctx_.preparar("PRAGMA schema_version");
    if (!esquema.siguiente()) return nullptr;
    cache->comprobar_esquema(esquema.entero(0));
    return cache;
}

std::vector<int64_t> SqlProductoRepository::ids_de_consulta(const std::string& sql,
                                                             const std::vector<std::optional<std::string>>& valores,
                                                             std::optional<int64_t> tope) {
    auto s = ctx_.preparar(sql);
    int i = 0;
    for (const auto& valor : valores) {
        if (valor) s.vincular(++i, *valor);
        else s.vincular(++i, std::nullopt);
    }
    if (tope) s.vincular(i + 1, *tope);
    std::vector<int64_t> ids;
    while (s.siguiente()) ids.push_back(s.entero(0));
    return ids;
}

// The rows of `ids`, aligned with them (null for an id no longer stored): the cached ones, the
// rest read in one statement and offered to the cache.
std::vector<std::shared_ptr<const Producto>> SqlProductoRepository::filas_de(CacheProductos& cache,
                                                                             const std::vector<int64_t>& ids) {
    const uint64_t generacion = cache.generacion();
    auto filas = cache.buscar(ids);
    std::vector<int64_t> faltan;
    for (size_t i = 0; i < ids.size(); ++i)
        if (!filas[i]) faltan.push_back(ids[i]);
    if (faltan.empty()) return filas;
    std::unordered_map<int64_t, std::shared_ptr<const Producto>> leidas;
    std::vector<std::shared_ptr<const Producto>> nuevas;
    for (Producto& leido : obtener_por_ids(faltan)) {
        auto p = std::make_shared<const Producto>(std::move(leido));
        leidas.emplace(*p->id, p);
        nuevas.push_back(std::move(p));
    }
    cache.agregar(generacion, nuevas);
    for (size_t i = 0; i < ids.size(); ++i)
        if (!filas[i])
            if (auto it = leidas.find(ids[i]); it != leidas.end()) filas[i] = it->second;
    return filas;
}

std::optional<std::vector<Producto>> SqlProductoRepository::catalogo_en_memoria(const std::string& buscado) {
    CacheProductos* cache = cache_utilizable();
    if (!cache || con_nul(buscado)) return std::nullopt;
    // Without a word for the trigram index the rule scans: SQL does it.
    const auto trigramas = consulta_trigramas(buscado);
    if (!trigramas) return std::nullopt;
    std::vector<int64_t> ids = ids_de_consulta(std::string(IDS_TRIGRAMAS), {*trigramas}, std::nullopt);
    const size_t por_nombre = ids.size();
    std::vector<int64_t> exactos = ids_de_consulta(std::string(SELECCION_IDS_EXACTOS), {buscado}, std::nullopt);
    std::sort(exactos.begin(), exactos.end());
    exactos.erase(std::unique(exactos.begin(), exactos.end()), exactos.end());
    if (!exactos.empty()) {
        std::vector<int64_t> vistos(ids);
        std::sort(vistos.begin(), vistos.end());
        for (int64_t id : exactos)
            if (!std::binary_search(vistos.begin(), vistos.end(), id)) ids.push_back(id);
    }
    auto filas = filas_de(*cache, ids);

    const TodasLasPalabras palabras(buscado);
    const PatronLike igual(buscado), empieza(buscado + "%");
    const std::string codigo = minusculas_ascii(buscado);
    std::vector<std::shared_ptr<const Producto>> elegidas;
    std::vector<int> pesos;
    ValorLike nombre;
    for (size_t i = 0; i < filas.size(); ++i) {
        const auto& p = filas[i];
        if (!p) continue;
        if (con_nul(p->nombre)) return std::nullopt;
        nombre.cambiar(p->nombre);
        // The names holding every word among the index's candidates, then the exact barcodes
        // and codes whose names do not.
        const bool cumple = palabras.cumple(nombre);
        const bool exacto = !exactos.empty() && std::binary_search(exactos.begin(), exactos.end(), ids[i]);
        if (!(cumple ? i < por_nombre : exacto)) continue;
        int peso = 30;
        if (p->codigo_barras == buscado || p->codigo_barras_2 == buscado || p->codigo_barras_3 == buscado) peso = 100;
        else if (minusculas_ascii(p->codigo_interno) == codigo) peso = 90;
        else if (igual.coincide(nombre)) peso = 70;
        else if (empieza.coincide(nombre)) peso = 50;
        elegidas.push_back(p);
        pesos.push_back(peso);
    }
    ordenar_filas(elegidas, &pesos);
    return copias(elegidas);
}

std::optional<std::vector<Producto>> SqlProductoRepository::mejor_nivel_en_memoria(const std::string& buscado) {
    CacheProductos* cache = cache_utilizable();
    if (!cache || con_nul(buscado)) return std::nullopt;
    const auto niveles = niveles_para_venta(buscado);
    for (size_t n = 0; n < niveles.size(); ++n) {
        std::vector<std::shared_ptr<const Producto>> elegidas;
        const auto trigramas = n + 1 == niveles.size() ? consulta_trigramas(buscado) : std::nullopt;
        if (trigramas) {
            // Every word somewhere in the name: the index's candidates, checked here.
            const TodasLasPalabras palabras(buscado);
            ValorLike nombre;
            for (auto& p : filas_de(*cache, ids_de_consulta(std::string(IDS_TRIGRAMAS), {*trigramas}, std::nullopt))) {
                if (!p) continue;
                if (con_nul(p->nombre)) return std::nullopt;
                nombre.cambiar(p->nombre);
                if (palabras.cumple(nombre)) elegidas.push_back(std::move(p));
            }
            ordenar_filas(elegidas);
        } else {
            // Each statement's ids on the indexes, its rows sorted as the SQL search sorts them.
            for (const auto& consulta : niveles[n]) {
                auto filas = filas_de(*cache, ids_de_consulta(consulta.sql_ids, consulta.valores, int64_t{-1}));
                std::erase(filas, nullptr);
                ordenar_filas(filas);
                for (auto& p : filas) elegidas.push_back(std::move(p));
            }
        }
        if (!elegidas.empty()) return copias(elegidas);
    }
    return std::vector<Producto>{};
}

std::vector<Producto> SqlProductoRepository::buscar_para_catalogo(const std::string& texto) {
    return busqueda_catalogo(texto);
}

std::vector<Producto> SqlProductoRepository::listar_activos() {
    auto s = ctx_.preparar(seleccion("WHERE activo = 1"));
    return leer_todos(s);
}

IProductoRepository::ConteoParcial SqlProductoRepository::contar_activos_desde(int64_t desde_id, std::size_t maximo) {
    auto s = ctx_.preparar(
        "SELECT COUNT(*), COALESCE(SUM(activo = 1), 0), MAX(id) FROM (SELECT id, activo FROM productos "
        "WHERE id >= ? ORDER BY id LIMIT ?)");
    const auto tope = static_cast<int64_t>(std::min<std::size_t>(maximo, INT64_MAX));
    s.vincular(1, desde_id).vincular(2, tope);
    ConteoParcial r;
    if (!s.siguiente()) return r;
    r.activos = static_cast<std::size_t>(s.entero(1));
    // A full slice: the next one goes on after its last id.
    if (s.entero(0) == tope && tope > 0 && s.entero(2) < INT64_MAX) r.siguiente = s.entero(2) + 1;
    return r;
}

std::vector<Producto> SqlProductoRepository::listar_todos() {
    auto s = ctx_.preparar(seleccion(""));
    return leer_todos(s);
}

std::vector<Producto> SqlProductoRepository::listar_activos_por_rubro(int64_t rubro_id) {
    auto s = ctx_.preparar(seleccion("WHERE activo = 1 AND rubro_id = ?"));
    s.vincular(1, rubro_id);
    return leer_todos(s);
}

std::vector<Producto> SqlProductoRepository::listar_para_panel_rapido(int limite) {
    if (limite <= 0) return {};
    std::vector<Producto> panel;
    {
        auto s = ctx_.preparar(seleccion("WHERE activo = 1 AND es_favorito = 1 ORDER BY nombre LIMIT ?"));
        s.vincular(1, limite);
        panel = leer_todos(s);
    }
    const auto faltan = limite - static_cast<int>(panel.size());
    if (faltan == 0) return panel;
    // Fewer favourites than the limit: every active favourite is already in the panel.
    // The totals the sale lines' triggers keep; a product whose lines all went has none.
    auto s = ctx_.preparar(seleccion(
        "JOIN ventas_por_producto ON ventas_por_producto.producto_id = productos.id "
        "WHERE activo = 1 AND es_favorito = 0 AND ventas_por_producto.lineas > 0 "
        "ORDER BY ventas_por_producto.vendido DESC, ventas_por_producto.producto_id LIMIT ?"));
    s.vincular(1, faltan);
    for (auto& p : leer_todos(s)) panel.push_back(std::move(p));
    return panel;
}

Producto SqlProductoRepository::guardar(const Producto& producto) {
    const std::string codigo = producto.codigo_barras && !es_blanco(*producto.codigo_barras)
                                   ? *producto.codigo_barras
                                   : producto.codigo_interno;
    const std::string mensaje =
        "Ya existe un producto con el código de barras o interno '" + codigo + "'";
    const std::vector<ReglaUnicidad> reglas = {{"productos.codigo_barras", mensaje},
                                               {"productos.codigo_barras_2", mensaje},
                                               {"productos.codigo_barras_3", mensaje},
                                               {"productos.codigo_interno", mensaje}};
    Decimal stock;
    return guardar_catalogo(
        ctx_, "Producto", producto.id,
        [&](Contexto& ctx) {
            auto s = ctx.preparar(INSERTAR);
            vincular_columnas(s, producto);
            const auto ahora = ctx.ahora_utc();
            s.vincular(COLUMNAS_ESCRITAS + 1, producto.stock_actual)
                .vincular(COLUMNAS_ESCRITAS + 2, ahora)
                .vincular(COLUMNAS_ESCRITAS + 3, ahora);
            s.ejecutar();
            stock = almacenado::decimal(producto.stock_actual, 3);
            return ctx.ultimo_id();
        },
        [&](Contexto& ctx, int64_t id) {
            // An edit leaves the stock as it is stored: the statement returns it.
            auto s = ctx.preparar(ACTUALIZAR);
            vincular_columnas(s, producto);
            s.vincular(COLUMNAS_ESCRITAS + 1, ctx.ahora_utc()).vincular(COLUMNAS_ESCRITAS + 2, id);
            if (!s.siguiente()) return false;
            stock = s.decimal(0, 3);
            s.ejecutar();
            return true;
        },
        [&](int64_t id) { return como_guardado(producto, id, stock); }, reglas, mensaje);
}

std::optional<Decimal> SqlProductoRepository::mover_stock(int64_t producto_id, const Decimal& delta,
                                                          bool permitir_negativo) {
    // Stock is NUMERIC(12,3): a move whose result leaves that range is refused by the same
    // statement, so nothing is written (the stored REAL would otherwise take any value and fail
    // only when read back).
    const Decimal maximo(MAXIMO_STOCK);
    auto fuera_de_rango = [&] {
        return DatosInvalidosError("La cantidad " + delta.to_string() + " deja el stock del producto " +
                                   std::to_string(producto_id) + " fuera del rango admitido (hasta " +
                                   std::string(MAXIMO_STOCK) + ").");
    };
    if (delta.abs() > maximo + maximo) throw fuera_de_rango();
    // One statement against the stored value; the floor is tested on the rounded result.
    auto s = ctx_.preparar(
        permitir_negativo
            ? "UPDATE productos SET stock_actual = ROUND(stock_actual + ?1, 3), actualizado_en = ?2 "
              "WHERE id = ?3 AND ABS(ROUND(stock_actual + ?1, 3)) <= ?4 RETURNING stock_actual"
            : "UPDATE productos SET stock_actual = ROUND(stock_actual + ?1, 3), actualizado_en = ?2 "
              "WHERE id = ?3 AND ROUND(stock_actual + ?1, 3) >= 0 AND ROUND(stock_actual + ?1, 3) <= ?4 "
              "RETURNING stock_actual");
    s.vincular(1, delta).vincular(2, ctx_.ahora_utc()).vincular(3, producto_id).vincular(4, maximo);
    if (!s.siguiente()) {
        auto actual = ctx_.preparar("SELECT stock_actual FROM productos WHERE id = ?");
        actual.vincular(1, producto_id);
        if (actual.siguiente() && (actual.decimal(0, 3) + delta).abs() > maximo) throw fuera_de_rango();
        if (permitir_negativo) throw RegistroInexistente("Producto", producto_id);
        return std::nullopt;
    }
    Decimal resultado = s.decimal(0, 3);
    while (s.siguiente()) {
    }
    return resultado;
}

Decimal SqlProductoRepository::obtener_stock(int64_t producto_id) {
    auto s = ctx_.preparar("SELECT stock_actual FROM productos WHERE id = ?");
    s.vincular(1, producto_id);
    if (!s.siguiente()) throw RegistroInexistente("Producto", producto_id);
    return s.decimal(0, 3);
}

std::vector<Producto> SqlProductoRepository::obtener_por_ids(const std::vector<int64_t>& ids) {
    if (ids.empty()) return {};
    auto s = ctx_.preparar(POR_IDS);
    s.vincular(1, lista_json(ids));
    return leer_todos(s);
}

namespace {

// Producto::estado_stock on the stored three decimals.
constexpr std::string_view ESTADO_STOCK =
    "CASE WHEN round(stock_actual, 3) < 0 THEN 'negativo' WHEN round(stock_actual, 3) = 0 THEN 'sin_stock' "
    "WHEN round(stock_actual, 3) <= round(stock_minimo, 3) THEN 'bajo' ELSE 'normal' END";

// One placeholder per ticked value.
void filtrar_textos(CondicionProductos& c, std::string_view expresion, const std::vector<std::string>& tildados) {
    if (tildados.empty()) return;
    std::string lista;
    for (const auto& t : tildados) {
        lista += lista.empty() ? "?" : ", ?";
        c.valores.emplace_back(t);
    }
    c.y(std::string(expresion) + " IN (" + lista + ")");
}

void filtrar(CondicionProductos& c, const FiltroStockProductos& f, bool con_estado) {
    filtrar_ids(c, "rubro_id", f.rubros);
    filtrar_ids(c, "proveedor_id", f.proveedores);
    filtrar_textos(c, "unidad_medida", f.unidades);
    if (!con_estado) return;
    std::vector<std::string> estados;
    for (EstadoStock e : f.estados) estados.emplace_back(to_string(e));
    filtrar_textos(c, ESTADO_STOCK, estados);
}

// A product whose barcode or code equals the text: weight 100 or 90 in the catalogue search,
// whatever its name.
struct Exacto {
    int64_t id;
    std::string nombre;
    int peso;
};

std::vector<Exacto> exactos_de(Contexto& ctx, const std::string& buscado) {
    auto s = ctx.preparar(
        "SELECT id, nombre, CASE WHEN codigo_barras = ?1 OR codigo_barras_2 = ?1 OR codigo_barras_3 = ?1 THEN 100 "
        "ELSE 90 END FROM productos WHERE id IN (" + SELECCION_IDS_EXACTOS + ")");
    s.vincular(1, buscado);
    std::vector<Exacto> r;
    while (s.siguiente()) r.push_back({s.entero(0), s.texto(1), static_cast<int>(s.entero(2))});
    return r;
}

std::vector<int64_t> ids_exactos(const std::vector<Exacto>& exactos) {
    std::vector<int64_t> ids;
    for (const Exacto& e : exactos) ids.push_back(e.id);
    return ids;
}

// What the text finds: every product with no text; else the names holding every word (on the
// trigram index when `trigramas`), and the exact barcodes and codes apart.
struct BusquedaStock {
    bool vacia = false;  // a text without words finds nothing
    CondicionProductos por_nombre{};
    std::vector<Exacto> exactos{};
    bool pocos = false;  // the trigram index answers for few names
};

BusquedaStock busqueda_stock(Contexto& ctx, const FiltroStockProductos& f) {
    BusquedaStock b;
    const std::string buscado = recortar(f.texto);
    if (f.texto.empty()) return b;
    const auto cond = condicion_todas_las_palabras(buscado, {"nombre"});
    if (cond.vacia()) {
        b.vacia = true;
        return b;
    }
    b.por_nombre.y(cond.sql);
    for (const auto& v : cond.valores) b.por_nombre.valores.emplace_back(v);
    if (const auto trigramas = consulta_trigramas(buscado)) {
        auto s = ctx.preparar("SELECT COUNT(*) FROM (" + std::string(IDS_TRIGRAMAS) + " LIMIT ?)");
        s.vincular(1, *trigramas).vincular(2, CANDIDATOS_DE_UNA_VEZ);
        if (s.siguiente() && s.entero(0) < CANDIDATOS_DE_UNA_VEZ) {
            b.pocos = true;
            b.por_nombre.sql += std::string(FILTRO_TRIGRAMAS);
            b.por_nombre.valores.emplace_back(*trigramas);
        }
    }
    b.exactos = exactos_de(ctx, buscado);
    return b;
}

// The ids in name and id order from the name index, each slice resuming after the last name
// and id read; the exact products go before the other products of their names.
class BusquedaStockPorNombre : public IBusquedaProductos {
public:
    BusquedaStockPorNombre(Contexto& ctx, CondicionProductos condicion, std::vector<Exacto> exactos)
        : ctx_(ctx), condicion_(std::move(condicion)), exactos_(std::move(exactos)) {
        std::sort(exactos_.begin(), exactos_.end(), [](const Exacto& a, const Exacto& b) {
            if (const int c = a.nombre.compare(b.nombre); c != 0) return c < 0;
            return a.peso != b.peso ? a.peso > b.peso : a.id < b.id;
        });
    }

    std::vector<int64_t> siguientes(std::size_t maximo) override {
        std::vector<int64_t> r;
        while (r.size() < maximo) {
            if (!listos_.empty()) {
                r.push_back(listos_.front());
                listos_.pop_front();
            } else if (!agotada_) {
                leer(maximo - r.size());
            } else if (k_ < exactos_.size()) {
                listos_.push_back(exactos_[k_++].id);
            } else {
                break;
            }
        }
        return r;
    }

private:
    void leer(std::size_t faltan) {
        auto s = ctx_.preparar("SELECT id, nombre FROM productos WHERE " + condicion_.sql +
                               (con_ultimo_ ? " AND (nombre, id) > (?, ?)" : "") + " ORDER BY nombre, id LIMIT ?");
        int i = condicion_.vincular(s);
        if (con_ultimo_) {
            s.vincular(i++, std::string_view(ultimo_nombre_));
            s.vincular(i++, ultimo_id_);
        }
        const int64_t pedidas = static_cast<int64_t>(std::min<std::size_t>(faltan, INT64_MAX));
        s.vincular(i, pedidas);
        int64_t leidas = 0;
        while (s.siguiente()) {
            ++leidas;
            const int64_t id = s.entero(0);
            sqlite3_stmt* nativa = s.nativa();
            const std::string_view nombre(reinterpret_cast<const char*>(sqlite3_column_text(nativa, 1)),
                                          static_cast<std::size_t>(sqlite3_column_bytes(nativa, 1)));
            while (k_ < exactos_.size() && std::string_view(exactos_[k_].nombre) <= nombre)
                listos_.push_back(exactos_[k_++].id);
            listos_.push_back(id);
            if (leidas == pedidas) {
                ultimo_nombre_.assign(nombre);
                ultimo_id_ = id;
                con_ultimo_ = true;
            }
        }
        agotada_ = leidas < pedidas;
    }

    Contexto& ctx_;
    CondicionProductos condicion_;
    std::vector<Exacto> exactos_;
    std::size_t k_ = 0;
    std::deque<int64_t> listos_;
    bool agotada_ = false;
    bool con_ultimo_ = false;
    std::string ultimo_nombre_;
    int64_t ultimo_id_ = 0;
};

// Counts by ranges of ids, resuming after the last id counted.
class ConteoEstadosPorTramos : public IConteoEstadosStock {
public:
    ConteoEstadosPorTramos(Contexto& ctx, CondicionProductos condicion) : ctx_(ctx), condicion_(std::move(condicion)) {
        // Apart, each is one step of the table's tree; together they scan it.
        auto s = ctx_.preparar("SELECT (SELECT min(id) FROM productos), (SELECT max(id) FROM productos)");
        if (s.siguiente() && !s.es_nulo(0)) {
            ultimo_ = s.entero(0) - 1;
            maximo_ = s.entero(1);
        }
    }

    bool avanzar(std::size_t productos) override {
        if (ultimo_ >= maximo_) return false;
        const int64_t paso = static_cast<int64_t>(std::min<std::size_t>(std::max<std::size_t>(productos, 1), INT64_MAX / 4));
        const int64_t hasta = maximo_ - ultimo_ <= paso ? maximo_ : ultimo_ + paso;
        auto s = ctx_.preparar("SELECT " + std::string(ESTADO_STOCK) + ", COUNT(*) FROM productos WHERE id > ? AND id <= ? AND " +
                               condicion_.sql + " GROUP BY 1");
        s.vincular(1, ultimo_).vincular(2, hasta);
        condicion_.vincular(s, 3);
        while (s.siguiente()) cuentas_.sumar(parse<EstadoStock>(s.texto(0)), s.entero(1));
        ultimo_ = hasta;
        return ultimo_ < maximo_;
    }
    const CuentasEstadoStock& cuentas() const override { return cuentas_; }

private:
    Contexto& ctx_;
    CondicionProductos condicion_;
    int64_t ultimo_ = 0;
    int64_t maximo_ = 0;
    CuentasEstadoStock cuentas_;
};

}  // namespace

std::unique_ptr<IBusquedaProductos> SqlProductoRepository::paginar_por_nombre(const FiltroStockProductos& filtro) {
    BusquedaStock b = busqueda_stock(ctx_, filtro);
    if (b.vacia) return std::make_unique<BusquedaEnLista>(std::vector<int64_t>{});
    CondicionProductos condicion = std::move(b.por_nombre);
    if (!b.exactos.empty()) {
        // The exact products come apart, those the filters keep.
        condicion.y("id NOT IN (SELECT value FROM json_each(?))");
        condicion.valores.emplace_back(lista_json(ids_exactos(b.exactos)));
        std::unordered_map<int64_t, Producto> leidos;
        for (Producto& p : obtener_por_ids(ids_exactos(b.exactos))) leidos.emplace(*p.id, std::move(p));
        std::erase_if(b.exactos, [&](const Exacto& e) {
            const auto it = leidos.find(e.id);
            return it == leidos.end() || !cumple_filtro_stock(it->second, filtro, true);
        });
    }
    filtrar(condicion, filtro, true);
    return std::make_unique<BusquedaStockPorNombre>(ctx_, std::move(condicion), std::move(b.exactos));
}

std::unique_ptr<IConteoEstadosStock> SqlProductoRepository::contar_estados_stock(const FiltroStockProductos& filtro) {
    BusquedaStock b = busqueda_stock(ctx_, filtro);
    if (b.vacia) return std::make_unique<ConteoEnLista>(CuentasEstadoStock{});
    CondicionProductos condicion;
    if (!b.exactos.empty()) {
        condicion.sql = "(" + b.por_nombre.sql + " OR id IN (SELECT value FROM json_each(?)))";
        condicion.valores = std::move(b.por_nombre.valores);
        condicion.valores.emplace_back(lista_json(ids_exactos(b.exactos)));
    } else {
        condicion = std::move(b.por_nombre);
    }
    filtrar(condicion, filtro, false);
    return std::make_unique<ConteoEstadosPorTramos>(ctx_, std::move(condicion));
}

std::vector<std::string> SqlProductoRepository::unidades_de_medida() {
    // Each next unit is the least one above the last, on the unit index.
    auto s = ctx_.preparar(
        "WITH RECURSIVE u(unidad) AS (SELECT min(unidad_medida) FROM productos UNION ALL "
        "SELECT (SELECT min(unidad_medida) FROM productos WHERE unidad_medida > u.unidad) FROM u "
        "WHERE u.unidad IS NOT NULL) SELECT unidad FROM u WHERE unidad IS NOT NULL");
    std::vector<std::string> unidades;
    while (s.siguiente()) unidades.push_back(s.texto(0));
    return unidades;
}

}  // namespace varnel
