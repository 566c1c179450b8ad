/*
 * Checks the per-database change counter and the per-table locks, both shared across the whole
 * process. Each rests on one idea: different spellings of a database path lead to the same state.
 * The fixture lays out one file with several routes to it, and the tests then notify or lock
 * through one spelling and look at the result through another, partly from several threads at
 * once.
 */
#include "infrastructure/cambios_mesas/cambios_mesas.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "infrastructure/cambios_mesas/bloqueo_mesas.h"
#include "support/carpeta_temporal.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using pruebas::CarpetaTemporal;

// Works inside a folder for the test's length.
class EnCarpeta {
public:
    // The current folder is saved in the initialiser, before the body changes it; the process has
    // one current folder, so it must be put back.
    explicit EnCarpeta(const fs::path& carpeta) : anterior_(fs::current_path()) { fs::current_path(carpeta); }
    ~EnCarpeta() { fs::current_path(anterior_); }
    EnCarpeta(const EnCarpeta&) = delete;
    EnCarpeta& operator=(const EnCarpeta&) = delete;

private:
    fs::path anterior_;
};

// A data base file with a link to it and a subfolder, each a spelling of the same file.
class CambiosMesasTest : public ::testing::Test {
protected:
    CambiosMesasTest() {
        pruebas::escribir_archivo(carpeta / "tolvek.db", "");
        // The folder has to exist for "sub/../tolvek.db" to resolve.
        fs::create_directory(carpeta / "sub");
        fs::create_symlink(carpeta / "tolvek.db", carpeta / "enlace.db");
    }

    std::string absoluta() const { return (carpeta / "tolvek.db").string(); }

    CarpetaTemporal carpeta;
};

TEST_F(CambiosMesasTest, CadaAvisoSubeUnoLaRevisionDeSuBaseYNadaMas) {
    const std::string otra = (carpeta / "otra.db").string();
    EXPECT_EQ(cambios_mesas::revision(absoluta()), 0);
    for (int i = 0; i < 3; ++i) cambios_mesas::notificar(absoluta());
    EXPECT_EQ(cambios_mesas::revision(absoluta()), 3);
    EXPECT_EQ(cambios_mesas::revision(otra), 0);
}

TEST_F(CambiosMesasTest, TodaFormaDeEscribirLaRutaDelMismoArchivoComparteSuContador) {
    const EnCarpeta aqui(carpeta.ruta());
    cambios_mesas::notificar("./tolvek.db");
    cambios_mesas::notificar("sub/../tolvek.db");
    // Nothing on a case-sensitive disk has this name, yet it counts: the key ignores case. The
    // link below adds the fourth notice, hence 4.
    cambios_mesas::notificar((carpeta / "TOLVEK.DB").string());
    cambios_mesas::notificar("enlace.db");
    EXPECT_EQ(cambios_mesas::revision(absoluta()), 4);
    EXPECT_EQ(cambios_mesas::revision("tolvek.db"), 4);
    EXPECT_EQ(cambios_mesas::clave_base_datos("Tolvek.db"), cambios_mesas::clave_base_datos(absoluta()));
}

TEST_F(CambiosMesasTest, LosAvisosDeVariosHilosNoSePierden) {
    constexpr int HILOS = 8;
    constexpr int AVISOS = 500;
    std::vector<std::thread> hilos;
    for (int h = 0; h < HILOS; ++h)
        hilos.emplace_back([&] {
            for (int i = 0; i < AVISOS; ++i) cambios_mesas::notificar(absoluta());
        });
    for (std::thread& t : hilos) t.join();
    // 8 threads of 500 notices must give exactly 4000; an unprotected increment would lose some.
    EXPECT_EQ(cambios_mesas::revision(absoluta()), HILOS * AVISOS);
}

TEST_F(CambiosMesasTest, LosCerrojosDeUnaMesaSonUnoParaTodoElProcesoYLosDeOtraMesaNoEsperan) {
    BloqueoMesas a(absoluta());
    BloqueoMesas b((carpeta / "TOLVEK.DB").string());
    std::atomic<int> dentro{0};
    std::atomic<int> solapados{0};
    std::vector<std::thread> hilos;
    for (int h = 0; h < 4; ++h)
        hilos.emplace_back([&, h] {
            for (int i = 0; i < 300; ++i) {
                // Two tables in either order from either instance: never two writers of table 3 at
                // once, never a deadlock.
                const IBloqueoMesas::Bloqueo bloqueo =
                    (h + i) % 2 == 0 ? a.bloquear({3, 5}) : b.bloquear({5, 3, 5});
                // fetch_add returns the count before adding, so anything but 0 means another
                // thread is inside. The repeated 5 above must not make a thread wait for itself.
                if (dentro.fetch_add(1) != 0) ++solapados;
                std::this_thread::yield();
                dentro.fetch_sub(1);
            }
        });
    for (std::thread& t : hilos) t.join();
    EXPECT_EQ(solapados.load(), 0);

    // Table 1 stays locked while the other thread takes table 2; with a shared lock the join would
    // never return.
    const IBloqueoMesas::Bloqueo mesa_uno = a.bloquear({1});
    std::thread otra_mesa([&] { const IBloqueoMesas::Bloqueo mesa_dos = b.bloquear({2}); });
    otra_mesa.join();
    EXPECT_EQ(mesa_uno.size(), 1u);
}

}  // namespace
}  // namespace varnel
