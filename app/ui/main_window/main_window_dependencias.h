#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "domain/clima.h"
#include "domain/config/app_config.h"
#include "domain/repositories/autorizacion_repository.h"
#include "domain/repositories/cliente_repository.h"
#include "domain/repositories/producto_repository.h"
#include "domain/repositories/rol_repository.h"
#include "domain/tiempo/tiempo.h"
#include "ui/main_window/main_window_paginas.h"
#include "ui/relevo_hilo.h"
#include "ui/views/ayuda/acerca_dialog.h"

namespace varnel {

class MainWindow;

// Builds the pages (views and controllers) for a window; called with elevation suspended.
using ConstructorPaginas = std::function<PaginasVentana(MainWindow& ventana)>;

// What the main window takes from the composition root and the schedulers. Members marked
// "none" are optional.
struct DependenciasVentana {
    std::shared_ptr<AppConfig> config;
    IAutorizacionRepository* autorizacion_repo = nullptr;
    IRolRepository* rol_repo = nullptr;
    IProductoRepository* producto_repo = nullptr;
    IClienteRepository* cliente_repo = nullptr;

    // Installs this window's supervisor-code elevation on the shared permission checker.
    std::function<void()> instalar_elevacion;
    // Runs the work with the supervisor-code elevation suspended.
    std::function<void(const std::function<void()>&)> sin_elevacion;

    ConstructorPaginas construir_paginas;  // none: every page empty with its title

    std::function<bool()> hay_conexion;  // none: hay_conexion_a_internet
    ObtenerClimaActual obtener_clima;    // none: the weather block never shows
    LanzarEnHilo lanzar_en_hilo;         // none: a detached thread per tick
    std::function<FechaHoraLocal()> ahora_local;  // none: the machine's local time

    // The sync scheduler's manual cycle (false when it did not start); none without scheduler.
    std::function<bool()> sincronizar_ahora;
    BuscarActualizacion buscar_actualizacion;  // none without an update service
    // Opens the support dialog modally over the parent; none: the menu entry is disabled.
    std::function<void(QWidget* parent)> abrir_envio_soporte;
    AbrirUrl abrir_url;  // none: QDesktopServices
    QString version_instalada = QStringLiteral(VARNEL_VERSION);
};

}  // namespace varnel
