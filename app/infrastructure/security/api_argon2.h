#pragma once

#include <argon2.h>

namespace varnel {

// The libargon2 functions the password hasher calls, taken from the library on first use (the
// program does not load it at start).
struct ApiArgon2 {
    decltype(&::argon2_encodedlen) encodedlen;
    decltype(&::argon2id_hash_encoded) id_hash_encoded;
    decltype(&::argon2_verify) verify;
    decltype(&::argon2_error_message) error_message;
};

// Loads libargon2 once; throws std::runtime_error, as the hasher does, when the library is missing.
const ApiArgon2& argon2_api();

}  // namespace varnel
