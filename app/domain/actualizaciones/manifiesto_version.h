#pragma once

#include <optional>
#include <string>

namespace varnel {

// The newest version published on a channel, as the update server describes it.
struct ManifiestoVersion {
    std::string version;
    std::string url_instalador;
    std::string sha256;     // hexadecimal digest of the installer; may be empty
    std::string changelog;  // may be empty
    bool obligatoria = false;

    friend bool operator==(const ManifiestoVersion&, const ManifiestoVersion&) = default;
};

// Why a manifest cannot be used (a short Spanish reason), or none when it can: the installer's
// address must begin with "https://" and the version must be non-empty and hold only letters,
// digits, ".", "-", "+" and "_" (it becomes part of a file name).
std::optional<std::string> motivo_manifiesto_invalido(const ManifiestoVersion& manifiesto);

// The installer's file name for a version: "VarnelSetup-<version>.exe".
std::string nombre_instalador(const std::string& version);

}  // namespace varnel
