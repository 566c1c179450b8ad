#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "domain/ports/bloqueo_mesas.h"

namespace varnel {

// The per-table locks of one data base file, shared by every instance of this process built for
// the same file (under any spelling of its path: the key of the table change counter).
class BloqueoMesas : public IBloqueoMesas {
public:
    explicit BloqueoMesas(const std::string& ruta_base_datos);

    Bloqueo bloquear(std::initializer_list<int> mesas) override;

    struct Cerrojos;

private:
    std::shared_ptr<Cerrojos> cerrojos_;
};

}  // namespace varnel
