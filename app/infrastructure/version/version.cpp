/*
 * Answers with the version recorded by the build, or a fixed one when there is none.
 */
#include "infrastructure/version/version.h"

#include <string_view>

// Written by the build from the project's version.
#if __has_include("version_instalada.h")
#include "version_instalada.h"
#endif

namespace varnel {

namespace {

constexpr std::string_view VERSION_SIN_REGISTRO = "1.1.43";

#ifdef VARNEL_VERSION_INSTALADA
constexpr std::string_view VERSION_REGISTRADA = VARNEL_VERSION_INSTALADA;
#else
// Left empty so that obtener_version takes the fallback, as it also does when the macro holds an
// empty text.
constexpr std::string_view VERSION_REGISTRADA;
#endif

}  // namespace

std::string obtener_version() {
    return std::string(VERSION_REGISTRADA.empty() ? VERSION_SIN_REGISTRO : VERSION_REGISTRADA);
}

}  // namespace varnel
