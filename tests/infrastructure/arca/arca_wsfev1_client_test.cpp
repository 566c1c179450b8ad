#include "infrastructure/arca/arca_wsfev1_client.h"

#include <gtest/gtest.h>
#include <QTimeZone>

#include <memory>
#include <string>

#include "domain/exceptions/errores.h"
#include "infrastructure/arca/json_fiscal.h"
#include "infrastructure/fecha/fecha.h"
#include "infrastructure/security/proteccion_datos.h"
#include "support/arca_falsa.h"
#include "support/base_temporal.h"
#include "support/carpeta_temporal.h"
#include "support/cliente_wsfe_prueba.h"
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

Venta venta(int64_t id) { return pruebas::venta_factura_b(id); }

Cliente consumidor() { return pruebas::consumidor_final(); }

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
        return pruebas::cliente_wsfe_prueba(facturacion, std::move(entorno), registro);
    }

    pruebas::CarpetaTemporal carpeta;
    pruebas::AutoridadPrueba ca{carpeta.ruta()};
    pruebas::ArcaFalsa arca{ca};
    WsfeFalso wsfe;
    std::shared_ptr<pruebas::RelojControlable> reloj =
        std::make_shared<pruebas::RelojControlable>();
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
    // Every optional operation is offered through the port.
    IArcaClient& puerto = *c;
    EXPECT_NE(puerto.capacidad<ICapacidadEmisionConContexto>(), nullptr);
    EXPECT_NE(puerto.capacidad<ICapacidadRecuperacion>(), nullptr);
    EXPECT_NE(puerto.capacidad<ICapacidadDocumentoFiscal>(), nullptr);
    EXPECT_NE(puerto.capacidad<ICapacidadAjustesFiscales>(), nullptr);
    EXPECT_NE(puerto.capacidad<ICapacidadResolucionRechazo>(), nullptr);
    EXPECT_EQ(puerto.capacidad<ICapacidadListadoFiscal>()->listar_operaciones().size(), 2u);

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
        {Falla::PERDER_TRAS_AUTORIZAR, "resultado_incierto",
         std::string("no disponible: ") + EMISION, ""},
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
            const int64_t numero =
                solicitud_de_json(nlohmann::json::parse(op->solicitud)).FeDetReq.front().CbteDesde;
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

TEST_F(ArcaWsfeV1Test, NotasIdempotentesPorUuidYLiberacionDeSerie) {
    auto c = cliente();
    c->solicitar_cae(venta(1), consumidor());
    const std::string factura = SERIE + ":venta:1";
    const std::string uuid = "9F1C2B3A-0000-4000-8000-00000000AA01";

    EXPECT_EQ(resultado_de([&] { c->emitir_ajuste(factura, "credito", "1", "x", "no-uuid", 4); }),
              "inválido: La operación debe tener un identificador UUID válido");
    wsfe.fallar(Falla::PERDER_TRAS_AUTORIZAR);
    EXPECT_EQ(resultado_de(
                  [&] { c->emitir_ajuste(factura, "credito", "210.00", "Devolución", uuid, 4); }),
              "no disponible: Resultado incierto. Consultá la nota en el monitor; no crees otro "
              "ajuste.");
    const std::string nota =
        "homologacion:20-12345678-9:2:8:ajuste:9f1c2b3a-0000-4000-8000-00000000aa01";
    EXPECT_EQ(registro->obtener(nota)->estado, "resultado_incierto");
    // Retried with the same UUID: settled by query, nothing sent.
    const auto r = c->emitir_ajuste(factura, "credito", "210.00", "Devolución", uuid, 4);
    EXPECT_EQ(r.numero_comprobante, 1);
    EXPECT_EQ(arca.llamadas("FECAESolicitar"), 2);
    EXPECT_EQ(
        resultado_de([&] { c->emitir_ajuste(factura, "credito", "100.00", "Otra", uuid, 4); }),
        "inválido: El identificador ya corresponde a otro ajuste");
    EXPECT_EQ(c->resumen_venta(venta(1)).acreditado, Decimal("210.00"));

    // A refused debit note (code 7) locks its own series until the agency confirms absence.
    wsfe.fallar(Falla::RECHAZO);
    const std::string debito = "00000000-0000-4000-8000-0000000000d1";
    EXPECT_EQ(
        resultado_de([&] { c->emitir_ajuste(factura, "debito", "50.00", "Interés", debito, 4); }),
        "rechazado: ARCA rechazó el comprobante — 10015: Documento inválido");
    const std::string clave_debito = "homologacion:20-12345678-9:2:7:ajuste:" + debito;
    EXPECT_EQ(resultado_de([&] {
                  c->emitir_ajuste(factura, "debito", "50.00", "Interés",
                                   "00000000-0000-4000-8000-0000000000d2", 4);
              }),
              "inválido: Ya existe la operación o una solicitud pendiente en esa serie");
    EXPECT_EQ(resultado_de([&] { c->resolver_rechazo(nota, 4); }),
              "inválido: Seleccioná una operación rechazada, incierta o con un envío colgado");
    EXPECT_EQ(c->resolver_rechazo(clave_debito, 4),
              "Rechazo resuelto. Se liberaron serie y saldo; no se emitió ningún comprobante.");
    EXPECT_EQ(registro->obtener(clave_debito)->estado, "rechazo_resuelto");
    EXPECT_EQ(c->emitir_ajuste(factura, "debito", "50.00", "Interés",
                               "00000000-0000-4000-8000-0000000000d2", 4)
                  .numero_comprobante,
              1);

    // The agency holds the voucher: no release.
    wsfe.fallar(Falla::PERDER_TRAS_AUTORIZAR);
    EXPECT_NE(resultado_de([&] { c->solicitar_cae(venta(2), consumidor()); }), "");
    EXPECT_EQ(resultado_de([&] { c->resolver_rechazo(SERIE + ":venta:2", 4); }),
              "inválido: La consulta no confirma ausencia; consultá o revisá el comprobante");
    EXPECT_EQ(registro->obtener(SERIE + ":venta:2")->estado, "resultado_incierto");
}

}  // namespace
}  // namespace varnel
