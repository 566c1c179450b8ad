#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/repositories/producto_repository.h"

namespace varnel {

class CacheProductos;
class Contexto;

// One statement of the sale search: its SQL and the values bound from ?1; the row limit (-1 for
// none) is bound after them. Its rows come in id order: the search sorts them by name, then id.
struct ConsultaBusqueda {
    std::string sql;
    std::vector<std::optional<std::string>> valores;
    // The same search for the ids alone, in name and id order, on the indexes.
    std::string sql_ids{};
};
// The statements of one weight level, whose rows in turn make it up.
using NivelBusqueda = std::vector<ConsultaBusqueda>;

// The sale search's weight levels, best first, for a trimmed non-empty text; the search answers
// the first level with rows (up to its limit, stopping once the limit is reached).
std::vector<NivelBusqueda> niveles_para_venta(const std::string& buscado);

// The catalogue search's statements for a trimmed text (no limit bound): the product columns and
// the weight, no product twice; the search sorts all their rows by weight (highest first), name
// and id. None when the text has no words.
NivelBusqueda consultas_para_catalogo(const std::string& buscado);

// Products on one data base context. Stages writes, never commits.
class SqlProductoRepository : public IProductoRepository {
public:
    explicit SqlProductoRepository(Contexto& contexto) : ctx_(contexto) {}

    std::optional<Producto> obtener_por_id(int64_t producto_id) override;
    std::optional<Producto> buscar_por_codigo_barras(const std::string& codigo_barras) override;
    std::optional<Producto> obtener_por_codigo_interno(const std::string& codigo_interno) override;
    std::string proximo_codigo() override;
    std::vector<Producto> buscar_por_texto(const std::string& texto) override;
    std::vector<Producto> buscar_para_venta(const std::string& texto) override;
    std::vector<Producto> buscar_para_venta(const std::string& texto, std::size_t limite) override;
    std::vector<Producto> buscar_para_catalogo(const std::string& texto) override;
    // A text whose words the trigram index finds in few names runs the whole search at once;
    // any other is read from the indexes in the search's order, a slice at a time: the exact
    // barcodes and codes, then the names equal to the text, beginning with it, and holding its
    // words, each run in name and id order.
    std::unique_ptr<IBusquedaProductos> paginar_para_catalogo(const std::string& texto) override;
    std::unique_ptr<IBusquedaProductos> paginar_todos() override;
    // Without a sort, from the id index a slice at a time; with one, the top slice first and the
    // rest in one statement at the next call. The keys are SQL functions registered on the
    // connection at the first call.
    std::unique_ptr<IBusquedaProductos> paginar_lista_precios(const ConsultaListaPrecios& consulta) override;
    // On the name index in name and id order, a slice at a time, the exact barcodes and codes
    // of the text placed before the other products of their names; a text whose words the
    // trigram index finds in few names is read whole at once.
    std::unique_ptr<IBusquedaProductos> paginar_por_nombre(const FiltroStockProductos& filtro) override;
    // By ranges of ids, the state of each product computed in SQL as Producto::estado_stock
    // does on the stored three decimals.
    std::unique_ptr<IConteoEstadosStock> contar_estados_stock(const FiltroStockProductos& filtro) override;
    std::vector<std::string> unidades_de_medida() override;
    std::vector<Producto> listar_activos() override;
    ConteoParcial contar_activos_desde(int64_t desde_id, std::size_t maximo) override;
    std::vector<Producto> listar_todos() override;
    std::vector<Producto> listar_activos_por_rubro(int64_t rubro_id) override;
    std::vector<Producto> listar_para_panel_rapido(int limite) override;
    Producto guardar(const Producto& producto) override;
    std::optional<Decimal> mover_stock(int64_t producto_id, const Decimal& delta,
                                       bool permitir_negativo = true) override;
    Decimal obtener_stock(int64_t producto_id) override;
    // One statement, the ids bound as a JSON list.
    std::vector<Producto> obtener_por_ids(const std::vector<int64_t>& ids) override;

private:
    std::vector<Producto> busqueda_catalogo(const std::string& texto);
    std::vector<Producto> mejor_nivel(const std::string& texto, std::optional<std::size_t> limite);
    // The same searches taking the rows from the engine's cache; none when it cannot serve them
    // (no cache, an open transaction, a text the cache's LIKE twin does not answer for).
    std::optional<std::vector<Producto>> catalogo_en_memoria(const std::string& buscado);
    std::optional<std::vector<Producto>> mejor_nivel_en_memoria(const std::string& buscado);
    CacheProductos* cache_utilizable();
    std::vector<int64_t> ids_de_consulta(const std::string& sql, const std::vector<std::optional<std::string>>& valores,
                                         std::optional<int64_t> tope);
    std::vector<std::shared_ptr<const Producto>> filas_de(CacheProductos& cache, const std::vector<int64_t>& ids);

    Contexto& ctx_;
};

}  // namespace varnel
