// One program per data base file: a second process is refused whatever path it names the file
// by, and the lock goes with the process that held it, even when it is killed.
#include "infrastructure/persistence/bloqueo_instancia.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "domain/exceptions/errores.h"
#include "support/carpeta_temporal.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

// A process of its own that takes the lock of `ruta`, says so down a pipe and waits to be killed.
pid_t proceso_con_el_bloqueo(const fs::path& ruta) {
    int tubo[2];
    if (pipe(tubo) != 0) return -1;
    const pid_t hijo = fork();
    if (hijo == 0) {
        close(tubo[0]);
        try {
            auto bloqueo = BloqueoInstancia::tomar(ruta);
            const char listo = bloqueo->tomado() ? 'x' : '-';
            if (write(tubo[1], &listo, 1) != 1) _exit(2);
            for (;;) pause();
        } catch (...) {
            _exit(1);
        }
    }
    close(tubo[1]);
    char listo = 0;
    const bool tomado = read(tubo[0], &listo, 1) == 1 && listo == 'x';
    close(tubo[0]);
    if (!tomado && hijo > 0) {
        kill(hijo, SIGKILL);
        waitpid(hijo, nullptr, 0);
        return -1;
    }
    return hijo;
}

// Another process's try at the lock of `ruta`: 0 taken, 3 refused with the user's message.
int intento_de_otro_proceso(const fs::path& ruta) {
    const pid_t hijo = fork();
    if (hijo == 0) {
        try {
            _exit(BloqueoInstancia::tomar(ruta)->tomado() ? 0 : 1);
        } catch (const DomainError& e) {
            _exit(std::string(e.what()).starts_with("Varnel ya está abierto") ? 3 : 4);
        } catch (...) {
            _exit(5);
        }
    }
    int estado = 0;
    waitpid(hijo, &estado, 0);
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

struct Carpetas {
    pruebas::CarpetaTemporal carpeta;
    fs::path real = carpeta / "datos" / "tolvek.db";
    Carpetas() {
        fs::create_directories(carpeta / "datos");
        fs::create_directories(carpeta / "otra");
        fs::create_symlink(real, carpeta / "otra" / "enlace.db");
        fs::create_directory_symlink(carpeta / "datos", carpeta / "datos_enlazados");
    }
    // Every other path to the same file.
    std::vector<fs::path> otras_rutas() const {
        return {real, carpeta / "otra" / "enlace.db", carpeta / "otra" / ".." / "datos" / "tolvek.db",
                carpeta / "datos_enlazados" / "tolvek.db"};
    }
};

TEST(BloqueoInstancia, OtroProcesoEsRechazadoPorCualquierRutaAlMismoArchivoHastaQueElPrimeroMuere) {
    Carpetas c;
    for (bool existe : {false, true}) {
        SCOPED_TRACE(existe ? "con la base creada" : "antes de crear la base");
        if (existe) std::ofstream(c.real) << "";
        const pid_t primero = proceso_con_el_bloqueo(c.carpeta / "datos_enlazados" / "tolvek.db");
        ASSERT_GT(primero, 0);
        for (const fs::path& ruta : c.otras_rutas()) {
            try {
                BloqueoInstancia::tomar(ruta);
                ADD_FAILURE() << "tomado por " << ruta;
            } catch (const DomainError& e) {
                EXPECT_EQ(std::string(e.what()), "Varnel ya está abierto con la base de datos '" +
                                                     fs::weakly_canonical(c.real).string() +
                                                     "'. Usá esa ventana, o cerrala antes de volver a abrir el "
                                                     "programa.")
                    << ruta;
            }
        }
        // Killed, it holds nothing any more.
        kill(primero, SIGKILL);
        waitpid(primero, nullptr, 0);
        for (const fs::path& ruta : c.otras_rutas()) EXPECT_TRUE(BloqueoInstancia::tomar(ruta)->tomado()) << ruta;
    }
    EXPECT_EQ(BloqueoInstancia::archivo_de(c.carpeta / "otra" / "enlace.db"),
              fs::canonical(c.carpeta / "datos") / "tolvek.db-instancia.lock");
}

TEST(BloqueoInstancia, SeSueltaAlDestruirseOAntesDeLanzarOtroProceso) {
    Carpetas c;
    {
        auto bloqueo = BloqueoInstancia::tomar(c.real);
        ASSERT_TRUE(bloqueo->tomado());
        EXPECT_EQ(intento_de_otro_proceso(c.carpeta / "otra" / "enlace.db"), 3);
    }
    EXPECT_EQ(intento_de_otro_proceso(c.real), 0);

    auto bloqueo = BloqueoInstancia::tomar(c.real);
    EXPECT_EQ(intento_de_otro_proceso(c.real), 3);
    // As a relaunch does: the new process may take it while this one is still ending.
    BloqueoInstancia::soltar_todos();
    EXPECT_FALSE(bloqueo->tomado());
    EXPECT_EQ(intento_de_otro_proceso(c.real), 0);
}

TEST(BloqueoInstancia, SinCarpetaDondeCrearloNoSeTomaYLaBaseDiceQueFalta) {
    pruebas::CarpetaTemporal carpeta;
    // The data base's own opening then says what is wrong with the folder.
    EXPECT_FALSE(BloqueoInstancia::tomar(carpeta / "no_existe" / "tolvek.db")->tomado());
}

}  // namespace
}  // namespace varnel
