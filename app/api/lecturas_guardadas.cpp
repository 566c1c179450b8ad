/*
 * Keeps answers in memory and hands them back only while the version they were stored under is
 * still the current one. A request first takes a version from one of four probe connections, then
 * looks up or stores answers under it. The version encodes its probe, which selects the slot of
 * kept answers, so versions of different connections are never compared. Each probe has its own
 * mutex, and one more mutex guards all the kept answers.
 */
#include "api/lecturas_guardadas.h"

#include <exception>

#include "api/registros_api.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/session_factory.h"
#include "log/log.h"

namespace varnel {

std::string SalonGuardado::texto(InstanteUtc ahora) const {
    // Only a size estimate to avoid regrowing the text: brackets, the fixed parts and twelve
    // characters per table for the comma and the minutes or null.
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
    // Each call starts at the next probe, which spreads requests over the connections; the counter
    // may wrap, since only its remainder is used.
    const unsigned inicio = siguiente_.fetch_add(1, std::memory_order_relaxed);
    for (unsigned i = 0; i < SONDAS; ++i) {
        const int indice = static_cast<int>((inicio + i) % SONDAS);
        std::unique_lock lock(sondas_[static_cast<std::size_t>(indice)].mutex, std::try_to_lock);
        if (lock.owns_lock()) return leer(indice);
    }
    // All the probes were busy, so this waits for the one it started with.
    const int indice = static_cast<int>(inicio % SONDAS);
    std::lock_guard lock(sondas_[static_cast<std::size_t>(indice)].mutex);
    return leer(indice);
}

// With the probe's mutex held.
std::optional<int64_t> LecturasGuardadas::leer(int indice) {
    Sonda& sonda = sondas_[static_cast<std::size_t>(indice)];
    try {
        // Opened on first use and then kept, because data_version values can only be compared when
        // read on the same connection.
        if (!sonda.contexto) sonda.contexto = fabrica_.crear();
        Sentencia s = sonda.contexto->preparar("PRAGMA data_version");
        if (!s.siguiente()) return std::nullopt;
        // Value 7 read on probe 2 gives 7 * 4 + 2 = 30, and de(30) = 30 % 4 brings back slot 2.
        return s.entero(0) * SONDAS + indice;
    } catch (const std::exception& e) {
        log_excepcion(e, "No se pudo leer la versión de la base para las lecturas guardadas");
        // Dropping the connection makes the next call on this probe open a new one.
        sonda.contexto.reset();
        return std::nullopt;
    }
}

std::optional<Usuario> LecturasGuardadas::operador(int64_t version, const std::string& configurado) const {
    std::lock_guard lock(mutex_);
    const Guardadas& g = guardadas_[de(version)];
    // version_operador starts empty, and an empty optional differs from any version, so an
    // unfilled slot never matches.
    if (g.version_operador != version || g.configurado != configurado) return std::nullopt;
    return g.operador;
}

void LecturasGuardadas::guardar_operador(int64_t version, const std::string& configurado, const Usuario& operador) {
    std::lock_guard lock(mutex_);
    Guardadas& g = guardadas_[de(version)];
    g.version_operador = version;
    g.configurado = configurado;
    g.operador = operador;
}

std::shared_ptr<const SalonGuardado> LecturasGuardadas::salon(int64_t version, int cantidad_mesas) const {
    std::lock_guard lock(mutex_);
    const Entrada<SalonGuardado>& e = guardadas_[de(version)].salon;
    if (!e.valor || e.version != version || e.cantidad_mesas != cantidad_mesas) return nullptr;
    return e.valor;
}

void LecturasGuardadas::guardar_salon(int64_t version, int cantidad_mesas, std::shared_ptr<const SalonGuardado> salon) {
    std::lock_guard lock(mutex_);
    // Replaces the slot's previous map; a request still holding the old shared_ptr can finish with
    // it.
    guardadas_[de(version)].salon =
        Entrada<SalonGuardado>{.version = version, .cantidad_mesas = cantidad_mesas, .valor = std::move(salon)};
}

std::shared_ptr<const MesaGuardada> LecturasGuardadas::mesa(int numero, int64_t version, int cantidad_mesas) const {
    std::lock_guard lock(mutex_);
    const auto& mesas = guardadas_[de(version)].mesas;
    const auto it = mesas.find(numero);
    // An entry from an older version stays in the map but is not returned; the next guardar_mesa
    // for that table and slot overwrites it.
    if (it == mesas.end() || it->second.version != version || it->second.cantidad_mesas != cantidad_mesas)
        return nullptr;
    return it->second.valor;
}

void LecturasGuardadas::guardar_mesa(int numero, int64_t version, int cantidad_mesas,
                                     std::shared_ptr<const MesaGuardada> mesa) {
    std::lock_guard lock(mutex_);
    guardadas_[de(version)].mesas[numero] =
        Entrada<MesaGuardada>{.version = version, .cantidad_mesas = cantidad_mesas, .valor = std::move(mesa)};
}

}  // namespace varnel
