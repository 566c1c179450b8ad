#pragma once

#include "infrastructure/http/cliente_http.h"

namespace varnel {

// TLS settings of the connections to the invoicing hosts: verification of chain and host name
// (always on in ClienteHttp), TLS 1.2 at least and only these suites, so that those hosts are
// reached without accepting weak Diffie-Hellman parameters. Set on those connections only.
struct ArcaTLSAdapter {
    static constexpr const char* CIFRADOS =
        "ECDHE+AESGCM:ECDHE+CHACHA20:AES256-GCM-SHA384:AES128-GCM-SHA256";

    // `base` with the restrictions; its trust anchors are kept.
    static OpcionesTls opciones(OpcionesTls base) {
        base.version_minima = "1.2";
        base.cifrados = CIFRADOS;
        return base;
    }
};

}  // namespace varnel
