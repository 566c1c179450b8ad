#include "paginas.h"

#include <initializer_list>

#include "domain/entities/usuario.h"

namespace varnel {

namespace {

// The page functions in page order; each module's page adds its own line.
const std::initializer_list<FuncionPagina> FUNCIONES_PAGINA = {
    pagina_venta,
    pagina_mesas,
    pagina_caja,
    pagina_ventas,
    pagina_productos,
    pagina_clientes,
    pagina_proveedores,
    pagina_compras,
    pagina_cuentas_corrientes,
    pagina_cobranzas,
    pagina_stock,
    pagina_promociones,
    pagina_reportes,
    pagina_precios,
    pagina_cambio_masivo,
    pagina_configuracion,
};

}  // namespace

PaginasVentana construir_paginas(Container& container, MainWindow& ventana, const Usuario& usuario) {
    PaginasVentana paginas;
    ContextoPaginas ctx{container, ventana, usuario, paginas};
    for (const FuncionPagina pagina : FUNCIONES_PAGINA) pagina(ctx);
    // A collected sale or a paid table reloads the cash page, which announces its register again.
    const auto caja = paginas.paginas.find(Modulo::CAJA);
    if (caja != paginas.paginas.end()) {
        const auto recargar = caja->second.acciones.find("recargar");
        if (recargar != caja->second.acciones.end()) {
            if (paginas.enlaces.venta_al_confirmar) paginas.enlaces.venta_al_confirmar(recargar->second);
            if (paginas.enlaces.mesas_al_cobrar) paginas.enlaces.mesas_al_cobrar(recargar->second);
        }
    }
    return paginas;
}

}  // namespace varnel
