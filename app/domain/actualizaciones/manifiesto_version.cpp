/*
 * Reports the first rule a manifest breaks; the file name is built from the version unchecked, so
 * that test must come first.
 */
#include "domain/actualizaciones/manifiesto_version.h"

#include <algorithm>

namespace varnel {

namespace {

bool apto_para_nombre(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '+' || c == '_';
}

}  // namespace

std::optional<std::string> motivo_manifiesto_invalido(const ManifiestoVersion& m) {
    if (m.version.empty()) return "la versión está vacía";
    // Slashes fail here, so "1.2/3" cannot add a folder to the file name.
    if (!std::all_of(m.version.begin(), m.version.end(), apto_para_nombre)) {
        return "la versión tiene caracteres no permitidos";
    }
    if (m.url_instalador.rfind("https://", 0) != 0) return "la dirección del instalador no es HTTPS";
    return std::nullopt;
}

std::string nombre_instalador(const std::string& version) { return "VarnelSetup-" + version + ".exe"; }

}  // namespace varnel
