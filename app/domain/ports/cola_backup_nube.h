#pragma once

#include <string>

namespace varnel {

// The queue of local backups waiting to be uploaded, encrypted, to the business's cloud service.
class IColaBackupNube {
public:
    virtual ~IColaBackupNube() = default;

    // Encrypts the local copy at `ruta` and queues it; a copy queued already stays as it is.
    // DomainError with the reason when it cannot be queued (not signed in, not HTTPS, no key).
    virtual void encolar(const std::string& ruta) = 0;
};

}  // namespace varnel
