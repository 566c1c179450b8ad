/*
 * Signs in through a real view and a real user store, with time and the event loop replaced. An
 * attempt puts up the loading layer and defers the password check; its result is then shown at
 * once or deferred again until the layer has lasted 600 ms. Deferred actions wait in `pendientes`
 * until `correr` runs them, so a test can look at the screen between steps. Settings and the key
 * for the remembered password outlive each screen, which lets `abrir` stand for coming back to the
 * login.
 */
#include "ui/controllers/acceso/login_controller.h"

#include <gtest/gtest.h>

#include <QTest>
#include <deque>
#include <fstream>
#include <map>

#include "support/carpeta_temporal.h"
#include "support/usuarios_de_prueba.h"

namespace varnel {
namespace {

class LoginControllerTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration: `carpeta` and `base` must stay ahead of
    // `auth`, `settings` and `recordado`, which are built from them.
    LoginControllerTest()
        : auth(base.usuarios,
               [this](std::string_view password, std::string_view hash) {
                   ++verificaciones;
                   // Pretends that the check took this long, which is how a test chooses the time
                   // left of the 600 ms.
                   reloj_ms += demora_verificacion_ms;
                   return verificar_password(password, hash);
               }),
          settings(QString::fromStdString((carpeta / "settings.ini").string()), QSettings::IniFormat),
          recordado(ProteccionDatos(AlcanceProteccion::USUARIO, carpeta / "usuario.key")) {
        rol = base.crear_rol("Cajero");
        base.crear_usuario("ana", "clave 1", rol);
        // The blanks at both ends belong to the password; the trimming test depends on them.
        base.crear_usuario("beto", " con blancos ", rol);
    }

    ~LoginControllerTest() override { cerrar(); }

    void cerrar() {
        // The stored actions come from the controller and the fake `diferir` ignores the context
        // object, so nothing else would drop them. The controller goes before the view because it
        // was given a bare pointer to it.
        pendientes.clear();
        controller.reset();
        view.reset();
    }

    // A new login screen, as after a log-out.
    void abrir(const LoginRecordado* con = nullptr) {
        cerrar();
        view = std::make_unique<LoginView>();
        DependenciasLogin d;
        d.settings = &settings;
        d.recordado = con ? con : &recordado;
        d.reloj_ms = [this] { return reloj_ms; };
        // Keeps the action with its delay instead of starting a timer; nothing runs until a test
        // asks for it.
        d.diferir = [this](int ms, QObject*, std::function<void()> accion) {
            pendientes.push_back({ms, std::move(accion)});
        };
        controller = std::make_unique<LoginController>(view.get(), auth, std::move(d));
        QObject::connect(controller.get(), &LoginController::autenticado,
                         [this](const Usuario& u) { autenticados.push_back(u); });
        view->show();
    }

    void escribir_y_enter(const QString& usuario, const QString& password, bool recordar = false) {
        // The screen may open with remembered values and typed keys would be added to them, so
        // both fields are emptied first. The check box is also set each time, whatever was
        // restored.
        view->campo_usuario()->clear();
        QTest::keyClicks(view->campo_usuario(), usuario);
        view->campo_password()->clear();
        QTest::keyClicks(view->campo_password(), password);
        view->recordar_check()->setChecked(recordar);
        QTest::keyClick(view->campo_password(), Qt::Key_Return);
    }

    // Runs the oldest scheduled action; answers its delay.
    int correr() {
        EXPECT_FALSE(pendientes.empty());
        // ASSERT macros need a function returning void, so an empty queue is recorded as a failure
        // above and answered with -1 before `front` is touched.
        if (pendientes.empty()) return -1;
        auto [ms, accion] = std::move(pendientes.front());
        // Taken off the queue before it runs, because the action may schedule the next one.
        pendientes.pop_front();
        accion();
        return ms;
    }

    // Attempt, check and wait through.
    void ingresar(const QString& usuario, const QString& password, bool recordar) {
        escribir_y_enter(usuario, password, recordar);
        while (!pendientes.empty()) correr();
    }

    std::map<QString, QString> valores_settings() {
        // Flushes pending writes and reads the stored values again, so the snapshot can be
        // compared before and after an attempt.
        settings.sync();
        std::map<QString, QString> v;
        for (const QString& k : settings.allKeys()) v[k] = settings.value(k).toString();
        return v;
    }

    // Both signs are needed: the layer is visible and the button is disabled.
    bool cargando_visible() const { return view->capa_carga()->isVisible() && !view->boton_ingresar()->isEnabled(); }

    pruebas::CarpetaTemporal carpeta;
    pruebas::BaseConUsuarios base;
    int64_t rol = 0;
    // Only the password check moves this clock; running a deferred action does not, whatever its
    // delay.
    int64_t reloj_ms = 1000;
    int demora_verificacion_ms = 5;
    int verificaciones = 0;
    AuthService auth;
    QSettings settings;
    LoginRecordado recordado;
    // Delay in milliseconds and action, oldest first.
    std::deque<std::pair<int, std::function<void()>>> pendientes;
    std::unique_ptr<LoginView> view;
    std::unique_ptr<LoginController> controller;
    std::vector<Usuario> autenticados;
};

TEST_F(LoginControllerTest, IngresoRecordandoLaContrasenaYVueltaAlLogin) {
    abrir();
    escribir_y_enter(QStringLiteral("ana"), QStringLiteral("clave 1"), true);
    EXPECT_TRUE(cargando_visible());
    EXPECT_EQ(verificaciones, 0) << "the check runs on the next turn of the event loop";
    EXPECT_EQ(correr(), 0);
    EXPECT_EQ(verificaciones, 1);

    // Settings are written at once, the signal waits for the minimum time.
    settings.sync();
    EXPECT_EQ(settings.value("login/ultimo_usuario").toString(), QStringLiteral("ana"));
    EXPECT_TRUE(settings.value("login/recordar_password").toBool());
    const QString guardada = settings.value("login/password_guardada").toString();
    // The stored value must not show the password, yet must decrypt to it exactly.
    EXPECT_FALSE(guardada.contains(QStringLiteral("clave")));
    EXPECT_EQ(recordado.descifrar(guardada.toStdString()), "clave 1");
    EXPECT_TRUE(autenticados.empty());

    // The check took 5 ms of the 600, so 595 remain before the signal is sent.
    EXPECT_EQ(correr(), 595);
    ASSERT_EQ(autenticados.size(), 1u);
    EXPECT_EQ(autenticados[0].username, "ana");
    EXPECT_TRUE(controller->cargando());
    EXPECT_TRUE(cargando_visible()) << "stays until the start-up closes the screen";
    EXPECT_TRUE(pendientes.empty());

    abrir();
    EXPECT_EQ(view->campo_usuario()->text(), QStringLiteral("ana"));
    EXPECT_EQ(view->campo_password()->text(), QStringLiteral("clave 1"));
    EXPECT_TRUE(view->recordar_check()->isChecked());
    // With both fields restored nothing is left to type, so the focus starts on the button.
    EXPECT_EQ(view->focusWidget(), view->boton_ingresar());
    QTest::keyClick(view->boton_ingresar(), Qt::Key_Return);  // one Enter signs in
    while (!pendientes.empty()) correr();
    EXPECT_EQ(autenticados.size(), 2u);
}

TEST_F(LoginControllerTest, SinMarcarSoloSeRecuerdaElUsuario) {
    abrir();
    ingresar(QStringLiteral("ana"), QStringLiteral("clave 1"), true);
    abrir();
    // Signing in with the box cleared has to delete the password stored by the earlier login, not
    // just leave it unused.
    view->recordar_check()->setChecked(false);
    QTest::keyClick(view->boton_ingresar(), Qt::Key_Return);
    while (!pendientes.empty()) correr();
    ASSERT_EQ(autenticados.size(), 2u);
    settings.sync();
    EXPECT_FALSE(settings.contains("login/password_guardada"));
    EXPECT_FALSE(settings.value("login/recordar_password").toBool());

    abrir();
    EXPECT_EQ(view->campo_usuario()->text(), QStringLiteral("ana"));
    EXPECT_TRUE(view->campo_password()->text().isEmpty());
    EXPECT_FALSE(view->recordar_check()->isChecked());
    EXPECT_EQ(view->focusWidget(), view->campo_password());
}

TEST_F(LoginControllerTest, UnIntentoFallidoMuestraElErrorYNoTocaLoRecordado) {
    abrir();
    ingresar(QStringLiteral("ana"), QStringLiteral("clave 1"), true);
    abrir();
    const auto antes = valores_settings();
    // A wrong password, an unknown user and a user name in other case give the same message, so
    // the screen does not tell which part was wrong. Each attempt leaves the box cleared, yet the
    // remembered values must survive, since only a successful login may change them.
    for (const auto& [usuario, password] : {std::pair{"ana", "clave"}, std::pair{"nadie", "clave 1"},
                                            std::pair{"ANA", "clave 1"}}) {
        escribir_y_enter(QString::fromUtf8(usuario), QString::fromUtf8(password), false);
        EXPECT_EQ(correr(), 0);
        // The check has already failed here, but the error waits for the second action, as a
        // success would.
        EXPECT_TRUE(view->linea_error()->text().isEmpty());
        EXPECT_GT(correr(), 0);
        EXPECT_EQ(view->linea_error()->text(), QStringLiteral("Usuario o contraseña incorrectos")) << usuario;
        EXPECT_TRUE(view->campo_password()->text().isEmpty());
        EXPECT_EQ(view->focusWidget(), view->campo_password());
        EXPECT_FALSE(controller->cargando());
        EXPECT_FALSE(view->capa_carga()->isVisible());
        EXPECT_TRUE(view->boton_ingresar()->isEnabled());
    }
    EXPECT_EQ(valores_settings(), antes);
    // The one entry is the successful login at the start.
    EXPECT_EQ(autenticados.size(), 1u);
}

TEST_F(LoginControllerTest, LaCapaDeCargaDuraAlMenos600ms) {
    struct Caso {
        int demora;
        const char* password;
        int espera;  // 0: the result is shown at once
    } casos[] = {{5, "clave 1", 595}, {5, "mal", 595}, {599, "clave 1", 1},
                 {600, "clave 1", 0}, {900, "clave 1", 0}, {900, "mal", 0}};
    // The wait is 600 minus the time of the check: 599 ms leaves 1 and still defers, while 600 or
    // 900 leaves nothing and the result comes within the same `correr`. Success and failure follow
    // the same rule.
    for (const auto& c : casos) {
        abrir();
        autenticados.clear();
        demora_verificacion_ms = c.demora;
        escribir_y_enter(QStringLiteral("ana"), QString::fromUtf8(c.password));
        correr();
        const bool exito = std::string(c.password) == "clave 1";
        if (c.espera > 0) {
            ASSERT_EQ(pendientes.size(), 1u) << c.demora;
            EXPECT_EQ(pendientes.front().first, c.espera);
            EXPECT_TRUE(autenticados.empty());
            EXPECT_TRUE(cargando_visible());
            correr();
        }
        EXPECT_TRUE(pendientes.empty()) << c.demora;
        EXPECT_EQ(autenticados.size(), exito ? 1u : 0u) << c.demora;
        // After a success the layer stays up; after a failure it goes away so that the user can
        // try again.
        EXPECT_EQ(cargando_visible(), exito) << c.demora;
    }
}

TEST_F(LoginControllerTest, UnSegundoEnterDuranteLaCargaSeIgnora) {
    abrir();
    escribir_y_enter(QStringLiteral("ana"), QStringLiteral("clave 1"));
    // The first extra Enter arrives before the check, the second (the keypad key) during the
    // minimum wait. Neither may schedule anything, so the password is checked once.
    QTest::keyClick(view->campo_password(), Qt::Key_Return);
    EXPECT_EQ(pendientes.size(), 1u);
    correr();
    QTest::keyClick(view->campo_password(), Qt::Key_Enter);
    EXPECT_EQ(pendientes.size(), 1u);
    correr();
    EXPECT_EQ(verificaciones, 1);
    EXPECT_EQ(autenticados.size(), 1u);
}

TEST_F(LoginControllerTest, CamposVaciosNoVerificanNada) {
    abrir();
    // A user name of blanks counts as empty because it is trimmed first. The message comes at
    // once, without the loading layer or a deferred action.
    for (const auto& [usuario, password] :
         {std::pair{"", "clave 1"}, std::pair{"ana", ""}, std::pair{"   ", "clave 1"}, std::pair{"", ""}}) {
        escribir_y_enter(QString::fromUtf8(usuario), QString::fromUtf8(password));
        EXPECT_EQ(view->linea_error()->text(), QStringLiteral("Ingresá usuario y contraseña"));
        EXPECT_TRUE(pendientes.empty());
        EXPECT_FALSE(view->capa_carga()->isVisible());
    }
    EXPECT_EQ(verificaciones, 0);
    EXPECT_TRUE(valores_settings().empty());
}

TEST_F(LoginControllerTest, ElUsuarioSeRecortaYLaContrasenaNo) {
    abrir();
    // Only the user name loses its blanks: the password without them is refused, and the same one
    // with them is accepted.
    ingresar(QStringLiteral("  beto  "), QStringLiteral("con blancos"), false);
    EXPECT_TRUE(autenticados.empty());
    ingresar(QStringLiteral("  beto  "), QStringLiteral(" con blancos "), false);
    ASSERT_EQ(autenticados.size(), 1u);
    EXPECT_EQ(autenticados[0].username, "beto");
    EXPECT_EQ(settings.value("login/ultimo_usuario").toString(), QStringLiteral("beto"));
}

TEST_F(LoginControllerTest, SinAlmacenProtegidoNoSeLeeNiEscribeLaContrasena) {
    // `archivo` is a regular file, so no key can be created below it and the store reports itself
    // as unavailable.
    std::ofstream(carpeta / "archivo") << "x";
    const LoginRecordado sin_almacen(ProteccionDatos(AlcanceProteccion::USUARIO, carpeta / "archivo" / "u.key"));
    ASSERT_FALSE(sin_almacen.recordar_password_disponible());
    settings.setValue("login/ultimo_usuario", "ana");
    settings.setValue("login/recordar_password", true);
    settings.setValue("login/password_guardada", QString::fromStdString(recordado.cifrar("clave 1")));
    const auto antes = valores_settings();

    abrir(&sin_almacen);
    EXPECT_TRUE(view->recordar_check()->isHidden());
    EXPECT_EQ(view->campo_usuario()->text(), QStringLiteral("ana"));
    EXPECT_TRUE(view->campo_password()->text().isEmpty());
    view->recordar_check()->setChecked(true);  // even if it were ticked somehow
    QTest::keyClicks(view->campo_password(), QStringLiteral("clave 1"));
    QTest::keyClick(view->campo_password(), Qt::Key_Return);
    while (!pendientes.empty()) correr();
    ASSERT_EQ(autenticados.size(), 1u);
    // Even a successful login leaves the stored password and its flag as they were: without the
    // store they are neither read, replaced nor deleted.
    EXPECT_EQ(valores_settings(), antes);
}

TEST_F(LoginControllerTest, UnaContrasenaRecordadaIlegibleDejaElCampoVacio) {
    const LoginRecordado otra_cuenta(ProteccionDatos(AlcanceProteccion::USUARIO, carpeta / "otra.key"));
    // One value was encrypted with another key, one cannot be decrypted and one is plain text. In
    // each case the field stays empty and the box cleared, and plain text is not taken as a
    // password.
    for (const QString& valor : {QString::fromStdString(otra_cuenta.cifrar("clave 1")), QStringLiteral("VDP1:AAAA"),
                                 QStringLiteral("clave 1")}) {
        settings.setValue("login/ultimo_usuario", "ana");
        settings.setValue("login/recordar_password", true);
        settings.setValue("login/password_guardada", valor);
        abrir();
        EXPECT_TRUE(view->campo_password()->text().isEmpty()) << valor.toStdString();
        EXPECT_FALSE(view->recordar_check()->isChecked());
    }
    // Now the value can be decrypted, so the empty field below is due to the flag alone.
    settings.setValue("login/password_guardada", QString::fromStdString(recordado.cifrar("clave 1")));
    settings.setValue("login/recordar_password", false);
    abrir();
    EXPECT_TRUE(view->campo_password()->text().isEmpty()) << "not offered when the flag is off";
}

TEST_F(LoginControllerTest, UnaFallaDeLaBaseTerminaLaCargaYPermiteReintentar) {
    // A second context on the same database renames the table under the controller; the commit
    // makes the change visible to it, so the user lookup fails.
    auto otro = base.base.contexto();
    otro->ejecutar_script("ALTER TABLE usuarios RENAME TO usuarios_fuera");
    otro->commit();
    abrir();
    escribir_y_enter(QStringLiteral("ana"), QStringLiteral("clave 1"));
    while (!pendientes.empty()) correr();
    EXPECT_TRUE(view->linea_error()->text().startsWith(QStringLiteral("No se pudo verificar el usuario: ")))
        << view->linea_error()->text().toStdString();
    EXPECT_FALSE(controller->cargando());
    EXPECT_TRUE(view->boton_ingresar()->isEnabled());
    EXPECT_FALSE(view->capa_carga()->isVisible());
    EXPECT_TRUE(valores_settings().empty());

    otro->ejecutar_script("ALTER TABLE usuarios_fuera RENAME TO usuarios");
    otro->commit();
    // The same controller signs in once the table is back, so the failure has left no state that
    // blocks a new attempt.
    ingresar(QStringLiteral("ana"), QStringLiteral("clave 1"), false);
    EXPECT_EQ(autenticados.size(), 1u);
}

}  // namespace
}  // namespace varnel
