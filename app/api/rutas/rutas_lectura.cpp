/*
 * Serves the salon map, a single table's order and the catalogue. The two salon reads first look
 * for a stored answer filed under the data version and the table count; on a miss they query the
 * services, build the answer and store it if the conditions for keeping it hold. The map is stored
 * with a gap where each table's elapsed minutes go, so a stored copy can be sent later with fresh
 * minutes. The catalogue reads go to the repositories on each request.
 */
#include "api/app_comanda.h"
#include "api/entrada_json.h"
#include "api/lecturas_guardadas.h"
#include "api/registros_api.h"
#include "api/rutas/promociones_mesa.h"
#include "domain/texto.h"
#include "services/comanda_service.h"
#include "services/motor_comandas_service.h"

namespace varnel {

namespace {

// An empty rubro means no category filter. The product route passes its results through this test
// whichever query found them, so those queries may return more than waiters are shown.
bool para_mozos(const Producto& p, const std::optional<int64_t>& rubro) {
    return p.activo && p.disponible_mozos && (!rubro || p.rubro_id == rubro);
}

// Reads the setting anew on each call; the salon handlers call it before and after their queries
// to notice a change in between.
int cantidad_mesas(const Peticion& p) { return p.config.seccion(&AppConfig::mesas)->cantidad; }

// The salon map's entries as text, each cut around its minutes' value (written as null here).
SalonGuardado salon_guardado(const std::vector<EstadoMesa>& mesas, const std::set<int>& pendientes) {
    constexpr std::string_view CLAVE = "\"hace_minutos\":";
    SalonGuardado guardado;
    guardado.mesas.reserve(mesas.size());
    for (const EstadoMesa& m : mesas) {
        // The instant passed here does not matter: the minutes worked out from it are overwritten
        // with null on the next line, which gives the value a known length of four characters to
        // cut out.
        JsonApi entrada = mesa_resumen_out(m, pendientes, InstanteUtc{});
        entrada["hace_minutos"] = nullptr;
        const std::string texto = texto_json(entrada);
        // The members before it hold no free text, so the first match is the member itself.
        const std::size_t valor = texto.find(CLAVE) + CLAVE.size();
        // In a fragment such as "hace_minutos":null, the first part ends just after the colon and
        // the second starts at the comma, four characters later. The cut relies on texto_json
        // writing no space after the colon and on the member being present, which the assignment
        // of null ensures.
        const std::size_t fin = valor + std::string_view("null").size();
        guardado.mesas.push_back(SalonGuardado::Mesa{
            .antes = texto.substr(0, valor), .despues = texto.substr(fin), .desde = actividad_de_mesa(m)});
    }
    return guardado;
}

}  // namespace

// The handlers keep guardadas by reference across requests, so it has to outlive the routes.
void registrar_rutas_salon(std::vector<RutaApi>& rutas, LecturasGuardadas& guardadas) {
    rutas.push_back({"GET", "/salon", "salon", true, "Mapa del salón", [&guardadas](Peticion& p) {
                         const int cantidad = cantidad_mesas(p);
                         const std::optional<int64_t> version = p.version_base();
                         // Without a version there is no key to file an answer under, so the
                         // request is answered from the services and nothing is stored.
                         if (version) {
                             if (const auto guardado = guardadas.salon(*version, cantidad))
                                 return respuesta_json(guardado->texto(p.ahora()));
                         }
                         ServiciosComanda& s = p.servicios();
                         const std::vector<EstadoMesa> mesas = s.comanda_service.estado_salon();
                         const std::set<int> pendientes = s.motor_comandas_service.mesas_con_pendientes();
                         const auto guardado = std::make_shared<const SalonGuardado>(salon_guardado(mesas, pendientes));
                         // The count is part of the key and may change during the queries. With 20
                         // tables at the start and 25 now, it is unclear which count the map
                         // reflects, so it is sent but not kept.
                         if (version && cantidad == cantidad_mesas(p)) guardadas.guardar_salon(*version, cantidad, guardado);
                         return respuesta_json(guardado->texto(p.ahora()));
                     }});
    rutas.push_back({"GET", "/mesas/{numero}", "salon", true, "Comanda de una mesa", [&guardadas](Peticion& p) {
                         const int numero = p.entero(0, "numero");
                         const int cantidad = cantidad_mesas(p);
                         const std::optional<int64_t> version = p.version_base();
                         if (version) {
                             // With waiter 7 on an open table, a request from 7 gets the stored
                             // body, while one from 9 falls through to verificar_mozo_para_mesa. A
                             // free table, or an open one with no waiter, is served from the store
                             // to whoever asks.
                             const auto guardada = guardadas.mesa(numero, *version, cantidad);
                             // Another waiter's table takes the checked way, which refuses it.
                             if (guardada && !(guardada->abierta && guardada->mozo_id && *guardada->mozo_id != p.mozo_id()))
                                 return respuesta_json(guardada->cuerpo);
                         }
                         ServiciosComanda& s = p.servicios();
                         // No result is looked at here, so a refusal has to come as an exception,
                         // which leaves before the sale is read.
                         s.comanda_service.verificar_mozo_para_mesa(numero, p.mozo_id());
                         const std::optional<Venta> venta = s.comanda_service.obtener(numero);
                         RespuestaApi respuesta = respuesta_json(venta ? comanda_out(s, *venta) : mesa_libre_out(numero));
                         // A sale for which explica_descuento holds is answered but not stored, so
                         // it is built again on each read. A free table is stored too, with
                         // abierta false and no waiter. The body is copied into the store because
                         // respuesta is still returned afterwards.
                         if (version && cantidad == cantidad_mesas(p) && !(venta && explica_descuento(*venta))) {
                             guardadas.guardar_mesa(numero, *version, cantidad,
                                                    std::make_shared<const MesaGuardada>(MesaGuardada{
                                                        .abierta = venta.has_value(),
                                                        .mozo_id = venta ? venta->mozo_id : std::nullopt,
                                                        .cuerpo = respuesta.cuerpo}));
                         }
                         return respuesta;
                     }});
}

void registrar_rutas_catalogo(std::vector<RutaApi>& rutas) {
    rutas.push_back({"GET", "/productos", "catalogo", true, "Productos que pueden pedir los mozos", [](Peticion& p) {
                         const std::string buscar = p.valor_consulta("buscar").value_or("");
                         // The limit applies to the text before trimming: 100 characters pass and
                         // 101 are refused, even if the surplus is blanks.
                         if (caracteres_utf8(buscar) > 100) throw EntradaInvalidaError(std::string("buscar"));
                         std::optional<int64_t> categoria;
                         if (const auto valor = p.valor_consulta("categoria"))
                             categoria = entero_de_texto(*valor, "categoria");
                         ServiciosComanda& s = p.servicios();
                         const std::string texto = recortar(buscar);
                         std::vector<Producto> productos;
                         // Text takes precedence over category in choosing the query, but the
                         // filter below still applies the category, so giving both narrows the
                         // result. Text made only of blanks is trimmed to empty and counts as no
                         // search.
                         if (!texto.empty()) {
                             productos = s.producto_repo.buscar_para_venta(texto);
                         } else if (categoria) {
                             productos = s.producto_repo.listar_activos_por_rubro(*categoria);
                         } else {
                             productos = s.producto_repo.listar_activos();
                         }
                         JsonApi lista = JsonApi::array();
                         for (const Producto& producto : productos)
                             if (para_mozos(producto, categoria)) lista.push_back(producto_out(producto));
                         return respuesta_json(lista);
                     }});
    rutas.push_back({"GET", "/categorias", "catalogo", true, "Rubros activos", [](Peticion& p) {
                         JsonApi lista = JsonApi::array();
                         for (const Rubro& r : p.servicios().rubro_repo.listar_activos()) lista.push_back(rubro_out(r));
                         return respuesta_json(lista);
                     }});
}

}  // namespace varnel
