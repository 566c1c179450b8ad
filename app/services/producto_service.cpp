/*
 * Carries out catalogue reads and writes on products for a signed-in user. Input is checked by
 * validar and mapped onto the entity by copiar, which creation and update share, while the small
 * state changes go through cambiar. Entities are prepared in memory first and saved inside a
 * transaction. An update also writes price history and an optional stock adjustment in that
 * transaction, so the three succeed or fail together.
 */
#include "services/producto_service.h"

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "domain/value_objects/precision_numerica.h"

namespace varnel {

namespace {

// Throws at the first value that fails, so the caller gets one message at a time. It touches no
// repository and must run before copiar, which checks nothing itself.
void validar(const DatosProducto& datos) {
    if (!es_alicuota_iva_valida(datos.alicuota_iva))
        throw DatosInvalidosError("Seleccioná una alícuota de IVA válida.");
    // Both ends are allowed: 0 and 100 pass, 100.01 is refused.
    if (datos.tope_descuento < Decimal(0) || datos.tope_descuento > Decimal(100))
        throw DatosInvalidosError("El tope de descuento debe estar entre 0 y 100");
    exigir_decimal(datos.precio_venta, PRECISION_MONTO, "El precio de venta");
    exigir_decimal(datos.precio_costo, PRECISION_MONTO, "El precio de costo");
    exigir_decimal(datos.stock_minimo, PRECISION_CANTIDAD, "El stock mínimo");
    // Checked only when present, since a product may have no pack size; it is the one value here
    // that is passed with POSITIVO.
    if (datos.unidades_por_bulto)
        exigir_decimal(*datos.unidades_por_bulto, PRECISION_CANTIDAD, "La cantidad de unidades por bulto",
                       SignoPermitido::POSITIVO);
}

// Every field of `datos` onto `p`; id, stock and state stay.
void copiar(const DatosProducto& datos, Producto& p) {
    // Optional fields are assigned as they come, so an empty one clears the stored value. A caller
    // that edits one field must therefore fill in all the others with their current values.
    p.codigo_interno = datos.codigo_interno;
    p.nombre = datos.nombre;
    p.precio_venta = Dinero(datos.precio_venta);
    p.alicuota_iva = datos.alicuota_iva;
    p.codigo_barras = datos.codigo_barras;
    p.codigo_barras_2 = datos.codigo_barras_2;
    p.codigo_barras_3 = datos.codigo_barras_3;
    p.unidad_medida = datos.unidad_medida;
    p.unidades_por_bulto = datos.unidades_por_bulto;
    p.es_pesable = datos.es_pesable;
    p.es_favorito = datos.es_favorito;
    p.es_combo = datos.es_combo;
    p.excluido_de_promociones = datos.excluido_de_promociones;
    p.es_menu = datos.es_menu;
    // The list is kept only for a menu: an update that turns es_menu off also empties the
    // product's stored list, even if the input still carries ids.
    p.menu_productos_ids = datos.es_menu ? datos.menu_productos_ids : std::vector<int64_t>{};
    p.disponible_mozos = datos.disponible_mozos;
    p.stock_minimo = datos.stock_minimo;
    p.descripcion = datos.descripcion;
    p.rubro_id = datos.rubro_id;
    p.marca_id = datos.marca_id;
    p.proveedor_id = datos.proveedor_id;
    p.precio_costo = Dinero(datos.precio_costo);
    p.comanda_destino = datos.comanda_destino;
    p.comandera_id = datos.comandera_id;
    p.tope_descuento = datos.tope_descuento;
}

// Brings an amount to 2 decimals so that two prices can be compared at the precision of a cent.
Decimal centavos(const Decimal& monto) { return monto.cuantizar(2); }

}  // namespace

ProductoService::ProductoService(IProductoRepository& producto_repo, StockService& stock_service,
                                 Autorizador& autorizador, IUnitOfWork& unit_of_work,
                                 IHistorialPrecioRepository& historial_repo)
    : productos_(producto_repo), stock_(stock_service), autorizador_(autorizador),
      uow_(unit_of_work), historial_(historial_repo) {}

std::vector<Producto> ProductoService::listar(const Usuario& usuario, const std::string& texto) {
    autorizador_.requiere(usuario, permisos::PRODUCTOS_VER);
    // Only a truly empty text lists everything; a text of spaces goes to the search.
    if (texto.empty()) return productos_.listar_activos();
    return productos_.buscar_por_texto(texto);
}

std::vector<Producto> ProductoService::buscar_para_catalogo(const Usuario& usuario,
                                                            const std::string& texto) {
    autorizador_.requiere(usuario, permisos::PRODUCTOS_VER);
    // Unlike listar, an empty text here asks for listar_todos, not just the active products.
    if (texto.empty()) return productos_.listar_todos();
    return productos_.buscar_para_catalogo(texto);
}

std::unique_ptr<IBusquedaProductos> ProductoService::paginar_para_catalogo(const Usuario& usuario,
                                                                         const std::string& texto) {
    autorizador_.requiere(usuario, permisos::PRODUCTOS_VER);
    // Must branch on the same condition as buscar_para_catalogo, or the pages would no longer
    // match that method's answer.
    if (texto.empty()) return productos_.paginar_todos();
    return productos_.paginar_para_catalogo(texto);
}

std::string ProductoService::proximo_codigo() { return productos_.proximo_codigo(); }

Producto ProductoService::crear(const DatosProducto& datos, const Decimal& stock_inicial,
                                const Usuario& usuario) {
    // Data is checked before the permission here, so invalid input is reported even to a user who
    // may not create products; actualizar checks the permission first.
    validar(datos);
    exigir_decimal(stock_inicial, PRECISION_CANTIDAD, "El stock inicial");
    autorizador_.requiere(usuario, permisos::PRODUCTOS_CREAR);
    Producto p;
    copiar(datos, p);
    // The opening stock is written straight into the new row, without a StockService adjustment.
    p.stock_actual = stock_inicial;
    p.activo = true;
    return en_transaccion(uow_, [&] { return productos_.guardar(p); });
}

Producto ProductoService::leer(int64_t producto_id) {
    auto p = productos_.obtener_por_id(producto_id);
    // Turns a missing row into an exception, so callers can use the result without testing it.
    if (!p) throw RegistroNoEncontradoError("El producto " + std::to_string(producto_id) + " no existe");
    return std::move(*p);
}

Producto ProductoService::actualizar(int64_t producto_id, const DatosProducto& datos,
                                     const Usuario& usuario, std::optional<Decimal> ajuste_stock,
                                     const std::string& motivo_ajuste) {
    autorizador_.requiere(usuario, permisos::PRODUCTOS_EDITAR_PRECIO);
    Producto p = leer(producto_id);
    validar(datos);
    // The old prices must be copied before copiar overwrites them in p; taken later, both sides of
    // the comparison would be equal and no history would be written.
    const Decimal venta_antes = p.precio_venta.monto();
    const Decimal costo_antes = p.precio_costo.monto();
    copiar(datos, p);
    return en_transaccion(uow_, [&] {
        Producto guardado = productos_.guardar(p);
        // value() throws if the user has no id, and being inside the transaction that undoes the
        // save above.
        const int64_t usuario_id = usuario.id.value();
        auto historial = [&](TipoHistorialPrecio tipo, const Decimal& antes, const Decimal& ahora) {
            // Differences below a cent leave no history row: 10.001 to 10.004 compares as 10.00 on
            // both sides, while 10.00 to 10.01 is recorded. The row receives the amounts as they
            // were passed, not the compared ones.
            if (centavos(antes) != centavos(ahora))
                historial_.registrar(producto_id, tipo, antes, ahora, OrigenHistorialPrecio::MANUAL,
                                     usuario_id);
        };
        // The new prices are read from the saved product, so the history reflects what guardar
        // returned. Sale and cost are compared separately, giving zero, one or two rows.
        historial(TipoHistorialPrecio::VENTA, venta_antes, guardado.precio_venta.monto());
        historial(TipoHistorialPrecio::COSTO, costo_antes, guardado.precio_costo.monto());
        // The amount is a difference, so zero means nothing to do and is skipped like an absent
        // one. With 8 in stock, 3 asks for an addition of 3, not for a stock of 3.
        if (ajuste_stock && !ajuste_stock->es_cero())
            stock_.ajustar_manual(guardado, *ajuste_stock, motivo_ajuste, usuario);
        return guardado;
    });
}

// Its callers sit below in this same file, which is why the template can be defined here and not
// in the header. The change runs on a copy in memory, so if it throws, nothing has been saved. No
// price history is written on this path, so it must not be used to alter prices.
template <class Cambio>
Producto ProductoService::cambiar(int64_t producto_id, const Usuario& usuario, Cambio&& cambio) {
    autorizador_.requiere(usuario, permisos::PRODUCTOS_EDITAR_PRECIO);
    Producto p = leer(producto_id);
    cambio(p);
    return en_transaccion(uow_, [&] { return productos_.guardar(p); });
}

Producto ProductoService::establecer_disponibilidad_mozos(int64_t producto_id, bool disponible,
                                                          const Usuario& usuario) {
    return cambiar(producto_id, usuario, [&](Producto& p) { p.disponible_mozos = disponible; });
}

Producto ProductoService::dar_de_baja(int64_t producto_id, const Usuario& usuario) {
    // The row stays in place with its data, which is what lets reactivar undo this.
    return cambiar(producto_id, usuario, [](Producto& p) { p.activo = false; });
}

Producto ProductoService::reactivar(int64_t producto_id, const Usuario& usuario) {
    return cambiar(producto_id, usuario, [](Producto& p) { p.activo = true; });
}

}  // namespace varnel
