#pragma once

#include <cstdint>
#include <string>

#include "domain/tiempo/tiempo.h"

namespace varnel {

// One batch of a mass price change.
struct ResumenLote {
    std::string lote_id;
    InstanteUtc fecha{};     // earliest event of the batch
    int64_t usuario_id = 0;  // smallest user id among its rows
    int64_t cantidad = 0;    // events: cost and sale of one product count twice
};

}  // namespace varnel
