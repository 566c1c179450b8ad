#include "infrastructure/version/version.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(ObtenerVersion, EsLaVersionQueRegistroLaCompilacion) {
    // VARNEL_VERSION is the project's version as the build passes it to every target.
    EXPECT_EQ(obtener_version(), VARNEL_VERSION);
    EXPECT_FALSE(obtener_version().empty());
    EXPECT_FALSE(es_version_mas_nueva(obtener_version(), VARNEL_VERSION));
}

}  // namespace
}  // namespace varnel
