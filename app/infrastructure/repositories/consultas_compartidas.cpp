/*
 * Builds SQL conditions for word searches, finds the first free numeric code and writes id lists
 * as JSON. A search text is split into words, which become LIKE tests or, past the limits, one
 * call to varnel_palabras. Searched text travels only in the bound values, while column and table
 * names enter the SQL itself through IdentificadorSql.
 */
#include "infrastructure/repositories/consultas_compartidas.h"

#include <stdexcept>

#include "infrastructure/persistence/contexto.h"

namespace varnel {

namespace {

// Length of the white-space character at `p`, or 0. ASCII white space and the Unicode spaces
// (no-break space included), so text pasted from elsewhere splits as typed.
size_t espacio_en(std::string_view t, size_t p) {
    // Plain char may be signed, which would make UTF-8 bytes negative and the comparisons with
    // values such as 0xc2 fail.
    auto b = [&](size_t i) { return static_cast<unsigned char>(t[i]); };
    unsigned char c = b(p);
    if (c == ' ' || (c >= 0x09 && c <= 0x0d) || (c >= 0x1c && c <= 0x1f)) return 1;
    // The length is tested before the next byte is read, so a sequence cut off at the end of the
    // text counts as ordinary bytes.
    if (c == 0xc2 && p + 1 < t.size() && (b(p + 1) == 0x85 || b(p + 1) == 0xa0)) return 2;
    if (p + 2 < t.size()) {
        unsigned c1 = b(p + 1), c2 = b(p + 2);
        if (c == 0xe1 && c1 == 0x9a && c2 == 0x80) return 3;                          // U+1680
        if (c == 0xe2 && c1 == 0x80 && (c2 <= 0x8a || c2 == 0xa8 || c2 == 0xa9 || c2 == 0xaf))
            return 3;                                                                  // U+2000-200A, 2028, 2029, 202F
        if (c == 0xe2 && c1 == 0x81 && c2 == 0x9f) return 3;                          // U+205F
        if (c == 0xe3 && c1 == 0x80 && c2 == 0x80) return 3;                          // U+3000
    }
    return 0;
}

}  // namespace

std::vector<std::string> palabras_de(std::string_view texto) {
    std::vector<std::string> palabras;
    std::string actual;
    for (size_t p = 0; p < texto.size();) {
        if (size_t n = espacio_en(texto, p)) {
            if (!actual.empty()) palabras.push_back(std::move(actual));
            // A moved-from string has no guaranteed content, so it is cleared before the next word
            // starts.
            actual.clear();
            p += n;
        } else {
            // Copying byte by byte keeps UTF-8 characters whole, because their continuation bytes
            // never match a first byte tested in espacio_en.
            actual.push_back(texto[p++]);
        }
    }
    if (!actual.empty()) palabras.push_back(std::move(actual));
    return palabras;
}

bool cabe_en_like(std::string_view patron) {
    return patron.size() <= MAX_BYTES_PALABRA_EN_SQL && patron.find('\0') == std::string_view::npos;
}

CondicionSql condicion_todas_las_palabras(std::string_view texto,
                                          std::initializer_list<IdentificadorSql> columnas) {
    if (columnas.size() == 0) throw std::invalid_argument("condicion_todas_las_palabras sin columnas");
    CondicionSql cond;
    std::string resto;  // words for varnel_palabras, one blank apart (no word holds a blank)
    size_t en_sql = 0;
    for (const auto& palabra : palabras_de(texto)) {
        // Only words sent to LIKE count towards the limit, so an oversized word uses up no place.
        // Of 18 short words, 16 get a LIKE group and the last two are joined in resto.
        if (en_sql == MAX_PALABRAS_EN_SQL || !cabe_en_like(palabra)) {
            if (!resto.empty()) resto += ' ';
            resto += palabra;
            continue;
        }
        ++en_sql;
        // Words "pan sal" over columns a and b give "(a LIKE ? OR b LIKE ?) AND (a LIKE ? OR b
        // LIKE ?)", with the values %pan%, %pan%, %sal%, %sal%.
        cond.sql += cond.sql.empty() ? "(" : " AND (";
        bool primera = true;
        for (const auto& col : columnas) {
            if (!primera) cond.sql += " OR ";
            primera = false;
            cond.sql += col.valor();
            cond.sql += " LIKE ?";
            cond.valores.push_back("%" + palabra + "%");
        }
        cond.sql += ")";
    }
    // This test goes last in the SQL, so its value is also pushed last and the binding order
    // holds.
    if (!resto.empty()) {
        cond.sql += cond.sql.empty() ? "varnel_palabras(?" : " AND varnel_palabras(?";
        for (const auto& col : columnas) {
            cond.sql += ", ";
            cond.sql += col.valor();
        }
        cond.sql += ")";
        cond.valores.push_back(std::move(resto));
    }
    if (cond.sql.empty()) cond.sql = "1=1";
    return cond;
}

std::string primer_codigo_libre(Contexto& ctx, IdentificadorSql tabla, IdentificadorSql columna) {
    std::string col(columna.valor());
    // The cast keeps the leading digits as a number, and the ascending order lets one pass find
    // the gap: 1, 2, 4 moves candidato to 3 and stops at 4. A value of 0 is passed over.
    auto s = ctx.preparar("SELECT DISTINCT CAST(" + col + " AS INTEGER) AS n FROM " +
                          std::string(tabla.valor()) + " WHERE substr(" + col +
                          ", 1, 1) BETWEEN '0' AND '9' ORDER BY n");
    int64_t candidato = 1;
    while (s.siguiente()) {
        int64_t v = s.entero(0);
        if (v == candidato) ++candidato;
        else if (v > candidato) break;
    }
    return std::to_string(candidato);
}

std::string lista_json(const std::vector<int64_t>& ids) {
    std::string lista = "[";
    for (int64_t id : ids) {
        // A size above 1 means an id already follows the bracket; an empty vector gives "[]".
        if (lista.size() > 1) lista += ',';
        lista += std::to_string(id);
    }
    lista += ']';
    return lista;
}

}  // namespace varnel
