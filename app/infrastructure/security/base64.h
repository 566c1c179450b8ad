#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varnel {

// Base64 with the standard alphabet ("+", "/") and "=" padding.
std::string base64(std::string_view datos);
// Bytes of a standard Base64 text; none when it is not one (wrong length, stray characters).
std::optional<std::string> de_base64(std::string_view texto);

// Base64 with the URL-safe alphabet ("-", "_") and "=" padding.
std::string base64_url(std::string_view datos);
std::optional<std::string> de_base64_url(std::string_view texto);

}  // namespace varnel
