/*
 * Checks waiter sessions from sign-in to expiry or sign-out, with a clock the tests move by hand.
 * Signing in returns a token to the caller and stores its hash; resolving a token finds the
 * session, checks it and now and then records its last use; signing out revokes it. Several tests
 * read the table through another context, so they compare what was stored with what the service
 * returned. Waiters come from the waiter service of the same fixture, which has to create them
 * before any sign-in.
 */
#include "services/mozo_sesion_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "infrastructure/security/sha256.h"
#include "support/mozos_fixture.h"
#include "support/log_capturado.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;
using MozoSesionServiceTest = pruebas::MozosFixture;

constexpr const char* SESION_INVALIDA = "Sesión inválida o expirada";

// The offset may pass 24 hours and then rolls into the next day: 26h is 02:00 on 16 March.
InstanteUtc el_15_a_las(std::chrono::seconds hora) {
    return std::chrono::sys_days{std::chrono::year{2024} / 3 / 15} + hora;
}

// The stored session rows: "dispositivo|token_hash|creada_en|ultimo_uso_en|expira_en|revocada".
std::vector<std::string> filas(const pruebas::BaseTemporal& base) {
    auto otro = base.contexto();
    // Ordering by id makes a row's index its sign-in order, which the tests rely on when they pick
    // rows 0, 2 and 3.
    auto s = otro->preparar(
        "SELECT dispositivo || '|' || token_hash || '|' || creada_en || '|' || ultimo_uso_en || '|' || expira_en"
        " || '|' || revocada FROM mozo_sesiones ORDER BY id");
    std::vector<std::string> r;
    while (s.siguiente()) r.push_back(s.texto(0));
    return r;
}

TEST_F(MozoSesionServiceTest, IngresarDaUnTokenUnaVezYGuardaSoloSuHashConLaEtiquetaDelDispositivo) {
    const Mozo ana = servicio.crear(admin, "Ana", "7");
    const IngresoMozo ingreso = sesion.ingresar(" 7 ", "  Motorola de Ana  ");
    EXPECT_EQ(ingreso.mozo.id, ana.id);
    // 43 characters is the length of 32 bytes in base64url without padding.
    EXPECT_EQ(ingreso.token.size(), 43u);
    EXPECT_EQ(ingreso.token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    // This second sign-in also stores a row, at index 1, so the label checks further down start at
    // index 2.
    EXPECT_NE(sesion.ingresar("7", "Otro").token, ingreso.token);
    EXPECT_EQ(ingreso.expira_en, reloj.ahora_utc() + 16h);
    const std::string hash = sha256_hex(ingreso.token);
    // The clock stands at 12:00, so 16 hours end at 04:00 the next day. The final 0 means not
    // revoked.
    EXPECT_EQ(filas(base)[0], "Motorola de Ana|" + hash +
                                  "|2024-03-15 12:00:00.000000|2024-03-15 12:00:00.000000|2024-03-16 04:00:00.000000|0");

    // Labels: cut to 60 characters (not bytes), blanks become the default.
    const std::string largo = std::string(59, 'x') + "ñandú" + std::string(16, 'y');
    // The label has 59 + 5 + 16 = 80 characters. The 60th is "ñ", two bytes in UTF-8, so a cut at
    // 60 bytes would split it and leave invalid text.
    sesion.ingresar("7", largo);
    sesion.ingresar_por_id(*ana.id, " \t ");
    const std::vector<std::string> guardadas = filas(base);
    EXPECT_EQ(guardadas[2].substr(0, guardadas[2].find('|')), std::string(59, 'x') + "ñ");
    EXPECT_EQ(guardadas[3].substr(0, guardadas[3].find('|')), "Dispositivo sin nombre");
}

TEST_F(MozoSesionServiceTest, SoloUnMozoActivoIngresa) {
    const Mozo ana = servicio.crear(admin, "Ana", "7");
    const Mozo beto = servicio.crear(admin, "Beto", "8");
    servicio.dar_de_baja(admin, *beto.id);
    // A deactivated waiter's code, an unknown code and a blank one give the same message, so the
    // answer does not reveal that code 8 exists.
    EXPECT_EQ(rechazo<CredencialesInvalidasError>([&] { sesion.ingresar("8", "Tel"); }), "Código de mozo incorrecto");
    EXPECT_EQ(rechazo<CredencialesInvalidasError>([&] { sesion.ingresar("9", "Tel"); }), "Código de mozo incorrecto");
    EXPECT_EQ(rechazo<CredencialesInvalidasError>([&] { sesion.ingresar("  ", "Tel"); }), "Código de mozo incorrecto");
    EXPECT_EQ(rechazo<CredencialesInvalidasError>([&] { sesion.ingresar_por_id(*beto.id, "Tel"); }), "Mozo inválido");
    EXPECT_EQ(rechazo<CredencialesInvalidasError>([&] { sesion.ingresar_por_id(99, "Tel"); }), "Mozo inválido");
    EXPECT_EQ(sesion.ingresar_por_id(*ana.id, "Tel").mozo.nombre, "Ana");
}

TEST_F(MozoSesionServiceTest, LaSesionVenceConLasHorasConfiguradasYSuUltimoUsoSeEscribeCadaCincoMinutos) {
    servicio.crear(admin, "Ana", "7");
    reloj.fijar(el_15_a_las(10h));
    const IngresoMozo ingreso = sesion.ingresar("7", "Tel");
    // Reads the stored value, not the one the service returns. It takes the first row without a
    // filter, so it holds while the table has a single session.
    const auto ultimo_uso = [&] {
        auto otro = base.contexto();
        auto s = otro->preparar("SELECT ultimo_uso_en FROM mozo_sesiones");
        EXPECT_TRUE(s.siguiente());
        return s.texto(0);
    };

    // Uses within 5 minutes of the last written one write nothing; the first at 5 minutes does.
    reloj.avanzar(4min + 59s);
    // The returned session also carries the old time when nothing was written, so it agrees with
    // the row.
    EXPECT_EQ(sesion.resolver(ingreso.token).ultimo_uso_en, el_15_a_las(10h));
    EXPECT_EQ(ultimo_uso(), "2024-03-15 10:00:00.000000");
    reloj.avanzar(1s);
    EXPECT_EQ(sesion.resolver("  " + ingreso.token + " ").ultimo_uso_en, reloj.ahora_utc());
    EXPECT_EQ(ultimo_uso(), "2024-03-15 10:05:00.000000");
    // 10:08 is 8 minutes after the sign-in but 3 after the last written use. The interval counts
    // from the written one, so the row stays at 10:05.
    reloj.avanzar(3min);
    sesion.resolver(ingreso.token);
    EXPECT_EQ(ultimo_uso(), "2024-03-15 10:05:00.000000");
    EXPECT_FALSE(ctx->en_transaccion());

    // 16 hours: still valid just before 02:00 UTC the next day, refused from then on.
    reloj.fijar(el_15_a_las(25h + 59min + 59s));
    // 25:59:59 is 01:59:59 on the 16th. The uses made since 10:00 did not move the end: it is
    // fixed at sign-in.
    EXPECT_NO_THROW(sesion.resolver(ingreso.token));
    reloj.fijar(el_15_a_las(26h));
    EXPECT_EQ(rechazo<CredencialesInvalidasError>([&] { sesion.resolver(ingreso.token); }), SESION_INVALIDA);

    // The hours are read at each sign-in.
    horas_sesion(1);
    EXPECT_EQ(sesion.ingresar("7", "Tel").expira_en, reloj.ahora_utc() + 1h);
}

TEST_F(MozoSesionServiceTest, SalirRevocaYUnTokenDesconocidoNoDiceNada) {
    servicio.crear(admin, "Ana", "7");
    const IngresoMozo ingreso = sesion.ingresar("7", "Tel");
    // A malformed, an empty and an absent token behave alike: resolving throws the usual message,
    // while signing out returns quietly.
    for (const std::optional<std::string_view> token :
         {std::optional<std::string_view>("no-es-un-token"), std::optional<std::string_view>(""),
          std::optional<std::string_view>()}) {
        EXPECT_EQ(rechazo<CredencialesInvalidasError>([&] { sesion.resolver(token); }), SESION_INVALIDA);
        sesion.salir(token);
    }
    // The sign-outs with unknown tokens must not have touched the real session.
    EXPECT_EQ(sesion.resolver(ingreso.token).mozo_id, ingreso.mozo.id);
    sesion.salir(ingreso.token);
    EXPECT_EQ(rechazo<CredencialesInvalidasError>([&] { sesion.resolver(ingreso.token); }), SESION_INVALIDA);
    // Signing out twice is harmless: the second call leaves the committed data as it was.
    const std::string antes = confirmado();
    sesion.salir(ingreso.token);
    EXPECT_EQ(confirmado(), antes);
}

// Neither the log nor the data base file (with its write-ahead log) ever holds a code or a token
// in clear, whatever the operations and their failures.
TEST_F(MozoSesionServiceTest, NiElLogNiLaBaseGuardanUnCodigoOUnTokenEnClaro) {
    // Eight-digit codes are used because a short one such as "7" would turn up by chance in a
    // binary file and in log lines.
    const std::string codigo = "58213947", otro_codigo = "90417263", ajeno = "36092815";
    std::vector<std::string> tokens;
    // The capture starts before the first operation, so lines logged while creating the waiters
    // are searched too.
    pruebas::LogCapturado log;
    {
        const Mozo ana = servicio.crear(admin, "Ana", codigo);
        const Mozo beto = servicio.crear(admin, "Beto", otro_codigo);
        // The duplicate error quotes the code in its message, so this failure and the next would
        // expose it if that message were logged.
        EXPECT_ANY_THROW(servicio.crear(admin, "Carla", codigo));
        EXPECT_ANY_THROW(servicio.actualizar(admin, *beto.id, "Beto", codigo));
        EXPECT_ANY_THROW(sesion.ingresar(ajeno, "Tel"));
        servicio.proximo_codigo(admin);
        const IngresoMozo uno = sesion.ingresar(codigo, "Tel de Ana");
        const IngresoMozo dos = sesion.ingresar_por_id(*beto.id, "Tel de Beto");
        tokens = {uno.token, dos.token};
        reloj.avanzar(10min);
        sesion.resolver(uno.token);
        sesion.salir(uno.token);
        EXPECT_ANY_THROW(sesion.resolver(uno.token));
        servicio.dar_de_baja(admin, *ana.id);
        EXPECT_ANY_THROW(sesion.resolver(dos.token + "x"));
    }
    std::string volcado;
    // In write-ahead mode SQLite keeps recent commits in the "-wal" file until a checkpoint moves
    // them, so both files are joined. One that cannot be opened adds nothing.
    for (const char* sufijo : {"", "-wal"}) {
        std::ifstream archivo(base.ruta() + sufijo, std::ios::binary);
        volcado.append(std::istreambuf_iterator<char>(archivo), std::istreambuf_iterator<char>());
    }
    ASSERT_FALSE(volcado.empty());
    EXPECT_NE(volcado.find(sha256_hex(tokens[0])), std::string::npos);  // the file is read right
    for (const std::string& secreto : {codigo, otro_codigo, ajeno, tokens[0], tokens[1]}) {
        EXPECT_EQ(volcado.find(secreto), std::string::npos) << secreto;
        for (const std::string& linea : log.lineas()) EXPECT_EQ(linea.find(secreto), std::string::npos) << linea;
    }
}

}  // namespace
}  // namespace varnel
