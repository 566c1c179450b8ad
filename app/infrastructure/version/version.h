#pragma once

#include <string>

#include "domain/version.h"

namespace varnel {

// The version recorded for this program when it was built ("1.1.43" when none was recorded).
std::string obtener_version();

}  // namespace varnel
