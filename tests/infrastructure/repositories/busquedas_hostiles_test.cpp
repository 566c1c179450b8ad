// Every text search of the repositories answers rows or an empty list for any input, and words
// past what SQLite's LIKE takes keep the all-words rule.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "infrastructure/persistence/funciones_busqueda.h"
#include "infrastructure/repositories/consultas_compartidas.h"
#include "infrastructure/repositories/sql_cliente_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_proveedor_repository.h"
#include "infrastructure/repositories/sql_rol_repository.h"
#include "infrastructure/repositories/sql_usuario_repository.h"
#include "support/base_temporal.h"
#include "support/filas_minimas.h"

namespace varnel {
namespace {

// Every word is followed by a space, the last one included, so another text can be appended
// directly: repetir("a", 2) + "x" is "a a x".
std::string repetir(const std::string& palabra, int veces) {
    std::string t;
    for (int i = 0; i < veces; ++i) t += palabra + " ";
    return t;
}

// Gives "p0 p1 p2 ...". No two words are equal, so dropping repeated words could not shorten the
// list.
std::string muchas_palabras_distintas(int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += "p" + std::to_string(i) + " ";
    return t;
}

class BusquedasHostilesTest : public ::testing::Test {
protected:
    // Each searched table gets one row holding "Molida", so one expected value, found or not,
    // serves every search. A second matching row in one of the tables would break the count of 1.
    BusquedasHostilesTest() : ctx(base.contexto()), usuarios(*ctx), productos(*ctx), clientes(*ctx), proveedores(*ctx) {
        SqlRolRepository roles(*ctx);
        const int64_t rol = roles.crear("Cajero", std::nullopt).id;
        ctx->preparar("INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id) "
                      "VALUES ('yerbatero', 'x', 'Ana Molida', ?)")
            .vincular(1, rol)
            .ejecutar();
        pruebas::insertar_producto(*ctx, "Yerba Molida");
        pruebas::insertar_cliente(*ctx, "Yerba Molida SA");
        ctx->preparar("INSERT INTO proveedores (razon_social, creado_en, actualizado_en) "
                      "VALUES ('Yerba Molida Dist', ?, ?)")
            .vincular_todos(ctx->ahora_utc(), ctx->ahora_utc())
            .ejecutar();
        ctx->commit();
    }

    // Each search with the number of rows it found.
    std::vector<std::pair<std::string, std::function<size_t(const std::string&)>>> busquedas() {
        // The lambdas capture the fixture and use its repositories, so they are valid only while
        // the test object lives.
        return {
            {"usuarios", [this](const std::string& t) { return usuarios.buscar_por_texto(t).size(); }},
            {"productos", [this](const std::string& t) { return productos.buscar_por_texto(t).size(); }},
            {"venta", [this](const std::string& t) { return productos.buscar_para_venta(t).size(); }},
            {"catalogo", [this](const std::string& t) { return productos.buscar_para_catalogo(t).size(); }},
            {"clientes", [this](const std::string& t) { return clientes.buscar_por_texto(t).size(); }},
            {"proveedores", [this](const std::string& t) { return proveedores.buscar_por_texto(t).size(); }},
        };
    }

    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    SqlUsuarioRepository usuarios;
    SqlProductoRepository productos;
    SqlClienteRepository clientes;
    SqlProveedorRepository proveedores;
};

TEST_F(BusquedasHostilesTest, CadaBusquedaContestaFilasOListaVacia) {
    // In the case with 999 matching words the last one, "yerbaX", is in no row, so a search that
    // dropped the tail of a long text would wrongly find one. 60000 "%" match any name, while
    // 60000 "_" ask for a name of at least that many characters. The explicit length in the NUL
    // cases keeps the bytes from the first NUL on, which a plain C string would lose.
    struct Caso {
        const char* nombre;
        std::string texto;
        bool encuentra;  // the one row of each search
    } casos[] = {
        {"mil palabras iguales", repetir("molida", 1000), true},
        {"mil palabras distintas", muchas_palabras_distintas(1000), false},
        {"mil palabras y la que falta al final", repetir("MOLIDA", 999) + "yerbaX", false},
        {"una palabra de 60000", std::string(60000, 'a'), false},
        {"60000 comodines", std::string(60000, '%'), true},
        {"60000 guiones bajos", std::string(60000, '_'), false},
        {"palabra larga que coincide", "%" + std::string(5000, '%') + "olid_", true},
        {"comillas", "'\"molida\"' ' OR 1=1 --", false},
        {"NUL", std::string("mol\0ida", 7), false},
        {"solo NUL", std::string(3, '\0'), false},
        {"UTF-8 inválido", "\xff\xfe\xc3 \x80molida", false},
        {"UTF-8 inválido suelto", "\xc3", false},
    };
    for (auto& [busqueda, buscar] : busquedas())
        for (const auto& c : casos) {
            // Starts at 0 so that a search that throws still leaves a defined count for the second
            // check.
            size_t filas = 0;
            EXPECT_NO_THROW(filas = buscar(c.texto)) << busqueda << ": " << c.nombre;
            EXPECT_EQ(filas, c.encuentra ? 1u : 0u) << busqueda << ": " << c.nombre;
        }
}

TEST_F(BusquedasHostilesTest, LasPalabrasPasadoElLimiteSiguenLaMismaRegla) {
    // Each text below the limit, and the same words after MAX_PALABRAS_EN_SQL fillers that
    // match every row, give the same rows.
    const std::string relleno = repetir("a", static_cast<int>(MAX_PALABRAS_EN_SQL));
    // As long as a word may be for SQL. The "%" appended below makes it one byte too long, and
    // being all wildcards it still matches every row, so only the words after it decide the
    // result.
    const std::string largo = std::string(MAX_BYTES_PALABRA_EN_SQL, '%');
    for (const std::string texto : {"molida", "MOLIDA yerba", "mol_da", "y%a", "comun", "x", "yerba zz",
                                    "olida%", "%%", "_"}) {
        // With one product the count is 1 or 0, and both matter: "mol_da" must still find the row
        // behind the filler, and "yerba zz" must still lose it because of "zz". Either a skipped
        // word or a wrongly failed one changes the count.
        const size_t directo = productos.buscar_por_texto(texto).size();
        EXPECT_EQ(productos.buscar_por_texto(relleno + texto).size(), directo) << texto;
        EXPECT_EQ(productos.buscar_por_texto(largo + "% " + texto).size(), directo) << texto;
        // The customer search gets the word-count filler as well, so the rule past the limit is
        // checked on a second repository.
        EXPECT_EQ(clientes.buscar_por_texto(relleno + texto).size(), clientes.buscar_por_texto(texto).size())
            << texto;
    }
}

// The C++ twin of LIKE answers as SQLite's LIKE on every pair.
TEST(CoincideLikeTest, ContestaComoElLikeDeSqlite) {
    // The base is here for its connection: both LIKE and varnel_like run inside SQLite.
    pruebas::BaseTemporal base;
    auto ctx = base.contexto();
    // Includes broken UTF-8: stray bytes, sequences cut short and an overlong form. The C++
    // function has to split these into characters just as SQLite does, or "_" would consume a
    // different number of bytes.
    const std::vector<std::string> valores = {
        "Yerba Molida", "yerba", "", "Común", "COMÚN", "café", "a_b%c", "ñandú", "ÑANDÚ",
        "aaa", "abcabc", "\xff\xfe", "x\xc3y", "\xe2\x82", "\xc0\x80", "日本語", "a b"};
    // "_" takes one whole character, so "%com_n%" matches "Común" although ú is two bytes. Only
    // A-Z fold, which keeps "%ú%" and "%Ú%" apart. LIKE without ESCAPE has no escape character, so
    // the backslash in "a\_b%" is an ordinary one and "a_b%c" does not match.
    const std::vector<std::string> patrones = {
        "%", "", "_", "%molida%", "%MOLIDA", "yerba%", "y_rba", "%com_n%", "%ú%", "%Ú%", "__",
        "___", "%_%_%", "a%a", "%a%b%c%", "a\\_b%", "%\xff%", "%\xfe", "x_y", "%\xe2%", "_\x80",
        "%本%", "日_語", "%a%a%a%a%", "abc%abc", "%ca%", "Ñ%", "%B%"};
    for (const auto& v : valores)
        for (const auto& p : patrones) {
            // The plain marks number themselves 1 and 2, so the value is ?1 and the pattern ?2.
            // varnel_like takes the pattern first, while coincide_like below takes the value
            // first.
            auto s = ctx->preparar("SELECT ? LIKE ?, varnel_like(?2, ?1)");
            s.vincular_todos(v, p);
            ASSERT_TRUE(s.siguiente());
            // The expected answer is SQLite's own, not a table written by hand, so a new value or
            // pattern needs no result worked out for it.
            EXPECT_EQ(coincide_like(v, p), s.entero(0) == 1) << "'" << v << "' LIKE '" << p << "'";
            EXPECT_EQ(s.entero(1), s.entero(0)) << "'" << v << "' LIKE '" << p << "'";
        }
}

}  // namespace
}  // namespace varnel
