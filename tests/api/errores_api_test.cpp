/*
 * Checks which HTTP status and code mapear_error gives for each listed domain error, from a table
 * whose rows defer the call until the loop runs them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/errores_api.h"

namespace varnel {
namespace {

// Local to this test, so no mapping can name it; the inherited constructors let it be built like
// the listed errors.
class DatosDeLaPruebaError : public DatosInvalidosError {
public:
    using DatosInvalidosError::DatosInvalidosError;
};

// Exact classes only: an unlisted domain error, a subclass of a listed one included, is 422.
TEST(ErroresApiTest, CadaErrorPorSuClaseExacta) {
    struct Caso {
        std::function<ErrorApi()> mapear;
        int estado;
        std::string code;
    };
    // The generic lambda keeps a copy with the error's concrete type; holding it as a base would
    // slice off the class the match depends on.
    const auto de = [](auto error) { return [error] { return mapear_error(error); }; };
    const std::vector<Caso> casos = {
        {de(CredencialesInvalidasError("x")), 401, "mozo_invalido"},
        {de(PermisoDenegadoError("x")), 403, "no_autorizado"},
        {de(ComandaNoEncontradaError("x")), 404, "comanda_no_encontrada"},
        {de(RegistroNoEncontradoError("x")), 404, "no_encontrado"},
        {de(ComprobanteInvalidoError("x")), 409, "mesa_bloqueada"},
        {de(MesaDeOtroMozoError("x")), 409, "mesa_de_otro_mozo"},
        {de(StockInsuficienteError("x")), 409, "sin_stock"},
        {de(MesaFueraDeRangoError("x")), 422, "mesa_fuera_de_rango"},
        {de(ProductoNoDisponibleError("x")), 422, "producto_no_disponible"},
        {de(DatosInvalidosError("x")), 422, "datos_invalidos"},
        {de(CajaCerradaError("x")), 422, "datos_invalidos"},
        {de(DatosDeLaPruebaError("x")), 422, "datos_invalidos"},
    };
    // The index goes into the message because rows have no name: 0 is CredencialesInvalidasError.
    for (std::size_t i = 0; i < casos.size(); ++i) {
        const ErrorApi e = casos[i].mapear();
        EXPECT_EQ(e.estado, casos[i].estado) << i;
        EXPECT_EQ(e.code, casos[i].code) << i;
    }
}

}  // namespace
}  // namespace varnel
