#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QString>

#include "domain/entities/caja.h"
#include "domain/entities/cliente.h"
#include "domain/entities/producto.h"
#include "domain/entities/usuario.h"
#include "ui/main_window/main_window_modulos.h"

class QLineEdit;
class QWidget;

namespace varnel {

// One page of the main window: its view and the operations of its controller that the window
// calls, by the operation's name ("recargar", "restablecer", "enfocar_busqueda",
// "limpiar_busqueda", "avisar_mesas_abiertas_al_entrar" and the shortcut actions). A missing
// operation does nothing.
struct PaginaModulo {
    QWidget* vista = nullptr;  // the window's stack takes it
    std::map<std::string, std::function<void()>, std::less<>> acciones;
};

// Typed links to the controllers of the sale, tables, products, cash and settings pages.
struct EnlacesPaginas {
    std::function<void(const std::optional<Caja>&)> venta_set_caja;
    std::function<void(const std::optional<Caja>&)> mesas_set_caja;
    std::function<void(bool)> venta_permitir_editar_productos;
    std::function<void(const Producto&)> venta_agregar_producto;
    std::function<void(const Cliente&)> venta_asignar_cliente;
    std::function<void()> venta_refrescar_sugerencias;
    std::function<QLineEdit*()> venta_caja_busqueda;
    // Runs the given reaction after every collected sale.
    std::function<void(std::function<void()>)> venta_al_confirmar;
    // Runs the given reaction after every table paid in full.
    std::function<void(std::function<void()>)> mesas_al_cobrar;

    // Opens the product form modally (product id, parent).
    std::function<void(int64_t, QWidget*)> editar_producto;

    std::function<std::optional<Caja>()> caja_actual;
    // The signed-in user as stored after an edit, for the cash page's operator name.
    std::function<void(const Usuario&)> caja_set_usuario;
    std::function<bool()> hay_conteo_arqueo_sin_guardar;
    std::function<void()> limpiar_arqueo;

    std::function<QString()> titulo_pestana_actual;
    // Reload of a settings tab by its title ("Roles", "Usuarios", "Mesas", "Parámetros", "Backups").
    std::map<QString, std::function<void()>> recargar_pestana;
    // Flips, saves and applies the dark mode (the settings controller shows a refusal itself).
    std::function<void()> alternar_modo_oscuro;
};

struct PaginasVentana {
    std::map<Modulo, PaginaModulo> paginas;  // a module without an entry gets an empty page
    EnlacesPaginas enlaces;
};

}  // namespace varnel
