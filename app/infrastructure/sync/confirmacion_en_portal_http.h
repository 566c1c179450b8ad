#pragma once

#include <memory>

#include "domain/config/app_config.h"
#include "domain/portal/cuenta_portal.h"
#include "domain/sync/confirmacion_en_portal.h"

namespace varnel {

// The immediate confirmation through the cloud terminal API client (none when no cloud service
// is configured) with the terminal's bearer token; needed only in a depot that shares its stock.
class ConfirmacionEnPortalHttp : public ConfirmacionEnPortal {
public:
    ConfirmacionEnPortalHttp(std::shared_ptr<ISyncClient> client, const ICuentaPortal& cuenta,
                             const AppConfig& config);

    bool requerida() const override;
    void confirmar(const std::string& rol, int64_t portal_id, const std::vector<Json>& items) override;

private:
    std::shared_ptr<ISyncClient> client_;
    const ICuentaPortal& cuenta_;
    const AppConfig& config_;
};

}  // namespace varnel
