#pragma once

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "domain/entities/usuario.h"
#include "infrastructure/security/login_recordado.h"
#include "services/auth_service.h"
#include "ui/views/acceso/login_view.h"

namespace varnel {

// The seams of LoginController; an empty member takes the real one.
struct DependenciasLogin {
    // Per-user settings; nullptr = the toolkit's store of the application ("Varnel"/"Varnel").
    QSettings* settings = nullptr;
    // Protection of the remembered password; nullptr = the user scope.
    const LoginRecordado* recordado = nullptr;
    // Monotonic milliseconds.
    std::function<int64_t()> reloj_ms;
    // Runs the action once after `ms` on the event loop, unless `contexto` is gone by then.
    std::function<void(int ms, QObject* contexto, std::function<void()> accion)> diferir;
};

// Drives a LoginView: validates the attempt, checks it with AuthService behind the loading
// layer (shown at least 600 ms), remembers the user name and, when asked, the password.
class LoginController : public QObject {
    Q_OBJECT
public:
    static constexpr int MINIMO_CARGA_MS = 600;

    static constexpr const char* CLAVE_ULTIMO_USUARIO = "login/ultimo_usuario";
    static constexpr const char* CLAVE_RECORDAR = "login/recordar_password";
    static constexpr const char* CLAVE_PASSWORD = "login/password_guardada";

    // Forgets the remembered login (user name, flag and protected password), as after a wipe.
    static void olvidar_recordado(QSettings& settings);

    LoginController(LoginView* view, AuthService& auth_service, DependenciasLogin dependencias = {},
                    QObject* parent = nullptr);
    ~LoginController() override;

    bool cargando() const { return cargando_; }

signals:
    // Once per successful attempt.
    void autenticado(const varnel::Usuario& usuario);

private:
    void intentar(const QString& username, const QString& password);
    void verificar(const QString& username, const QString& password);
    void tras_minimo(std::function<void()> accion);
    void fallar(const QString& mensaje);
    void recordar(const Usuario& usuario, const QString& password);

    QPointer<LoginView> view_;
    AuthService& auth_service_;
    std::unique_ptr<QSettings> settings_propio_;
    std::unique_ptr<LoginRecordado> recordado_propio_;
    QSettings* settings_;
    const LoginRecordado* recordado_;
    std::function<int64_t()> reloj_ms_;
    std::function<void(int, QObject*, std::function<void()>)> diferir_;
    bool cargando_ = false;
    int64_t inicio_ms_ = 0;
};

}  // namespace varnel
