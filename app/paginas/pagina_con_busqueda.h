#pragma once

#include <initializer_list>
#include <utility>

#include <QPointer>
#include <QWidget>

#include "paginas.h"

namespace varnel {

// Puts `vista` as `modulo`'s page with the named operations of its controller, which the view
// owns; an operation does nothing once the controller is gone.
template <class Controlador>
void pagina_con_acciones(ContextoPaginas& ctx, Modulo modulo, QWidget* vista, Controlador* controlador,
                         std::initializer_list<std::pair<const char*, void (Controlador::*)()>> acciones) {
    QPointer<Controlador> c = controlador;
    PaginaModulo& pagina = ctx.paginas.paginas[modulo];
    pagina.vista = vista;
    for (const auto& [nombre, operacion] : acciones) {
        pagina.acciones[nombre] = [c, operacion = operacion] {
            if (c) (c.data()->*operacion)();
        };
    }
}

// The page with the "recargar" (F5) and "enfocar_busqueda" (Ctrl+F) of its controller.
template <class Controlador>
void pagina_con_busqueda(ContextoPaginas& ctx, Modulo modulo, QWidget* vista, Controlador* controlador) {
    pagina_con_acciones<Controlador>(ctx, modulo, vista, controlador,
                                     {{"recargar", &Controlador::recargar},
                                      {"enfocar_busqueda", &Controlador::enfocar_busqueda}});
}

}  // namespace varnel
