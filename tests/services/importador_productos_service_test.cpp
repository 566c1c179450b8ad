#include "services/importador_productos_service.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "domain/permisos/permisos.h"
#include "infrastructure/importacion/excel_productos_reader.h"
#include "infrastructure/importacion/excel_productos_writer.h"
#include "infrastructure/repositories/sql_marca_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_proveedor_repository.h"
#include "infrastructure/repositories/sql_rubro_repository.h"
#include "services/autorizacion.h"
#include "support/base_usuarios.h"
#include "support/carpeta_temporal.h"
#include "support/log_capturado.h"
#include "support/mensaje_de.h"

namespace varnel::pruebas {
namespace {

// A shop's data base with the import service on its user-interface context, a user who may
// import and a cashier who may not.
struct Tienda : BaseUsuarios {
    Tienda() {
        importador = agregar_usuario("admin", agregar_rol("Administrador", {permisos::PRODUCTOS_IMPORTAR}).id);
        cajero = agregar_usuario("caja", agregar_rol("Cajero", {permisos::PRODUCTOS_VER}).id);
    }

    Rubro rubro(const std::string& nombre, std::optional<int64_t> padre = std::nullopt, bool activo = true) {
        Rubro r;
        r.nombre = nombre;
        r.padre_id = padre;
        r.activo = activo;
        Rubro g = rubros.guardar(r);
        ctx->commit();
        return g;
    }
    Marca marca(const std::string& nombre, bool activa = true) {
        Marca m;
        m.nombre = nombre;
        m.activo = activa;
        Marca g = marcas.guardar(m);
        ctx->commit();
        return g;
    }
    Proveedor proveedor(const std::string& razon_social, bool activo = true) {
        Proveedor p;
        p.razon_social = razon_social;
        p.activo = activo;
        Proveedor g = proveedores.guardar(p);
        ctx->commit();
        return g;
    }
    Producto producto(Producto p) {
        Producto g = productos.guardar(p);
        ctx->commit();
        return g;
    }

    // What the spreadsheet carries of every product, by code, with names for the links, plus
    // the stock (which the format does not carry).
    std::vector<std::string> catalogo() {
        std::map<int64_t, Rubro> por_id;
        for (auto& r : rubros.listar_todos()) por_id.emplace(*r.id, r);
        auto nombre_rubro = [&](std::optional<int64_t> id) -> std::string {
            if (!id) return "-";
            const Rubro& r = por_id.at(*id);
            return (r.padre_id ? por_id.at(*r.padre_id).nombre + "/" : "/") + r.nombre +
                   (r.activo ? "" : "(inactivo)");
        };
        std::vector<std::string> r;
        for (const auto& p : productos.listar_todos()) {
            std::string marca = "-";
            for (const auto& m : marcas.listar_todos())
                if (m.id == p.marca_id) marca = m.nombre;
            std::string proveedor = "-";
            if (p.proveedor_id) proveedor = proveedores.obtener_por_id(*p.proveedor_id)->razon_social;
            r.push_back(p.codigo_interno + "|" + p.nombre + "|" + p.codigo_barras.value_or("-") + "|" +
                        p.codigo_barras_2.value_or("-") + "|" + p.codigo_barras_3.value_or("-") + "|" +
                        nombre_rubro(p.rubro_id) + "|" + marca + "|" + proveedor + "|" +
                        p.precio_costo.monto().to_string() + "|" + p.precio_venta.monto().to_string() + "|" +
                        p.stock_minimo.to_string() + "|" + p.alicuota_iva.to_string() + "|" +
                        p.tope_descuento.to_string() + "|" + (p.es_pesable ? "S" : "N") + "|" +
                        (p.activo ? "S" : "N") + "|stock " + productos.obtener_stock(*p.id).to_string());
        }
        std::sort(r.begin(), r.end());
        return r;
    }

    SqlProductoRepository productos{*ctx};
    SqlRubroRepository rubros{*ctx};
    SqlMarcaRepository marcas{*ctx};
    SqlProveedorRepository proveedores{*ctx};
    ExcelProductosReader reader;
    ExcelProductosWriter writer;
    Autorizador autorizador{autorizacion};
    ImportadorProductosService servicio{productos, rubros, marcas, proveedores, reader, writer, autorizador, uow};
    Usuario importador;
    Usuario cajero;
};

Producto producto(std::string codigo, std::string nombre, const char* precio) {
    Producto p;
    p.codigo_interno = std::move(codigo);
    p.nombre = std::move(nombre);
    p.precio_venta = Dinero(precio);
    return p;
}

class ImportadorProductosTest : public ::testing::Test {
protected:
    std::string archivo(const std::string& nombre) const { return (carpeta / nombre).string(); }

    CarpetaTemporal carpeta;
    Tienda tienda;
};

TEST_F(ImportadorProductosTest, UnCatalogoExportadoSeImportaIgualEnOtraBase) {
    Tienda& t = tienda;
    const Rubro bebidas = t.rubro("Bebidas");
    const Rubro gaseosas = t.rubro("Gaseosas", bebidas.id);
    const Rubro almacen = t.rubro("Almacén");
    const Rubro viejo = t.rubro("Descontinuados", std::nullopt, false);
    const Marca coca = t.marca("Coca-Cola");
    const Marca nandu = t.marca("Ñandú");
    const Proveedor sur = t.proveedor("Distribuidora Sur");
    const Proveedor norte = t.proveedor("Mayorista Norte", false);

    Producto a = producto("0001", "Coca Cola 1.5L", "1890");
    a.precio_costo = Dinero("1200.5");
    a.codigo_barras = "7790895000782";
    a.codigo_barras_2 = "7790895000799";
    a.codigo_barras_3 = "7790895000805";
    a.rubro_id = gaseosas.id;
    a.marca_id = coca.id;
    a.proveedor_id = sur.id;
    a.stock_minimo = Decimal("5");
    a.tope_descuento = Decimal("10");
    a.stock_actual = Decimal("12");
    t.producto(a);
    Producto b = producto("QUESO-7", "Queso de máquina  \"feteado\"", "9999.99");
    b.precio_costo = Dinero("0.01");
    b.codigo_barras_2 = "20000017";
    b.rubro_id = almacen.id;
    b.marca_id = nandu.id;
    b.proveedor_id = norte.id;
    b.alicuota_iva = Decimal("10.5");
    b.es_pesable = true;
    b.stock_minimo = Decimal("2.375");
    b.tope_descuento = Decimal("12.5");
    t.producto(b);
    Producto c = producto("100", "Sin clasificar", "-3.25");
    c.alicuota_iva = Decimal(0);
    c.activo = false;
    c.rubro_id = viejo.id;
    t.producto(c);
    Producto d = producto("00100", "Exento", "0");
    d.alicuota_iva = Decimal(27);
    t.producto(d);

    const std::string ruta = archivo("catalogo.xlsx");
    t.servicio.exportar_a_excel(ruta, t.productos.listar_todos(), t.importador);

    Tienda otra;
    std::vector<std::pair<int, int>> avance;
    const auto resultado = otra.servicio.importar_desde_excel(
        ruta, otra.importador, [&](int i, int n) { avance.emplace_back(i, n); });
    EXPECT_EQ(resultado.creados, 4);
    EXPECT_EQ(resultado.actualizados, 0);
    EXPECT_TRUE(resultado.errores.empty());
    EXPECT_EQ(avance, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));

    // Every field the format carries comes back; the stock does not travel, and an inactive
    // rubro or supplier comes back active.
    auto esperado = t.catalogo();
    for (auto& linea : esperado) {
        linea = linea.substr(0, linea.rfind("|stock ")) + "|stock 0.000";
        if (const auto i = linea.find("(inactivo)"); i != std::string::npos) linea.erase(i, 10);
    }
    EXPECT_EQ(otra.catalogo(), esperado);
    for (const auto& r : otra.rubros.listar_todos()) EXPECT_TRUE(r.activo) << r.nombre;
    for (const auto& p : otra.proveedores.listar_todos()) EXPECT_TRUE(p.activo) << p.razon_social;
    EXPECT_FALSE(otra.ctx->en_transaccion());
}

}  // namespace
}  // namespace varnel::pruebas
