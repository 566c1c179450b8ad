/*
 * Exercises the four seeding steps that fill a data base with roles and permissions, payment
 * methods, system customers and cash denominations. Each step runs on the fixture's context and
 * commits its own work; results are read through another context, so uncommitted rows would go
 * unseen. The tests hold the steps to being repeatable: missing defaults come back, while what the
 * business changed is kept. The customer step also adapts rows that already exist, which the
 * parameterized cases cover one starting state at a time.
 */
#include "infrastructure/persistence/bootstrap.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "domain/permisos/permisos.h"
#include "infrastructure/persistence/contexto.h"
#include "support/base_temporal.h"

namespace varnel {
namespace {

class BootstrapTest : public ::testing::Test {
protected:
    void sembrar_todo() {
        sembrar_roles_y_permisos_por_defecto(*ctx);
        sembrar_formas_pago_por_defecto(*ctx);
        sembrar_cliente_predeterminado_por_defecto(*ctx);
        sembrar_denominaciones_por_defecto(*ctx);
    }

    // Rows of a query as "a|b|c" lines, read on a fresh context (only committed work shows).
    std::vector<std::string> filas(const std::string& sql) {
        auto otro = base.contexto();
        auto s = otro->preparar(sql);
        std::vector<std::string> resultado;
        const int columnas = sqlite3_column_count(s.nativa());
        while (s.siguiente()) {
            std::string fila;
            // A null is written as NULL, so an expected line can tell a customer without a code
            // from one whose code is an empty text.
            for (int c = 0; c < columnas; ++c) {
                if (c) fila += "|";
                fila += s.es_nulo(c) ? "NULL" : s.texto(c);
            }
            resultado.push_back(fila);
        }
        return resultado;
    }

    // Expects a query that returns one number; with no rows, at(0) throws and the test fails.
    int64_t contar(const std::string& sql) { return std::stoll(filas(sql).at(0)); }

    // Commits at once, so the prepared state is visible to the fresh contexts and the seed that
    // follows starts outside a transaction.
    void ejecutar(const std::string& sql) {
        ctx->ejecutar_script(sql);
        ctx->commit();
    }

    // The role is looked up by its present name, so after a rename the links count under the new
    // one; an unknown role gives 0.
    int64_t vinculos(const std::string& rol) {
        return contar(
            "SELECT COUNT(*) FROM rol_permisos rp JOIN roles r ON r.id = rp.rol_id"
            " WHERE r.nombre = '" + rol + "'");
    }

    // Every seeded table, whole, for before/after comparisons.
    std::vector<std::string> todo() {
        // Each query has a fixed order, so two snapshots of unchanged tables are equal line by
        // line. SELECT * brings in every column, including those no other test names.
        std::vector<std::string> t;
        for (const char* sql :
             {"SELECT * FROM permisos ORDER BY id", "SELECT * FROM roles ORDER BY id",
              "SELECT * FROM rol_permisos ORDER BY rol_id, permiso_id",
              "SELECT * FROM rol_permisos_ocultos ORDER BY rol_id, permiso_id",
              "SELECT * FROM formas_pago ORDER BY id", "SELECT * FROM clientes ORDER BY id",
              "SELECT * FROM denominaciones ORDER BY id"}) {
            auto f = filas(sql);
            t.insert(t.end(), f.begin(), f.end());
        }
        return t;
    }

    const char* CLIENTES =
        "SELECT razon_social, codigo, es_predeterminado, consumidor_final_sistema, activo,"
        " condicion_iva, tipo_doc, nro_doc, limite_credito, vende_a_cuenta_corriente"
        " FROM clientes ORDER BY id";

    // Declared before ctx, so the context is destroyed while its data base still exists.
    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx = base.contexto();
};

TEST_F(BootstrapTest, UnaBaseNuevaQuedaCompletaYUnSegundoArranqueNoAgregaNada) {
    sembrar_todo();

    EXPECT_EQ(contar("SELECT COUNT(*) FROM permisos"), 48);
    EXPECT_EQ(filas("SELECT descripcion FROM permisos WHERE codigo = 'ventas.cobrar'"),
              std::vector<std::string>{"Cobrar y confirmar ventas"});
    EXPECT_EQ(filas("SELECT nombre, descripcion FROM roles ORDER BY id"),
              (std::vector<std::string>{
                  "Administrador|Acceso completo al sistema",
                  "Cajero|Cobra, cierra su caja, consulta productos y gestiona clientes durante "
                  "la venta",
                  "Inventario|Alta y gestión de mercadería: productos, stock, compras y "
                  "proveedores"}));
    // Administrador is linked to all 48 permissions; the other two roles get a subset.
    EXPECT_EQ(vinculos("Administrador"), 48);
    EXPECT_EQ(vinculos("Cajero"), 13);
    EXPECT_EQ(vinculos("Inventario"), 8);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM rol_permisos rp JOIN roles r ON r.id = rp.rol_id"
                     " JOIN permisos p ON p.id = rp.permiso_id"
                     " WHERE r.nombre = 'Cajero' AND p.codigo = 'ventas.cobrar'"),
              1);

    EXPECT_EQ(filas("SELECT nombre, tipo, activa, tipo_aplicacion FROM formas_pago ORDER BY id"),
              (std::vector<std::string>{
                  "Efectivo|efectivo|1|efectivo", "Tarjeta|tarjeta|1|efectivo",
                  "Transferencia|transferencia|1|efectivo", "Mercado Pago|mercado_pago|1|efectivo",
                  "Transferencia Mercado Pago|transferencia_mp|1|efectivo",
                  "Cuenta Corriente|cuenta_corriente|1|efectivo"}));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM formas_pago_cuotas"), 0);

    EXPECT_EQ(filas(CLIENTES),
              (std::vector<std::string>{
                  "Consumidor Final|1|1|1|1|consumidor_final|DNI|NULL|0|0",
                  "Eventual (No fiscal)|NULL|0|0|1|consumidor_final|DNI|NULL|0|0"}));

    // The value 10 appears as both a note and a coin, so value alone does not identify a
    // denomination. The cast drops the decimals from the comparison.
    EXPECT_EQ(filas("SELECT CAST(valor AS INTEGER), tipo, moneda, activo, orden_visualizacion"
                    " FROM denominaciones ORDER BY id"),
              (std::vector<std::string>{
                  "20000|billete|ARS|1|0", "10000|billete|ARS|1|1", "2000|billete|ARS|1|2",
                  "1000|billete|ARS|1|3", "500|billete|ARS|1|4", "200|billete|ARS|1|5",
                  "100|billete|ARS|1|6", "50|billete|ARS|1|7", "20|billete|ARS|1|8",
                  "10|billete|ARS|1|9", "10|moneda|ARS|1|10", "5|moneda|ARS|1|11",
                  "2|moneda|ARS|1|12", "1|moneda|ARS|1|13"}));
    EXPECT_FALSE(ctx->en_transaccion());

    const auto antes = todo();
    // With the clock an hour ahead, a second run that rewrote a row with the current time would
    // show up as a difference.
    base.reloj().avanzar(std::chrono::hours(1));
    sembrar_todo();
    EXPECT_EQ(todo(), antes);
}

TEST_F(BootstrapTest, LosRolesRecuperanSusPermisosPorDefectoYConservanLoDemas) {
    sembrar_todo();
    // A newer build's code (simulated by removing a stored one), a link the business took away,
    // an extra link and a hidden permission it set, a description it changed, a role renamed.
    ejecutar(
        "DELETE FROM rol_permisos WHERE permiso_id = (SELECT id FROM permisos WHERE codigo = "
        "'caja.abrir');"
        "DELETE FROM permisos WHERE codigo = 'caja.abrir';"
        "DELETE FROM rol_permisos WHERE rol_id = (SELECT id FROM roles WHERE nombre = 'Cajero')"
        " AND permiso_id = (SELECT id FROM permisos WHERE codigo = 'ventas.cobrar');"
        "INSERT INTO rol_permisos SELECT r.id, p.id FROM roles r, permisos p"
        " WHERE r.nombre = 'Cajero' AND p.codigo = 'reportes.ver';"
        "INSERT INTO rol_permisos_ocultos SELECT r.id, p.id FROM roles r, permisos p"
        " WHERE r.nombre = 'Cajero' AND p.codigo = 'ventas.anular';"
        "UPDATE permisos SET descripcion = 'Cobrar' WHERE codigo = 'ventas.cobrar';"
        "UPDATE roles SET nombre = 'Depósito' WHERE nombre = 'Inventario';"
        "INSERT INTO rol_permisos SELECT r.id, p.id FROM roles r, permisos p"
        " WHERE r.nombre = 'Depósito' AND p.codigo = 'ventas.ver';");

    sembrar_roles_y_permisos_por_defecto(*ctx);

    EXPECT_EQ(contar("SELECT COUNT(*) FROM permisos"), 48);
    EXPECT_EQ(filas("SELECT r.nombre FROM rol_permisos rp JOIN roles r ON r.id = rp.rol_id"
                    " JOIN permisos p ON p.id = rp.permiso_id WHERE p.codigo = 'caja.abrir'"
                    " ORDER BY r.id"),
              (std::vector<std::string>{"Administrador", "Cajero"}));
    // From 13, the script removes caja.abrir and ventas.cobrar and adds reportes.ver, leaving 12.
    // The seed restores the two defaults and keeps the extra, so a default link taken away by hand
    // does come back.
    EXPECT_EQ(vinculos("Cajero"), 14);  // 13 defaults + the extra one
    // The 8 links it had as Inventario plus ventas.ver. The seed finds roles by name, so it
    // neither touches this one nor renames it back.
    EXPECT_EQ(vinculos("Depósito"), 9);
    // No role has this name any more, so it is created again with its default links and the
    // highest id.
    EXPECT_EQ(vinculos("Inventario"), 8);
    EXPECT_EQ(filas("SELECT nombre FROM roles ORDER BY id"),
              (std::vector<std::string>{"Administrador", "Cajero", "Depósito", "Inventario"}));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM rol_permisos_ocultos"), 1);
    // Descriptions are written only when a permission is created; an existing one keeps the
    // business's text.
    EXPECT_EQ(filas("SELECT descripcion FROM permisos WHERE codigo = 'ventas.cobrar'"),
              std::vector<std::string>{"Cobrar"});
}

// Payment methods are recognised by name. After the rename no Tarjeta is found, so a new active
// one is added at the end, while Débito stays as it was, inactive.
TEST_F(BootstrapTest, UnaFormaDePagoRenombradaVuelveConSuNombre) {
    sembrar_formas_pago_por_defecto(*ctx);
    ejecutar("UPDATE formas_pago SET nombre = 'Débito', activa = 0 WHERE nombre = 'Tarjeta'");
    sembrar_formas_pago_por_defecto(*ctx);
    EXPECT_EQ(filas("SELECT nombre, activa FROM formas_pago ORDER BY id"),
              (std::vector<std::string>{"Efectivo|1", "Débito|0", "Transferencia|1",
                                        "Mercado Pago|1", "Transferencia Mercado Pago|1",
                                        "Cuenta Corriente|1", "Tarjeta|1"}));
}

TEST_F(BootstrapTest, ElTenedorDelCodigoUnoPasaAlPrimerCodigoLibreYQuedaEnElLog) {
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
    auto anterior = spdlog::default_logger();
    // A logger built this way starts at info level, so debug lines never reach the sink.
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("prueba", sink));
    // Codes 1 and 3 are taken. Since 1 is reserved for Consumidor Final, the first free code for
    // its present holder is 2.
    ejecutar(
        "INSERT INTO clientes (razon_social, codigo) VALUES ('Ferretería Sur', '1');"
        "INSERT INTO clientes (razon_social, codigo) VALUES ('Otro', '3');");

    sembrar_cliente_predeterminado_por_defecto(*ctx);
    // Restored before the checks, because a failed ASSERT returns from the test and would leave
    // the test logger in place for later ones.
    spdlog::set_default_logger(anterior);

    EXPECT_EQ(filas("SELECT razon_social, codigo, consumidor_final_sistema FROM clientes"
                    " ORDER BY id"),
              (std::vector<std::string>{"Ferretería Sur|2|0", "Otro|3|0", "Consumidor Final|1|1",
                                        "Eventual (No fiscal)|NULL|0"}));
    const auto mensajes = sink->last_raw();
    // One message for the reassigned code only: creating the two system customers adds nothing at
    // this level.
    ASSERT_EQ(mensajes.size(), 1u);
    EXPECT_EQ(mensajes[0].level, spdlog::level::info);
    // The payload is a view without a guaranteed terminating null, so the string is built from its
    // pointer and length.
    EXPECT_EQ(std::string(mensajes[0].payload.data(), mensajes[0].payload.size()),
              "El cliente 'Ferretería Sur' tenía el código 1 (reservado a Consumidor Final): "
              "pasa al 2");
}

struct CasoClientes {
    // Also becomes the suffix of the test's name, so it must be unique and limited to characters
    // gtest accepts there.
    const char* nombre;
    const char* previo;                  // SQL run before the seeds
    std::vector<std::string> esperado;   // razon_social|codigo|es_predeterminado|flag|activo
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CasoClientes. Without it a failure would print the raw bytes of the struct.
void PrintTo(const CasoClientes& caso, std::ostream* os) { *os << caso.nombre; }

class ClientesDelSistemaTest : public BootstrapTest,
                               public ::testing::WithParamInterface<CasoClientes> {};

TEST_P(ClientesDelSistemaTest, QuedanComoSeEspera) {
    ejecutar(GetParam().previo);
    sembrar_cliente_predeterminado_por_defecto(*ctx);
    const auto despues = filas(
        "SELECT razon_social, codigo, es_predeterminado, consumidor_final_sistema, activo"
        " FROM clientes ORDER BY id");
    EXPECT_EQ(despues, GetParam().esperado);
    // The second run must find nothing left to adapt, whichever state the case began with.
    sembrar_cliente_predeterminado_por_defecto(*ctx);
    EXPECT_EQ(filas("SELECT razon_social, codigo, es_predeterminado, consumidor_final_sistema,"
                    " activo FROM clientes ORDER BY id"),
              despues);
}

// Eventual loses the default mark to Consumidor Final, but a customer chosen by hand, such as Bar
// Central, keeps it and Consumidor Final is created without it. A row with the code
// __CONSUMIDOR_FINAL__ is converted in place to code 1 with the system flag instead of being
// duplicated. A flagged row under another name, CF, is likewise reused and given code 1, without
// becoming the default. An inactive Eventual is neither reactivated nor added again. Rows are
// listed by id, so existing customers come first.
INSTANTIATE_TEST_SUITE_P(
    Casos, ClientesDelSistemaTest,
    ::testing::Values(
        CasoClientes{"EventualPredeterminadoSinConsumidorFinal",
                     "INSERT INTO clientes (razon_social, es_predeterminado) VALUES "
                     "('Eventual (No fiscal)', 1)",
                     {"Eventual (No fiscal)|NULL|0|0|1", "Consumidor Final|1|1|1|1"}},
        CasoClientes{"PredeterminadoElegidoAMano",
                     "INSERT INTO clientes (razon_social, codigo, es_predeterminado) VALUES "
                     "('Bar Central', '7', 1)",
                     {"Bar Central|7|1|0|1", "Consumidor Final|1|0|1|1",
                      "Eventual (No fiscal)|NULL|0|0|1"}},
        CasoClientes{"CodigoLegadoRecibeLaBanderaYElCodigoUno",
                     "INSERT INTO clientes (razon_social, codigo, es_predeterminado) VALUES "
                     "('Consumidor Final', '__CONSUMIDOR_FINAL__', 1)",
                     {"Consumidor Final|1|1|1|1", "Eventual (No fiscal)|NULL|0|0|1"}},
        CasoClientes{"BanderaSinCodigoYEventualInactivoQueSeRespeta",
                     "INSERT INTO clientes (razon_social, consumidor_final_sistema, activo) VALUES "
                     "('CF', 1, 1);"
                     "INSERT INTO clientes (razon_social, activo) VALUES "
                     "('Eventual (No fiscal)', 0)",
                     {"CF|1|0|1|1", "Eventual (No fiscal)|NULL|0|0|0"}}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(BootstrapTest, LasDenominacionesSeReconocenPorValorNumericoYTipo) {
    // One value is stored as a number and the other as text with decimals; both must match the
    // seeded 10 coin and 20000 note.
    ejecutar(
        "INSERT INTO denominaciones (valor, tipo, orden_visualizacion) VALUES (10.00, 'moneda', 3);"
        "INSERT INTO denominaciones (valor, tipo, orden_visualizacion, activo) VALUES "
        "('20000.00', 'billete', 5, 0);");
    sembrar_denominaciones_por_defecto(*ctx);
    // The two existing rows plus 12 new ones. Matching on the stored text would have added
    // duplicates.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM denominaciones"), 14);
    // The existing rows keep their order and active state (3|1 and 5|0). The third is the 10 note,
    // which the 10 coin does not stand in for because the type differs.
    EXPECT_EQ(filas("SELECT orden_visualizacion, activo FROM denominaciones"
                    " WHERE CAST(valor AS INTEGER) IN (10, 20000) ORDER BY id"),
              (std::vector<std::string>{"3|1", "5|0", "9|1"}));
    EXPECT_EQ(filas("SELECT tipo FROM denominaciones WHERE orden_visualizacion = 9"),
              std::vector<std::string>{"billete"});
}

TEST_F(BootstrapTest, UnPasoQueFallaNoDejaNadaASuNombreYLosAnterioresQuedan) {
    sembrar_roles_y_permisos_por_defecto(*ctx);
    // The second insert of the step fails.
    ejecutar("CREATE TRIGGER falla BEFORE INSERT ON formas_pago WHEN NEW.nombre = 'Tarjeta'"
             " BEGIN SELECT RAISE(ABORT, 'no'); END;");
    // RAISE(ABORT) undoes only the failing statement, so Efectivo, inserted just before,
    // disappears only if the step rolls back its whole transaction.
    EXPECT_ANY_THROW(sembrar_formas_pago_por_defecto(*ctx));
    // The context is left ready for further work after the error.
    EXPECT_FALSE(ctx->en_transaccion());
    EXPECT_EQ(contar("SELECT COUNT(*) FROM formas_pago"), 0);
    // The earlier step had committed by itself, so its rows survive the failure of this one.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM permisos"), 48);
}

}  // namespace
}  // namespace varnel
