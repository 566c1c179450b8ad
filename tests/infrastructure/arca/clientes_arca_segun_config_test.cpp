/*
 * Checks the holder that builds the invoicing and taxpayer-registry clients as a pair and replaces
 * them when the configuration calls for it. The tests edit a shared AppConfig in place, ask the
 * holder or a facade over it for the current clients, and compare pointers, client numbers and the
 * count of builds. A rebuild happens on the next request after a change, while callers that still
 * hold an old client keep using it.
 */
#include "infrastructure/arca/clientes_arca_segun_config.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "domain/exceptions/errores.h"
#include "infrastructure/arca/arca_deshabilitada.h"
#include "infrastructure/arca/arca_segun_config.h"
#include "infrastructure/padron/fake_padron_client.h"
#include "infrastructure/padron/padron_segun_config.h"

namespace varnel {
namespace {

// Optional operations of a test client.
class ICapacidadNumero : public virtual ICapacidadArca {
public:
    virtual int numero() = 0;
};
// Asked for in a test precisely because the client below does not implement it: the lookup has to
// give null.
class ICapacidadQueNadieOfrece : public virtual ICapacidadArca {
public:
    virtual void hacer() = 0;
};

// The number given at construction ends up in the CAE, so build 2 answers "CAE-2" and a test can
// tell which client served a call.
class ClienteNumerado final : public IArcaClient, public ICapacidadNumero {
public:
    explicit ClienteNumerado(int n) : n_(n) {}
    ResultadoAutorizacion solicitar_cae(const Venta&, const Cliente&) override {
        return ResultadoAutorizacion{.cae = "CAE-" + std::to_string(n_)};
    }
    bool probar_conexion() noexcept override { return true; }
    int numero() override { return n_; }

private:
    int n_;
};

class ClientesArcaTest : public ::testing::Test {
protected:
    ClientesArca fabricar() {
        const int n = ++construidos;
        // The flag is read during a build, so changing it has no effect on a pair that already
        // exists. Disabled builds are counted too.
        if (deshabilitada) return {std::make_shared<ArcaDeshabilitada>(), std::make_shared<FakePadronClient>()};
        return {std::make_shared<ClienteNumerado>(n), std::make_shared<FakePadronClient>()};
    }

    std::shared_ptr<AppConfig> config = std::make_shared<AppConfig>();
    // Atomic because the threaded test may build from either of its threads.
    std::atomic<int> construidos{0};
    bool deshabilitada = false;
    std::shared_ptr<ClientesArcaSegunConfig> clientes =
        std::make_shared<ClientesArcaSegunConfig>(config, [this] { return fabricar(); });
};

TEST_F(ClientesArcaTest, SeReconstruyeAlReemplazarFacturacionOCambiarElCuit) {
    struct Caso {
        const char* nombre;
        std::function<void(AppConfig&)> cambiar;
        bool reconstruye;
    };
    // Saving the same invoicing values still rebuilds, so replacement itself is what counts there.
    // For the company it is the CUIT: an edit in place triggers a rebuild, while a whole new
    // object with the same CUIT does not. The changes accumulate from one case to the next.
    const Caso casos[] = {
        {"sin cambios", [](AppConfig&) {}, false},
        {"facturación guardada sin cambios", [](AppConfig& c) { c.reemplazar(&AppConfig::facturacion, *c.facturacion); },
         true},
        {"CUIT cambiado", [](AppConfig& c) { c.empresa->cuit = "20-12345678-6"; }, true},
        {"otro dato de la empresa", [](AppConfig& c) {
             EmpresaConfig e = *c.empresa;
             e.razon_social = "Otra";
             c.reemplazar(&AppConfig::empresa, e);
         }, false},
    };
    const auto primero = clientes->actuales();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Holding the old pair keeps its client alive, so a new one cannot reuse its address and
        // pass for the same pointer.
        const auto antes = clientes->actuales();
        const int construidos_antes = construidos;
        caso.cambiar(*config);
        const auto despues = clientes->actuales();
        EXPECT_EQ(despues.arca != antes.arca, caso.reconstruye);
        EXPECT_EQ(construidos - construidos_antes, caso.reconstruye ? 1 : 0);
        EXPECT_EQ(clientes->actuales().arca, despues.arca);
    }
    EXPECT_NE(primero.arca, clientes->actuales().arca);
}

TEST_F(ClientesArcaTest, LaFachadaDaLasOperacionesDelClienteActualYLasDejaAtadasASuCliente) {
    ArcaSegunConfig arca(clientes);
    IArcaClient& puerto = arca;
    EXPECT_EQ(puerto.solicitar_cae(Venta{}, Cliente{}).cae, "CAE-1");
    const std::shared_ptr<ICapacidadNumero> vieja = puerto.capacidad<ICapacidadNumero>();
    ASSERT_NE(vieja, nullptr);
    EXPECT_EQ(puerto.capacidad<ICapacidadQueNadieOfrece>(), nullptr);

    config->reemplazar(&AppConfig::facturacion, *config->facturacion);
    // A pass that began on the old client ends on it; the next call uses the new one.
    EXPECT_EQ(vieja->numero(), 1);
    EXPECT_EQ(puerto.capacidad<ICapacidadNumero>()->numero(), 2);
    EXPECT_EQ(puerto.solicitar_cae(Venta{}, Cliente{}).cae, "CAE-2");

    // Set before the replacement, so that the rebuild it causes already sees the flag.
    deshabilitada = true;
    config->reemplazar(&AppConfig::facturacion, *config->facturacion);
    EXPECT_EQ(puerto.capacidad<ICapacidadNumero>(), nullptr);
    EXPECT_FALSE(puerto.probar_conexion());
    try {
        puerto.solicitar_cae(Venta{}, Cliente{});
        ADD_FAILURE() << "sin error";
    } catch (const DatosInvalidosError& e) {
        EXPECT_STREQ(e.what(), "La facturación ARCA está deshabilitada. Configurala antes de emitir facturas.");
    }
    EXPECT_EQ(vieja->numero(), 1);
}

TEST_F(ClientesArcaTest, UnaConsultaYUnaVentaALaVezTrasUnCambioConstruyenUnSoloPar) {
    std::promise<void> construyendo;
    std::atomic<bool> avisado{false};
    auto lentos = std::make_shared<ClientesArcaSegunConfig>(config, [&] {
        // The exchange lets the first build alone signal; a second set_value on the same promise
        // would throw. A wrongly started second build would therefore run on and show up in the
        // count.
        if (!avisado.exchange(true)) {
            construyendo.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the other thread arrives meanwhile
        }
        return fabricar();
    });
    ArcaSegunConfig arca(lentos);
    PadronSegunConfig padron(lentos);
    std::thread venta([&] { arca.probar_conexion(); });
    // Waits until the sale's thread is inside the build, so the query below meets a pair under
    // construction and has to share it.
    construyendo.get_future().wait();
    EXPECT_EQ(padron.consultar(FakePadronClient::CUIT_DEMOSTRACION)->razon_social, "Comercio de Ejemplo S.A.");
    venta.join();
    EXPECT_EQ(construidos, 1);
}

}  // namespace
}  // namespace varnel
