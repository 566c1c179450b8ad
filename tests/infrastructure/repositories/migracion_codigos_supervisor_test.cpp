/*
 * Builds a database whose usuarios table still has a codigo_supervisor column, runs a Migrador
 * with the conversion registered on it, and checks both the resulting hashes and the raw bytes on
 * disk. The fixture commits the old rows first; migrar() then works through the same context, and
 * verificadores() reads back what it stored. A separate case calls the conversion directly on a
 * database with the current schema and expects it to decline.
 */
#include "infrastructure/repositories/migracion_codigos_supervisor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "infrastructure/persistence/migrador.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "support/base_temporal.h"

namespace varnel {
namespace {

using pruebas::BaseTemporal;
using pruebas::OpcionesBaseTemporal;

const ParametrosArgon2 BARATOS{.iteraciones = 1, .memoria_kib = 64, .paralelismo = 1};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so a search in it finds nothing.
std::string bytes_de(const std::string& ruta) {
    std::ifstream in(ruta, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A file of the earlier schema: users keep their supervisor codes in clear.
class MigracionCodigosSupervisorTest : public ::testing::Test {
protected:
    MigracionCodigosSupervisorTest() : base_(OpcionesBaseTemporal{.migrar = false}), ctx_(base_.contexto()) {
        // The four users cover a code with padding, one of blanks only, NULL and a plain code.
        ctx_->ejecutar_script(R"(
            CREATE TABLE roles (id INTEGER PRIMARY KEY, nombre VARCHAR(50) NOT NULL, descripcion VARCHAR(200),
                creado_en DATETIME NOT NULL, actualizado_en DATETIME NOT NULL);
            CREATE TABLE usuarios (id INTEGER PRIMARY KEY, username VARCHAR(50) NOT NULL UNIQUE,
                password_hash VARCHAR(255) NOT NULL, nombre_completo VARCHAR(150) NOT NULL,
                rol_id INTEGER NOT NULL REFERENCES roles (id), activo BOOLEAN NOT NULL DEFAULT 1,
                ultimo_login DATETIME, tope_descuento NUMERIC(5, 2) NOT NULL DEFAULT 0,
                codigo_supervisor VARCHAR(20),
                creado_en DATETIME NOT NULL, actualizado_en DATETIME NOT NULL);
            INSERT INTO roles VALUES (1, 'Administrador', NULL, '2020-01-01 00:00:00', '2020-01-01 00:00:00');
            INSERT INTO usuarios (id, username, password_hash, nombre_completo, rol_id, codigo_supervisor,
                creado_en, actualizado_en) VALUES
              (1, 'ana', 'x', 'Ana', 1, '  ClaveAna4821 ', '2020-01-01', '2020-01-01'),
              (2, 'beto', 'x', 'Beto', 1, '   ', '2020-01-01', '2020-01-01'),
              (3, 'caro', 'x', 'Caro', 1, NULL, '2020-01-01', '2020-01-01'),
              (4, 'dani', 'x', 'Dani', 1, 'ClaveDani7730', '2020-01-01', '2020-01-01');
        )");
        ctx_->commit();
    }

    // Each call builds a new Migrador, so a second call can learn what was already applied only
    // from the database.
    std::vector<std::string> migrar() {
        Migrador migrador(VARNEL_SOURCE_DIR "/migrations");
        registrar_conversion_codigos_supervisor(migrador, std::make_shared<Argon2PasswordHasher>(BARATOS));
        return migrador.migrar(*ctx_);
    }

    std::map<int64_t, std::optional<std::string>> verificadores() {
        std::map<int64_t, std::optional<std::string>> v;
        auto q = ctx_->preparar("SELECT id, codigo_supervisor_hash FROM usuarios");
        while (q.siguiente()) v[q.entero(0)] = q.texto_opcional(1);
        return v;
    }

    // Declared before ctx_ because ctx_ is created from it; destruction runs in reverse, so the
    // context goes first.
    BaseTemporal base_;
    std::unique_ptr<Contexto> ctx_;
};

TEST_F(MigracionCodigosSupervisorTest, ConvierteConElMigradorYNoDejaCodigosLegibles) {
    const auto aplicadas = migrar();
    EXPECT_NE(std::find(aplicadas.begin(), aplicadas.end(), "convertir_codigos_supervisor"), aplicadas.end());

    auto v = verificadores();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_TRUE(verificar_password("ClaveAna4821", v[1].value_or("")));
    // The code is trimmed before it is hashed, so the padded form held in the old row does not
    // verify.
    EXPECT_FALSE(verificar_password("  ClaveAna4821 ", v[1].value_or("")));
    // A code of blanks only counts as no code, the same as NULL.
    EXPECT_EQ(v[2], std::nullopt);
    EXPECT_EQ(v[3], std::nullopt);
    EXPECT_TRUE(verificar_password("ClaveDani7730", v[4].value_or("")));

    auto columnas = ctx_->preparar("SELECT count(*) FROM pragma_table_info('usuarios') WHERE name = 'codigo_supervisor'");
    ASSERT_TRUE(columnas.siguiente());
    EXPECT_EQ(columnas.entero(0), 0);

    // The contexts are still open: the file and its log are what a reader would find now.
    for (const auto* sufijo : {"", "-wal"}) {
        // A query would not show text left behind in free pages or in the write-ahead log, so the
        // raw bytes are searched.
        const std::string contenido = bytes_de(base_.ruta() + sufijo);
        EXPECT_EQ(contenido.find("ClaveAna4821"), std::string::npos) << sufijo;
        EXPECT_EQ(contenido.find("ClaveDani7730"), std::string::npos) << sufijo;
    }
    // ClaveDani7730 was just shown to be absent, so this match comes from the name column.
    EXPECT_NE(bytes_de(base_.ruta()).find("Dani"), std::string::npos);  // the scan sees real rows

    EXPECT_TRUE(migrar().empty());  // recorded: never runs again
}

TEST_F(MigracionCodigosSupervisorTest, UnEsquemaActualNoSeToca) {
    BaseTemporal actual;
    auto ctx = actual.contexto();
    // False reports that nothing was converted, and no transaction may be left open on the way
    // out.
    EXPECT_FALSE(convertir_codigos_supervisor(*ctx, Argon2PasswordHasher(BARATOS)));
    EXPECT_FALSE(ctx->en_transaccion());
}

}  // namespace
}  // namespace varnel
