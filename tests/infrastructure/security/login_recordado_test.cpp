/*
 * Checks that LoginRecordado gives a password back only from text it encrypted itself under the
 * same key file, and yields no value for other input. In the first two tests en() builds the
 * objects, so two file names in one temporary folder act as two accounts with separate keys. The
 * last test blocks the key's location to reach the unavailable state.
 */
#include "infrastructure/security/login_recordado.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/carpeta_temporal.h"

namespace varnel {
namespace {

class LoginRecordadoTest : public ::testing::Test {
protected:
    LoginRecordado en(const char* archivo) {
        return LoginRecordado(ProteccionDatos(AlcanceProteccion::USUARIO, carpeta / archivo));
    }
    pruebas::CarpetaTemporal carpeta;
};

TEST_F(LoginRecordadoTest, IdaYVueltaConTextoNoAscii) {
    const LoginRecordado login = en("usuario.key");
    ASSERT_TRUE(login.recordar_password_disponible());
    const std::string cifrado = login.cifrar("contraseña");
    EXPECT_EQ(cifrado.find("contrase"), std::string::npos);
    EXPECT_NE(login.cifrar("contraseña"), cifrado);  // fresh nonce each time
    EXPECT_EQ(login.descifrar(cifrado), "contraseña");
    EXPECT_EQ(login.descifrar(login.cifrar("")), "");
}

TEST_F(LoginRecordadoTest, LoQueNoSeDescifraDaNada) {
    const LoginRecordado login = en("usuario.key");
    const LoginRecordado otra_cuenta = en("otra.key");
    const std::string cifrado = login.cifrar("secreto");
    std::string alterado = cifrado;
    // Base64 padding takes at most two characters, so the third from the end still belongs to the
    // data. Choosing B when it is already A guarantees that the text differs.
    alterado[alterado.size() - 3] = alterado[alterado.size() - 3] == 'A' ? 'B' : 'A';
    for (const std::string& valor : {std::string("abc"), std::string(""), std::string("secreto"), alterado,
                                     cifrado.substr(0, cifrado.size() - 8), std::string(ProteccionDatos::PREFIJO)})
        EXPECT_EQ(login.descifrar(valor), std::nullopt) << valor;
    EXPECT_EQ(otra_cuenta.descifrar(cifrado), std::nullopt);
}

TEST_F(LoginRecordadoTest, SinClavePosibleNoEstaDisponible) {
    std::ofstream(carpeta / "archivo") << "x";  // a file where the key's folder should be
    // The parent of the key path is a regular file, so no folder or key can be created there.
    // Encrypting then throws, while decrypting still just returns no value.
    const LoginRecordado login(ProteccionDatos(AlcanceProteccion::USUARIO, carpeta / "archivo" / "usuario.key"));
    EXPECT_FALSE(login.recordar_password_disponible());
    EXPECT_THROW(login.cifrar("x"), std::runtime_error);
    EXPECT_EQ(login.descifrar("abc"), std::nullopt);
}

}  // namespace
}  // namespace varnel
