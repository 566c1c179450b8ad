#pragma once

#include "ui/main_window/main_window_paginas.h"

namespace varnel {

class Container;
class MainWindow;
class RolesView;
class UsuariosView;
struct Usuario;

// What a page function works with: the composition root, the window the pages go into, the
// signed-in user, and the pages built so far, to which it adds its module's page and links.
struct ContextoPaginas {
    Container& container;
    MainWindow& ventana;
    const Usuario& usuario;
    PaginasVentana& paginas;
};

// Builds one module's page (view and controller) from the container into ctx.paginas.
using FuncionPagina = void (*)(ContextoPaginas& ctx);

// Builds the main window's pages by running every page function in turn; the start-up hands it
// to the window as DependenciasVentana::construir_paginas. A module without a page function keeps
// the window's empty page.
PaginasVentana construir_paginas(Container& container, MainWindow& ventana, const Usuario& usuario);

// Page functions, one per module: `void pagina_<modulo>(ContextoPaginas& ctx)`, each defined in
// its own file app/paginas/pagina_<modulo>.cpp, declared here and listed in construir_paginas
// (app/paginas.cpp).
void pagina_caja(ContextoPaginas& ctx);

// The salon page ("Mesas"), only with tables enabled: the map and the order editor of the
// tables, their keys and the register announced by the cash page.
void pagina_mesas(ContextoPaginas& ctx);

// The counter-sale page ("Venta"): the sale view, its search field for the window's focus and
// the product edit it asks for.
void pagina_venta(ContextoPaginas& ctx);

// The sales list ("Ventas"): the stored sales of a period with their detail, annulment,
// conversion to an invoice and the issue of invoices left without CAE; "recargar" searches again.
void pagina_ventas(ContextoPaginas& ctx);

// The customers page ("Clientes"): the list with its form; loading a customer into the sale goes
// to the window.
void pagina_clientes(ContextoPaginas& ctx);

// The settings page ("Configuración"): the settings screen and its controller, with the payment
// methods, roles and users lists; fills titulo_pestana_actual, the tabs' reloads and the header's
// dark-mode switch, and has the appearance saves reach the window.
void pagina_configuracion(ContextoPaginas& ctx);

// The suppliers page ("Proveedores"): list, search, form; F5 and Ctrl+F.
void pagina_proveedores(ContextoPaginas& ctx);

// The purchases page ("Compras"): filters, list, purchase form, summary and export; F5 and Ctrl+F.
void pagina_compras(ContextoPaginas& ctx);

// The "Productos" page: the catalogue with its filters, the product form and the spreadsheet
// actions; links the sale's product edit (editar_producto).
void pagina_productos(ContextoPaginas& ctx);

// The "Stock" page: manual movements, stock levels with their history, and the physical
// inventory count; F5 ("recargar") and Ctrl+F ("enfocar_busqueda").
void pagina_stock(ContextoPaginas& ctx);

// The "Cuentas corrientes" page: the customers with a balance and their statements.
void pagina_cuentas_corrientes(ContextoPaginas& ctx);

// The "Cobranzas" page: the customer search from which collections are taken.
void pagina_cobranzas(ContextoPaginas& ctx);

// The promotions page ("Promociones"): the list of promotions and their administration;
// "recargar" reloads it (F5 and entry).
void pagina_promociones(ContextoPaginas& ctx);

// The reports page ("Reportes"): five report tabs with their export, the sale detail and the cash
// summary; "recargar" generates the tab shown again (F5 and entry).
void pagina_reportes(ContextoPaginas& ctx);

// The price list ("Precios"): the active catalogue with margins, the quick price edit and the
// export; its mass change button shows the mass change page.
void pagina_precios(ContextoPaginas& ctx);

// The mass price change page (no sidebar row): "recargar" and "restablecer"; its return goes to
// the price list.
void pagina_cambio_masivo(ContextoPaginas& ctx);

// For the settings page: builds the controllers of its "Usuarios" and "Roles" tabs (each owned
// by its view) and links the window's reload of those tabs.
void enlazar_pestanas_usuarios_y_roles(ContextoPaginas& ctx, UsuariosView& usuarios, RolesView& roles);

}  // namespace varnel
