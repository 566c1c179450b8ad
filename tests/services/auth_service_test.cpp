/*
 * Tests the login against stored users, with a password checker that counts its calls before doing
 * the real check. The count shows which refusals happen before the hash is looked at, something
 * the shared error message does not reveal.
 */
#include "services/auth_service.h"

#include <gtest/gtest.h>

#include "domain/exceptions/errores.h"
#include "support/mensaje_de.h"
#include "support/usuarios_de_prueba.h"

namespace varnel {
namespace {

class AuthServiceTest : public ::testing::Test {
protected:
    AuthServiceTest()
        : auth(base.usuarios, [this](std::string_view password, std::string_view hash) {
              // Runs only when a login reaches the password check, long after construction, so
              // capturing this here is fine.
              ++verificaciones;
              return verificar_password(password, hash);
          }) {
        rol = base.crear_rol("Cajero");
        ana = base.crear_usuario("ana", " clave 1 ", rol);
        base.crear_usuario("beto", "clave", rol, /*activo=*/false);
        Usuario roto = base.crear_usuario("carla", "clave", rol);
        // Replaces a good hash with text that cannot be parsed, to show that it ends as an
        // ordinary refusal.
        roto.password_hash = "no es un hash";
        base.usuarios.guardar(roto);
        base.ctx->commit();
    }

    pruebas::BaseConUsuarios base;
    int verificaciones = 0;
    AuthService auth;
    int64_t rol = 0;
    Usuario ana;
};

TEST_F(AuthServiceTest, CredencialesCorrectasDevuelvenElUsuario) {
    const Usuario u = auth.login("ana", " clave 1 ");
    EXPECT_EQ(u, ana);
}

// Unknown user, inactive user and wrong password must read the same, so the message does not tell
// whether an account exists.
TEST_F(AuthServiceTest, TodoRechazoDaElMismoMensaje) {
    struct Caso {
        const char* username;
        const char* password;
        int verificaciones;  // whether the hash was checked at all
    } casos[] = {
        {"ana", "clave 1", 1},     // password taken as typed: blanks matter
        {"ana", "otra", 1},        //
        {"Ana", " clave 1 ", 0},   // user name is exact
        {" ana", " clave 1 ", 0},  // no trimming in the service
        {"nadie", "clave", 0},     //
        {"beto", "clave", 0},      // inactive: password not checked
        {"carla", "clave", 1},     // stored hash that cannot be verified
        {"", "", 0},
    };
    for (const auto& c : casos) {
        // Reset for each case, since the counter belongs to the fixture and would add up.
        verificaciones = 0;
        EXPECT_EQ(test::mensaje_de<CredencialesInvalidasError>([&] { auth.login(c.username, c.password); }),
                  "Usuario o contraseña incorrectos")
            << c.username << "/" << c.password;
        EXPECT_EQ(verificaciones, c.verificaciones) << c.username;
    }
}

}  // namespace
}  // namespace varnel
