#include "api/lecturas_guardadas.h"

#include <exception>

#include "api/registros_api.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/session_factory.h"
#include "log/log.h"

namespace varnel {

std::string SalonGuardado::texto(InstanteUtc ahora) const {
    std::size_t largo = 2 + mesas.size() * 4;
    for (const Mesa& m : mesas) largo += m.antes.size() + m.despues.size();
    std::string r;
    r.reserve(largo + mesas.size() * 8);
    r += '[';
    for (std::size_t i = 0; i < mesas.size(); ++i) {
        const Mesa& m = mesas[i];
        if (i > 0) r += ',';
        r += m.antes;
        if (m.desde) {
            r += std::to_string(minutos_desde(*m.desde, ahora));
        } else {
            r += "null";
        }
        r += m.despues;
    }
    r += ']';
    return r;
}

LecturasGuardadas::LecturasGuardadas(const SessionFactory& fabrica) : fabrica_(fabrica) {}

LecturasGuardadas::~LecturasGuardadas() = default;

std::optional<int64_t> LecturasGuardadas::version() {
    std::lock_guard lock(mutex_sonda_);
    try {
        if (!sonda_) sonda_ = fabrica_.crear();
        Sentencia s = sonda_->preparar("PRAGMA data_version");
        if (!s.siguiente()) return std::nullopt;
        return s.entero(0);
    } catch (const std::exception& e) {
        log_excepcion(e, "No se pudo leer la versión de la base para las lecturas guardadas");
        sonda_.reset();
        return std::nullopt;
    }
}

std::optional<Usuario> LecturasGuardadas::operador(int64_t version, const std::string& configurado) const {
    std::lock_guard lock(mutex_);
    if (version_operador_ != version || configurado_ != configurado) return std::nullopt;
    return operador_;
}

void LecturasGuardadas::guardar_operador(int64_t version, const std::string& configurado, const Usuario& operador) {
    std::lock_guard lock(mutex_);
    version_operador_ = version;
    configurado_ = configurado;
    operador_ = operador;
}

std::shared_ptr<const SalonGuardado> LecturasGuardadas::salon(int64_t version, int cantidad_mesas) const {
    std::lock_guard lock(mutex_);
    if (!salon_.valor || salon_.version != version || salon_.cantidad_mesas != cantidad_mesas) return nullptr;
    return salon_.valor;
}

void LecturasGuardadas::guardar_salon(int64_t version, int cantidad_mesas, std::shared_ptr<const SalonGuardado> salon) {
    std::lock_guard lock(mutex_);
    salon_ = Entrada<SalonGuardado>{.version = version, .cantidad_mesas = cantidad_mesas, .valor = std::move(salon)};
}

std::shared_ptr<const MesaGuardada> LecturasGuardadas::mesa(int numero, int64_t version, int cantidad_mesas) const {
    std::lock_guard lock(mutex_);
    const auto it = mesas_.find(numero);
    if (it == mesas_.end() || it->second.version != version || it->second.cantidad_mesas != cantidad_mesas)
        return nullptr;
    return it->second.valor;
}

void LecturasGuardadas::guardar_mesa(int numero, int64_t version, int cantidad_mesas,
                                     std::shared_ptr<const MesaGuardada> mesa) {
    std::lock_guard lock(mutex_);
    mesas_[numero] = Entrada<MesaGuardada>{.version = version, .cantidad_mesas = cantidad_mesas, .valor = std::move(mesa)};
}

}  // namespace varnel
