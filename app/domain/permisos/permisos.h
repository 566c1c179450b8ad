#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

// The fixed vocabulary of authorisation: one constant per permission code.
namespace varnel::permisos {

inline constexpr char FISCAL_RESOLVER_RECHAZO[] = "fiscal.resolver_rechazo";
inline constexpr char FISCAL_NOTA_CREDITO[] = "fiscal.nota_credito";
inline constexpr char FISCAL_NOTA_DEBITO[] = "fiscal.nota_debito";
inline constexpr char VENTAS_CREAR[] = "ventas.crear";
inline constexpr char VENTAS_COBRAR[] = "ventas.cobrar";
inline constexpr char VENTAS_ANULAR[] = "ventas.anular";
// Only the first dot separates the area: area_de gives "ventas" here, and the underscores after
// the dot are just part of the code.
inline constexpr char VENTAS_FORZAR_SIN_STOCK[] = "ventas.forzar_sin_stock";
inline constexpr char VENTAS_VER[] = "ventas.ver";
inline constexpr char VENTAS_FACTURAR[] = "ventas.facturar";
inline constexpr char VENTAS_ELIMINAR_ITEMS[] = "ventas.eliminar_items";
// The one code that both PERMISOS_CAJERO and PERMISOS_INVENTARIO contain.
inline constexpr char PRODUCTOS_VER[] = "productos.ver";
inline constexpr char PRODUCTOS_EDITAR_PRECIO[] = "productos.editar_precio";
inline constexpr char PRODUCTOS_CREAR[] = "productos.crear";
inline constexpr char PRODUCTOS_IMPORTAR[] = "productos.importar";
inline constexpr char PRODUCTOS_MODIFICAR_PRECIOS_MASIVO[] = "productos.modificar_precios_masivo";
inline constexpr char STOCK_AJUSTAR[] = "stock.ajustar";
// Absent from PERMISOS_INVENTARIO, which does hold the other two stock codes.
inline constexpr char STOCK_ANULAR_MOVIMIENTO[] = "stock.anular_movimiento";
inline constexpr char STOCK_INVENTARIAR[] = "stock.inventariar";
inline constexpr char CAJA_ABRIR[] = "caja.abrir";
inline constexpr char CAJA_CERRAR[] = "caja.cerrar";
// Separate from caja.cerrar so that it can be granted alone: PERMISOS_CAJERO holds caja.cerrar but
// not this one.
inline constexpr char CAJA_CERRAR_CON_DIFERENCIA[] = "caja.cerrar_con_diferencia";
inline constexpr char CAJA_MOVIMIENTO_MANUAL[] = "caja.movimiento_manual";
inline constexpr char CAJA_ANULAR_MOVIMIENTO[] = "caja.anular_movimiento";
inline constexpr char COMPRAS_VER[] = "compras.ver";
inline constexpr char COMPRAS_CREAR[] = "compras.crear";
inline constexpr char COMPRAS_CONFIRMAR[] = "compras.confirmar";
// PERMISOS_INVENTARIO holds the other three purchase codes but not this one.
inline constexpr char COMPRAS_ANULAR[] = "compras.anular";
// The area itself contains an underscore, so its text must match the AREAS row exactly. That row
// gives "Cuentas corrientes", while the fallback of titulo_area would give "Cuentas Corrientes".
inline constexpr char CUENTAS_CORRIENTES_VER[] = "cuentas_corrientes.ver";
inline constexpr char CUENTAS_CORRIENTES_REGISTRAR_PAGO[] = "cuentas_corrientes.registrar_pago";
inline constexpr char COBRANZAS_VER[] = "cobranzas.ver";
inline constexpr char COBRANZAS_REGISTRAR[] = "cobranzas.registrar";
inline constexpr char CLIENTES_VER[] = "clientes.ver";
inline constexpr char CLIENTES_CREAR[] = "clientes.crear";
inline constexpr char CLIENTES_EDITAR[] = "clientes.editar";
// PERMISOS_CAJERO holds the other three customer codes but not this one.
inline constexpr char CLIENTES_DAR_BAJA[] = "clientes.dar_baja";
inline constexpr char REPORTES_VER[] = "reportes.ver";
inline constexpr char REPORTES_EXPORTAR[] = "reportes.exportar";
inline constexpr char USUARIOS_GESTIONAR[] = "usuarios.gestionar";
inline constexpr char CONFIGURACION_EMPRESA[] = "configuracion.empresa";
inline constexpr char CONFIGURACION_HARDWARE[] = "configuracion.hardware";
inline constexpr char CONFIGURACION_FACTURACION[] = "configuracion.facturacion";
inline constexpr char CONFIGURACION_MERCADO_PAGO[] = "configuracion.mercado_pago";
inline constexpr char CONFIGURACION_BACKUPS[] = "configuracion.backups";
inline constexpr char CONFIGURACION_APARIENCIA[] = "configuracion.apariencia";
inline constexpr char CONFIGURACION_MESAS[] = "configuracion.mesas";
inline constexpr char PROMOCIONES_VER[] = "promociones.ver";
inline constexpr char PROMOCIONES_GESTIONAR[] = "promociones.gestionar";
inline constexpr char PROMOCIONES_AUTORIZAR_EXCEPCION[] = "promociones.autorizar_excepcion";

// Owns no text: both views must refer to storage that outlives the table, as the constants above
// and string literals do.
struct EntradaCatalogo {
    std::string_view codigo;
    std::string_view descripcion;
};

// Every code with its description, in catalogue order.
inline constexpr std::array<EntradaCatalogo, 48> CATALOGO{{
    {FISCAL_RESOLVER_RECHAZO, "Resolver rechazos fiscales confirmados"},
    {FISCAL_NOTA_CREDITO, "Emitir notas de crédito fiscales"},
    {FISCAL_NOTA_DEBITO, "Emitir notas de débito fiscales"},
    {VENTAS_CREAR, "Registrar ventas"},
    {VENTAS_COBRAR, "Cobrar y confirmar ventas"},
    {VENTAS_ANULAR, "Anular ventas confirmadas"},
    {VENTAS_FORZAR_SIN_STOCK, "Vender sin stock disponible"},
    {VENTAS_VER, "Ver el listado histórico de ventas"},
    {VENTAS_FACTURAR, "Convertir un comprobante Ticket ya cobrado en factura electrónica"},
    {VENTAS_ELIMINAR_ITEMS, "Eliminar ítems ya cargados en una venta"},
    {PRODUCTOS_VER, "Ver catálogo de productos"},
    {PRODUCTOS_EDITAR_PRECIO, "Editar precios de productos"},
    {PRODUCTOS_CREAR, "Dar de alta productos"},
    {PRODUCTOS_IMPORTAR, "Importar catálogo de productos desde Excel"},
    {PRODUCTOS_MODIFICAR_PRECIOS_MASIVO, "Modificar precios de productos de forma masiva"},
    {STOCK_AJUSTAR, "Registrar ajustes manuales de stock"},
    {STOCK_ANULAR_MOVIMIENTO, "Anular un movimiento de stock individual"},
    {STOCK_INVENTARIAR, "Generar ajustes a partir de un inventario físico"},
    {CAJA_ABRIR, "Abrir caja"},
    {CAJA_CERRAR, "Cerrar caja"},
    {CAJA_CERRAR_CON_DIFERENCIA, "Aprobar cierre de caja con diferencia"},
    {CAJA_MOVIMIENTO_MANUAL, "Registrar ingresos/egresos manuales de caja"},
    {CAJA_ANULAR_MOVIMIENTO, "Anular movimientos manuales de caja"},
    {COMPRAS_VER, "Ver compras"},
    {COMPRAS_CREAR, "Registrar compras"},
    {COMPRAS_CONFIRMAR, "Confirmar compras (actualiza stock)"},
    {COMPRAS_ANULAR, "Anular compras confirmadas"},
    {CUENTAS_CORRIENTES_VER, "Ver saldos y movimientos de cuentas corrientes"},
    {CUENTAS_CORRIENTES_REGISTRAR_PAGO, "Registrar pagos a cuenta de clientes"},
    {COBRANZAS_VER, "Ver comprobantes pendientes de cuenta corriente de un cliente"},
    {COBRANZAS_REGISTRAR, "Registrar cobranzas (pagos combinados aplicados a comprobantes de cuenta corriente)"},
    {CLIENTES_VER, "Ver el listado de clientes"},
    {CLIENTES_CREAR, "Dar de alta clientes"},
    {CLIENTES_EDITAR, "Editar datos de clientes"},
    {CLIENTES_DAR_BAJA, "Dar de baja o reactivar clientes"},
    {REPORTES_VER, "Ver reportes"},
    {REPORTES_EXPORTAR, "Exportar reportes"},
    {USUARIOS_GESTIONAR, "Gestionar usuarios y roles"},
    {CONFIGURACION_EMPRESA, "Configurar datos de la empresa"},
    {CONFIGURACION_HARDWARE, "Configurar hardware"},
    {CONFIGURACION_FACTURACION, "Configurar facturación"},
    {CONFIGURACION_MERCADO_PAGO, "Configurar Mercado Pago"},
    {CONFIGURACION_BACKUPS, "Configurar backups"},
    {CONFIGURACION_APARIENCIA, "Configurar el color principal de la interfaz"},
    {CONFIGURACION_MESAS, "Configurar el modo salón (mesas) y administrar mozos"},
    {PROMOCIONES_VER, "Ver el listado de promociones"},
    {PROMOCIONES_GESTIONAR, "Crear, editar, activar/desactivar y eliminar promociones"},
    {PROMOCIONES_AUTORIZAR_EXCEPCION, "Autorizar el cambio manual o la exclusión de una promoción durante una venta"},
}};

namespace detalle {
constexpr std::array<std::string_view, CATALOGO.size()> codigos_del_catalogo() {
    std::array<std::string_view, CATALOGO.size()> codigos{};
    for (std::size_t i = 0; i < CATALOGO.size(); ++i) codigos[i] = CATALOGO[i].codigo;
    return codigos;
}
}  // namespace detalle

// All codes, in catalogue order (seeding inserts missing codes in this order).
inline constexpr std::array<std::string_view, CATALOGO.size()> TODOS = detalle::codigos_del_catalogo();

// Code -> description.
extern const std::map<std::string, std::string, std::less<>> DESCRIPCIONES;

// Default sets of the seeded roles "Cajero" and "Inventario" ("Administrador" gets TODOS).
inline constexpr std::array<std::string_view, 13> PERMISOS_CAJERO{
    VENTAS_CREAR,       VENTAS_COBRAR,      VENTAS_VER,
    PRODUCTOS_VER,      CAJA_ABRIR,         CAJA_CERRAR,
    CUENTAS_CORRIENTES_VER, CUENTAS_CORRIENTES_REGISTRAR_PAGO,
    COBRANZAS_VER,      COBRANZAS_REGISTRAR,
    CLIENTES_VER,       CLIENTES_CREAR,     CLIENTES_EDITAR,
};
// The size must equal the number of codes listed: a smaller one does not compile, a larger one
// adds empty codes.
inline constexpr std::array<std::string_view, 8> PERMISOS_INVENTARIO{
    PRODUCTOS_VER, PRODUCTOS_CREAR, PRODUCTOS_EDITAR_PRECIO, STOCK_AJUSTAR,
    STOCK_INVENTARIAR, COMPRAS_VER, COMPRAS_CREAR, COMPRAS_CONFIRMAR,
};

struct AreaPermisos {
    // Must equal what area_de returns, without the dot: "caja.abrir" gives "caja". Otherwise
    // titulo_area misses the row and builds a title from the area text.
    std::string_view area;
    std::string_view titulo;  // group title of the role form
    std::size_t cantidad;     // number of codes of the area
};

// Areas in the order of their first code in TODOS.
inline constexpr std::array<AreaPermisos, 13> AREAS{{
    {"fiscal", "Fiscal (notas de crédito/débito)", 3},
    {"ventas", "Ventas", 7},
    {"productos", "Productos", 5},
    {"stock", "Stock", 3},
    {"caja", "Caja", 5},
    {"compras", "Compras", 4},
    {"cuentas_corrientes", "Cuentas corrientes", 2},
    {"cobranzas", "Cobranzas", 2},
    {"clientes", "Clientes", 4},
    {"reportes", "Reportes", 2},
    {"usuarios", "Usuarios y roles", 1},
    {"configuracion", "Configuración", 7},
    {"promociones", "Promociones", 3},
}};

// The description of a code, or the code itself when the catalogue does not hold it.
std::string descripcion(std::string_view codigo);

// The text before the first "." (the whole code when it has none).
std::string_view area_de(std::string_view codigo);

// The group title of an area; an area without one shows as its text with "_" as a blank
// and every word capitalised.
std::string titulo_area(std::string_view area);

}  // namespace varnel::permisos
