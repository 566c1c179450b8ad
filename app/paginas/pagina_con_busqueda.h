#pragma once

#include <QPointer>
#include <QWidget>

#include "paginas.h"

namespace varnel {

// Puts `vista` as `modulo`'s page with the "recargar" (F5) and "enfocar_busqueda" (Ctrl+F) of
// its controller, which the view owns.
template <class Controlador>
void pagina_con_busqueda(ContextoPaginas& ctx, Modulo modulo, QWidget* vista, Controlador* controlador) {
    QPointer<Controlador> c = controlador;
    PaginaModulo& pagina = ctx.paginas.paginas[modulo];
    pagina.vista = vista;
    pagina.acciones["recargar"] = [c] {
        if (c) c->recargar();
    };
    pagina.acciones["enfocar_busqueda"] = [c] {
        if (c) c->enfocar_busqueda();
    };
}

}  // namespace varnel
