/*
 * Gives each test its own folder and byte-exact helpers to read and write files in it.
 */
#include "support/carpeta_temporal.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace varnel::pruebas {

CarpetaTemporal::CarpetaTemporal() {
    std::string plantilla = (std::filesystem::temp_directory_path() / "varnel-XXXXXX").string();
    // mkdtemp overwrites the X's in this buffer with the unique name, so ruta_ can only be taken
    // afterwards.
    if (!mkdtemp(plantilla.data())) throw std::runtime_error("mkdtemp failed");
    ruta_ = plantilla;
}

CarpetaTemporal::~CarpetaTemporal() {
    std::error_code ec;
    // A test may have made the folder read-only; give it back before removing it.
    std::filesystem::permissions(ruta_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    // The error_code overload keeps a failed removal from throwing out of the destructor; the
    // folder then stays behind.
    std::filesystem::remove_all(ruta_, ec);
}

std::string leer_archivo(const std::filesystem::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void escribir_archivo(const std::filesystem::path& ruta, const std::string& texto) {
    std::ofstream(ruta, std::ios::binary | std::ios::trunc) << texto;
}

}  // namespace varnel::pruebas
