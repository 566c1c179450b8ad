#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

namespace varnel {

// The pages of the main window.
enum class Modulo {
    VENTA,
    MESAS,
    CAJA,
    VENTAS,
    PRODUCTOS,
    CLIENTES,
    PROVEEDORES,
    COMPRAS,
    PRECIOS,
    CUENTAS_CORRIENTES,
    COBRANZAS,
    STOCK,
    PROMOCIONES,
    REPORTES,
    CAMBIO_MASIVO,
    CONFIGURACION,
};

struct FilaModulo {
    Modulo modulo;
    std::string_view titulo;  // shown in the row, kept as its data and tooltip
    std::string_view icono;
    std::array<std::string_view, 2> permisos;  // any one entitles the user; "" = unused slot
};

// The sidebar rows in page order (the tables row only exists when tables are enabled), with the
// permission codes of each title.
inline constexpr std::array<FilaModulo, 14> PERMISOS_POR_MODULO{{
    {Modulo::VENTA, "Venta", "point_of_sale", {"ventas.crear", ""}},
    {Modulo::MESAS, "Mesas", "restaurant", {"ventas.crear", ""}},
    {Modulo::CAJA, "Caja", "payments", {"caja.abrir", "caja.cerrar"}},
    {Modulo::VENTAS, "Ventas", "point_of_sale", {"ventas.ver", ""}},
    {Modulo::PRODUCTOS, "Productos", "inventory_2", {"productos.ver", ""}},
    {Modulo::CLIENTES, "Clientes", "person_search", {"clientes.ver", ""}},
    {Modulo::PROVEEDORES, "Proveedores", "account_balance", {"productos.ver", ""}},
    {Modulo::COMPRAS, "Compras", "point_of_sale", {"compras.ver", ""}},
    {Modulo::PRECIOS, "Precios", "edit", {"productos.modificar_precios_masivo", ""}},
    {Modulo::CUENTAS_CORRIENTES, "Cuentas corrientes", "credit_card", {"cuentas_corrientes.ver", ""}},
    {Modulo::COBRANZAS, "Cobranzas", "receipt_long", {"cobranzas.ver", ""}},
    {Modulo::STOCK, "Stock", "inventory_2", {"productos.ver", ""}},
    {Modulo::PROMOCIONES, "Promociones", "notifications", {"promociones.ver", ""}},
    {Modulo::REPORTES, "Reportes", "badge", {"reportes.ver", ""}},
}};

// Any one of these shows the settings gear.
inline constexpr std::array<std::string_view, 8> PERMISOS_CONFIGURACION{
    "usuarios.gestionar",        "configuracion.empresa",     "configuracion.hardware",
    "configuracion.facturacion", "configuracion.mercado_pago", "configuracion.backups",
    "configuracion.apariencia",  "configuracion.mesas",
};

// The page order: every sidebar module (without tables when they are off), then the mass price
// change and the settings pages, which have no row.
std::vector<Modulo> modulos_de_la_ventana(bool mesas_habilitadas);

// The title of a module's page ("Cambio masivo de precios" and "Configuración" for the two
// pages without a row).
QString titulo_modulo(Modulo modulo);

// The permission codes of a sidebar title; none for a title without an entry.
std::optional<std::vector<std::string>> permisos_de_titulo(std::string_view titulo);

struct Visibilidad {
    std::set<std::string> otorgables;   // codes a supervisor code may grant
    std::vector<bool> filas_visibles;   // one per row given
    std::set<int> indices_con_codigo;   // rows visible only through a grantable code
    bool engranaje_visible = false;
    bool permitir_editar_productos = false;
};

// The visibility rule of the sidebar for a role's granted and hidden codes.
Visibilidad calcular_visibilidad(const std::vector<std::string>& titulos_filas,
                                 const std::set<std::string>& concedidos,
                                 const std::set<std::string>& ocultos);

}  // namespace varnel
