/*
 * Checks the SQL helpers shared by the repositories against a small table p made for the purpose:
 * the condition that asks for all the words of a text, and the search for the first free numeric
 * code. buscar puts the condition's SQL into a SELECT and binds its values from parameter 1, the
 * way a repository would. Cases are tables of input and expected result, and the fixture's helpers
 * fill p before they run.
 */
#include "infrastructure/repositories/consultas_compartidas.h"

#include <gtest/gtest.h>

#include "support/base_temporal.h"

namespace varnel {
namespace {

class ConsultasCompartidasTest : public ::testing::Test {
protected:
    ConsultasCompartidasTest() : ctx(base.contexto()) {
        ctx->ejecutar_script("CREATE TABLE p (id INTEGER PRIMARY KEY, codigo TEXT, nombre TEXT, usuario TEXT)");
        ctx->commit();
    }

    // A null user is stored as NULL. Such rows must still be found by name, as row 2 is by
    // "cOMún": NULL LIKE gives NULL, and NULL OR true is true.
    void filas(std::initializer_list<std::pair<const char*, const char*>> nombres) {
        for (auto [nombre, usuario] : nombres)
            ctx->preparar("INSERT INTO p (nombre, usuario) VALUES (?, ?)")
                .vincular(1, nombre)
                .vincular(2, usuario ? std::optional<std::string>(usuario) : std::nullopt)
                .ejecutar();
    }

    std::vector<int64_t> buscar(const std::string& texto) {
        auto cond = condicion_todas_las_palabras(texto, {"nombre", "p.usuario"});
        auto s = ctx->preparar("SELECT id FROM p WHERE " + cond.sql + " ORDER BY id");
        s.vincular_textos(1, cond.valores);
        std::vector<int64_t> ids;
        while (s.siguiente()) ids.push_back(s.entero(0));
        return ids;
    }

    void codigos(std::initializer_list<const char*> lista) {
        // Empties the table first, so each list of codes is judged alone.
        ctx->preparar("DELETE FROM p").ejecutar();
        for (const char* c : lista)
            ctx->preparar("INSERT INTO p (codigo) VALUES (?)")
                .vincular(1, c ? std::optional<std::string>(c) : std::nullopt)
                .ejecutar();
    }

    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
};

TEST_F(ConsultasCompartidasTest, TodasLasPalabrasEnCualquierOrdenYColumna) {
    filas({{"Yerba Molida", "ana"},     // 1
           {"Café Común", nullptr},     // 2
           {"común azúcar", "beto"},    // 3
           {"Harina 10%", "ana"},       // 4
           {"Harina 100", nullptr}});   // 5
    using V = std::vector<int64_t>;
    struct Caso {
        const char* texto;
        V esperado;
    } casos[] = {
        {"MOLIDA", {1}},
        {"molida yerba", {1}},
        {"yerba ana", {1}},          // one word the name, the other the user
        {"ana harina", {4}},
        {"comun", {}},               // accents do not fold
        {"COMÚN", {}},
        {"cOMún", {2, 3}},           // A-Z fold, ú matches only ú
        {"CAFÉ", {}},
        {"   ", {1, 2, 3, 4, 5}},
        {"", {1, 2, 3, 4, 5}},
        {"10%", {4, 5}},             // % stays a wildcard
        {"har_na", {4, 5}},
        {"beto\t  azúcar", {3}},
        {"x' OR 1=1 --", {}},         // bound, never SQL text
    };
    for (const auto& c : casos) EXPECT_EQ(buscar(c.texto), c.esperado) << c.texto;
}

TEST_F(ConsultasCompartidasTest, SinPalabrasLaCondicionEsVacia) {
    auto cond = condicion_todas_las_palabras(" \t", {"nombre"});
    EXPECT_TRUE(cond.vacia());
    EXPECT_EQ(cond.sql, "1=1");
    // The non-breaking space U+00A0 separates words just as the ordinary one does.
    EXPECT_EQ(palabras_de("a\u00a0b  c"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ConsultasCompartidasTest, PrimerCodigoLibre) {
    // The answer is the lowest number from 1 up that no code takes. Codes that are not plain
    // digits take none ("A7", "1B", " 8"), nor do NULL and empty ones. "007" counts as 7, so with
    // 1 to 6 present the answer is "8". A code of twenty digits must not overflow or push the
    // answer up: "2" follows "1".
    struct Caso {
        std::initializer_list<const char*> codigos;
        const char* esperado;
    } casos[] = {
        {{"1", "2", "4", "A7"}, "3"},
        {{"1", "1B", "2"}, "3"},
        {{}, "1"},
        {{"0"}, "1"},
        {{"007", "1", "2", "3", "4", "5", "6", nullptr, "", " 8"}, "8"},
        {{"2", "3"}, "1"},
        {{"99999999999999999999", "1"}, "2"},
    };
    for (const auto& c : casos) {
        codigos(c.codigos);
        EXPECT_EQ(primer_codigo_libre(*ctx, "p", "codigo"), c.esperado);
    }
}

}  // namespace
}  // namespace varnel
