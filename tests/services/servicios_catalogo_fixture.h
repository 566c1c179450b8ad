#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "domain/permisos/permisos.h"
#include "infrastructure/persistence/sentencia.h"
#include "infrastructure/repositories/sql_comandera_repository.h"
#include "infrastructure/repositories/sql_historial_precio_repository.h"
#include "infrastructure/repositories/sql_marca_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_rubro_repository.h"
#include "infrastructure/repositories/sql_stock_movimiento_repository.h"
#include "services/autorizacion.h"
#include "services/catalogo_service.h"
#include "services/producto_service.h"
#include "services/stock_service.h"
#include "support/base_usuarios.h"
#include "support/tablas_confirmadas.h"
#include "support/datos_catalogo.h"
#include "support/mensaje_de.h"

namespace varnel::pruebas {

// The catalogue services on the user-interface context of a real data base, with an
// administrator holding every catalogue permission, a cashier holding only "productos.ver",
// and an editor who may edit prices but not adjust stock.
class ServiciosCatalogoTest : public ::testing::Test, public BaseUsuarios {
protected:
    ServiciosCatalogoTest() {
        using namespace permisos;
        admin = agregar_usuario("admin", agregar_rol("Administrador", {PRODUCTOS_VER, PRODUCTOS_CREAR,
                                                                       PRODUCTOS_EDITAR_PRECIO, STOCK_AJUSTAR,
                                                                       STOCK_ANULAR_MOVIMIENTO, STOCK_INVENTARIAR})
                                             .id);
        cajero = agregar_usuario("caja", agregar_rol("Cajero", {PRODUCTOS_VER}).id);
        editor = agregar_usuario("editor", agregar_rol("Editor", {PRODUCTOS_VER, PRODUCTOS_EDITAR_PRECIO}).id);
    }

    // Stored and committed with `stock` as its initial stock.
    Producto producto(const std::string& codigo, const std::string& nombre, const char* stock = "0") {
        Producto p = producto_nuevo(codigo, nombre);
        p.stock_actual = Decimal(stock);
        Producto guardado = productos.guardar(p);
        ctx->commit();
        return guardado;
    }

    Decimal stock_de(int64_t producto_id) {
        auto otro = base.contexto();
        return SqlProductoRepository(*otro).obtener_stock(producto_id);
    }

    // Every catalogue, stock and history row as committed, read through another context.
    std::string catalogo_confirmado() const {
        return tablas_confirmadas(base, {"productos", "stock_movimientos", "historial_precios", "rubros", "marcas"});
    }

    std::string filas_confirmadas(std::initializer_list<const char*> tablas) const {
        return tablas_confirmadas(base, tablas);
    }

    // The message of a refused operation, after checking that nothing was stored and that no
    // transaction stays open.
    template <class Error>
    std::string rechazo(const std::function<void()>& operacion) {
        const std::string antes = catalogo_confirmado();
        const std::string mensaje = test::mensaje_de<Error>(operacion);
        EXPECT_EQ(catalogo_confirmado(), antes);
        EXPECT_FALSE(ctx->en_transaccion());
        return mensaje;
    }

    // A supervisor who grants every elevation asked for while alive; counts them.
    int elevaciones = 0;
    void supervisor_autoriza() {
        autorizador.elevador = [this](const Usuario&, const std::string&) {
            ++elevaciones;
            return true;
        };
    }

    SqlProductoRepository productos{*ctx};
    SqlStockMovimientoRepository movimientos{*ctx};
    SqlHistorialPrecioRepository historial{*ctx};
    SqlRubroRepository rubros{*ctx};
    SqlMarcaRepository marcas{*ctx};
    SqlComanderaRepository comanderas{*ctx};
    Autorizador autorizador{autorizacion};
    StockService stock{productos, movimientos, autorizador, uow};
    ProductoService producto_service{productos, stock, autorizador, uow, historial};
    CatalogoService catalogo{rubros, marcas, autorizador, uow, &comanderas};
    Usuario admin;
    Usuario cajero;
    Usuario editor;
};

}  // namespace varnel::pruebas
