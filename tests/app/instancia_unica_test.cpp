// A second start on a data base that a running program already uses shows why in a box and
// ends without touching anything; once that program is gone, even killed, the start goes on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "arranque.h"
#include "container.h"
#include "support/carpeta_temporal.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program itself, started in `carpeta` on its default configuration and left at its first
// screen until killed. Answers once it holds the data base (its log says it started).
pid_t arrancar_programa(const fs::path& carpeta) {
    fs::create_directories(carpeta / "config");
    fs::copy_file(fs::path(VARNEL_SOURCE_DIR) / "config/config.yaml", carpeta / "config/config.yaml");
    fs::create_directory_symlink(fs::path(VARNEL_SOURCE_DIR) / "migrations", carpeta / "migrations");
    const pid_t hijo = fork();
    if (hijo == 0) {
        if (chdir(carpeta.c_str()) != 0) _exit(127);
        unsetenv("VARNEL_CONFIG");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const int salida = ::open("salida.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(salida, STDOUT_FILENO);
        dup2(salida, STDERR_FILENO);
        execl(VARNEL_EJECUTABLE, VARNEL_EJECUTABLE, static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto limite = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < limite) {
        if (pruebas::leer_archivo(carpeta / "logs/tolvek.log").find("Iniciando Varnel...") != std::string::npos)
            return hijo;
        if (waitpid(hijo, nullptr, WNOHANG) == hijo) return -1;
        std::this_thread::sleep_for(20ms);
    }
    kill(hijo, SIGKILL);
    waitpid(hijo, nullptr, 0);
    return -1;
}

// A start in this process, from `carpeta`, whose configuration names the data base `ruta_db`;
// what it would show and what it reached are noted.
struct SegundoArranque {
    pruebas::CarpetaTemporal carpeta;
    std::string titulo, texto;
    bool migro = false;
    bool construyo = false;

    int ejecutar(const fs::path& ruta_db) {
        fs::create_directories(carpeta / "config");
        std::ofstream(carpeta / "config/config.yaml") << "database:\n  ruta: \"" << ruta_db.string() << "\"\n";
        const fs::path antes = fs::current_path();
        fs::current_path(carpeta.ruta());
        setenv("VARNEL_CONFIG", (carpeta / "config/config.yaml").c_str(), 1);
        DependenciasArranque d;
        d.mostrar_error = [this](const QString& t, const QString& x) {
            titulo = t.toStdString();
            texto = x.toStdString();
        };
        d.migrar = [this](const fs::path&) { migro = true; };
        d.crear_container = [this](std::shared_ptr<AppConfig>, const fs::path&) -> std::unique_ptr<Container> {
            construyo = true;
            throw std::runtime_error("sin contenedor en esta prueba");
        };
        std::string programa = (carpeta / "varnel").string();
        char* argv[] = {programa.data(), nullptr};
        const int codigo = ejecutar_varnel(1, argv, std::move(d));
        fs::current_path(antes);
        unsetenv("VARNEL_CONFIG");
        return codigo;
    }
};

TEST(InstanciaUnica, UnSegundoArranqueSobreLaMismaBaseAvisaYTerminaSinTocarNada) {
    pruebas::CarpetaTemporal tienda;
    fs::create_directories(tienda / "otra");
    fs::create_symlink(tienda / "tolvek.db", tienda / "otra" / "enlace.db");
    const pid_t primero = arrancar_programa(tienda.ruta());
    ASSERT_GT(primero, 0) << pruebas::leer_archivo(tienda / "salida.txt");

    const std::string real = fs::weakly_canonical(tienda / "tolvek.db").string();
    for (const fs::path& ruta : {tienda / "tolvek.db", tienda / "otra" / "enlace.db",
                                 tienda / "otra" / ".." / "tolvek.db"}) {
        SCOPED_TRACE(ruta.string());
        SegundoArranque segundo;
        EXPECT_EQ(segundo.ejecutar(ruta), 1);
        EXPECT_EQ(segundo.titulo, "No se pudo iniciar Varnel");
        EXPECT_EQ(segundo.texto, "Varnel ya está abierto con la base de datos '" + real +
                                     "'. Usá esa ventana, o cerrala antes de volver a abrir el programa.");
        // Neither migrated nor built; not even its own log was started.
        EXPECT_FALSE(segundo.migro);
        EXPECT_FALSE(segundo.construyo);
        EXPECT_FALSE(fs::exists(segundo.carpeta / "logs"));
    }
    // The running program's log heard nothing of them.
    const std::string log = pruebas::leer_archivo(tienda / "logs/tolvek.log");
    EXPECT_EQ(log.find("Iniciando Varnel..."), log.rfind("Iniciando Varnel...")) << log;

    // Killed, the running program leaves the data base to the next start.
    kill(primero, SIGKILL);
    waitpid(primero, nullptr, 0);
    SegundoArranque despues;
    EXPECT_EQ(despues.ejecutar(tienda / "otra" / "enlace.db"), 1);  // the container this test refuses
    EXPECT_TRUE(despues.migro);
    EXPECT_TRUE(despues.construyo);
    EXPECT_EQ(despues.texto, "sin contenedor en esta prueba");
}

}  // namespace
}  // namespace varnel
