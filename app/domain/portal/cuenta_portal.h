#pragma once

#include <optional>
#include <string>

namespace varnel {

// The terminal's sign-in to the business's cloud account. Every call to the cloud service
// carries the kept bearer token; with none, callers treat the cloud service as unavailable.
class ICuentaPortal {
public:
    virtual ~ICuentaPortal() = default;

    // Sends the account's credentials; on success keeps the token and the business name and
    // answers the business name. CredencialesInvalidasError when refused; SyncNoDisponibleError
    // when no cloud service is configured, it cannot be reached or answers anything else.
    // After a failure the earlier token and name stay.
    virtual std::string iniciar_sesion(const std::string& email, const std::string& password) = 0;

    virtual std::optional<std::string> token_actual() const = 0;
    virtual std::optional<std::string> razon_social() const = 0;
};

}  // namespace varnel
