/*
 * Exercises a shared library that is opened on first use and whose functions are looked up by
 * name. One helper drives a lookup that must fail and hands back the exception text, which the
 * tests compare with the expected message. The first test has no file that can be opened; the
 * second gets past a missing file and then asks for a function the library lacks.
 */
#include "infrastructure/bibliotecas/biblioteca_diferida.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace varnel {
namespace {

using Funcion = int(const char*);

// The pointer must still be null after the throw, so a failed lookup leaves no half-set function
// behind.
std::string error_de(BibliotecaDiferida& b, const char* simbolo) {
    Funcion* f = nullptr;
    try {
        b.resolver(f, simbolo);
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(f, nullptr);
        return e.what();
    }
    ADD_FAILURE() << "sin error para " << simbolo;
    return {};
}

TEST(BibliotecaDiferida, SinArchivoNombraLaBibliotecaYReintenta) {
    BibliotecaDiferida b("libinexistente de prueba", {"libvarnel_inexistente.so.9", "libvarnel_tampoco.so.1"});
    const std::string primero = error_de(b, "funcion");
    EXPECT_EQ(primero.rfind("No se pudo cargar la biblioteca libinexistente de prueba: ", 0), 0u) << primero;
    EXPECT_NE(primero.find("libvarnel_inexistente.so.9"), std::string::npos) << primero;
    EXPECT_NE(primero.find("libvarnel_tampoco.so.1"), std::string::npos) << primero;
    // Nothing is remembered from the failure: the next call tries the files again.
    EXPECT_EQ(error_de(b, "funcion"), primero);
}

TEST(BibliotecaDiferida, ResuelveYNombraElSimboloQueFalta) {
    // The first name does not exist, so success shows that one failed candidate does not end the
    // search.
    BibliotecaDiferida b("zlib", {"libvarnel_inexistente.so.9", "libz.so.1"});
    using Version = const char*();
    Version* version = nullptr;
    b.resolver(version, "zlibVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_NE(std::string(version()), "");
    EXPECT_EQ(error_de(b, "varnel_funcion_inventada"), "La biblioteca zlib no tiene la función varnel_funcion_inventada");
    // The library stays open after a missing symbol.
    b.resolver(version, "zlibVersion");
    EXPECT_NE(version, nullptr);
}

}  // namespace
}  // namespace varnel
