/*
 * Keeps one counter in memory per data base file, shared by all threads of the process.
 * `notificar` and `revision` both build the key before they take the registry's mutex, so the file
 * system calls do not run while it is held. Counters are not stored and start again from 0 with
 * the process.
 */
#include "infrastructure/cambios_mesas/cambios_mesas.h"

#include <unicode/unistr.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

namespace varnel::cambios_mesas {

namespace {

struct Revisiones {
    std::mutex mutex;
    std::map<std::string, int64_t, std::less<>> por_base;
};

// Never destroyed: a worker thread may notify while the process ends.
Revisiones& revisiones() {
    static auto* registro = new Revisiones;
    return *registro;
}

}  // namespace

std::string clave_base_datos(const std::string& ruta) {
    std::error_code ec;
    std::filesystem::path camino = std::filesystem::absolute(ruta, ec);
    if (ec) camino = ruta;
    // The weak form accepts a file that does not exist yet; on failure the key comes from the
    // normalized text alone.
    const std::filesystem::path resuelto = std::filesystem::weakly_canonical(camino, ec);
    const std::string texto = ec ? camino.lexically_normal().string() : resuelto.string();
    std::string clave;
    icu::UnicodeString::fromUTF8(texto).foldCase().toUTF8String(clave);
    return clave;
}

int64_t revision(const std::string& ruta) {
    const std::string clave = clave_base_datos(ruta);
    Revisiones& r = revisiones();
    const std::lock_guard lock(r.mutex);
    const auto it = r.por_base.find(clave);
    // Looks up without inserting, so polling an unknown path adds no entry.
    return it == r.por_base.end() ? 0 : it->second;
}

void notificar(const std::string& ruta) {
    std::string clave = clave_base_datos(ruta);
    Revisiones& r = revisiones();
    const std::lock_guard lock(r.mutex);
    ++r.por_base[std::move(clave)];
}

}  // namespace varnel::cambios_mesas
