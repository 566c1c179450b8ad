/*
 * Starts the program under failing and working conditions and checks the exit code, the error text
 * and the files left behind. Most tests call ejecutar_varnel in this process with some steps
 * replaced; the last one runs the built executable through a shell. The steps follow an order that
 * the tests rely on: configuration, log, migration, container. When the configuration, the
 * migration or the container fails, the start returns 1 and puts the reason in the error box.
 */
#include "arranque.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sqlite3.h>

#include "container.h"
#include "support/carpeta_temporal.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;


// Runs each test inside a fresh folder with VARNEL_CONFIG pointing into it.
class ArranqueTest : public ::testing::Test {
protected:
    void SetUp() override {
        anterior_ = fs::current_path();
        fs::current_path(carpeta.ruta());
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("VARNEL_CONFIG", (carpeta / "config/config.yaml").c_str(), 1);
    }
    // Leaves the folder before the members, carpeta among them, are destroyed, and clears the
    // variable, which the whole process shares.
    void TearDown() override {
        fs::current_path(anterior_);
        unsetenv("VARNEL_CONFIG");
    }

    // An empty text is enough to get past the configuration step; without the file the start ends
    // there.
    void escribir_config(const std::string& yaml) {
        fs::create_directories(carpeta / "config");
        std::ofstream(carpeta / "config/config.yaml") << yaml;
    }

    // Replaces mostrar_error with a recorder, whatever d brought, and leaves the other steps as
    // the caller set them.
    int ejecutar(DependenciasArranque d) {
        d.mostrar_error = [this](const QString& titulo, const QString& texto) {
            titulo_error = titulo.toStdString();
            texto_error = texto.toStdString();
            // What the box's standard button and the dates read at that moment.
            boton_ok = QCoreApplication::translate("QPlatformTheme", "OK").toStdString();
            region = QLocale().name().toStdString();
        };
        // argv points into programa, which has to live until ejecutar_varnel returns; the list
        // ends with a null pointer as main's does.
        std::string programa = (carpeta / "varnel").string();
        char* argv[] = {programa.data(), nullptr};
        return ejecutar_varnel(1, argv, std::move(d));
    }

    pruebas::CarpetaTemporal carpeta;
    std::string titulo_error, texto_error, boton_ok, region;

private:
    fs::path anterior_;
};

TEST_F(ArranqueTest, SinConfiguracionTerminaConUnoSinCrearLogNiBase) {
    EXPECT_EQ(ejecutar({}), 1);
    EXPECT_EQ(titulo_error, "No se pudo iniciar Varnel");
    EXPECT_NE(texto_error.find("config/config.yaml"), std::string::npos) << texto_error;
    EXPECT_FALSE(fs::exists(carpeta / "logs"));
    EXPECT_FALSE(fs::exists(carpeta / "tolvek.db"));
    // Qt's Spanish texts are loaded before the first box.
    EXPECT_EQ(boton_ok, "Aceptar");
    EXPECT_EQ(region, "es_AR");
}

TEST_F(ArranqueTest, UnaReglaRotaNombraLaClave) {
    escribir_config("logging:\n  nivel: CHARLATAN\n");
    EXPECT_EQ(ejecutar({}), 1);
    EXPECT_NE(texto_error.find("logging.nivel"), std::string::npos) << texto_error;
}

TEST_F(ArranqueTest, UnaMigracionFallidaMuestraElCuadroYNoConstruyeElContenedor) {
    escribir_config("");
    bool construido = false;
    DependenciasArranque d;
    d.migrar = [](const fs::path&) { throw std::runtime_error("0003_catalogo.sql: near \"CREAT\""); };
    d.crear_container = [&](std::shared_ptr<AppConfig> c, const fs::path& r) {
        construido = true;
        return std::make_unique<Container>(std::move(c), r);
    };
    EXPECT_EQ(ejecutar(std::move(d)), 1);
    EXPECT_FALSE(construido);
    // The fixed text is followed by the exception's what(). The \\t in the literal is a backslash
    // and a t, not a tab.
    EXPECT_EQ(texto_error,
              "Hubo un problema preparando la base de datos y la aplicación no puede arrancar.\n\n"
              "Contactá a soporte de Varnel y adjuntá el archivo logs\\tolvek.log.\n\n"
              "Detalle técnico: 0003_catalogo.sql: near \"CREAT\"");
    // The log already exists at this point, so it is opened before the migration.
    EXPECT_NE(pruebas::leer_archivo(carpeta / "logs/tolvek.log").find("Falló la migración de la base de datos al arrancar"),
              std::string::npos);
}

TEST_F(ArranqueTest, UnFalloAlConstruirElContenedorSeMuestraNoSeEscapa) {
    escribir_config("");
    DependenciasArranque d;
    d.migrar = [](const fs::path&) {};
    // The return type is written out because a body that only throws would be deduced as void.
    d.crear_container = [](std::shared_ptr<AppConfig>, const fs::path&) -> std::unique_ptr<Container> {
        throw std::runtime_error("impresora rota");
    };
    EXPECT_EQ(ejecutar(std::move(d)), 1);
    EXPECT_EQ(texto_error, "impresora rota");
}

TEST_F(ArranqueTest, LaBaseQueMigroSeCierraCuandoElContenedorNoLaToma) {
    escribir_config("");
    // The default migration looks for the migrations folder under the current one, here the
    // test's.
    fs::create_directory_symlink(fs::path(VARNEL_SOURCE_DIR) / "migrations", carpeta / "migrations");
    DependenciasArranque d;  // the default migration
    d.crear_container = [](std::shared_ptr<AppConfig>, const fs::path&) -> std::unique_ptr<Container> {
        throw std::runtime_error("impresora rota");
    };
    EXPECT_EQ(ejecutar(std::move(d)), 1);
    EXPECT_EQ(texto_error, "impresora rota");
    EXPECT_TRUE(fs::exists(carpeta / "tolvek.db"));
    // The last connection closed: SQLite removes the log then.
    EXPECT_FALSE(fs::exists(carpeta / "tolvek.db-wal"));
}

TEST_F(ArranqueTest, ConfigVaciaEnVariableUsaLaRutaPorDefecto) {
    // An empty variable counts as one that isn't set.
    setenv("VARNEL_CONFIG", "", 1);
    EXPECT_EQ(ruta_configuracion(), fs::path("config/config.yaml"));
    unsetenv("VARNEL_CONFIG");
    EXPECT_EQ(ruta_configuracion(), fs::path("config/config.yaml"));
}

TEST(ArranqueBinario, ArrancaEnUnaCarpetaNuevaCreaLaBaseYElLog) {
    pruebas::CarpetaTemporal carpeta;
    fs::create_directories(carpeta / "config");
    fs::copy_file(fs::path(VARNEL_SOURCE_DIR) / "config/config.yaml", carpeta / "config/config.yaml");
    fs::create_directory_symlink(fs::path(VARNEL_SOURCE_DIR) / "migrations", carpeta / "migrations");
    // With no umask at all, so that the modes below are the program's own.
    const std::string comando = "umask 000 && cd '" + carpeta.ruta().string() +
                                "' && env -u VARNEL_CONFIG QT_QPA_PLATFORM=offscreen VARNEL_PRIMER_CUADRO=primer_cuadro timeout 60 '" VARNEL_EJECUTABLE
                                "' > salida.txt 2>&1";
    // timeout ends a hung program after 60 seconds with a nonzero code, so 0 means that it closed
    // by itself. What it printed goes into the failure message.
    ASSERT_EQ(std::system(comando.c_str()), 0) << pruebas::leer_archivo(carpeta / "salida.txt");

    EXPECT_TRUE(fs::exists(carpeta / "primer_cuadro"));  // the first window painted
    // ... with the resident memory at that moment, the file complete under its name.
    const std::string aviso = pruebas::leer_archivo(carpeta / "primer_cuadro");
    // The label "VmRSS: " takes 7 characters, so strtol begins at the number and stops at the
    // first non-digit; without digits it gives 0 and the check fails.
    EXPECT_TRUE(aviso.starts_with("VmRSS: ") && std::strtol(aviso.c_str() + 7, nullptr, 10) > 0) << aviso;
    EXPECT_TRUE(aviso.ends_with("\n")) << aviso;
    EXPECT_FALSE(fs::exists(carpeta / "primer_cuadro.parcial"));
    const std::string log = pruebas::leer_archivo(carpeta / "logs/tolvek.log");
    EXPECT_NE(log.find("Iniciando Varnel..."), std::string::npos) << log;
    EXPECT_NE(log.find("Varnel cerrado (código 0)"), std::string::npos) << log;
    // The shop's data is readable by its owner only.
    const auto modo = [](const fs::path& ruta) { return fs::status(ruta).permissions() & fs::perms::mask; };
    // With umask 000 a file created with mode 0666 would keep it, so 0600 for the files and 0700
    // for the folder must come from the program.
    EXPECT_EQ(modo(carpeta / "tolvek.db"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(modo(carpeta / "logs"), fs::perms::owner_all);
    EXPECT_EQ(modo(carpeta / "logs/tolvek.log"), fs::perms::owner_read | fs::perms::owner_write);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((carpeta / "tolvek.db").c_str(), &db), SQLITE_OK);
    // Gives -1 when the query can't be prepared or has no row, so an error isn't taken for a count
    // of 0, which is the value expected for usuarios. sqlite3_finalize accepts the null statement
    // that a failed prepare leaves.
    auto contar = [db](const char* sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    };
    EXPECT_GT(contar("SELECT count(*) FROM esquema_migraciones"), 0);
    EXPECT_EQ(contar("SELECT count(*) FROM roles"), 3);  // seeded
    EXPECT_EQ(contar("SELECT count(*) FROM denominaciones"), 14);
    EXPECT_EQ(contar("SELECT count(*) FROM usuarios"), 0);  // the first run is shown
    sqlite3_close(db);
}

}  // namespace
}  // namespace varnel
