#pragma once

#include <string>
#include <string_view>

namespace varnel {

// `datos` compressed in the gzip format (RFC 1952). Throws std::runtime_error when the library
// fails.
std::string comprimir_gzip(std::string_view datos);

}  // namespace varnel
