/*
 * Checks which printer a product's kitchen order goes to. The product's destination decides where
 * the search starts: at its own printer, at the one of its family, or nowhere. A step without a
 * printer passes to the next one, ending at the general printer, and if that is missing too the
 * result is empty.
 */
#include "domain/reglas_comanda.h"

#include <gtest/gtest.h>

#include <optional>

namespace varnel {
namespace {

TEST(ResolverComandera, ProductoLuegoRubroLuegoLaGeneral) {
    constexpr int64_t PROPIA = 7, DEL_RUBRO = 8, GENERAL = 9;
    struct Caso {
        const char* nombre;
        ComandaDestino destino;
        std::optional<int64_t> comandera_producto;
        std::optional<int64_t> comandera_rubro;  // -1: no family
        std::optional<int64_t> general;
        std::optional<int64_t> esperada;
    };
    // The three ids differ, so a wrong result tells which step answered. An AUTOMATICO product
    // skips its own 7 and takes the family's 8, or the general 9 if the family has none.
    const Caso casos[] = {
        {"no_imprimir aunque todo nombre una", ComandaDestino::NO_IMPRIMIR, PROPIA, DEL_RUBRO, GENERAL, std::nullopt},
        {"especifica con la suya", ComandaDestino::ESPECIFICA, PROPIA, DEL_RUBRO, GENERAL, PROPIA},
        {"especifica sin la suya va al rubro", ComandaDestino::ESPECIFICA, std::nullopt, DEL_RUBRO, GENERAL, DEL_RUBRO},
        {"especifica sin la suya ni rubro va a la general", ComandaDestino::ESPECIFICA, std::nullopt, std::nullopt,
         GENERAL, GENERAL},
        {"automatico no usa la suya", ComandaDestino::AUTOMATICO, PROPIA, DEL_RUBRO, GENERAL, DEL_RUBRO},
        {"automatico con rubro sin comandera", ComandaDestino::AUTOMATICO, PROPIA, std::nullopt, GENERAL, GENERAL},
        {"automatico sin rubro", ComandaDestino::AUTOMATICO, std::nullopt, -1, GENERAL, GENERAL},
        {"sin general no va a ninguna", ComandaDestino::AUTOMATICO, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
    };
    for (const Caso& c : casos) {
        Producto producto;
        producto.comanda_destino = c.destino;
        producto.comandera_id = c.comandera_producto;
        Rubro rubro;
        rubro.comandera_id = c.comandera_rubro;
        // With -1 a null family is passed, so the -1 stored in rubro is not read as a printer id.
        const bool sin_rubro = c.comandera_rubro == -1;
        EXPECT_EQ(resolver_comandera(producto, sin_rubro ? nullptr : &rubro, c.general), c.esperada) << c.nombre;
    }
}

}  // namespace
}  // namespace varnel
