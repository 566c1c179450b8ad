#pragma once

#include <memory>

#include "domain/repositories/compra_repository.h"

namespace varnel {

class Contexto;
class Sentencia;
class SqlProductoRepository;

// Purchases and their lines. A purchase's lines are rewritten only while it is in "borrador";
// every update marks it in the re-sync outbox, deleting it clears the mark.
class SqlCompraRepository : public ICompraRepository {
public:
    explicit SqlCompraRepository(Contexto& ctx);
    ~SqlCompraRepository() override;

    std::optional<Compra> obtener_por_id(int64_t compra_id) override;
    std::vector<Compra> listar_recientes(int limite = 100) override;
    Compra guardar(const Compra& compra) override;
    void eliminar(int64_t compra_id) override;
    std::set<int64_t> listar_producto_ids_con_compra_confirmada_desde(
        std::chrono::year_month_day desde) override;

private:
    template <class... A>
    std::vector<Compra> leer(const std::string& resto, const A&... parametros);
    std::vector<CompraDetalle> leer_lineas(int64_t compra_id);
    std::vector<CompraDetalle> insertar_lineas(int64_t compra_id, const Compra& compra);

    Contexto& ctx_;
    std::unique_ptr<SqlProductoRepository> productos_;
};

}  // namespace varnel
