#include "infrastructure/repositories/migracion_codigos_supervisor.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "infrastructure/security/argon2_password_hasher.h"

namespace varnel {
namespace {

const ParametrosArgon2 BARATOS{.iteraciones = 1, .memoria_kib = 64, .paralelismo = 1};

std::string bytes_de(const std::filesystem::path& ruta) {
    std::ifstream in(ruta, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class MigracionCodigosSupervisorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ruta_ = std::filesystem::path(dir_.path().toStdString()) / "legado.db";
        db_ = std::make_unique<SQLite::Database>(ruta_.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db_->exec("PRAGMA journal_mode=WAL");
        db_->exec("CREATE TABLE usuarios (id INTEGER PRIMARY KEY, username VARCHAR(50) NOT NULL UNIQUE, "
                  "codigo_supervisor VARCHAR(20))");
        db_->exec("INSERT INTO usuarios VALUES (1, 'ana', '  ClaveAna4821 '), (2, 'beto', '   '), "
                  "(3, 'caro', NULL), (4, 'dani', 'ClaveDani7730')");
    }

    QTemporaryDir dir_;
    std::filesystem::path ruta_;
    std::unique_ptr<SQLite::Database> db_;
    Argon2PasswordHasher hasher_{BARATOS};
};

TEST_F(MigracionCodigosSupervisorTest, ConvierteYNoDejaCodigosLegibles) {
    {
        SQLite::Transaction tx(*db_);
        ASSERT_TRUE(convertir_codigos_supervisor(*db_, hasher_));
        tx.commit();
    }
    EXPECT_TRUE(depurar_archivo_tras_conversion(*db_));

    SQLite::Statement q(*db_, "SELECT id, codigo_supervisor_hash FROM usuarios ORDER BY id");
    std::map<int64_t, std::optional<std::string>> hashes;
    while (q.executeStep())
        hashes[q.getColumn(0).getInt64()] =
            q.getColumn(1).isNull() ? std::nullopt : std::optional(q.getColumn(1).getString());
    ASSERT_EQ(hashes.size(), 4u);
    ASSERT_TRUE(hashes[1]);
    EXPECT_TRUE(verificar_password("ClaveAna4821", *hashes[1]));
    EXPECT_FALSE(verificar_password("  ClaveAna4821 ", *hashes[1]));
    EXPECT_EQ(hashes[2], std::nullopt);
    EXPECT_EQ(hashes[3], std::nullopt);
    EXPECT_TRUE(verificar_password("ClaveDani7730", hashes[4].value_or("")));

    SQLite::Statement info(*db_, "PRAGMA table_info(usuarios)");
    while (info.executeStep()) EXPECT_NE(info.getColumn(1).getString(), "codigo_supervisor");

    // The connection is still open: the file and its log are what a reader would find.
    for (const auto* sufijo : {"", "-wal"}) {
        const std::string contenido = bytes_de(ruta_.string() + sufijo);
        EXPECT_EQ(contenido.find("ClaveAna4821"), std::string::npos) << sufijo;
        EXPECT_EQ(contenido.find("ClaveDani7730"), std::string::npos) << sufijo;
    }
    EXPECT_NE(bytes_de(ruta_).find("ana"), std::string::npos);  // the scan reads real content

    SQLite::Transaction tx(*db_);
    EXPECT_FALSE(convertir_codigos_supervisor(*db_, hasher_));  // nothing left to convert
}

}  // namespace
}  // namespace varnel
