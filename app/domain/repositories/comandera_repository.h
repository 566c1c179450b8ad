#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/entities/comandera.h"

namespace varnel {

class IComanderaRepository {
public:
    virtual ~IComanderaRepository() = default;

    // Active stations by name.
    virtual std::vector<Comandera> listar_activas() = 0;
    // Active and inactive stations by name.
    virtual std::vector<Comandera> listar_todas() = 0;
    virtual std::optional<Comandera> obtener_por_id(int64_t comandera_id) = 0;
    // The station marked general, active or not; none while no station is marked.
    virtual std::optional<Comandera> obtener_general() = 0;
    // First free numeric code among the stations' codes.
    virtual std::string proximo_codigo() = 0;
    // Inserts or updates and returns the stored station. Saving one as general clears the flag
    // on every other. A taken code rolls the context back and raises RegistroDuplicadoError;
    // an unknown id raises a plain error.
    virtual Comandera guardar(const Comandera& comandera) = 0;
};

}  // namespace varnel
