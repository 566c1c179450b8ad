#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/entities/enums.h"
#include "domain/entities/producto.h"
#include "domain/entities/usuario.h"
#include "domain/repositories/historial_precio_repository.h"
#include "domain/repositories/producto_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/value_objects/decimal.h"
#include "services/autorizacion.h"
#include "services/stock_service.h"

namespace varnel {

// A product's catalogue data as the product form and the quick price edits hand it over.
struct DatosProducto {
    std::string codigo_interno;
    std::string nombre;
    Decimal precio_venta;
    Decimal alicuota_iva;
    std::optional<std::string> codigo_barras;
    std::optional<std::string> codigo_barras_2;
    std::optional<std::string> codigo_barras_3;
    std::string unidad_medida = "unidad";
    std::optional<Decimal> unidades_por_bulto;
    bool es_pesable = false;
    bool es_favorito = false;
    bool es_combo = false;
    bool excluido_de_promociones = false;
    bool es_menu = false;
    std::vector<int64_t> menu_productos_ids;
    bool disponible_mozos = true;
    Decimal stock_minimo{0};
    std::optional<std::string> descripcion;
    std::optional<int64_t> rubro_id;
    std::optional<int64_t> marca_id;
    std::optional<int64_t> proveedor_id;
    Decimal precio_costo{0};
    ComandaDestino comanda_destino = ComandaDestino::AUTOMATICO;
    std::optional<int64_t> comandera_id;
    Decimal tope_descuento{0};
};

// The product master operations a person starts. Writes commit once and roll back everything
// on any failure; an update's price changes go to the price history.
class ProductoService {
public:
    ProductoService(IProductoRepository& producto_repo, StockService& stock_service,
                    Autorizador& autorizador, IUnitOfWork& unit_of_work,
                    IHistorialPrecioRepository& historial_repo);

    // Text: every word in the name (active and inactive); none: the active products.
    std::vector<Producto> listar(const Usuario& usuario, const std::string& texto = "");
    // Text: the weighted catalogue search; none: every product.
    std::vector<Producto> buscar_para_catalogo(const Usuario& usuario, const std::string& texto = "");
    // The same answer's ids, in its order, a slice at a time (the rows are read by id).
    std::unique_ptr<IBusquedaProductos> paginar_para_catalogo(const Usuario& usuario, const std::string& texto = "");
    std::string proximo_codigo();
    Producto crear(const DatosProducto& datos, const Decimal& stock_inicial, const Usuario& usuario);
    // Replaces every catalogue field; `ajuste_stock` is a difference added through StockService.
    Producto actualizar(int64_t producto_id, const DatosProducto& datos, const Usuario& usuario,
                        std::optional<Decimal> ajuste_stock = std::nullopt,
                        const std::string& motivo_ajuste = "Ajuste manual desde Productos");
    Producto establecer_disponibilidad_mozos(int64_t producto_id, bool disponible, const Usuario& usuario);
    Producto dar_de_baja(int64_t producto_id, const Usuario& usuario);
    Producto reactivar(int64_t producto_id, const Usuario& usuario);

private:
    Producto leer(int64_t producto_id);
    // Reads, changes and saves one product under "productos.editar_precio".
    template <class Cambio>
    Producto cambiar(int64_t producto_id, const Usuario& usuario, Cambio&& cambio);

    IProductoRepository& productos_;
    StockService& stock_;
    Autorizador& autorizador_;
    IUnitOfWork& uow_;
    IHistorialPrecioRepository& historial_;
};

}  // namespace varnel
