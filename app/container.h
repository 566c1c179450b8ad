#pragma once

#include <filesystem>
#include <memory>

#include "domain/config/app_config.h"

namespace varnel {

class Engine;
class SessionFactory;
class Contexto;
class IUnitOfWork;
class IFormaPagoRepository;

// The composition root: builds, once, the data base engine and contexts, every repository,
// device, client and service of the desktop process, and owns them until `cerrar()`.
class Container {
public:
    Container(std::shared_ptr<AppConfig> config, std::filesystem::path config_path);
    ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    // Closes the user-interface context and disposes of the engine. A second call does nothing.
    void cerrar();
    bool cerrado() const { return cerrado_; }

    std::shared_ptr<AppConfig> config;
    std::filesystem::path config_path;

    std::shared_ptr<Engine> engine;
    std::unique_ptr<SessionFactory> session_factory;
    std::unique_ptr<Contexto> session;

    std::unique_ptr<IFormaPagoRepository> forma_pago_repo;

    std::unique_ptr<IUnitOfWork> unit_of_work;

private:
    bool cerrado_ = false;
};

}  // namespace varnel
