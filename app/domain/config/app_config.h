#pragma once

#include <memory>
#include <mutex>

#include "domain/config/secciones.h"

namespace varnel {

// The one lock of the configuration: every change, every save and every read from a thread other
// than the writer's is made while holding it. Recursive, so a writer may change values and save
// under one hold.
std::recursive_mutex& mutex_config();

// The whole configuration of the installation. Each section is a shared object: replacing a
// section gives a new object (components that kept the old one keep it), setting a value in
// place changes the shared one. One AppConfig per process; copies are explicit (instantanea).
class AppConfig {
public:
    std::shared_ptr<EmpresaConfig> empresa = std::make_shared<EmpresaConfig>();
    std::shared_ptr<DatabaseConfig> database = std::make_shared<DatabaseConfig>();
    std::shared_ptr<HardwareConfig> hardware = std::make_shared<HardwareConfig>();
    std::shared_ptr<FacturacionConfig> facturacion = std::make_shared<FacturacionConfig>();
    std::shared_ptr<MercadoPagoConfig> mercado_pago = std::make_shared<MercadoPagoConfig>();
    std::shared_ptr<TicketConfig> ticket = std::make_shared<TicketConfig>();
    std::shared_ptr<BackupsConfig> backups = std::make_shared<BackupsConfig>();
    std::shared_ptr<ActualizacionesConfig> actualizaciones = std::make_shared<ActualizacionesConfig>();
    std::shared_ptr<PortalConfig> portal = std::make_shared<PortalConfig>();
    std::shared_ptr<SyncConfig> sync = std::make_shared<SyncConfig>();
    std::shared_ptr<TerminalConfig> terminal = std::make_shared<TerminalConfig>();
    std::shared_ptr<LoggingConfig> logging = std::make_shared<LoggingConfig>();
    std::shared_ptr<AparienciaConfig> apariencia = std::make_shared<AparienciaConfig>();
    std::shared_ptr<MesasConfig> mesas = std::make_shared<MesasConfig>();
    std::shared_ptr<MozosConfig> mozos = std::make_shared<MozosConfig>();
    std::shared_ptr<StockConfig> stock = std::make_shared<StockConfig>();
    std::shared_ptr<MargenConfig> margen = std::make_shared<MargenConfig>();

    AppConfig() = default;
    AppConfig(AppConfig&&) = default;
    AppConfig& operator=(AppConfig&&) = default;
    AppConfig(const AppConfig&) = delete;
    AppConfig& operator=(const AppConfig&) = delete;

    static std::unique_lock<std::recursive_mutex> bloquear() {
        return std::unique_lock<std::recursive_mutex>(mutex_config());
    }

    // Copy of a section's current value, taken under the lock: config.copia(&AppConfig::mesas).
    template <class S>
    S copia(std::shared_ptr<S> AppConfig::*seccion) const {
        std::lock_guard lock(mutex_config());
        return *(this->*seccion);
    }

    // The section object itself (its identity), taken under the lock.
    template <class S>
    std::shared_ptr<S> seccion(std::shared_ptr<S> AppConfig::*seccion) const {
        std::lock_guard lock(mutex_config());
        return this->*seccion;
    }

    // Checks and normalises `nueva` with its section's rules, then makes it the section's new
    // object. A refused section leaves the old one in place.
    template <class S>
    void reemplazar(std::shared_ptr<S> AppConfig::*seccion, S nueva) {
        nueva.validar();
        auto objeto = std::make_shared<S>(std::move(nueva));
        std::lock_guard lock(mutex_config());
        this->*seccion = std::move(objeto);
    }

    // Deep copy of every section, taken under the lock.
    AppConfig instantanea() const;

    // Compares section values, not identities.
    friend bool operator==(const AppConfig& a, const AppConfig& b);
};

}  // namespace varnel
