/*
 * Gives the price-screen tests two users with different rights, plus the repositories and services
 * those screens need, on top of the shared catalogue fixture. A test stores its products with
 * guardar, drives the screen, then checks the stored row through leido and the scripted messages
 * through cajas, which reduces them to title and text pairs.
 */
#pragma once

#include <optional>
#include <string>

#include "domain/permisos/permisos.h"
#include "infrastructure/repositories/sql_caja_repository.h"
#include "infrastructure/repositories/sql_compra_repository.h"
#include "services/caja_service.h"
#include "services/precio_masivo_service.h"
#include "ui/views/catalogo/catalogo_ui_fixture.h"

namespace varnel::pruebas {

// The price screens over the real services: "gerente" may list, change in mass and edit prices;
// "masivo" may change in mass but not edit one price.
class PreciosUiTest : public CatalogoUiTest {
protected:
    PreciosUiTest() {
        using namespace permisos;
        gerente = agregar_usuario("gerente", agregar_rol("Gerente", {PRODUCTOS_VER, PRODUCTOS_EDITAR_PRECIO,
                                                                     PRODUCTOS_MODIFICAR_PRECIOS_MASIVO})
                                                 .id);
        masivo = agregar_usuario("masivo", agregar_rol("Masivo", {PRODUCTOS_VER, PRODUCTOS_MODIFICAR_PRECIOS_MASIVO}).id);
    }

    Producto guardar(const std::string& codigo, const std::string& nombre, const char* costo, const char* venta,
                     std::optional<int64_t> rubro = std::nullopt, std::optional<int64_t> marca = std::nullopt,
                     std::optional<int64_t> prov = std::nullopt) {
        Producto p = producto_nuevo(codigo, nombre);
        p.precio_costo = Dinero(costo);
        p.precio_venta = Dinero(venta);
        p.rubro_id = rubro;
        p.marca_id = marca;
        p.proveedor_id = prov;
        Producto g = productos.guardar(p);
        // Committed at once, so that what the test does next starts from stored data. The returned
        // copy is the one to keep, since leido needs its id.
        ctx->commit();
        return g;
    }

    // Works only for a stored product: both the id and the row found are dereferenced without a
    // check.
    Producto leido(const Producto& p) { return *productos.obtener_por_id(*p.id); }

    std::vector<std::pair<QString, QString>> cajas() const {
        std::vector<std::pair<QString, QString>> r;
        for (const auto& m : guion.mostrados) r.emplace_back(m.titulo, m.texto);
        return r;
    }

    // Members are built in this order, so each repository has to stand above the service that
    // takes it.
    SqlCompraRepository compras{*ctx};
    SqlCajaRepository caja_repo{*ctx};
    CajaService caja_service{caja_repo, autorizador, uow, auditoria};
    PrecioMasivoService precio_masivo{productos, compras, historial, autorizador, uow, auditoria, rubros};
    Usuario gerente;
    Usuario masivo;
};

}  // namespace varnel::pruebas
