#include "infrastructure/arca/arca_wsfev1_client.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "domain/exceptions/errores.h"
#include "infrastructure/arca/json_fiscal.h"
#include "infrastructure/fecha/fecha.h"
#include "infrastructure/security/proteccion_datos.h"
#include "support/arca_falsa.h"
#include "support/base_temporal.h"
#include "support/carpeta_temporal.h"
#include "support/reloj_controlable.h"
#include "support/wsfe_falso.h"

namespace varnel {
namespace {

using namespace std::chrono;
using pruebas::WsfeFalso;
using Falla = WsfeFalso::Falla;

constexpr const char* EMISION =
    "No se pudo completar la emisión. Consultá el estado fiscal antes de reintentar.";
const std::string SERIE = "homologacion:20-12345678-9:2:6";

Venta venta(int64_t id) {
    Producto p;
    p.id = 1;
    p.nombre = "Yerba";
    Venta v;
    v.id = id;
    v.numero = id;
    v.punto_venta = 2;
    v.tipo_comprobante = TipoComprobante::FACTURA_B;
    v.items = {VentaDetalle{.producto = p,
                            .cantidad = Decimal("1.000"),
                            .precio_unitario = Dinero("1210.00"),
                            .alicuota_iva = Decimal("21")}};
    v.fecha = sys_days{2026y / March / 6} + 15h;
    return v;
}

Cliente consumidor() {
    Cliente c;
    c.razon_social = "Consumidor Final";
    c.tipo_doc = "DNI";
    c.condicion_iva = CondicionIva::CONSUMIDOR_FINAL;
    return c;
}

// What a call gives: the error kind and text, or "" for an authorisation.
template <class F>
std::string resultado_de(F&& f) {
    try {
        f();
        return "";
    } catch (const ArcaNoDisponibleError& e) {
        return std::string("no disponible: ") + e.what();
    } catch (const ArcaComprobanteRechazadoError& e) {
        return std::string("rechazado: ") + e.what();
    } catch (const ComprobanteInvalidoError& e) {
        return std::string("inválido: ") + e.what();
    }
}

class ArcaWsfeV1Test : public ::testing::Test {
protected:
    ArcaWsfeV1Test() {
        fijar_zona_local(QTimeZone("America/Argentina/Buenos_Aires"));
        wsfe.instalar(arca);
        arca.iniciar();
        auto config = pruebas::facturacion_de_prueba(arca, ca, carpeta.ruta());
        config.wsfe_wsdl_url = wsfe.wsdl(arca);
        facturacion = std::make_shared<const FacturacionConfig>(config);
    }
    ~ArcaWsfeV1Test() override { fijar_zona_local(QTimeZone()); }

    std::shared_ptr<ArcaWsfeV1Client> cliente() {
        auto entorno = pruebas::entorno_de_prueba(ca, reloj);
        entorno.proteccion = proteccion;
        auto wsaa = std::make_shared<ArcaWsaaClient>(facturacion, entorno);
        return std::make_shared<ArcaWsfeV1Client>(facturacion, "20-12345678-9", wsaa, registro,
                                                  [] {
                                                      EmpresaConfig e;
                                                      e.razon_social = "Almacén Sur SA";
                                                      e.cuit = "20-12345678-9";
                                                      return e;
                                                  });
    }

    pruebas::CarpetaTemporal carpeta;
    pruebas::AutoridadPrueba ca{carpeta.ruta()};
    pruebas::ArcaFalsa arca{ca};
    WsfeFalso wsfe;
    std::shared_ptr<pruebas::RelojControlable> reloj = std::make_shared<pruebas::RelojControlable>();
    ProteccionDatos proteccion{AlcanceProteccion::MAQUINA, carpeta / "proteccion_maquina.key"};
    std::shared_ptr<const FacturacionConfig> facturacion;
    pruebas::BaseTemporal base;
    std::shared_ptr<RegistroFiscal> registro = std::make_shared<RegistroFiscal>(base.factory());
};

TEST_F(ArcaWsfeV1Test, EmiteConElSiguienteNumeroYElCuitEnOnceDigitos) {
    auto c = cliente();
    const auto r = c->solicitar_cae(venta(1), consumidor());
    EXPECT_EQ(r.numero_comprobante, 1);
    EXPECT_EQ(r.cae_vencimiento, 2026y / March / 15);
    const auto op = registro->obtener(SERIE + ":venta:1");
    ASSERT_TRUE(op);
    EXPECT_EQ(op->estado, "autorizado");
    ASSERT_TRUE(op->instantanea);
    EXPECT_EQ(texto_emisor(op->instantanea->emisor, "cuit"), "20123456789");
    EXPECT_EQ(c->solicitar_cae(venta(2), consumidor()).numero_comprobante, 2);
    // The same sale again only reads the register.
    EXPECT_EQ(c->solicitar_cae(venta(1), consumidor()), r);
    EXPECT_EQ(arca.llamadas("FECAESolicitar"), 2);
    for (const auto& cuit : wsfe.cuits()) EXPECT_EQ(cuit, "20123456789");
    EXPECT_TRUE(c->probar_conexion());
    EXPECT_EQ(c->ultimo_autorizado(2, 6), 2);
    EXPECT_EQ(c->listar_operaciones().size(), 2u);

    const DocumentoFiscal documento = c->documento_venta(venta(1));
    EXPECT_EQ(documento.autorizacion.cae, r.cae);
    EXPECT_EQ(documento.autorizacion.vencimiento, "2026-03-15");
    EXPECT_EQ(documento.solicitud.FeDetReq.front().CbteDesde, 1);
    EXPECT_EQ(resultado_de([&] { c->documento_fiscal("produccion:20-12345678-9:2:6:venta:1"); }),
              "inválido: La operación no pertenece al contexto fiscal activo");
}

struct CasoFalla {
    Falla falla;
    const char* estado;
    std::string error;
    std::string reintento;  // the next issue of the sale, by query only
};

TEST_F(ArcaWsfeV1Test, CadaFallaDejaSuEstadoYElReintentoSoloConsulta) {
    const std::vector<CasoFalla> casos = {
        {Falla::PERDER_TRAS_AUTORIZAR, "resultado_incierto", std::string("no disponible: ") + EMISION,
         ""},
        {Falla::ERRORES, "rechazado", "rechazado: 10016: Número incorrecto",
         "rechazado: 602: Sin Resultados"},
        {Falla::RECHAZO, "rechazado",
         "rechazado: ARCA rechazó el comprobante — 10015: Documento inválido",
         "rechazado: 602: Sin Resultados"},
        {Falla::SIN_DETALLE, "enviando", std::string("no disponible: ") + EMISION,
         "rechazado: 602: Sin Resultados"},
    };
    int64_t id = 100;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.estado);
        auto c = cliente();
        const int antes = arca.llamadas("FECAESolicitar");
        const int pv_venta = ++id;
        wsfe.fallar(caso.falla);
        EXPECT_EQ(resultado_de([&] { c->solicitar_cae(venta(pv_venta), consumidor()); }),
                  caso.error);
        const std::string clave = SERIE + ":venta:" + std::to_string(pv_venta);
        EXPECT_EQ(registro->obtener(clave)->estado, caso.estado);
        EXPECT_EQ(resultado_de([&] { c->solicitar_cae(venta(pv_venta), consumidor()); }),
                  caso.reintento);
        EXPECT_EQ(arca.llamadas("FECAESolicitar"), antes + 1);
        if (caso.reintento.empty()) {
            EXPECT_EQ(registro->obtener(clave)->estado, "autorizado");
        } else {
            // The series stays locked.
            EXPECT_EQ(resultado_de([&] { c->solicitar_cae(venta(999), consumidor()); }),
                      "inválido: Existe una operación fiscal pendiente en esta serie: consultala "
                      "o resolvela en el monitor fiscal antes de volver a emitir.");
            const auto op = registro->obtener(clave);
            const int64_t numero = solicitud_de_json(nlohmann::json::parse(op->solicitud))
                                       .FeDetReq.front()
                                       .CbteDesde;
            registro->cerrar_rechazo(clave, 1, numero - 1);
        }
    }
}

TEST_F(ArcaWsfeV1Test, UnComprobanteDistintoEnArcaQuedaParaRevision) {
    auto c = cliente();
    wsfe.fallar(Falla::PERDER_TRAS_AUTORIZAR);
    EXPECT_NE(resultado_de([&] { c->solicitar_cae(venta(1), consumidor()); }), "");
    wsfe.alterar(2, 6, 1, "ImpTotal", "1211.00");
    EXPECT_EQ(resultado_de([&] { c->documento_fiscal(SERIE + ":venta:1"); }),
              "inválido: Se requiere autorización e instantánea histórica para imprimir este "
              "documento");
    EXPECT_EQ(resultado_de([&] { c->recuperar_operacion(SERIE + ":venta:1"); }),
              "no disponible: El comprobante de ARCA difiere de la solicitud. Requiere revisión "
              "fiscal.");
    EXPECT_EQ(registro->obtener(SERIE + ":venta:1")->estado, "resultado_incierto");
    // The same amount in another form is equal.
    wsfe.alterar(2, 6, 1, "ImpTotal", "1210");
    EXPECT_EQ(c->recuperar_pendientes([] { return true; }).pendientes, 1);
    const auto r = c->recuperar_pendientes();
    EXPECT_EQ(r.recuperadas, 1);
    EXPECT_EQ(r.pendientes, 0);
    EXPECT_EQ(registro->obtener(SERIE + ":venta:1")->estado, "autorizado");
    EXPECT_EQ(arca.llamadas("FECAESolicitar"), 1);
    EXPECT_EQ(resultado_de([&] { c->recuperar_operacion("produccion:20-12345678-9:2:6:venta:1"); }),
              "no disponible: La operación no pertenece al contexto fiscal activo");
}

}  // namespace
}  // namespace varnel
