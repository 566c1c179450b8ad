#include "api/app_comanda.h"
#include "api/entrada_json.h"
#include "api/rutas/promociones_mesa.h"
#include "domain/texto.h"
#include "services/comanda_service.h"
#include "services/motor_comandas_service.h"

namespace varnel {

namespace {

bool para_mozos(const Producto& p, const std::optional<int64_t>& rubro) {
    return p.activo && p.disponible_mozos && (!rubro || p.rubro_id == rubro);
}

}  // namespace

void registrar_rutas_salon(std::vector<RutaApi>& rutas) {
    rutas.push_back({"GET", "/salon", "salon", true, "Mapa del salón", [](Peticion& p) {
                         ServiciosComanda& s = p.servicios();
                         const std::vector<EstadoMesa> mesas = s.comanda_service.estado_salon();
                         const std::set<int> pendientes = s.motor_comandas_service.mesas_con_pendientes();
                         const InstanteUtc ahora = p.ahora();
                         JsonApi lista = JsonApi::array();
                         for (const EstadoMesa& m : mesas) lista.push_back(mesa_resumen_out(m, pendientes, ahora));
                         return respuesta_json(lista);
                     }});
    rutas.push_back({"GET", "/mesas/{numero}", "salon", true, "Comanda de una mesa", [](Peticion& p) {
                         const int numero = p.entero(0, "numero");
                         ServiciosComanda& s = p.servicios();
                         s.comanda_service.verificar_mozo_para_mesa(numero, p.mozo_id());
                         const std::optional<Venta> venta = s.comanda_service.obtener(numero);
                         if (!venta) return respuesta_json(mesa_libre_out(numero));
                         return respuesta_json(comanda_out(s, *venta));
                     }});
}

void registrar_rutas_catalogo(std::vector<RutaApi>& rutas) {
    rutas.push_back({"GET", "/productos", "catalogo", true, "Productos que pueden pedir los mozos", [](Peticion& p) {
                         const std::string buscar = p.valor_consulta("buscar").value_or("");
                         if (caracteres_utf8(buscar) > 100) throw EntradaInvalidaError(std::string("buscar"));
                         std::optional<int64_t> categoria;
                         if (const auto valor = p.valor_consulta("categoria"))
                             categoria = entero_de_texto(*valor, "categoria");
                         ServiciosComanda& s = p.servicios();
                         const std::string texto = recortar(buscar);
                         std::vector<Producto> productos;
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
