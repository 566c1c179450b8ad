#pragma once

#include <cstdint>
#include <functional>

#include "domain/entities/producto.h"
#include "domain/entities/usuario.h"
#include "domain/repositories/producto_repository.h"
#include "domain/value_objects/decimal.h"
#include "services/producto_service.h"

class QWidget;

namespace varnel {

class EditarPrecioProductoDialog;

// The stored value of every catalogue field of `producto`, with the two prices replaced.
DatosProducto datos_con_precios(const Producto& producto, const Decimal& precio_costo, const Decimal& precio_venta);

enum class ResultadoEdicionRapida { NO_ENCONTRADO, CANCELADO, RECHAZADO, GUARDADO };

// The quick price edit of one product, shared by the price list and the mass change screen:
// the product read by id ("No encontrado" when gone), the dialog run by `ejecutar`, and only the
// cost and the sale price saved through ProductoService ("No se pudo actualizar el precio" on a
// business error).
ResultadoEdicionRapida editar_precio_rapido(QWidget* parent, int64_t producto_id, IProductoRepository& producto_repo,
                                            ProductoService& producto_service, const Usuario& usuario,
                                            const std::function<bool(EditarPrecioProductoDialog&)>& ejecutar);

// Runs the dialog modally; true when accepted.
bool ejecutar_editar_precio(EditarPrecioProductoDialog& dialogo);

}  // namespace varnel
