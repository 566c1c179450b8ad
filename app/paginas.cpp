#include "paginas.h"

#include <initializer_list>

namespace varnel {

namespace {

// The page functions in page order; each module's page adds its own line.
const std::initializer_list<FuncionPagina> FUNCIONES_PAGINA = {
    pagina_caja,
    pagina_clientes,
    pagina_configuracion,
};

}  // namespace

PaginasVentana construir_paginas(Container& container, MainWindow& ventana, const Usuario& usuario) {
    PaginasVentana paginas;
    ContextoPaginas ctx{container, ventana, usuario, paginas};
    for (const FuncionPagina pagina : FUNCIONES_PAGINA) pagina(ctx);
    return paginas;
}

}  // namespace varnel
