#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/entities/producto.h"
#include "domain/value_objects/decimal.h"

namespace varnel {

// The ids a product search answers, in its order, handed over a slice at a time; the rows are read
// by id (IProductoRepository::obtener_por_ids) when they are needed.
class IBusquedaProductos {
public:
    virtual ~IBusquedaProductos() = default;
    // The next ids, at most `maximo`; fewer only once the answer is exhausted.
    virtual std::vector<int64_t> siguientes(std::size_t maximo) = 0;
};

// An answer already held whole.
class BusquedaEnLista : public IBusquedaProductos {
public:
    explicit BusquedaEnLista(std::vector<int64_t> ids) : ids_(std::move(ids)) {}
    std::vector<int64_t> siguientes(std::size_t maximo) override {
        const std::size_t hasta = desde_ + std::min(maximo, ids_.size() - desde_);
        std::vector<int64_t> r(ids_.begin() + static_cast<std::ptrdiff_t>(desde_),
                               ids_.begin() + static_cast<std::ptrdiff_t>(hasta));
        desde_ = hasta;
        return r;
    }

private:
    std::vector<int64_t> ids_;
    std::size_t desde_ = 0;
};

// The price list's answer: active products narrowed by words and three reference filters, in
// the order of the grid's sort keys.
struct ConsultaListaPrecios {
    // A grid column the answer is ordered by.
    enum class Columna { CODIGO, NOMBRE, COSTO, VENTA, MARGEN };
    struct Orden {
        Columna columna = Columna::CODIGO;
        bool descendente = false;
    };
    // Lower-cased words, each to be found in the code or the name. A code and a name within
    // ASCII are searched for them directly (ASCII letters fold to lower case); a product whose
    // code or name goes beyond ASCII is asked of `coincide` when it is given, else answered.
    std::vector<std::string> palabras;
    std::function<bool(std::string_view codigo, std::string_view nombre)> coincide;
    // Each list holds the accepted ids of one reference, none standing for "unassigned"; an
    // empty list accepts every product.
    std::vector<std::optional<int64_t>> rubros;
    std::vector<std::optional<int64_t>> marcas;
    std::vector<std::optional<int64_t>> proveedores;
    // Most significant first; the id (ascending) breaks the remaining ties. Equal keys tie; a
    // margin (none for a cost of 0) sorts after every margin; codes holding a number sort by it,
    // before the codes holding none, which sort like the names, by case-folded text.
    std::vector<Orden> orden;
};

// What the stock page lists by name: the products the text finds (empty: every product; else the
// matches of buscar_para_catalogo, of any status) whose family, supplier, unit and stock state are
// among the ticked ones. An empty list ticks nothing and keeps everything; an absent id is
// "Sin asignar" (no family or supplier).
struct FiltroStockProductos {
    std::string texto{};
    std::vector<std::optional<int64_t>> rubros{};
    std::vector<std::optional<int64_t>> proveedores{};
    std::vector<std::string> unidades{};  // as stored
    std::vector<EstadoStock> estados{};
};

// True when `p` is among the filter's ticked families, suppliers and units (and states, when
// `con_estado`); its text is not looked at.
inline bool cumple_filtro_stock(const Producto& p, const FiltroStockProductos& f, bool con_estado) {
    const auto pasa = [](const auto& tildados, const auto& valor) {
        return tildados.empty() || std::find(tildados.begin(), tildados.end(), valor) != tildados.end();
    };
    return pasa(f.rubros, p.rubro_id) && pasa(f.proveedores, p.proveedor_id) && pasa(f.unidades, p.unidad_medida) &&
           (!con_estado || pasa(f.estados, p.estado_stock()));
}

// Products per stock state.
struct CuentasEstadoStock {
    int64_t normal = 0;
    int64_t bajo = 0;
    int64_t sin_stock = 0;
    int64_t negativo = 0;
    int64_t de(EstadoStock e) const {
        switch (e) {
            case EstadoStock::NORMAL: return normal;
            case EstadoStock::BAJO: return bajo;
            case EstadoStock::SIN_STOCK: return sin_stock;
            case EstadoStock::NEGATIVO: return negativo;
        }
        return 0;
    }
    void sumar(EstadoStock e, int64_t n) {
        switch (e) {
            case EstadoStock::NORMAL: normal += n; break;
            case EstadoStock::BAJO: bajo += n; break;
            case EstadoStock::SIN_STOCK: sin_stock += n; break;
            case EstadoStock::NEGATIVO: negativo += n; break;
        }
    }
    bool operator==(const CuentasEstadoStock&) const = default;
};

// The count per stock state of a filter's products, taken a part of the catalogue at a time.
class IConteoEstadosStock {
public:
    virtual ~IConteoEstadosStock() = default;
    // Counts about `productos` more products (a part of the catalogue); false once all are
    // counted.
    virtual bool avanzar(std::size_t productos) = 0;
    virtual const CuentasEstadoStock& cuentas() const = 0;
};

// A count already taken whole.
class ConteoEnLista : public IConteoEstadosStock {
public:
    explicit ConteoEnLista(CuentasEstadoStock cuentas) : cuentas_(cuentas) {}
    bool avanzar(std::size_t) override { return false; }
    const CuentasEstadoStock& cuentas() const override { return cuentas_; }

private:
    CuentasEstadoStock cuentas_;
};

// Products. Lookups and searches return inactive products too; callers filter.
// After insertion, stock changes only through `mover_stock` and is read with `obtener_stock`.
class IProductoRepository {
public:
    virtual ~IProductoRepository() = default;

    virtual std::optional<Producto> obtener_por_id(int64_t producto_id) = 0;
    // Exact match in any of the three barcode columns.
    virtual std::optional<Producto> buscar_por_codigo_barras(const std::string& codigo_barras) = 0;
    // Exact, case-sensitive.
    virtual std::optional<Producto> obtener_por_codigo_interno(const std::string& codigo_interno) = 0;
    virtual std::string proximo_codigo() = 0;
    // Every word of `texto` in the name; no words: every product.
    virtual std::vector<Producto> buscar_por_texto(const std::string& texto) = 0;
    // Weighted search, best weight only.
    virtual std::vector<Producto> buscar_para_venta(const std::string& texto) = 0;
    // The first `limite` products of buscar_para_venta(texto), in its order.
    virtual std::vector<Producto> buscar_para_venta(const std::string& texto, std::size_t limite) {
        auto productos = buscar_para_venta(texto);
        if (productos.size() > limite) productos.resize(limite);
        return productos;
    }
    // Weighted search, every weight.
    virtual std::vector<Producto> buscar_para_catalogo(const std::string& texto) = 0;
    // The ids of buscar_para_catalogo(texto), in its order, a slice at a time. The base form
    // runs the whole search first.
    virtual std::unique_ptr<IBusquedaProductos> paginar_para_catalogo(const std::string& texto) {
        return std::make_unique<BusquedaEnLista>(ids_de(buscar_para_catalogo(texto)));
    }
    // The ids of listar_todos(), in its order (by id), a slice at a time.
    virtual std::unique_ptr<IBusquedaProductos> paginar_todos() {
        return std::make_unique<BusquedaEnLista>(ids_de(listar_todos()));
    }
    virtual std::vector<Producto> listar_activos() = 0;
    virtual std::vector<Producto> listar_todos() = 0;
    virtual std::vector<Producto> listar_activos_por_rubro(int64_t rubro_id) = 0;
    // Active favourites by name, then active best sellers, at most `limite`.
    virtual std::vector<Producto> listar_para_panel_rapido(int limite) = 0;
    virtual Producto guardar(const Producto& producto) = 0;
    // Adds `delta` to the stored stock in one statement; the stock after the move, or none when
    // `permitir_negativo` is false and the result would be below zero. A result past what the
    // stock column holds (999999999.999 either way) is refused with DatosInvalidosError and
    // nothing is written.
    virtual std::optional<Decimal> mover_stock(int64_t producto_id, const Decimal& delta,
                                               bool permitir_negativo = true) = 0;
    virtual Decimal obtener_stock(int64_t producto_id) = 0;
    // The active products among the stored ids from `desde_id` on, reading at most `maximo` of
    // them in id order; and the id the next count goes on from, none once the table ends.
    struct ConteoParcial {
        std::size_t activos = 0;
        std::optional<int64_t> siguiente;
    };
    virtual ConteoParcial contar_activos_desde(int64_t desde_id, std::size_t maximo) {
        std::vector<int64_t> ids;
        for (const Producto& p : listar_todos())
            if (p.id && *p.id >= desde_id) ids.push_back(*p.id);
        std::sort(ids.begin(), ids.end());
        ConteoParcial r;
        if (ids.size() > maximo) {
            r.siguiente = ids[maximo];
            ids.resize(maximo);
        }
        for (const Producto& p : listar_activos())
            if (p.id && std::binary_search(ids.begin(), ids.end(), *p.id)) ++r.activos;
        return r;
    }
    // The ids of the price list's answer, a slice at a time. The base form has no search of its
    // own: it answers none.
    virtual std::unique_ptr<IBusquedaProductos> paginar_lista_precios(const ConsultaListaPrecios&) {
        return std::make_unique<BusquedaEnLista>(std::vector<int64_t>{});
    }
    // The ids of the filter's products by name in ascending byte order; products of one name in
    // the order buscar_para_catalogo gives them (by id with an empty text), a slice at a time.
    // The base form reads every product first.
    virtual std::unique_ptr<IBusquedaProductos> paginar_por_nombre(const FiltroStockProductos& filtro) {
        auto productos = en_filtro(filtro, true);
        std::stable_sort(productos.begin(), productos.end(),
                         [](const Producto& a, const Producto& b) { return a.nombre < b.nombre; });
        return std::make_unique<BusquedaEnLista>(ids_de(productos));
    }
    // The products of the filter per stock state, its state filter left out. The base form
    // counts every product at once.
    virtual std::unique_ptr<IConteoEstadosStock> contar_estados_stock(const FiltroStockProductos& filtro) {
        CuentasEstadoStock cuentas;
        for (const Producto& p : en_filtro(filtro, false)) cuentas.sumar(p.estado_stock(), 1);
        return std::make_unique<ConteoEnLista>(cuentas);
    }
    // Every distinct stored unit of measure, in ascending byte order.
    virtual std::vector<std::string> unidades_de_medida() {
        std::vector<std::string> unidades;
        for (const Producto& p : listar_todos()) unidades.push_back(p.unidad_medida);
        std::sort(unidades.begin(), unidades.end());
        unidades.erase(std::unique(unidades.begin(), unidades.end()), unidades.end());
        return unidades;
    }
    // The stored products among `ids`, each once, in no stated order; ids not stored are left
    // out. The base form reads them one by one.
    virtual std::vector<Producto> obtener_por_ids(const std::vector<int64_t>& ids) {
        std::vector<Producto> productos;
        for (int64_t id : ids)
            if (auto producto = obtener_por_id(id)) productos.push_back(std::move(*producto));
        return productos;
    }

private:
    // The products of the filter in buscar_para_catalogo's order (listar_todos' with no text);
    // the state filter too when `con_estado`.
    std::vector<Producto> en_filtro(const FiltroStockProductos& f, bool con_estado) {
        std::vector<Producto> productos = f.texto.empty() ? listar_todos() : buscar_para_catalogo(f.texto);
        std::erase_if(productos, [&](const Producto& p) { return !cumple_filtro_stock(p, f, con_estado); });
        return productos;
    }
    static std::vector<int64_t> ids_de(const std::vector<Producto>& productos) {
        std::vector<int64_t> ids;
        ids.reserve(productos.size());
        for (const Producto& p : productos)
            if (p.id) ids.push_back(*p.id);
        return ids;
    }
};

}  // namespace varnel
