#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

enum class AlcanceProteccion { USUARIO, MAQUINA };

// Protects short secrets at rest (tokens, passwords): AES-256-GCM under a random 32-byte key
// kept in a file readable only by its owner, one key per scope. The user scope keeps its key in
// the user's configuration folder, the machine scope beside the configuration file. A protected
// value is text: PREFIJO followed by the Base64 of nonce, cipher text and tag.
// Copies share the key; safe to use from several threads.
class ProteccionDatos {
public:
    static constexpr std::string_view PREFIJO = "VDP1:";
    static constexpr std::string_view ARCHIVO_CLAVE_USUARIO = "proteccion_usuario.key";
    static constexpr std::string_view ARCHIVO_CLAVE_MAQUINA = "proteccion_maquina.key";

    // Key file given explicitly (tests, or a caller that knows the place).
    ProteccionDatos(AlcanceProteccion alcance, std::filesystem::path archivo_clave);

    // $XDG_CONFIG_HOME/varnel/proteccion_usuario.key (~/.config when unset).
    static ProteccionDatos usuario();
    // proteccion_maquina.key in the folder of the configuration file.
    static ProteccionDatos maquina(const std::filesystem::path& ruta_config);

    static std::filesystem::path ruta_clave_usuario();
    static std::filesystem::path ruta_clave_maquina(const std::filesystem::path& ruta_config);

    AlcanceProteccion alcance() const;
    const std::filesystem::path& archivo_clave() const;

    // True when secrets can be protected here: the key file exists and is sound, or can be
    // created now.
    bool disponible() const;

    // The protected text of `claro`. Creates the key file on first use. Throws
    // std::runtime_error when the layer is unavailable.
    std::string proteger(std::string_view claro) const;

    // The clear text of a value protected by this scope; none (with a warning in the log, never
    // the value) when it is not such a value or does not decrypt here. Never creates a key.
    std::optional<std::string> desproteger(std::string_view protegido) const;

    // Whether the text carries the prefix of a protected value.
    static bool es_protegido(std::string_view texto);

private:
    struct Estado;
    std::shared_ptr<Estado> estado_;
};

}  // namespace varnel
