/*
 * Edits one product's cost and sale price through a dialog: it reads the product, lets the
 * injected runner show the dialog, and sends the full product data back to the service with only
 * the two prices replaced. The returned result tells the caller whether its own tables need
 * refreshing.
 */
#include "ui/controllers/catalogo/edicion_rapida_precio.h"

#include "domain/exceptions/errores.h"
#include "ui/mensajes.h"
#include "ui/views/catalogo/editar_precio_producto_dialog.h"

namespace varnel {

// The update takes the whole product, not just its prices, so each field is carried over from `p`.
// A field added to `DatosProducto` has to be copied here too, or a price edit would send its
// default value to the service.
DatosProducto datos_con_precios(const Producto& p, const Decimal& precio_costo, const Decimal& precio_venta) {
    DatosProducto d;
    d.codigo_interno = p.codigo_interno;
    d.nombre = p.nombre;
    d.precio_venta = precio_venta;
    d.alicuota_iva = p.alicuota_iva;
    d.codigo_barras = p.codigo_barras;
    d.codigo_barras_2 = p.codigo_barras_2;
    d.codigo_barras_3 = p.codigo_barras_3;
    d.unidad_medida = p.unidad_medida;
    d.unidades_por_bulto = p.unidades_por_bulto;
    d.es_pesable = p.es_pesable;
    d.es_favorito = p.es_favorito;
    d.es_combo = p.es_combo;
    d.excluido_de_promociones = p.excluido_de_promociones;
    d.es_menu = p.es_menu;
    d.menu_productos_ids = p.menu_productos_ids;
    d.disponible_mozos = p.disponible_mozos;
    d.stock_minimo = p.stock_minimo;
    d.descripcion = p.descripcion;
    d.rubro_id = p.rubro_id;
    d.marca_id = p.marca_id;
    d.proveedor_id = p.proveedor_id;
    d.precio_costo = precio_costo;
    d.comanda_destino = p.comanda_destino;
    d.comandera_id = p.comandera_id;
    d.tope_descuento = p.tope_descuento;
    return d;
}

ResultadoEdicionRapida editar_precio_rapido(QWidget* parent, int64_t producto_id, IProductoRepository& producto_repo,
                                            ProductoService& producto_service, const Usuario& usuario,
                                            const std::function<bool(EditarPrecioProductoDialog&)>& ejecutar) {
    // Read by id at the moment of the edit, so the dialog opens with the stored prices and not
    // those of the table row.
    const auto producto = producto_repo.obtener_por_id(producto_id);
    if (!producto) {
        mensajes().advertencia(parent, QStringLiteral("No encontrado"),
                               QStringLiteral("El producto %1 no existe").arg(producto_id));
        return ResultadoEdicionRapida::NO_ENCONTRADO;
    }
    EditarPrecioProductoDialog dialogo(*producto, parent);
    // A false result leaves before the service is called, so nothing is written.
    if (!ejecutar(dialogo)) return ResultadoEdicionRapida::CANCELADO;
    // A `DomainError`, or a type derived from it, becomes a warning and `RECHAZADO`; other
    // exceptions reach the caller.
    try {
        producto_service.actualizar(producto_id,
                                    datos_con_precios(*producto, dialogo.precio_costo(), dialogo.precio_venta()),
                                    usuario);
    } catch (const DomainError& e) {
        mensajes().advertencia(parent, QStringLiteral("No se pudo actualizar el precio"), QString::fromUtf8(e.what()));
        return ResultadoEdicionRapida::RECHAZADO;
    }
    return ResultadoEdicionRapida::GUARDADO;
}

// The default runner, matching the `ejecutar` parameter above; closing the dialog in any way other
// than accepting it counts as a cancel.
bool ejecutar_editar_precio(EditarPrecioProductoDialog& dialogo) { return dialogo.exec() == QDialog::Accepted; }

}  // namespace varnel
