#pragma once

#include <string>

namespace varnel {

// Source of random identifiers.
class IGeneradorUuid {
public:
    virtual ~IGeneradorUuid() = default;
    // A random version-4 UUID in its canonical 36-character lower-case form.
    // Throws std::runtime_error when the random source fails.
    virtual std::string uuid_v4() = 0;
};

}  // namespace varnel
