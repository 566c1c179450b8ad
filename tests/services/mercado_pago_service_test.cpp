/*
 * Checks that the Mercado Pago service hands its calls on to the client port and adds what the
 * port needs from it: a fresh reference for a QR charge and the configured tolerance for a
 * transfer search. A recording client takes the place of the provider, stores the arguments it
 * receives and answers with fixed values, so the tests can compare both what went in and what came
 * back. The client, the UUID generator and the shared configuration are built before the service
 * that is given them.
 */
#include "services/mercado_pago_service.h"

#include <gtest/gtest.h>

#include <regex>

#include "domain/exceptions/errores.h"
#include "infrastructure/security/generador_uuid.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

// Records what reaches the provider's port.
class ClienteGrabador final : public IMercadoPagoClient {
public:
    OrdenPagoQr crear_orden_qr(const Dinero& monto, const std::string& ref, const std::string& descripcion) override {
        // The order is stored before the failure is raised, so a test can still read the reference
        // of an attempt that was refused.
        ordenes.push_back({monto, ref, descripcion});
        if (fallar) throw MercadoPagoNoDisponibleError("Mercado Pago rechazó la orden (400): no");
        return {ref};
    }
    std::pair<EstadoPagoMercadoPago, std::optional<std::string>> consultar_estado(const std::string& ref) override {
        consultadas.push_back(ref);
        return {EstadoPagoMercadoPago::APROBADO, "77"};
    }
    void cancelar_orden(const std::string& ref) noexcept override { canceladas.push_back(ref); }
    bool probar_conexion() noexcept override { return true; }
    std::string obtener_user_id() override { return "1"; }
    std::vector<PuntoDeVentaMercadoPago> listar_puntos_de_venta() override { return {}; }
    std::optional<TransferenciaRecibida> buscar_transferencia_aprobada(const Dinero& monto, InstanteUtc,
                                                                       const Decimal& tol,
                                                                       const PagoYaRegistrado& ya) override {
        tolerancias.push_back(tol.to_string());
        // An empty callback counts as not registered yet, so payment "9" is returned; a callback
        // that answers true for it leaves no result.
        if (ya && ya("9")) return std::nullopt;
        return TransferenciaRecibida{"9", monto, {}, {}, {}};
    }

    struct Orden {
        Dinero monto;
        std::string ref, descripcion;
    };
    bool fallar = false;
    std::vector<Orden> ordenes;
    std::vector<std::string> consultadas, canceladas, tolerancias;
};

TEST(MercadoPagoServiceTest, CadaCobroQrLlevaUnUuidVersionCuatroNuevo) {
    ClienteGrabador cliente;
    GeneradorUuid uuid;
    MercadoPagoService servicio(cliente, std::make_shared<MercadoPagoConfig>(), uuid);
    const auto a = servicio.crear_cobro_qr(Dinero(1500), "Cobro $ 1.500,00");
    const auto b = servicio.crear_cobro_qr(Dinero(1500), "Cobro $ 1.500,00");
    // A fixed 4 opens the third group and one of 8, 9, a or b opens the fourth: the version and
    // variant digits of a random UUID. Upper case would not match.
    const std::regex canonico("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    EXPECT_TRUE(std::regex_match(a.external_reference, canonico)) << a.external_reference;
    EXPECT_TRUE(std::regex_match(b.external_reference, canonico)) << b.external_reference;
    EXPECT_NE(a.external_reference, b.external_reference);
    ASSERT_EQ(cliente.ordenes.size(), 2u);
    EXPECT_EQ(cliente.ordenes[0].ref, a.external_reference);
    EXPECT_EQ(cliente.ordenes[0].monto, Dinero(1500));
    EXPECT_EQ(cliente.ordenes[0].descripcion, "Cobro $ 1.500,00");

    // A failure passes through unchanged.
    cliente.fallar = true;
    // A reference given by the caller is used as it stands instead of a new UUID, which the last
    // recorded order shows.
    EXPECT_EQ(test::mensaje_de<MercadoPagoNoDisponibleError>([&] { servicio.crear_cobro_qr(Dinero(1), "x", "ref-9"); }),
              "Mercado Pago rechazó la orden (400): no");
    EXPECT_EQ(cliente.ordenes.back().ref, "ref-9");
}

TEST(MercadoPagoServiceTest, ReenviaConsultasYLaToleranciaEnSuFormaMasCorta) {
    ClienteGrabador cliente;
    GeneradorUuid uuid;
    MercadoPagoConfig seccion;
    seccion.tolerancia_transferencia_pct = Decimal("0.50");
    seccion.alias_cvu = "negocio.mp";
    auto objeto = std::make_shared<MercadoPagoConfig>(seccion);
    MercadoPagoService servicio(cliente, objeto, uuid);

    // Comparing addresses shows that the service exposes the shared object itself and not a copy.
    EXPECT_EQ(&servicio.config(), objeto.get());
    EXPECT_EQ(servicio.consultar_estado("r1"), std::make_pair(EstadoPagoMercadoPago::APROBADO, std::optional<std::string>("77")));
    servicio.cancelar("r1");
    EXPECT_EQ(cliente.consultadas, std::vector<std::string>{"r1"});
    EXPECT_EQ(cliente.canceladas, std::vector<std::string>{"r1"});

    const InstanteUtc desde{};
    EXPECT_EQ(servicio.buscar_transferencia_aprobada(Dinero(1000), desde)->payment_id, "9");
    // The callback declares the payment already used, so the search gives nothing. The tolerance
    // was recorded first, which is why two entries are expected below.
    EXPECT_FALSE(servicio.buscar_transferencia_aprobada(Dinero(1000), desde, [](const std::string&) { return true; }));
    EXPECT_EQ(cliente.tolerancias, (std::vector<std::string>{"0.5", "0.5"}));
}

}  // namespace
}  // namespace varnel
