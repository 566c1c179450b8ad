/*
 * Exercises the cash count taken when a register is closed, against a SQLite database whose
 * denominations are seeded. A count is a list of denomination ids with quantities. The tests
 * follow it from the total, through its storage as rows of arqueo_detalle, to the labelled lines
 * shown for it, and finish with a close and its count sharing one transaction. Registers come from
 * caja_service, which must open and close one before its count can be registered. Tests that
 * change the seed do so through SQL and commit it before calling the service.
 */
#include "services/arqueo_service.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "services/caja_fixture.h"

namespace varnel {
namespace {

using pruebas::CajaTest;
using test::mensaje_de;

// Seeded ids: notes 20000 (1) ... 10 (10) in display order, coins 10 (11), 5, 2, 1 (14).
constexpr int64_t B20000 = 1, B10000 = 2, B2000 = 3, B1000 = 4, B500 = 5, B10 = 10, M10 = 11;

class ArqueoServiceTest : public CajaTest {
protected:
    // Switches the denomination off without deleting it, so stored counts can still refer to its
    // row. The commit leaves no transaction open, which the en_transaccion() checks depend on.
    void desactivar(int64_t id) {
        ctx->preparar("UPDATE denominaciones SET activo = 0 WHERE id = ?").vincular(1, id).ejecutar();
        ctx->commit();
    }
    // Gives a saved, closed register with zero amounts. Each call opens a new one, which works
    // because the previous one is already closed.
    Caja cerrada() {
        Caja caja = caja_service.abrir_caja(Dinero("0"), admin);
        return caja_service.cerrar_caja(caja, Dinero("0"), admin);
    }
    std::vector<std::string> etiquetas(const std::vector<LineaArqueo>& lineas) {
        std::vector<std::string> r;
        for (const auto& l : lineas) r.push_back(l.etiqueta);
        return r;
    }
};

// The seed has ten notes. Without the 10 note nine remain, running from 20000 down to 20, and the
// coins are left out although they are active.
TEST_F(ArqueoServiceTest, SeCuentanSoloLosBilletesActivosEnOrdenDeVisualizacion) {
    desactivar(B10);
    const auto billetes = arqueo_service.listar_billetes_activos();
    ASSERT_EQ(billetes.size(), 9U);
    EXPECT_EQ(billetes.front().valor, Decimal(20000));
    EXPECT_EQ(billetes.back().valor, Decimal(20));
    for (const auto& b : billetes) EXPECT_EQ(b.tipo, "billete");
}

TEST_F(ArqueoServiceTest, ElTotalSumaValorPorCantidadYElPrimerItemInvalidoDecide) {
    desactivar(B2000);
    struct Caso {
        std::vector<ConteoDenominacion> conteo;
        // One string serves both outcomes, so a case that should be refused but returns a total
        // fails the comparison, and the other way round.
        std::string esperado;  // total, or the refusal's message
    };
    // Items are judged in order and the first bad one names the error, so swapping -1 of 500 and
    // one inactive 2000 changes the message. A zero quantity is accepted even for the inactive
    // 2000. Coins do count towards a total: three of 10 give 30.00.
    const Caso casos[] = {
        {{{B20000, 3}, {B500, 1}}, "60500.00"},
        {{{B20000, 0}, {B500, 2}}, "1000.00"},
        {{{M10, 3}}, "30.00"},
        {{}, "0.00"},
        {{{B2000, 0}, {B10000, 0}}, "0.00"},
        {{{B500, -1}, {B2000, 1}}, "La cantidad contada no puede ser negativa"},
        {{{B2000, 1}, {B500, -1}}, "La denominación 3 no existe o no está activa"},
        {{{B500, 1}, {99, 2}}, "La denominación 99 no existe o no está activa"},
    };
    for (const auto& c : casos) {
        std::string obtenido;
        try {
            obtenido = arqueo_service.calcular_total(c.conteo).monto().to_string();
        } catch (const DatosInvalidosError& e) {
            obtenido = e.what();
        }
        EXPECT_EQ(obtenido, c.esperado);
    }
}

TEST_F(ArqueoServiceTest, RegistrarGuardaUnaFilaPorCantidadPositivaTodasONinguna) {
    const Caja caja = cerrada();
    // The result is the total, 3 x 20000 + 500 = 60500. The zero quantity of 1000 is accepted but
    // leaves no row, hence two rows below.
    EXPECT_EQ(arqueo_service.registrar_arqueo(caja, {{B20000, 3}, {B1000, 0}, {B500, 1}}, cajero), Dinero("60500"));
    const auto filas = arqueos.listar_por_caja(*caja.id());
    ASSERT_EQ(filas.size(), 2U);
    EXPECT_EQ(filas[0].denominacion_id, B20000);
    EXPECT_EQ(filas[0].cantidad, 3);
    EXPECT_EQ(filas[0].subtotal, Dinero("60000"));
    EXPECT_EQ(filas[1].subtotal, Dinero("500"));
    // Registering commits its own work; preparar_arqueo, used further down, takes part in the
    // transaction of the close instead.
    EXPECT_FALSE(ctx->en_transaccion());

    const Caja otra = cerrada();
    // The valid item comes first on purpose: if rows were kept as they were validated, one of
    // 20000 would remain for this register.
    EXPECT_EQ(rechazo<DatosInvalidosError>(
                  [&] { arqueo_service.registrar_arqueo(otra, {{B20000, 1}, {B500, -2}}, cajero); }),
              "La cantidad contada no puede ser negativa");
    EXPECT_TRUE(arqueos.listar_por_caja(*otra.id()).empty());
}

// The unsaved register is wrong for both users, so the error each one gets shows which check comes
// first: permission, then the register.
TEST_F(ArqueoServiceTest, RegistrarPideElPermisoAntesDeMirarLaCajaYLaCajaDebeEstarGuardada) {
    const Usuario repositor = usuario("repo", "Inventario");
    // Without an id there is nothing for the detail rows to point to.
    const Caja sin_guardar(std::nullopt, Dinero("0"), *admin.id, EstadoCaja::CERRADA);
    EXPECT_EQ(rechazo<PermisoDenegadoError>(
                  [&] { arqueo_service.registrar_arqueo(sin_guardar, {{B500, 1}}, repositor); }),
              "Tu usuario no tiene permiso para cerrar caja.");
    EXPECT_EQ(pedidos_supervisor, std::vector<std::string>{"caja.cerrar"});
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { arqueo_service.registrar_arqueo(sin_guardar, {{B500, 1}}, admin); }),
              "La caja debe estar persistida para registrar un arqueo");
}

TEST_F(ArqueoServiceTest, LasLineasDeUnConteoTipeadoMuestranCadaBilleteActivoConCeros) {
    // An empty count still yields a line for every active note, so the layout does not depend on
    // what was typed.
    const auto vacias = arqueo_service.lineas_arqueo_completo({});
    ASSERT_EQ(vacias.size(), 10U);
    EXPECT_EQ(etiquetas(vacias), (std::vector<std::string>{"$20.000", "$10.000", "$2.000", "$1.000", "$500", "$200",
                                                           "$100", "$50", "$20", "$10"}));
    for (const auto& l : vacias) {
        EXPECT_EQ(l.cantidad, 0);
        EXPECT_EQ(l.subtotal, Dinero("0"));
    }

    desactivar(B2000);
    // A repeated id takes its later quantity; coins and inactive notes give no line.
    const auto lineas =
        arqueo_service.lineas_arqueo_completo({{B10000, 1}, {M10, 4}, {B2000, 2}, {B10000, 2}, {B500, -3}});
    // Nine active notes remain. For 10000 the quantities 1 and then 2 give 2, not 3, so the
    // subtotal is 20000. The -3 of 500 shows as zero here, whereas calcular_total refuses it.
    ASSERT_EQ(lineas.size(), 9U);
    EXPECT_EQ(lineas[1], (LineaArqueo{"$10.000", 2, Dinero("20000")}));
    EXPECT_EQ(lineas[2].etiqueta, "$1.000");
    EXPECT_EQ(lineas[3], (LineaArqueo{"$500", 0, Dinero("0")}));
}

// Stored counts must stay readable after the denominations change: active notes come first, then
// stored rows that matched none of them.
TEST_F(ArqueoServiceTest, LasLineasGuardadasSiguenConLasDenominacionesDesactivadasOBorradas) {
    const Caja caja = cerrada();
    arqueo_service.registrar_arqueo(caja, {{M10, 2}, {B1000, 1}, {B20000, 2}, {B2000, 3}}, admin);
    desactivar(B2000);
    {
        // A denomination that no longer exists, and a present value that is not the stored one.
        auto otro = base.contexto();
        otro->conexion().exec("PRAGMA foreign_keys = OFF");
        otro->preparar("DELETE FROM denominaciones WHERE id = ?").vincular(1, M10).ejecutar();
        otro->preparar("UPDATE denominaciones SET valor = 30000 WHERE id = ?").vincular(1, B20000).ejecutar();
        otro->commit();
    }

    const auto lineas = arqueo_service.lineas_arqueo_completo_de_caja(*caja.id());
    // Nine active notes plus two leftovers, the deleted coin and the inactive 2000.
    ASSERT_EQ(lineas.size(), 11U);
    // The label follows the present value, 30000, but the subtotal is the stored one, 2 x 20000 =
    // 40000. Recomputing it would rewrite a past count as 60000.
    EXPECT_EQ(lineas[0], (LineaArqueo{"$30.000", 2, Dinero("40000")}));
    EXPECT_EQ(lineas[1], (LineaArqueo{"$10.000", 0, Dinero("0")}));
    EXPECT_EQ(lineas[2], (LineaArqueo{"$1.000", 1, Dinero("1000")}));
    // Stored rows left over, in storage order.
    EXPECT_EQ(lineas[9], (LineaArqueo{"?", 2, Dinero("20")}));
    EXPECT_EQ(lineas[10], (LineaArqueo{"$2.000", 3, Dinero("6000")}));
}

TEST_F(ArqueoServiceTest, ElCierreYSuConteoSeGuardanJuntosOSeDeshacenJuntos) {
    Caja caja = caja_service.abrir_caja(Dinero("60450"), admin);
    const std::vector<ConteoDenominacion> conteo{{B20000, 3}, {B500, 1}};
    // Handed to cerrar_caja as a callback, so the rows are written inside the transaction of the
    // close and a failure in them reaches it.
    const auto guardar_conteo = [&](const Caja& cerrada) { arqueo_service.preparar_arqueo(cerrada, conteo); };

    ctx->ejecutar_script(
        "CREATE TRIGGER falla_arqueo BEFORE INSERT ON arqueo_detalle "
        "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END;");
    // SQLite undoes schema changes on rollback too, so the trigger must be committed or the failed
    // close would remove it.
    ctx->commit();
    const std::string antes = confirmado();
    EXPECT_THROW(caja_service.cerrar_caja(caja, arqueo_service.calcular_total(conteo), cajero, guardar_conteo),
                 std::exception);
    EXPECT_EQ(confirmado(), antes);
    EXPECT_FALSE(ctx->en_transaccion());
    EXPECT_EQ(caja_service.obtener_caja_abierta()->id(), caja.id());
    EXPECT_EQ(contar("SELECT COUNT(*) FROM arqueo_detalle"), 0);
    // The caller's object must also stay open, since the same caja is closed again below.
    EXPECT_EQ(caja.estado(), EstadoCaja::ABIERTA);

    // A count refused inside the close undoes the close as well.
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] {
                  // The trigger is still in place, so getting this message shows that the count
                  // was refused before an insert was tried.
                  caja_service.cerrar_caja(caja, Dinero("0"), cajero, [&](const Caja& cerrada) {
                      arqueo_service.preparar_arqueo(cerrada, {{B500, -1}});
                  });
              }),
              "La cantidad contada no puede ser negativa");

    ctx->ejecutar_script("DROP TRIGGER falla_arqueo;");
    ctx->commit();
    const Caja cerrada = caja_service.cerrar_caja(caja, arqueo_service.calcular_total(conteo), cajero, guardar_conteo);
    EXPECT_EQ(cerrada.estado(), EstadoCaja::CERRADA);
    // Opened with 60450 and no sales, counted 60500: the surplus is 50.
    EXPECT_EQ(cerrada.diferencia(), Dinero("50"));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM arqueo_detalle WHERE caja_id = " + std::to_string(*caja.id())), 2);
    EXPECT_FALSE(ctx->en_transaccion());
}

}  // namespace
}  // namespace varnel
