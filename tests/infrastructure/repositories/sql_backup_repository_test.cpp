/*
 * Checks that the backup log returns what was stored and lists entries newest first up to a limit.
 * Entry dates come from the temporary base's clock, which the listing test sets before each
 * insert.
 */
#include "infrastructure/repositories/sql_backup_repository.h"

#include <gtest/gtest.h>

#include "support/base_temporal.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;

class SqlBackupRepositoryTest : public ::testing::Test {
protected:
    SqlBackupRepositoryTest() : ctx(base.contexto()), backups(*ctx) {}

    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    SqlBackupRepository backups;
};

TEST_F(SqlBackupRepositoryTest, RegistrarDevuelveLaFilaGuardada) {
    // The size does not fit in 32 bits, so the comparison below also proves that it is stored and
    // read back as a wider integer.
    const auto ok = backups.registrar("/copias/varnel_1.db.gz", 123456789012, "automatico", "ok");
    const auto error = backups.registrar("/copias/varnel_2.db.gz", 0, "manual", "error", "Disco lleno");
    EXPECT_EQ(ok, (BackupLogEntry{ok.id, base.reloj().ahora_utc(), "/copias/varnel_1.db.gz", 123456789012,
                                  "automatico", "ok", std::nullopt}));
    EXPECT_EQ(error.detalle_error, "Disco lleno");
    EXPECT_NE(ok.id, error.id);
}

TEST_F(SqlBackupRepositoryTest, ListarRecientesDaLosMasNuevosPrimero) {
    EXPECT_TRUE(backups.listar_recientes().empty());
    std::vector<int64_t> ids;
    for (int i = 0; i < 60; ++i) {
        // Out of insertion order on purpose: the order is by date.
        base.reloj().fijar(InstanteUtc{} + std::chrono::hours(24 * 365 * 54) + std::chrono::minutes((i * 37) % 60));
        ids.push_back(*backups.registrar("/c/" + std::to_string(i), i, "manual", "ok").id);
    }
    const auto recientes = backups.listar_recientes();
    ASSERT_EQ(recientes.size(), 50u);
    for (std::size_t i = 1; i < recientes.size(); ++i) {
        EXPECT_GE(recientes[i - 1].fecha, recientes[i].fecha);
        if (recientes[i - 1].fecha == recientes[i].fecha) {
            EXPECT_GT(*recientes[i - 1].id, *recientes[i].id);
        }
    }
    // The 10 oldest are the ones left out.
    auto todas = backups.listar_recientes(1000);
    ASSERT_EQ(todas.size(), 60u);
    // The default list of 50 must be the start of the full list, which shows that the limit is
    // applied after sorting and drops the oldest rows.
    EXPECT_TRUE(std::equal(recientes.begin(), recientes.end(), todas.begin()));
    EXPECT_EQ(backups.listar_recientes(3).size(), 3u);
    EXPECT_TRUE(backups.listar_recientes(0).empty());
}

}  // namespace
}  // namespace varnel
