/*
 * Checks sha256_hex against known digests, and es_sha256_hex as a test of form alone: 64 lowercase
 * hexadecimal digits.
 */
#include "infrastructure/security/sha256.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace varnel {
namespace {

TEST(Sha256, DigestosConocidosEnHexadecimalMinuscula) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // UTF-8 bytes as given.
    EXPECT_EQ(sha256_hex("ñ"), sha256_hex("\xc3\xb1"));
}

TEST(Sha256, ReconoceSoloLaFormaDelDigesto) {
    EXPECT_TRUE(es_sha256_hex(sha256_hex("token")));
    EXPECT_FALSE(es_sha256_hex(""));
    EXPECT_FALSE(es_sha256_hex("Z4u2kq-token-en-claro_Base64url-de-43-caract"));
    std::string mayusculas = sha256_hex("token");
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& c : mayusculas) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(es_sha256_hex(mayusculas));
    // One digit too many, 65 instead of 64, is rejected even though each character is valid.
    EXPECT_FALSE(es_sha256_hex(sha256_hex("token") + "0"));
}

}  // namespace
}  // namespace varnel
