/*
 * Exercises the family (rubro) and brand (marca) repositories against a temporary database: list
 * order, code proposals, updates, and the errors raised for missing ids and duplicates. Both
 * repositories work on one shared context, so a refused save in either also undoes whatever that
 * context had not yet committed. The last test depends on this: it commits its reference rows
 * first and then leaves a pending product before each failing save.
 */
#include <gtest/gtest.h>

#include "domain/exceptions/errores.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/repositories/sql_marca_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_rubro_repository.h"
#include "support/base_temporal.h"
#include "support/datos_catalogo.h"

namespace varnel {
namespace {

class RubrosYMarcasTest : public ::testing::Test {
protected:
  // Members initialise in declaration order, so base and ctx must stay declared above the
  // repositories that are built on *ctx.
  RubrosYMarcasTest() : ctx(base.contexto()), rubros(*ctx), marcas(*ctx) {}

  // Gives the duplicate's message, or "sin error" when the save succeeds; other exceptions pass
  // through. On a duplicate it also checks that the context has no transaction left open.
  std::string mensaje_al_guardar(auto& repo, const auto& registro) {
      try {
          repo.guardar(registro);
      } catch (const RegistroDuplicadoError& e) {
          EXPECT_FALSE(ctx->en_transaccion());
          return e.mensaje();
      }
      return "sin error";
    }

    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    SqlRubroRepository rubros;
    SqlMarcaRepository marcas;
};

template <class T>
std::vector<std::string> nombres(const std::vector<T>& v) {
    std::vector<std::string> n;
    for (const auto& x : v) n.push_back(x.nombre);
    return n;
}

TEST_F(RubrosYMarcasTest, ListasPorNombreEnOrdenDeBytesYGuardadoQueSobrescribe) {
    const auto bebidas = rubros.guardar(Rubro{std::nullopt, "bebidas", std::nullopt, "2", true, std::nullopt});
    rubros.guardar(Rubro{std::nullopt, "Almacén", std::nullopt, "", true, std::nullopt});
    rubros.guardar(Rubro{std::nullopt, "Gaseosas", bebidas.id, " ", false, std::nullopt});
    using V = std::vector<std::string>;
    // Capitals sort before lower case in byte order ('A' 0x41, 'G' 0x47, 'b' 0x62), so "bebidas"
    // comes last.
    EXPECT_EQ(nombres(rubros.listar_todos()), (V{"Almacén", "Gaseosas", "bebidas"}));
    EXPECT_EQ(nombres(rubros.listar_activos()), (V{"Almacén", "bebidas"}));
    EXPECT_EQ(rubros.listar_todos()[1].padre_id, bebidas.id);
    EXPECT_EQ(rubros.listar_todos()[0].codigo, std::nullopt);  // blank codes are NULL and coexist
    // The one stored code is "2", so the proposal is the free number below it, not the highest
    // plus one.
    EXPECT_EQ(rubros.proximo_codigo(), "1");

    Rubro cambiado = bebidas;
    cambiado.nombre = "Bebidas";
    cambiado.activo = false;
    cambiado.codigo = "7";
    const auto g = rubros.guardar(cambiado);
    EXPECT_EQ(g.nombre, "Bebidas");
    EXPECT_FALSE(g.activo);
    EXPECT_EQ(g.codigo, "7");

    marcas.guardar(Marca{std::nullopt, "Zeta", "1", true});
    marcas.guardar(Marca{std::nullopt, "arcor", std::nullopt, false});
    marcas.guardar(Marca{std::nullopt, "Arcor", "", true});
    EXPECT_EQ(nombres(marcas.listar_todos()), (V{"Arcor", "Zeta", "arcor"}));
    EXPECT_EQ(nombres(marcas.listar_activos()), (V{"Arcor", "Zeta"}));
    EXPECT_EQ(marcas.proximo_codigo(), "2");
}

TEST_F(RubrosYMarcasTest, IdInexistenteEsUnErrorComun) {
    try {
        rubros.guardar(Rubro{41, "X", std::nullopt, std::nullopt, true, std::nullopt});
        FAIL();
    } catch (const RegistroInexistente& e) {
        EXPECT_STREQ(e.what(), "Rubro 41 no existe");
    }
    try {
        marcas.guardar(Marca{42, "X", std::nullopt, true});
        FAIL();
    } catch (const RegistroInexistente& e) {
        EXPECT_STREQ(e.what(), "Marca 42 no existe");
    }
}

TEST_F(RubrosYMarcasTest, ViolacionesConSusMensajesDeshacenElContexto) {
    rubros.guardar(Rubro{std::nullopt, "Bebidas", std::nullopt, "5", true, std::nullopt});
    marcas.guardar(Marca{std::nullopt, "Arcor", "8", true});
    // Without this commit the first refused save would roll back codes '5' and '8', and the later
    // saves would have nothing to collide with.
    ctx->commit();

    SqlProductoRepository productos(*ctx);
    auto con_escritura_previa = [&] { productos.guardar(pruebas::producto_nuevo("P", "Pendiente")); };

    con_escritura_previa();
    EXPECT_EQ(mensaje_al_guardar(rubros, Rubro{std::nullopt, "Otro", std::nullopt, "5", true, std::nullopt}),
              "Ya existe un rubro con el código '5'");
    con_escritura_previa();
    // Code '6' is free and parent 999 does not exist: a save refused for its parent gives this
    // same message, built from the code.
    EXPECT_EQ(mensaje_al_guardar(rubros, Rubro{std::nullopt, "Hijo", 999, "6", true, std::nullopt}),
              "Ya existe un rubro con el código '6'");
    con_escritura_previa();
    EXPECT_EQ(mensaje_al_guardar(marcas, Marca{std::nullopt, "Otra", "8", true}),
              "Ya existe una marca con el código '8'");
    con_escritura_previa();
    EXPECT_EQ(mensaje_al_guardar(marcas, Marca{std::nullopt, "Arcor", "9", true}),
              "Ya existe una marca llamada 'Arcor'");
    // Four pending products were written, one before each refused save, and none survived.
    EXPECT_TRUE(productos.listar_todos().empty());
    // The same name may stand under two families.
    EXPECT_NO_THROW(rubros.guardar(Rubro{std::nullopt, "Bebidas", std::nullopt, std::nullopt, true, std::nullopt}));
}

}  // namespace
}  // namespace varnel
