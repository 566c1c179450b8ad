/*
 * Registers the routes that change a table's order. The handlers share one pattern: read and check
 * the path and body, verify the waiter against the table, apply the change through the services,
 * and answer with a JSON record. Errors are thrown and not turned into answers here. Changes to
 * lines or client end in respuesta_de_escritura, which re-applies promotions and reads the order
 * again, while opening, sending and closing build their answers in their own way.
 */
#include <map>

#include "api/app_comanda.h"
#include "api/entrada_json.h"
#include "api/rutas/promociones_mesa.h"
#include "domain/exceptions/errores.h"
#include "log/log.h"
#include "services/comanda_service.h"
#include "services/motor_comandas_service.h"

namespace varnel {

namespace {

constexpr const char* _MSJ_ITEM_ENVIADO =
    "Ese ítem ya se mandó a la comandera: para anularlo se necesita el código de supervisor en la caja.";

// The open order and the line position checked against it.
Venta con_indice(ServiciosComanda& s, int numero, int indice) {
    // Reads the order itself and returns it, so the caller examines the same copy the position was
    // checked against. A negative position or one equal to the number of lines is rejected: with 3
    // lines, 0 to 2 are valid.
    Venta venta = s.comanda_service._traer_obligatorio(numero);
    if (indice < 0 || static_cast<std::size_t>(indice) >= venta.items.size())
        throw RegistroNoEncontradoError("La comanda no tiene un ítem en la posición " + std::to_string(indice));
    return venta;
}

// A null note gives none; an empty string is accepted and stays an empty note.
std::optional<std::string> nota_de(const nlohmann::json& cuerpo) {
    if (entrada::nulo(cuerpo, "nota")) return std::nullopt;
    return entrada::texto(cuerpo.at("nota"), "nota", 0, 200);
}

// Does no range check, so it needs an index that con_indice has accepted. The result refers into
// `venta` and is valid only while that order is neither replaced nor destroyed.
const VentaDetalle& linea(const Venta& venta, int indice) { return venta.items[static_cast<std::size_t>(indice)]; }

}  // namespace

// Appends to the list without clearing it. The handlers capture nothing: what they need comes from
// the Peticion of each call, so the same entry can serve different requests.
void registrar_rutas_comanda(std::vector<RutaApi>& rutas) {
    rutas.push_back({"POST", "/mesas/{numero}/abrir", "comanda", true, "Abre la mesa o trae su comanda", [](Peticion& p) {
                         const int numero = p.entero(0, "numero");
                         ServiciosComanda& s = p.servicios();
                         // Comes before abrir_o_traer, so a refusal by this check leaves no newly
                         // opened order behind.
                         s.comanda_service.verificar_mozo_para_mesa(numero, p.mozo_id());
                         const Venta venta = s.comanda_service.abrir_o_traer(numero, s.usuario_operador, p.mozo_id());
                         // Opening does not recalculate promotions; an order that already existed
                         // is shown with its stored discount, explained if the best candidate
                         // still matches it.
                         return respuesta_json(comanda_out(s, venta));
                     }});

    rutas.push_back({"POST", "/mesas/{numero}/items", "comanda", true, "Agrega un ítem", [](Peticion& p) {
                         const int numero = p.entero(0, "numero");
                         // The whole body is read before the services are used, so invalid input
                         // ends the request before any change.
                         const nlohmann::json cuerpo = p.cuerpo();
                         const int64_t producto_id = entrada::entero(
                             entrada::requerido(cuerpo, "producto_id", "producto_id"), "producto_id", 1, INT64_MAX);
                         const Decimal cantidad =
                             entrada::cantidad(entrada::requerido(cuerpo, "cantidad", "cantidad"), "cantidad");
                         const std::optional<std::string> nota = nota_de(cuerpo);
                         ServiciosComanda& s = p.servicios();
                         s.comanda_service.verificar_mozo_para_mesa(numero, p.mozo_id());
                         const std::optional<Producto> producto = s.producto_repo.obtener_por_id(producto_id);
                         // A missing, an inactive and a not offered product get the same answer,
                         // so the client cannot tell the cases apart.
                         if (!producto || !producto->activo || !producto->disponible_mozos)
                             throw ProductoNoDisponibleError("El producto no existe o está inactivo.");
                         // A zero or negative price counts as not loaded; without this check the
                         // line could be added for nothing.
                         if (producto->precio_venta.monto().signo() <= 0)
                             throw ProductoNoDisponibleError("'" + producto->nombre +
                                                             "' no tiene un precio de venta cargado.");
                         // The line and the promotion's discount it brings reach the disk together.
                         RespuestaApi respuesta;
                         // The answer is assigned inside the block because it depends on the
                         // promotion stored there, and returned once the block has ended. A failed
                         // recalculation is logged by recalcular and does not leave the block, so
                         // the new line is not lost for it.
                         s.en_una_escritura(numero, [&] {
                             const Venta venta = s.comanda_service.agregar_item(numero, *producto, cantidad,
                                                                                s.usuario_operador, nota, p.mozo_id());
                             respuesta = respuesta_de_escritura(s, numero, venta);
                         });
                         return respuesta;
                     }});

    rutas.push_back({"PATCH", "/mesas/{numero}/items/{indice}", "comanda", true, "Cambia la cantidad o la nota de un ítem",
                     [](Peticion& p) {
                         const int numero = p.entero(0, "numero");
                         const int indice = p.entero(1, "indice");
                         const nlohmann::json cuerpo = p.cuerpo();
                         std::optional<Decimal> cantidad;
                         if (!entrada::nulo(cuerpo, "cantidad")) cantidad = entrada::cantidad(cuerpo.at("cantidad"), "cantidad");
                         // nota_de gives none for a null note, so presence is kept apart: a null
                         // note clears the stored one, while an absent member leaves it alone.
                         const bool con_nota = entrada::presente(cuerpo, "nota");
                         const std::optional<std::string> nota = nota_de(cuerpo);
                         ServiciosComanda& s = p.servicios();
                         s.comanda_service.verificar_mozo_para_mesa(numero, p.mozo_id());
                         // The line is looked up even when the body asks for no change, so a wrong
                         // position is an error in that case too.
                         Venta venta = con_indice(s, numero, indice);
                         if (cantidad) {
                             const VentaDetalle& d = linea(venta, indice);
                             // What was sent is the floor. With 3 ordered and 2 sent, lowering to
                             // 2 is allowed and lowering to 1 is refused.
                             if (*cantidad < d.cantidad_enviada) throw PermisoDenegadoError(_MSJ_ITEM_ENVIADO);
                             // Only a reduction needs this: the stored discount was worked out
                             // with the larger quantity and must not remain while units go. It
                             // runs after the sent check, so a refused reduction leaves the
                             // discount as it was.
                             if (*cantidad < d.cantidad) soltar_descuento(s, numero);
                             // Assigning to venta replaces the lines that d refers to, so d must
                             // not be used past this point.
                             venta = s.comanda_service.actualizar_cantidad_item(numero, indice, *cantidad, s.usuario_operador);
                         }
                         // A separate service call after the quantity's: if it fails, nothing here
                         // undoes the quantity change.
                         if (con_nota) venta = s.comanda_service.set_nota_item(numero, indice, nota);
                         // Reached also with neither member in the body; the order then comes back
                         // with its promotions recalculated.
                         return respuesta_de_escritura(s, numero, venta);
                     }});

    rutas.push_back({"DELETE", "/mesas/{numero}/items/{indice}", "comanda", true, "Quita un ítem no enviado",
                     [](Peticion& p) {
                         const int numero = p.entero(0, "numero");
                         const int indice = p.entero(1, "indice");
                         ServiciosComanda& s = p.servicios();
                         s.comanda_service.verificar_mozo_para_mesa(numero, p.mozo_id());
                         const Venta venta = con_indice(s, numero, indice);
                         // Partly sent lines are refused as a whole: with 3 ordered and 1 sent,
                         // the line cannot be removed, though PATCH can still lower it to 1.
                         if (linea(venta, indice).cantidad_enviada.signo() > 0) throw PermisoDenegadoError(_MSJ_ITEM_ENVIADO);
                         // The discount may rest on the line about to go, so it is zeroed first;
                         // respuesta_de_escritura then stores what the remaining lines earn.
                         soltar_descuento(s, numero);
                         const Venta resultado = s.comanda_service.quitar_item(numero, indice, s.usuario_operador);
                         return respuesta_de_escritura(s, numero, resultado);
                     }});

    rutas.push_back({"PUT", "/mesas/{numero}/items/{indice}/incluido", "comanda", true,
                     "Marca un ítem como incluido en el menú o cobrado", [](Peticion& p) {
                         const int numero = p.entero(0, "numero");
                         const int indice = p.entero(1, "indice");
                         const nlohmann::json cuerpo = p.cuerpo();
                         const bool incluido = entrada::booleano(entrada::requerido(cuerpo, "incluido", "incluido"), "incluido");
                         ServiciosComanda& s = p.servicios();
                         s.comanda_service.verificar_mozo_para_mesa(numero, p.mozo_id());
                         const Venta venta = con_indice(s, numero, indice);
                         const VentaDetalle& d = linea(venta, indice);
                         // Only marking is restricted. Setting `incluido` to false skips the
                         // check, so a line can be returned to charged even if its product is not
                         // among those the menu includes.
                         if (incluido && !venta.corresponde_incluir(*d.producto)) {
                             throw PermisoDenegadoError(
                                 "Ese producto no está entre los incluidos del menú — pedile a un encargado que lo "
                                 "marque desde el POS.");
                         }
                         const Venta resultado =
                             s.comanda_service.marcar_incluido_en_menu(numero, indice, incluido, s.usuario_operador);
                         return respuesta_de_escritura(s, numero, resultado);
                     }});

    rutas.push_back({"POST", "/mesas/{numero}/trasladar-items", "comanda", true, "Traslada ítems a otra mesa",
                     [](Peticion& p) {
                         const int numero = p.entero(0, "numero");
                         const nlohmann::json cuerpo = p.cuerpo();
                         // The limits keep the value inside a 32-bit int, so the cast loses
                         // nothing. 0 is accepted, as it is the counter's number.
                         const int destino = static_cast<int>(
                             entrada::entero(entrada::requerido(cuerpo, "destino", "destino"), "destino", 0, INT32_MAX));
                         const nlohmann::json& items = entrada::requerido(cuerpo, "items", "items");
                         // An empty list is rejected as invalid input instead of being answered as
                         // a transfer of nothing.
                         if (!items.is_array() || items.empty()) throw EntradaInvalidaError(std::string("items"));
                         std::map<int, Decimal> cantidades;
                         for (const nlohmann::json& item : items) {
                             if (!item.is_object()) throw EntradaInvalidaError(std::string("items"));
                             const int indice = static_cast<int>(entrada::entero(
                                 entrada::requerido(item, "indice", "items.indice"), "items.indice", 0, INT32_MAX));
                             cantidades[indice] =
                                 entrada::cantidad(entrada::requerido(item, "cantidad", "items.cantidad"), "items.cantidad");
                         }
                         // The setting is read on each request, so a change applies without
                         // registering the routes again. Being tested after the body, a malformed
                         // request is reported as such even when transfers are off.
                         if (!p.config.copia(&AppConfig::mesas).permitir_trasladar_items_web) {
                             throw PermisoDenegadoError(
                                 "El traslado de ítems desde la app de mozos está desactivado — pedile a un encargado "
                                 "que lo haga desde el POS.");
                         }
                         ServiciosComanda& s = p.servicios();
                         s.comanda_service.verificar_mozo_para_mesa(numero, p.mozo_id());
                         // The origin's discount was computed with the units that are about to
                         // leave.
                         soltar_descuento(s, numero);
                         std::optional<Venta> origen;
                         try {
                             origen = s.comanda_service.trasladar_items(numero, destino, cantidades, s.usuario_operador);
                         } catch (...) {
                             // The discount is already zeroed at this point, so a failed transfer
                             // has to earn it back for the untouched order. recalcular handles its
                             // own standard exceptions, so the transfer's error is the one
                             // rethrown.
                             recalcular(s, numero);
                             throw;
                         }
                         // The destination gained units and may now qualify for another promotion.
                         // Its result is not needed, since the answer describes the origin only;
                         // the origin is recalculated by respuesta_de_escritura below.
                         recalcular(s, destino);
                         // No order returned means nothing is left open at the origin, so there is
                         // nothing to recalculate and the table is answered as free.
                         if (!origen) return respuesta_json(mesa_libre_out(numero));
                         return respuesta_de_escritura(s, numero, *origen);
                     }});

    rutas.push_back({"PUT", "/mesas/{numero}/cliente", "comanda", true, "Fija o quita el cliente", [](Peticion& p) {
                         const int numero = p.entero(0, "numero");
                         const nlohmann::json cuerpo = p.cuerpo();
                         std::optional<int64_t> cliente;
                         // A null client removes the one set. The limits span the whole type, so
                         // this reader rules out no 64-bit value; no lookup of the client is made
                         // here.
                         if (!entrada::nulo(cuerpo, "cliente_id"))
                             cliente = entrada::entero(cuerpo.at("cliente_id"), "cliente_id", INT64_MIN, INT64_MAX);
                         ServiciosComanda& s = p.servicios();
                         s.comanda_service.verificar_mozo_para_mesa(numero, p.mozo_id());
                         const Venta venta = s.comanda_service.set_cliente(numero, cliente);
                         // Promotions are applied again although no line has changed, so the
                         // discount in the answer is the one valid with the new client.
                         return respuesta_de_escritura(s, numero, venta);
                     }});

    rutas.push_back({"POST", "/mesas/{numero}/enviar-comanda", "comanda", true, "Manda lo pendiente a la cocina",
                     [](Peticion& p) {
                         const int numero = p.entero(0, "numero");
                         ServiciosComanda& s = p.servicios();
                         s.comanda_service.verificar_mozo_para_mesa(numero, p.mozo_id());
                         // Answers how the sending went, not the order: a comandera that failed is
                         // named in the record, so the client must read `con_error` even when the
                         // request succeeds.
                         return respuesta_json(
                             enviar_comanda_out(s.motor_comandas_service.enviar_comanda(numero, s.usuario_operador)));
                     }});

    rutas.push_back({"POST", "/mesas/{numero}/pedir-cuenta", "comanda", true, "Cierra la mesa para cobrarla",
                     [](Peticion& p) {
                         const int numero = p.entero(0, "numero");
                         // Tested before the table is touched, so with closing turned off nothing
                         // is sent to the kitchen either.
                         if (!p.config.copia(&AppConfig::mesas).permitir_cerrar_mesa_web) {
                             throw PermisoDenegadoError(
                                 "El cierre de mesas desde la app de mozos está desactivado — pedile a un encargado "
                                 "que la cierre desde el POS.");
                         }
                         ServiciosComanda& s = p.servicios();
                         s.comanda_service.verificar_mozo_para_mesa(numero, p.mozo_id());
                         // Pending items get a last attempt before the close. A standard exception
                         // is logged and the close goes on, so a printer problem does not keep the
                         // guests from paying.
                         try {
                             s.motor_comandas_service.enviar_comanda(numero, s.usuario_operador);
                         } catch (const std::exception& e) {
                             log_excepcion(e, "No se pudo enviar la comanda pendiente al cerrar la mesa {}", numero);
                         }
                         // Must come before cerrar_mesa, because recalcular works only on a draft
                         // order. The result is kept for the printed summary and the answer, both
                         // made after the close.
                         const std::optional<PromocionCandidata> promocion = recalcular(s, numero);
                         // Outside both try blocks: if closing fails, the request fails and no
                         // summary is printed.
                         const Venta cerrada = s.comanda_service.cerrar_mesa(numero, s.usuario_operador);
                         // The table is closed by now, so a failure to find the waiter's name or
                         // to print is logged and the client still gets the closed order.
                         try {
                             std::optional<std::string> nombre_promocion;
                             if (promocion) nombre_promocion = promocion->nombre();
                             s.impresora.imprimir_resumen_mesa(cerrada, numero, nombre_promocion,
                                                               s.comanda_service.nombre_mozo(cerrada.mozo_id));
                         } catch (const std::exception& e) {
                             log_excepcion(e, "No se pudo imprimir el resumen de cierre de la mesa {}", numero);
                         }
                         // Built directly with the promotion found before closing;
                         // respuesta_de_escritura would drop it for an order that is no longer a
                         // draft.
                         return respuesta_json(comanda_out_desde(cerrada, promocion));
                     }});
}

}  // namespace varnel
