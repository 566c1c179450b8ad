#pragma once

#include <string_view>

namespace varnel {

// True when `candidata` is strictly newer than `instalada`. Each text counts by its first three
// dot-separated whole numbers, major first: surrounding blanks and leading "v"/"V" are dropped,
// anything from the first "-" or "+" on is ignored, a missing part is 0 and a part that is not a
// whole number counts as 0 ("v1.2" equals "1.2.0", "1.2.3-beta" equals "1.2.3").
bool es_version_mas_nueva(std::string_view candidata, std::string_view instalada);

}  // namespace varnel
