#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "domain/config/app_config.h"
#include "domain/permisos/permisos.h"
#include "infrastructure/arca/arca_deshabilitada.h"
#include "infrastructure/arca/claves_arca_local.h"
#include "infrastructure/config/archivo_config.h"
#include "infrastructure/config/archivos_configuracion_local.h"
#include "infrastructure/diagnostico/fabrica_diagnostico_real.h"
#include "infrastructure/hardware/impresoras_spooler.h"
#include "infrastructure/hardware/lector_hid.h"
#include "infrastructure/hardware/null_balanza.h"
#include "infrastructure/hardware/null_cajon_monedero.h"
#include "infrastructure/hardware/null_impresora.h"
#include "infrastructure/mercado_pago/mercado_pago_deshabilitado.h"
#include "services/autorizacion.h"
#include "services/configuracion_service.h"
#include "support/base_usuarios.h"
#include "support/carpeta_temporal.h"
#include "support/impresora_archivo.h"

namespace varnel::pruebas {

// The settings permissions of the screen's tabs.
inline const std::set<std::string> PERMISOS_CONFIGURACION = {
    permisos::CONFIGURACION_EMPRESA, permisos::CONFIGURACION_HARDWARE, permisos::CONFIGURACION_FACTURACION,
    permisos::CONFIGURACION_MERCADO_PAGO, permisos::CONFIGURACION_APARIENCIA, permisos::CONFIGURACION_MESAS};

// A section with its defaults, changed by `cambiar`.
template <class S, class F>
S seccion(F cambiar) {
    S s;
    cambiar(s);
    return s;
}

// The settings service as the composition root builds it, with every real adapter, over a
// configuration file in a temporary folder that is also the working directory (the fixed logo
// files are relative to it). The devices of the start are the null ones, so a test that works
// proves it built its own driver. `crear_servicio` builds the service with the destinations of
// the connection tests.
class ConfiguracionFixture : public ::testing::Test, public BaseUsuarios {
protected:
    ConfiguracionFixture() {
        anterior_ = std::filesystem::current_path();
        std::filesystem::current_path(carpeta.ruta());
        guardar_config(config_path, AppConfig{});
        config = std::make_shared<AppConfig>(cargar_config(config_path));
        const Rol todo = agregar_rol("Configuración", PERMISOS_CONFIGURACION);
        const Rol nada = agregar_rol("Cajero");
        admin = agregar_usuario("admin", todo.id);
        cajero = agregar_usuario("cajero", nada.id);
    }
    ~ConfiguracionFixture() override { std::filesystem::current_path(anterior_); }

    void crear_servicio(DestinosDiagnostico destinos) {
        if (!destinos.cola) destinos.cola = &cola;
        servicio.emplace(DependenciasConfiguracion{
            .config = config,
            .config_path = config_path,
            .impresora = &impresora_nula,
            .balanza = &balanza_nula,
            .lector = &lector,
            .cajon = &cajon_nulo,
            .arca_client = std::make_shared<ArcaDeshabilitada>(),
            .mercado_pago_client = &mercado_pago_nulo,
            .autorizador = &autorizador,
            .archivos = std::make_shared<ArchivosConfiguracionLocal>(),
            .fabrica_diagnostico = std::make_shared<FabricaDiagnosticoReal>(config, std::move(destinos)),
            .impresoras_sistema = std::make_shared<ImpresorasSpooler>(cola),
            .claves_arca = std::make_shared<ClavesArcaLocal>(proteccion),
        });
    }

    std::string archivo() const { return leer_archivo(config_path); }

    CarpetaTemporal carpeta;
    std::filesystem::path config_path = carpeta / "config.yaml";
    ProteccionDatos proteccion = ProteccionDatos::maquina(config_path);
    std::shared_ptr<AppConfig> config;
    ImpresoraArchivo cola{carpeta / "impresiones", {"Ticket", "Cocina"}};
    NullImpresora impresora_nula;
    NullBalanza balanza_nula;
    NullCajonMonedero cajon_nulo;
    LectorHid lector;
    MercadoPagoDeshabilitado mercado_pago_nulo;
    Autorizador autorizador{autorizacion};
    std::optional<ConfiguracionService> servicio;
    Usuario admin;
    Usuario cajero;

private:
    std::filesystem::path anterior_;
};

}  // namespace varnel::pruebas
