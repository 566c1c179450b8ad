/*
 * Checks which of two version texts is newer, comparing three numbers from left to right and
 * treating equal versions as not newer.
 */
#include "domain/version.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(EsVersionMasNueva, ComparaLosTresPrimerosNumerosEnOrden) {
    struct Caso {
        const char* candidata;
        const char* instalada;
        bool mas_nueva;
    } casos[] = {
        {"1.1.43", "1.1.43", false},
        {"1.2", "1.1.43", true},
        {"1.1.43-hotfix", "1.1.43", false},
        {"1.1.44-beta", "1.1.43", true},
        {"1.1.43+build.7", "1.1.43", false},
        {"v1.2", "1.2.0", false},
        {"V2", "1.9.9", true},
        {"V2", "2.0.0", false},
        {"vV3.0.0", "2.9", true},
        {"  1.2.1  ", "1.2.0", true},
        {"1.10.0", "1.9.9", true},
        {"1.9.9", "1.10.0", false},
        {"1.x.3", "1.0.2", true},   // "x" counts as 0
        {"1.x.3", "1.0.3", false},
        {"1..5", "1.0.4", true},    // an empty part counts as 0
        {"1.2.3.9", "1.2.3", false},  // only three parts count
        {"01.002.0003", "1.2.3", false},
        {"99999999999999999999999.0.0", "9999999999999999999999.0.0", true},
        {"", "0.0.0", false},
        {"basura", "0.0.1", false},
        {"0.0.1", "basura", true},
    };
    // Parts compare as numbers, so 1.10.0 beats 1.9.9, and missing parts count as 0. Suffixes are
    // ignored: 1.1.43-hotfix equals 1.1.43. The pair of very long numbers exceeds 64 bits, so a
    // part must not be forced into a built-in integer.
    for (const auto& c : casos) {
        EXPECT_EQ(es_version_mas_nueva(c.candidata, c.instalada), c.mas_nueva)
            << c.candidata << " contra " << c.instalada;
    }
}

}  // namespace
}  // namespace varnel
