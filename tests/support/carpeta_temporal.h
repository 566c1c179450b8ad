#pragma once

#include <filesystem>
#include <string>

namespace varnel::pruebas {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class CarpetaTemporal {
public:
    CarpetaTemporal();
    ~CarpetaTemporal();
    CarpetaTemporal(const CarpetaTemporal&) = delete;
    CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;

    const std::filesystem::path& ruta() const { return ruta_; }
    std::filesystem::path operator/(const std::filesystem::path& nombre) const { return ruta_ / nombre; }

private:
    std::filesystem::path ruta_;
};

// The bytes of a file ("" when it cannot be read).
std::string leer_archivo(const std::filesystem::path& ruta);
// Writes `texto` to `ruta` as is, replacing what was there.
void escribir_archivo(const std::filesystem::path& ruta, const std::string& texto);

}  // namespace varnel::pruebas

namespace varnel::test {
using pruebas::CarpetaTemporal;
}  // namespace varnel::test
