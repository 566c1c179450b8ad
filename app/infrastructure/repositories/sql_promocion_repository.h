/*
 * Declares the promotion store, whose public reads return promotions with their condition lists
 * filled in.
 */
#pragma once

#include "domain/repositories/promocion_repository.h"

namespace varnel {

class Contexto;

class SqlPromocionRepository : public IPromocionRepository {
public:
    explicit SqlPromocionRepository(Contexto& ctx) : ctx_(ctx) {}

    std::optional<Promocion> obtener_por_id(int64_t promocion_id) override;
    std::vector<Promocion> listar_todas() override;
    std::vector<Promocion> listar_vigentes(std::chrono::year_month_day hoy) override;
    Promocion guardar(const Promocion& promocion) override;
    void eliminar(int64_t promocion_id) override;
    bool existe_uso(int64_t promocion_id) override;

private:
    // The template's body sits in the .cpp, so it can only be instantiated there. Being private,
    // it has no callers elsewhere.
    template <class... A>
    std::vector<Promocion> leer(const std::string& resto, const A&... parametros);
    void cargar_condiciones(Promocion& p);
    void borrar_condiciones(int64_t promocion_id);
    void escribir_condiciones(int64_t promocion_id, const Promocion& p);

    // Borrowed, not owned: the context must live longer than the repository.
    Contexto& ctx_;
};

}  // namespace varnel
