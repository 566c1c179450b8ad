/*
 * Keeps one pair of agency clients and rebuilds it when its configuration changes. The build key
 * is copied under the configuration lock, which is released before the pair's own lock is taken.
 */
#include "infrastructure/arca/clientes_arca_segun_config.h"

namespace varnel {

ClientesArcaSegunConfig::ClientesArcaSegunConfig(std::shared_ptr<AppConfig> config, Fabrica fabrica)
    : config_(std::move(config)), fabrica_(std::move(fabrica)) {}

ClientesArca ClientesArcaSegunConfig::actuales() {
    std::shared_ptr<const FacturacionConfig> seccion;
    std::string cuit;
    {
        std::lock_guard lock(mutex_config());
        seccion = config_->facturacion;
        cuit = config_->empresa->cuit;
    }
    std::lock_guard lock(mutex_);
    if (!par_.arca || !par_.padron || seccion != seccion_ || cuit != cuit_) {
        // If the factory throws, the old pair and key stay in place and the next call tries again.
        ClientesArca nuevo = fabrica_();
        par_ = std::move(nuevo);
        seccion_ = std::move(seccion);
        cuit_ = std::move(cuit);
    }
    return par_;
}

}  // namespace varnel
