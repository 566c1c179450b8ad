#pragma once

#include "infrastructure/security/argon2_password_hasher.h"

namespace varnel {

// Cost of new waiter-code verifiers: argon2id, 2 MiB, 2 passes, 1 lane. A sign-in verifies the
// code against every active waiter, so one verification has to stay within a few milliseconds
// (30 waiters well under 200 ms, see bench_mozos); user passwords keep their own, higher cost.
inline constexpr ParametrosArgon2 PARAMETROS_CODIGO_MOZO{.iteraciones = 2, .memoria_kib = 2048, .paralelismo = 1};

}  // namespace varnel
