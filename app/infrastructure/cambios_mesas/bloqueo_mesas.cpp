#include "infrastructure/cambios_mesas/bloqueo_mesas.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "infrastructure/cambios_mesas/cambios_mesas.h"

namespace varnel {

// One mutex per table number; map nodes never move, so a reference stays valid.
struct BloqueoMesas::Cerrojos {
    std::mutex mutex;
    std::map<int, std::mutex> por_mesa;

    std::mutex& de(int mesa) {
        const std::lock_guard lock(mutex);
        return por_mesa[mesa];
    }
};

namespace {

struct Registro {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<BloqueoMesas::Cerrojos>> por_base;
};

// Never destroyed: a worker thread may still hold a lock while the process ends.
Registro& registro() {
    static auto* r = new Registro;
    return *r;
}

}  // namespace

BloqueoMesas::BloqueoMesas(const std::string& ruta_base_datos) {
    const std::string clave = cambios_mesas::clave_base_datos(ruta_base_datos);
    Registro& r = registro();
    const std::lock_guard lock(r.mutex);
    auto& cerrojos = r.por_base[clave];
    if (!cerrojos) cerrojos = std::make_shared<Cerrojos>();
    cerrojos_ = cerrojos;
}

IBloqueoMesas::Bloqueo BloqueoMesas::bloquear(std::initializer_list<int> mesas) {
    std::vector<int> orden(mesas);
    std::sort(orden.begin(), orden.end());
    orden.erase(std::unique(orden.begin(), orden.end()), orden.end());
    Bloqueo bloqueo;
    bloqueo.reserve(orden.size());
    for (const int mesa : orden) bloqueo.emplace_back(cerrojos_->de(mesa));
    return bloqueo;
}

}  // namespace varnel
