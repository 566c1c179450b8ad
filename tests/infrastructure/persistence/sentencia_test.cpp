/*
 * Checks how C++ values are bound to SQLite parameters and read back from columns, including the
 * exact text or storage type left in the file. Most tests write one value into a one-row table
 * through `guardar`, or a literal SQL expression through `guardar_crudo`, and inspect the
 * statement that comes back already positioned on that row. Raw literals stand for data that the
 * binding code would not have written itself. The money and decimal tests create their own tables,
 * because there the declared column type matters.
 */
#include "infrastructure/persistence/sentencia.h"

#include <gtest/gtest.h>

#include <limits>

#include "domain/entities/enums.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/persistence/formas_almacenamiento.h"
#include "support/base_temporal.h"

namespace varnel {

namespace {

using namespace std::chrono;

class SentenciaTest : public ::testing::Test {
protected:
    SentenciaTest() : ctx(base.contexto()) {
        // `x` has no declared type, so SQLite applies no conversion and `typeof(x)` reports what
        // was really bound.
        ctx->ejecutar_script("CREATE TABLE v (id INTEGER PRIMARY KEY, x)");
        ctx->commit();
    }

    // Writes `valor` and gives a statement positioned on the stored row.
    template <class T>
    Sentencia guardar(const T& valor) {
        // Emptying the table first keeps it at one row, which `leer` relies on because it selects
        // without a WHERE.
        ctx->preparar("DELETE FROM v").ejecutar();
        ctx->preparar("INSERT INTO v (x) VALUES (?)").vincular(1, valor).ejecutar();
        return leer();
    }
    // `sql_valor` is pasted into the statement as SQL, so a text needs its own single quotes,
    // while `CURRENT_TIMESTAMP` goes without them and is evaluated.
    Sentencia guardar_crudo(const std::string& sql_valor) {
        ctx->preparar("DELETE FROM v").ejecutar();
        ctx->preparar("INSERT INTO v (x) VALUES (" + sql_valor + ")").ejecutar();
        return leer();
    }
    Sentencia leer() {
        // Column 0 is the value and column 1 its storage type, which is why tests ask for
        // `texto(1)` to tell NULL from an empty text.
        auto s = ctx->preparar("SELECT x, typeof(x) FROM v");
        EXPECT_TRUE(s.siguiente());
        return s;
    }

    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
};

TEST_F(SentenciaTest, InstantesSeGuardanConSeisDecimalesYSeLeenConOSinFraccion) {
    // 60 microseconds must be padded to `.000060`; without the leading zeros it would read back as
    // 0.60 seconds.
    InstanteUtc t = sys_days{year{2024} / 1 / 2} + hours{3} + minutes{4} + seconds{5} + microseconds{60};
    auto s = guardar(t);
    EXPECT_EQ(s.texto(0), "2024-01-02 03:04:05.000060");
    EXPECT_EQ(s.instante(0), t);

    // A short fraction counts from the left: `.5` is 500 milliseconds, not 5 microseconds.
    struct Caso {
        const char* texto;
        InstanteUtc esperado;
    } casos[] = {
        {"'2024-01-02 03:04:05'", sys_days{year{2024} / 1 / 2} + hours{3} + minutes{4} + seconds{5}},
        {"'2024-01-02 03:04:05.5'", sys_days{year{2024} / 1 / 2} + hours{3} + minutes{4} + seconds{5} + milliseconds{500}},
        {"'1999-12-31 23:59:59.999999'", sys_days{year{2000} / 1 / 1} - microseconds{1}},
    };
    for (const auto& c : casos) EXPECT_EQ(guardar_crudo(c.texto).instante(0), c.esperado) << c.texto;
    EXPECT_EQ(guardar_crudo("CURRENT_TIMESTAMP").instante_opcional(0).has_value(), true);
}

TEST_F(SentenciaTest, TextosMalFormadosNoSeLeenComoFechas) {
    // In turn: month 13, a `T` separator, no date, a dot without digits, hour 24, and seven
    // decimals where six is the limit.
    for (const char* malo : {"'2024-13-01 00:00:00'", "'2024-01-01T00:00:00'", "'ayer'", "'2024-01-01 00:00:00.'",
                             "'2024-01-01 24:00:00'", "'2024-01-01 00:00:00.1234567'"})
        EXPECT_THROW(guardar_crudo(malo).instante(0), ErrorBaseDatos) << malo;
    // The bare parser reports `std::invalid_argument`, while a column read reports
    // `ErrorBaseDatos`. 2024 is a leap year, but February still ends on the 29th.
    EXPECT_THROW(parsear_fecha("2024-02-30"), std::invalid_argument);
}

TEST_F(SentenciaTest, FechasHorasBanderasYEnterosConservanSuValor) {
    auto fecha = year{2025} / February / 28;
    EXPECT_EQ(guardar(fecha).texto(0), "2025-02-28");
    EXPECT_EQ(leer().fecha(0), fecha);

    auto s = guardar_crudo("'23:30:00'");
    EXPECT_EQ(s.hora(0), hours{23} + minutes{30});
    ctx->preparar("UPDATE v SET x = ?").vincular_hora(1, hours{7} + microseconds{5}).ejecutar();
    EXPECT_EQ(leer().texto(0), "07:00:00.000005");

    EXPECT_EQ(guardar(true).texto(1), "integer");
    EXPECT_EQ(leer().entero(0), 1);
    EXPECT_FALSE(guardar(false).bandera(0));

    // Besides the two limits, 2^56 - 1 would come back as 2^56 if it passed through a double,
    // which holds 53 bits.
    for (int64_t n : {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(),
                      (int64_t{1} << 56) - 1, int64_t{-1}})
        EXPECT_EQ(guardar(n).entero(0), n);
}

TEST_F(SentenciaTest, EnumeracionesPorSuTextoGuardado) {
    auto s = guardar(EstadoVenta::PARCIALMENTE_PAGADA);
    EXPECT_EQ(s.texto(0), "parcialmente_pagada");
    EXPECT_EQ(s.enumerado<EstadoVenta>(0), EstadoVenta::PARCIALMENTE_PAGADA);
    // The match is case sensitive: the enumerator's C++ spelling is not a stored value.
    EXPECT_THROW(guardar_crudo("'PARCIALMENTE_PAGADA'").enumerado<EstadoVenta>(0), ErrorBaseDatos);
    EXPECT_EQ(guardar(std::optional<EstadoVenta>{}).enumerado_opcional<EstadoVenta>(0), std::nullopt);
}

TEST_F(SentenciaTest, AusentesYTextosEnBlancoSeGuardanComoNull) {
    EXPECT_EQ(guardar(std::optional<std::string>{}).texto(1), "null");
    EXPECT_EQ(guardar(std::optional<std::string>{""}).texto(1), "null");
    // An optional text made of whitespace counts as absent, but `" a "` below keeps its spaces:
    // the blank check doesn't trim what is stored.
    EXPECT_EQ(guardar(std::optional<std::string>{" \t "}).texto(1), "null");
    EXPECT_EQ(guardar(std::optional<std::string>{" a "}).texto_opcional(0), " a ");
    EXPECT_EQ(guardar(std::optional<int64_t>{}).entero_opcional(0), std::nullopt);
    EXPECT_EQ(guardar(std::optional<int>{5}).entero_opcional(0), 5);
    EXPECT_EQ(guardar(std::optional<InstanteUtc>{}).instante_opcional(0), std::nullopt);
    EXPECT_EQ(guardar(std::string("")).texto(1), "text");  // a required text stays as given
}

TEST_F(SentenciaTest, DecimalesSeLeenRedondeadosALaEscalaDeLaColumna) {
    // SQLite doesn't enforce the (12,2): the column only gets numeric affinity, so -2.345 is
    // stored whole in `importe` and the rounding happens on reading. At scale 2 it gives -2.35, a
    // half rounded away from zero, and at scale 3 it stays -2.345. The value 10 is stored as an
    // integer.
    ctx->ejecutar_script("CREATE TABLE m (importe NUMERIC(12,2), cantidad NUMERIC(12,3))");
    for (const char* v : {"0.1", "0.2", "10", "-2.345", "9999999999.99"})
        ctx->preparar("INSERT INTO m VALUES (?, ?)").vincular_todos(Decimal(v), Decimal(v)).ejecutar();
    auto s = ctx->preparar("SELECT importe, cantidad, typeof(importe) FROM m ORDER BY rowid");
    std::vector<std::string> leidos;
    while (s.siguiente())
        leidos.push_back(s.decimal(0, 2).to_string() + " " + s.decimal(1, 3).to_string() + " " + s.texto(2));
    EXPECT_EQ(leidos, (std::vector<std::string>{"0.10 0.100 real", "0.20 0.200 real", "10.00 10.000 integer",
                                                "-2.35 -2.345 real", "9999999999.99 9999999999.990 real"}));

    // The range leaves 0.1 and 0.2, whose sum as doubles is 0.30000000000000004; ROUND and the
    // read at scale 2 bring it to 0.30.
    auto suma = ctx->preparar("SELECT ROUND(SUM(importe), 2) FROM m WHERE importe BETWEEN 0 AND 1");
    ASSERT_TRUE(suma.siguiente());
    EXPECT_EQ(suma.decimal(0, 2).to_string(), "0.30");
    EXPECT_EQ(guardar(std::optional<Decimal>{}).decimal_opcional(0, 2), std::nullopt);
}

TEST_F(SentenciaTest, DineroSeGuardaPorSuMontoYSeLeeAlCentavo) {
    ctx->ejecutar_script("CREATE TABLE d (importe NUMERIC(12,2))");
    // The column holds an amount and no currency, so the value bound with "USD" is expected back
    // equal to a `Dinero` built without one. The empty optional becomes NULL.
    ctx->preparar("INSERT INTO d VALUES (?), (?), (?)")
        .vincular_todos(Dinero("12.5", "USD"), std::optional<Dinero>{}, Decimal("0.1"))
        .ejecutar();
    auto s = ctx->preparar("SELECT importe FROM d ORDER BY rowid");
    std::vector<std::optional<Dinero>> leidos;
    while (s.siguiente()) leidos.push_back(s.dinero_opcional(0));
    EXPECT_EQ(leidos, (std::vector<std::optional<Dinero>>{Dinero("12.50"), std::nullopt, Dinero("0.10")}));
}

TEST_F(SentenciaTest, VincularTodosNumeraDesdeUno) {
    auto s = ctx->preparar("SELECT ? || '-' || ? || '-' || ?");
    // Three different types in a fixed order: a shifted or swapped index would change the joined
    // text.
    s.vincular_todos("a", int64_t{2}, std::string("c"));
    ASSERT_TRUE(s.siguiente());
    EXPECT_EQ(s.texto(0), "a-2-c");
}

}  // namespace
}  // namespace varnel
