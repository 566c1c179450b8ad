/*
 * Checks ProteccionDatos against real key files: the protect and unprotect round trip, the key's
 * size and permissions, and the inputs that must come back as absent. The fixture points at a key
 * that does not exist yet, and protecting a text creates it, whereas unprotecting must not.
 * Further tests cover a blocked path, a damaged key, threads racing to create the key, and the
 * default key locations.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "infrastructure/security/proteccion_datos.h"
#include "support/carpeta_temporal.h"

namespace varnel {
namespace {

class ProteccionDatosTest : public ::testing::Test {
protected:
    pruebas::CarpetaTemporal carpeta;
    // Depends on carpeta being declared first, since members are initialised in declaration order.
    // The config subfolder does not exist at this point, so creating the key also has to create
    // its folder.
    std::filesystem::path clave = carpeta / "config" / "proteccion_maquina.key";
    ProteccionDatos proteccion{AlcanceProteccion::MAQUINA, clave};
};

TEST_F(ProteccionDatosTest, ProtegeYRecuperaConPrefijoYClavePrivadaDe32Bytes) {
    for (const std::string claro : {"APP_USR-1234-token", "", "contraseña ñandú €"}) {
        const std::string protegido = proteccion.proteger(claro);
        EXPECT_TRUE(ProteccionDatos::es_protegido(protegido));
        // An empty string is found at position 0 of any text, which would fail this check, so the
        // empty case searches for a control character instead.
        EXPECT_EQ(protegido.find(claro.empty() ? "\x01" : claro), std::string::npos);
        EXPECT_EQ(proteccion.desproteger(protegido), claro);
    }
    // A random nonce: the same text never gives the same protected text.
    EXPECT_NE(proteccion.proteger("abc"), proteccion.proteger("abc"));

    struct stat info {};
    ASSERT_EQ(::stat(clave.c_str(), &info), 0);
    // Only the owner may read or write the key file; the mask drops the file type bits that
    // st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0600);
    EXPECT_EQ(info.st_size, 32);
}

TEST_F(ProteccionDatosTest, OtraInstanciaConElMismoArchivoUsaLaMismaClave) {
    const std::string protegido = proteccion.proteger("secreto");
    const ProteccionDatos otra(AlcanceProteccion::MAQUINA, clave);
    EXPECT_EQ(otra.desproteger(protegido), "secreto");
}

TEST_F(ProteccionDatosTest, LoQueNoDescifraCuentaComoAusente) {
    const std::string protegido = proteccion.proteger("secreto");
    std::string alterado = protegido;
    alterado[alterado.size() - 3] = alterado[alterado.size() - 3] == 'A' ? 'B' : 'A';

    const ProteccionDatos otra_clave(AlcanceProteccion::MAQUINA, carpeta / "otra.key");
    // Makes sure this second instance has a usable key of its own, so that its failure below comes
    // from a different key and not from a missing one.
    ASSERT_TRUE(otra_clave.disponible());
    // Same key file but another scope: the scope takes part in the protection, so sharing the key
    // is not enough to read the text.
    const ProteccionDatos otro_alcance(AlcanceProteccion::USUARIO, clave);

    EXPECT_EQ(proteccion.desproteger(alterado), std::nullopt);
    EXPECT_EQ(proteccion.desproteger(std::string(ProteccionDatos::PREFIJO) + "no es base64!"), std::nullopt);
    // Four base64 characters carry just three bytes, which decode correctly but are too short to
    // be a protected text.
    EXPECT_EQ(proteccion.desproteger(std::string(ProteccionDatos::PREFIJO) + "QUJD"), std::nullopt);
    EXPECT_EQ(proteccion.desproteger("secreto"), std::nullopt);
    EXPECT_EQ(otra_clave.desproteger(protegido), std::nullopt);
    EXPECT_EQ(otro_alcance.desproteger(protegido), std::nullopt);
}

TEST_F(ProteccionDatosTest, DesprotegerNuncaCreaLaClave) {
    // The input has the right prefix and well-formed base64, yet looking for the key must not
    // create it as a side effect.
    EXPECT_EQ(proteccion.desproteger(std::string(ProteccionDatos::PREFIJO) + "QUJDRA=="), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(clave));
}

TEST_F(ProteccionDatosTest, SinLugarParaLaClaveNoEstaDisponible) {
    std::ofstream(carpeta / "archivo") << "x";
    const ProteccionDatos imposible(AlcanceProteccion::MAQUINA, carpeta / "archivo" / "clave.key");
    EXPECT_FALSE(imposible.disponible());
    EXPECT_THROW(imposible.proteger("x"), std::runtime_error);
}

TEST_F(ProteccionDatosTest, UnaClaveDanadaNoSeUsaNiSeReemplaza) {
    std::filesystem::create_directories(clave.parent_path());
    std::ofstream(clave) << "corta";
    EXPECT_FALSE(proteccion.disponible());
    // The five bytes written above are still there: a key of the wrong length is refused, not
    // regenerated, because a new key would make texts protected with the old one unreadable.
    EXPECT_EQ(std::filesystem::file_size(clave), 5u);
}

TEST_F(ProteccionDatosTest, VariosHilosCreandoLaClaveALaVezComparten) {
    // Sized before the threads start, so each one writes its own element and the vector is not
    // reallocated under them.
    std::vector<std::string> protegidos(8);
    std::vector<std::thread> hilos;
    for (size_t i = 0; i < protegidos.size(); ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        hilos.emplace_back([&, i] {
            const ProteccionDatos propia(AlcanceProteccion::MAQUINA, clave);
            protegidos[i] = propia.proteger("s" + std::to_string(i));
        });
    }
    for (auto& h : hilos) {
        h.join();
    }
    for (size_t i = 0; i < protegidos.size(); ++i) {
        // The fixture's own instance reads the eight texts, which works only if the racing threads
        // all ended up with one key.
        EXPECT_EQ(proteccion.desproteger(protegidos[i]), "s" + std::to_string(i));
    }
}

TEST(ProteccionDatosRutas, UsuarioEnLaCarpetaDeConfiguracionYMaquinaJuntoAlArchivo) {
    const char* previo = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string because the setenv calls below may invalidate the pointer that getenv
    // returned.
    const std::string guardado = previo ? previo : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(ProteccionDatos::ruta_clave_usuario(), "/tmp/xdg/varnel/proteccion_usuario.key");
    ::setenv("XDG_CONFIG_HOME", "", 1);
    // With XDG_CONFIG_HOME set but empty, the path falls back to .config under the home folder.
    // The check is skipped where HOME is unset or empty.
    const char* home = std::getenv("HOME");
    if (home && *home) {
        EXPECT_EQ(ProteccionDatos::ruta_clave_usuario(),
                  std::filesystem::path(home) / ".config" / "varnel" / "proteccion_usuario.key");
    }
    // Puts the variable back as it was, telling unset apart from empty, so that later tests in the
    // process see the same environment.
    if (previo) {
        ::setenv("XDG_CONFIG_HOME", guardado.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    EXPECT_EQ(ProteccionDatos::ruta_clave_maquina("config/config.yaml"), "config/proteccion_maquina.key");
    EXPECT_EQ(ProteccionDatos::maquina("/x/config.yaml").alcance(), AlcanceProteccion::MAQUINA);
    EXPECT_EQ(ProteccionDatos::usuario().alcance(), AlcanceProteccion::USUARIO);
}

}  // namespace
}  // namespace varnel
