/*
 * Checks how logging settings given as text become a level, a size limit and a retention, and what
 * the configured logger then leaves on disk. The parsing tests and the file name test touch no
 * files. The rest call configurar_logging on a folder inside a temporary one, write through the
 * project's helpers or spdlog itself, and read the files back. They share spdlog's process-wide
 * default logger, so the fixture replaces it after each test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "domain/exceptions/errores.h"
#include "infrastructure/logging/configurar_logging.h"
#include "infrastructure/logging/sink_archivo_rotativo.h"
#include "log/log.h"
#include "support/carpeta_temporal.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;

// The defaults are valid values, so a test can vary one setting alone: ajustes("INFO", "10") keeps
// a good level and retention, and a rejection can only come from the rotation text.
LoggingConfig ajustes(std::string nivel, std::string rotacion = "10 MB", std::string retencion = "90 days") {
    return LoggingConfig{std::move(nivel), std::move(rotacion), std::move(retencion)};
}

// A file that cannot be opened gives an empty vector rather than an error, so a missing log shows
// up in the callers as a wrong line count.
std::vector<std::string> lineas_de(const std::filesystem::path& archivo) {
    std::ifstream f(archivo);
    std::vector<std::string> lineas;
    for (std::string l; std::getline(f, l);) {
        lineas.push_back(l);
    }
    return lineas;
}

// Picks up the active file as well as the rotated ones. The iterator doesn't enter subfolders,
// throws if the folder is missing and has no fixed order, so callers must not rely on which file
// comes first.
std::vector<std::filesystem::path> archivos_de_log(const std::filesystem::path& carpeta) {
    std::vector<std::filesystem::path> v;
    for (const auto& e : std::filesystem::directory_iterator(carpeta)) {
        const std::string n = e.path().filename().string();
        if (n.starts_with("tolvek") && n.ends_with(".log")) {
            v.push_back(e.path());
        }
    }
    return v;
}

class LoggingTest : public ::testing::Test {
protected:
    pruebas::CarpetaTemporal carpeta;
    // Must stay below carpeta, which its initializer uses. The fixture creates neither "logs" nor
    // "sub", so most tests also depend on configurar_logging creating nested folders.
    std::filesystem::path logs = carpeta / "logs" / "sub";

    // Runs before the fixture's members are destroyed, so the logger writing into carpeta is
    // replaced while the folder object still exists. Without the swap, whatever logs next in this
    // process would still go to this test's files.
    void TearDown() override {
        spdlog::set_default_logger(
            std::make_shared<spdlog::logger>("", std::make_shared<spdlog::sinks::null_sink_mt>()));
    }
};

TEST(InterpretarLogging, TextosQueSeEntienden) {
    struct Caso {
        LoggingConfig config;
        spdlog::level::level_enum nivel;
        uintmax_t bytes;
        std::chrono::seconds retencion;
    };
    // Sizes in KB, MB and GB are decimal and KiB is binary: "1.5 KB" gives 1500 bytes but "1 KiB"
    // gives 1024. Level names ignore case, units may be English or Spanish, and spaces around the
    // text are accepted. "2 weeks" becomes 14 * 24h.
    const std::vector<Caso> casos = {
        {ajustes("INFO"), spdlog::level::info, 10'000'000, 90 * 24h},
        {ajustes("warning", "1.5 KB", "2 weeks"), spdlog::level::warn, 1500, 14 * 24h},
        {ajustes("DEBUG", "1 KiB", "12 horas"), spdlog::level::debug, 1024, 12h},
        {ajustes("Error", "500 B", "1 día"), spdlog::level::err, 500, 24h},
        {ajustes("ERROR", " 2 GB ", "30 minutes"), spdlog::level::err, 2'000'000'000, 30min},
    };
    for (const auto& c : casos) {
        const AjustesLogging a = interpretar_logging(c.config);
        EXPECT_EQ(a.nivel, c.nivel) << c.config.nivel;
        EXPECT_EQ(a.rotacion_bytes, c.bytes) << c.config.rotacion;
        EXPECT_EQ(a.retencion, c.retencion) << c.config.retencion;
    }
}

TEST(InterpretarLogging, UnTextoQueNoSeEntiendeNombraLaClave) {
    struct Caso {
        LoggingConfig config;
        const char* clave;
    };
    // Each row spoils one setting and leaves the others valid, so the key in the message must be
    // the spoiled one. A number without a unit, a unit without a number and a zero amount are all
    // refused. Fractions are accepted for sizes, as in "1.5 KB" above, but not for retention: "1.5
    // days" fails.
    const std::vector<Caso> casos = {
        {ajustes("VERBOSE"), "logging.nivel"},         {ajustes(""), "logging.nivel"},
        {ajustes("INFO", "10"), "logging.rotacion"},   {ajustes("INFO", "MB"), "logging.rotacion"},
        {ajustes("INFO", "diez MB"), "logging.rotacion"}, {ajustes("INFO", "10 parsecs"), "logging.rotacion"},
        {ajustes("INFO", "0 MB"), "logging.rotacion"}, {ajustes("INFO", "1.2.3 MB"), "logging.rotacion"},
        {ajustes("INFO", "10 MB", "forever"), "logging.retencion"},
        {ajustes("INFO", "10 MB", "90"), "logging.retencion"},
        {ajustes("INFO", "10 MB", "1.5 days"), "logging.retencion"},
        {ajustes("INFO", "10 MB", "0 days"), "logging.retencion"},
    };
    for (const auto& c : casos) {
        const std::string m = test::mensaje_de<DatosInvalidosError>([&] { interpretar_logging(c.config); });
        // Only the start of the message is compared, so the wording after the key can change
        // without breaking the test.
        EXPECT_TRUE(m.starts_with(c.clave)) << m;
    }
}

TEST_F(LoggingTest, CadaLineaLlevaHoraNivelOrigenYMensaje) {
    configurar_logging(ajustes("DEBUG"), logs, false);
    // Holds the line number of the log_info call, which must stay on the very next line. Putting
    // anything between the two, even a comment, makes the origin check below fail.
    const int linea = __LINE__ + 1;
    log_info("Login exitoso: {} ({})", "ana", 3);
    log_debug("detalle {}", 1);
    // A direct spdlog call has to reach the same file, which works only if configurar_logging
    // installs its logger as spdlog's default.
    spdlog::warn("directo por spdlog {}", 2);
    try {
        // The second argument carries the inner cause. log_excepcion is expected to append both
        // texts to its own message, as "[excepción: fallo arriba; causa: fallo abajo]", on a
        // single line.
        throw DatosInvalidosError("fallo arriba", std::make_exception_ptr(std::runtime_error("fallo abajo")));
    } catch (const std::exception& e) {
        log_excepcion(e, "No se pudo {}", "guardar");
    }

    // Nothing flushes the logger before this read, so a line has to be in the file by the time its
    // log call returns.
    const auto lineas = lineas_de(logs / "tolvek.log");
    ASSERT_EQ(lineas.size(), 4u);
    // The level is padded to eight characters, so "info" is followed by four spaces and then the
    // separator. Group 1 captures the source line, and the loose part before TestBody leaves room
    // for a qualified function name.
    const std::regex forma(
        R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \| info     \| configurar_logging_test\.cpp:)"
        R"(.*TestBody:(\d+) \| Login exitoso: ana \(3\)$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lineas[0], m, forma)) << lineas[0];
    EXPECT_EQ(std::stoi(m[1]), linea);
    EXPECT_NE(lineas[1].find("| debug    |"), std::string::npos);
    EXPECT_NE(lineas[2].find("| warning  |"), std::string::npos);
    EXPECT_NE(lineas[3].find("| error    |"), std::string::npos);
    EXPECT_NE(lineas[3].find("No se pudo guardar [excepción: fallo arriba; causa: fallo abajo]"), std::string::npos)
        << lineas[3];
}

TEST_F(LoggingTest, ConNivelWarningLaInformacionNoSeEscribe) {
    configurar_logging(ajustes("WARNING"), logs, false);
    log_info("Iniciando Varnel...");
    log_warning("aviso");
    const auto lineas = lineas_de(logs / "tolvek.log");
    // The exact count is what shows that the info line was dropped; finding the warning alone
    // would not.
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_NE(lineas[0].find("aviso"), std::string::npos);
}

TEST_F(LoggingTest, UnaConfiguracionRechazadaNoTocaElLogActual) {
    configurar_logging(ajustes("INFO"), logs, false);
    // "grande" has no number or unit, so the settings are rejected. That has to happen before the
    // new folder is created or the default logger replaced, as the next checks show.
    EXPECT_THROW(configurar_logging(ajustes("INFO", "grande"), carpeta / "otra", false), DatosInvalidosError);
    EXPECT_FALSE(std::filesystem::exists(carpeta / "otra"));
    log_info("sigue");
    EXPECT_EQ(lineas_de(logs / "tolvek.log").size(), 1u);
}

TEST_F(LoggingTest, RotaAlLlegarAlTamanoConservandoPrefijoYExtension) {
    // 2 KB is 2000 bytes. The message text alone takes more than 50 bytes, so 100 lines pass 5000
    // bytes and need at least three files.
    configurar_logging(ajustes("INFO", "2 KB"), logs, false);
    for (int i = 0; i < 100; ++i) {
        log_info("línea número {} con algo de relleno para llenar el archivo", i);
    }
    const auto archivos = archivos_de_log(logs);
    ASSERT_GE(archivos.size(), 3u);
    size_t total = 0;
    for (const auto& a : archivos) {
        const std::string nombre = a.filename().string();
        EXPECT_TRUE(nombre == "tolvek.log" || std::regex_match(nombre, std::regex(R"(tolvek\.\d{4}-\d{2}-\d{2}_.+\.log)")))
            << nombre;
        // The limit covers the line being written too: rotation has to come before a write that
        // would pass 2000 bytes, not after it.
        EXPECT_LE(std::filesystem::file_size(a), 2000u) << nombre;
        total += lineas_de(a).size();
    }
    // Adding up the lines of all the files shows that rotating neither loses nor repeats one.
    EXPECT_EQ(total, 100u);
    EXPECT_TRUE(std::filesystem::exists(logs / "tolvek.log"));
}

TEST_F(LoggingTest, BorraLosRotadosMasViejosQueLaRetencionAlArrancarYAlRotar) {
    std::filesystem::create_directories(logs);
    const auto ahora = std::filesystem::file_time_type::clock::now();
    // The temporary stream closes at the end of its statement, before the time is set. Were it
    // still open, a later flush could replace the backdated time with the current one.
    const auto crear = [&](const std::string& nombre, std::chrono::hours antiguedad) {
        std::ofstream(logs / nombre) << "x\n";
        std::filesystem::last_write_time(logs / nombre, ahora - antiguedad);
    };
    // 91 and 89 days sit on either side of the 90-day limit. The last two files are far older but
    // must survive, because one lacks the "tolvek." prefix and the other the ".log" extension.
    crear("tolvek.2020-01-01_00-00-00_000000.log", 91 * 24h);
    crear("tolvek.reciente.log", 89 * 24h);
    crear("otro.log", 200 * 24h);
    crear("tolvek.viejo.txt", 200 * 24h);

    configurar_logging(ajustes("INFO", "1 KB", "90 days"), logs, false);
    EXPECT_FALSE(std::filesystem::exists(logs / "tolvek.2020-01-01_00-00-00_000000.log"));
    EXPECT_TRUE(std::filesystem::exists(logs / "tolvek.reciente.log"));
    EXPECT_TRUE(std::filesystem::exists(logs / "otro.log"));
    EXPECT_TRUE(std::filesystem::exists(logs / "tolvek.viejo.txt"));

    // Aged while the program runs: gone at the next rotation.
    std::filesystem::last_write_time(logs / "tolvek.reciente.log", ahora - 100 * 24h);
    // The timestamp and the padded level already take 31 bytes a line, so 40 lines pass the
    // 1000-byte limit and force at least one rotation. The file deleted there has no date in its
    // name, so its age comes from the modification time.
    for (int i = 0; i < 40; ++i) {
        log_info("relleno {} ..............................................", i);
    }
    EXPECT_FALSE(std::filesystem::exists(logs / "tolvek.reciente.log"));
}

TEST_F(LoggingTest, OchoHilosALaVezNuncaMezclanLineas) {
    configurar_logging(ajustes("INFO", "64 KB"), logs, false);
    constexpr int HILOS = 8;
    constexpr int POR_HILO = 1000;
    std::vector<std::thread> hilos;
    for (int h = 0; h < HILOS; ++h) {
        hilos.emplace_back([h] {
            for (int i = 0; i < POR_HILO; ++i) {
                // The filler depends on the thread and the index: h=2 with i=57 gives 47 letters
                // "c". A line mixed with another thread's would show a wrong letter or length.
                log_info("hilo={} i={} {}", h, i, std::string(40 + (i % 50), static_cast<char>('a' + h)));
            }
        });
    }
    for (auto& t : hilos) {
        t.join();
    }
    // The pattern only finds the fields, since its last group would accept a mix of letters. The
    // comparison with the rebuilt filler below is the strict check.
    const std::regex forma(R"(^.* \| info     \| .* \| hilo=(\d) i=(\d+) ([a-h])+$)");
    std::set<std::pair<int, int>> vistas;
    for (const auto& archivo : archivos_de_log(logs)) {
        for (const auto& l : lineas_de(archivo)) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(l, m, forma)) << l;
            const int h = std::stoi(m[1]);
            const int i = std::stoi(m[2]);
            const std::string relleno = l.substr(l.rfind(' ') + 1);
            ASSERT_EQ(relleno, std::string(40 + (i % 50), static_cast<char>('a' + h))) << l;
            // emplace reports false for a pair already seen, so a duplicate fails here. Together
            // with the final count of 8000 pairs, this proves that each line was written exactly
            // once.
            EXPECT_TRUE(vistas.emplace(h, i).second) << l;
        }
    }
    EXPECT_EQ(vistas.size(), static_cast<size_t>(HILOS * POR_HILO));
    // More than one file means that rotation took place while the threads were writing, which is
    // the case under test. With at least 40 bytes of filler a line, 8000 lines go far beyond 64
    // KB.
    EXPECT_GT(archivos_de_log(logs).size(), 1u);
}

TEST_F(LoggingTest, UnaEscrituraQueFallaNoDetieneAlQueLogueo) {
    configurar_logging(ajustes("INFO", "1 KB"), logs, false);
    log_info("antes");
    std::filesystem::remove_all(logs);  // rotation and reopening now fail
    // Both routes are tried, the project's helper and spdlog directly, since a failing sink must
    // not throw into the caller through either.
    EXPECT_NO_THROW({
        for (int i = 0; i < 50; ++i) {
            log_info("sin carpeta {} ..........................................", i);
            spdlog::error("directo {}", i);
        }
    });
}

TEST(SinkArchivoRotativo, ReconoceSoloLosRotadosDelPrograma) {
    // A rotated name needs some text between "tolvek." and ".log". The active file has none and
    // doesn't count, and neither does "tolvek..log", where that part is empty.
    EXPECT_TRUE(SinkArchivoRotativo::es_rotado("tolvek.2024-01-01_10-00-00_000001.log"));
    EXPECT_FALSE(SinkArchivoRotativo::es_rotado("tolvek.log"));
    EXPECT_FALSE(SinkArchivoRotativo::es_rotado("tolvek..log"));
    EXPECT_FALSE(SinkArchivoRotativo::es_rotado("tolvekx.log"));
    EXPECT_FALSE(SinkArchivoRotativo::es_rotado("tolvek.2024.txt"));
}

}  // namespace
}  // namespace varnel
