/*
 * Checks how customers are stored, searched and kept unique. Tests save through the repository and
 * compare either the entity it returns or the table itself, all within one context, so uncommitted
 * rows are visible to them. Two rules matter most to callers: blank optional text is stored as
 * NULL, and a duplicate undoes everything still uncommitted in the context, not just the failed
 * save.
 */
#include "infrastructure/repositories/sql_cliente_repository.h"

#include <gtest/gtest.h>

#include "domain/exceptions/errores.h"
#include "support/base_temporal.h"
#include "support/filas_minimas.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

using test::mensaje_de;

class SqlClienteRepositoryTest : public ::testing::Test {
  protected:
    SqlClienteRepositoryTest() : ctx(base.contexto()), repo(*ctx) {}

    Cliente guardar(Cliente c) { return repo.guardar(c); }

    // Asks the database itself, because an empty optional in the entity would not prove that the
    // column holds NULL and not blank text. The column name is joined into the SQL, so it must be
    // a fixed one.
    bool es_nulo(int64_t id, const char* columna) {
        auto s =
            ctx->preparar(std::string("SELECT ") + columna + " IS NULL FROM clientes WHERE id = ?");
        s.vincular(1, id);
        s.siguiente();
        return s.bandera(0);
    }

    int64_t contar() { return pruebas::contar(*ctx, "SELECT COUNT(*) FROM clientes"); }

    static std::vector<std::string> nombres(const std::vector<Cliente>& clientes) {
        std::vector<std::string> r;
        for (const auto& c : clientes) r.push_back(c.razon_social);
        return r;
    }

    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    SqlClienteRepository repo;
};

TEST_F(SqlClienteRepositoryTest, GuardaYReleeCadaCampoConLosBlancosComoNulos) {
    // The phone made of spaces and the empty code are the blanks under test; the amounts have one
    // decimal, to show that they come back with two.
    Cliente c{.razon_social = "Sur Distribuciones SA",
              .condicion_iva = CondicionIva::RESPONSABLE_INSCRIPTO,
              .tipo_doc = "CUIT",
              .nro_doc = "30712345671",
              .email = "compras@sur.com.ar",
              .telefono = "  ",
              .direccion = "Mitre 120",
              .limite_credito = Decimal("15000.5"),
              .vende_a_cuenta_corriente = true,
              .codigo = "",
              .nombre_fantasia = "Sur",
              .localidad = "Rosario",
              .provincia = "Santa Fe",
              .codigo_postal = "S2000",
              .tope_descuento = Decimal("12.5")};
    Cliente guardado = guardar(c);
    ASSERT_TRUE(guardado.id);
    EXPECT_FALSE(c.id);

    auto leido = repo.obtener_por_id(*guardado.id);
    ASSERT_TRUE(leido);
    EXPECT_EQ(leido->razon_social, "Sur Distribuciones SA");
    EXPECT_EQ(leido->condicion_iva, CondicionIva::RESPONSABLE_INSCRIPTO);
    EXPECT_EQ(leido->tipo_doc, "CUIT");
    EXPECT_EQ(leido->nro_doc, "30712345671");
    EXPECT_EQ(leido->email, "compras@sur.com.ar");
    EXPECT_FALSE(leido->telefono);
    EXPECT_FALSE(leido->codigo);
    EXPECT_EQ(leido->limite_credito->to_string(), "15000.50");
    EXPECT_TRUE(leido->vende_a_cuenta_corriente);
    EXPECT_TRUE(leido->activo);
    EXPECT_FALSE(leido->es_predeterminado);
    EXPECT_EQ(leido->codigo_postal, "S2000");
    EXPECT_EQ(leido->tope_descuento.to_string(), "12.50");
    EXPECT_TRUE(es_nulo(*guardado.id, "codigo"));
    EXPECT_TRUE(es_nulo(*guardado.id, "telefono"));

    // With an id present, the save updates the row. Clearing the credit limit must overwrite the
    // stored value with NULL, and the count stays at one.
    guardado.razon_social = "Sur SRL";
    guardado.limite_credito.reset();
    guardado.activo = false;
    Cliente editado = guardar(guardado);
    EXPECT_EQ(editado.razon_social, "Sur SRL");
    EXPECT_FALSE(editado.limite_credito);
    EXPECT_FALSE(editado.activo);
    EXPECT_EQ(contar(), 1);
}

TEST_F(SqlClienteRepositoryTest, SinCodigoNiDocumentoConviven) {
    // Codes and document numbers are unique, but NULLs do not clash with each other. If blanks
    // were stored as text, these two customers could collide.
    guardar({.razon_social = "Uno"});
    guardar({.razon_social = "Dos", .nro_doc = " ", .codigo = ""});
    EXPECT_EQ(contar(), 2);
}

TEST_F(SqlClienteRepositoryTest, ElCodigoLegadoRecibeLaMarcaAlGuardarse) {
    Cliente legado =
        guardar({.razon_social = "Consumidor Final", .codigo = CODIGO_CONSUMIDOR_FINAL_LEGADO});
    // The caller set only the code; saving is what turns on the flag. A customer marked this way
    // can receive a FACTURA_B but not a FACTURA_A.
    EXPECT_TRUE(legado.consumidor_final_sistema);
    EXPECT_TRUE(legado.es_consumidor_final_sistema());
    EXPECT_TRUE(legado.puede_recibir(TipoComprobante::FACTURA_B));
    EXPECT_FALSE(legado.puede_recibir(TipoComprobante::FACTURA_A));
}

TEST_F(SqlClienteRepositoryTest, UnDuplicadoDeshaceTodoElContextoConSuMensaje) {
    const int64_t previo = *guardar({.razon_social = "Previo",
                                     .tipo_doc = "CUIT",
                                     .nro_doc = "30712345671",
                                     .es_predeterminado = true,
                                     .codigo = "7"})
                                .id;
    // The committed row is the state that each failed save below must fall back to.
    ctx->commit();
    struct Caso {
        Cliente cliente;
        std::string mensaje;
    };
    const Caso casos[] = {
        {{.razon_social = "Otro", .es_predeterminado = true},
         "Ya hay otro cliente marcado como predeterminado"},
        {{.razon_social = "Otro", .codigo = "7"}, "Ya existe un cliente con el código '7'"},
        {{.razon_social = "Otro", .tipo_doc = "CUIT", .nro_doc = "30712345671"},
         "Ya existe un cliente con el documento 'CUIT 30712345671'"},
        // The document is unique whatever its kind.
        {{.razon_social = "Otro", .tipo_doc = "DNI", .nro_doc = "30712345671"},
         "Ya existe un cliente con el documento 'DNI 30712345671'"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensaje);
        // Leaves an edit and a new customer uncommitted before the duplicate is tried, so there is
        // other work in the context to lose.
        Cliente cambiado = *repo.obtener_por_id(previo);
        cambiado.razon_social = "Cambio sin confirmar";
        guardar(cambiado);
        guardar({.razon_social = "Alta sin confirmar"});

        EXPECT_EQ(mensaje_de<RegistroDuplicadoError>([&] { repo.guardar(c.cliente); }), c.mensaje);

        // Both pending changes are gone together with the failed save, so a caller that catches
        // this error has to redo all its work since the last commit. It also gives the next case
        // the same starting point.
        EXPECT_EQ(contar(), 1);
        EXPECT_EQ(repo.obtener_por_id(previo)->razon_social, "Previo");
    }
}

TEST_F(SqlClienteRepositoryTest, ElPredeterminadoDebeEstarActivo) {
    EXPECT_FALSE(repo.obtener_predeterminado());
    Cliente c = guardar({.razon_social = "Mostrador", .es_predeterminado = true});
    EXPECT_EQ(repo.obtener_predeterminado()->id, c.id);
    // The customer keeps its default mark, but once inactive it is no longer returned.
    c.activo = false;
    guardar(c);
    EXPECT_FALSE(repo.obtener_predeterminado());
}

TEST_F(SqlClienteRepositoryTest, ElProximoCodigoLlenaElPrimerHuecoIgnorandoElLegado) {
    EXPECT_EQ(repo.proximo_codigo(), "1");
    for (const char* codigo : {"1", "2", "4", CODIGO_CONSUMIDOR_FINAL_LEGADO})
        guardar({.razon_social = std::string("Código ") + codigo, .codigo = codigo});
    // Codes 1, 2 and 4 are taken, so the first gap is 3, not the highest code plus one. An empty
    // table starts at "1".
    EXPECT_EQ(repo.proximo_codigo(), "3");
}

TEST_F(SqlClienteRepositoryTest, BusquedasYListas) {
    guardar({.razon_social = "José Pérez", .nombre_fantasia = "Almacén Don José"});
    guardar({.razon_social = "Sur SA",
             .tipo_doc = "CUIT",
             .nro_doc = "30712345671",
             .activo = false,
             .codigo = "C-120"});
    guardar({.razon_social = "Ana Gómez", .tipo_doc = "DNI", .nro_doc = "30111222"});

    using V = std::vector<std::string>;
    // Each word is looked for separately, so their order does not matter, and plain letters match
    // in either case.
    EXPECT_EQ(nombres(repo.buscar_por_texto("pérez JOSé")), V{"José Pérez"});
    EXPECT_EQ(nombres(repo.buscar_por_texto("JOSÉ")), V{});  // accented letters do not fold
    EXPECT_EQ(nombres(repo.buscar_por_texto("DON pérez")), V{"José Pérez"});  // name and trade name
    EXPECT_EQ(nombres(repo.buscar_por_texto("71234")), V{"Sur SA"});          // inactive ones too
    EXPECT_EQ(nombres(repo.buscar_por_texto("c-12")), V{"Sur SA"});
    // A blank search has no words to match and returns every customer, inactive ones included.
    EXPECT_EQ(repo.buscar_por_texto("   ").size(), 3u);

    EXPECT_EQ(nombres(repo.listar_activos()), (V{"José Pérez", "Ana Gómez"}));
    EXPECT_EQ(nombres(repo.listar_todos()), (V{"José Pérez", "Sur SA", "Ana Gómez"}));

    EXPECT_EQ(repo.buscar_por_documento("CUIT", "30712345671")->razon_social, "Sur SA");
    // This lookup needs both the kind and the complete number to match. The duplicate check is
    // stricter and compares the number alone.
    EXPECT_FALSE(repo.buscar_por_documento("DNI", "30712345671"));
    EXPECT_FALSE(repo.buscar_por_documento("DNI", "3011122"));
}

TEST_F(SqlClienteRepositoryTest, GuardarUnIdInexistenteEsUnErrorLlano) {
    // The id marks the customer as already stored, so the save tries to update it and reports the
    // missing row instead of creating one.
    Cliente fantasma{.id = 42, .razon_social = "Nadie"};
    EXPECT_EQ(test::mensaje_de_error_llano([&] { repo.guardar(fantasma); }),
              "Cliente 42 no existe");
}

}  // namespace
}  // namespace varnel
