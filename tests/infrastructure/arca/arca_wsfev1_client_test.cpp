/*
 * Runs the invoicing client against a fake agency and a register in a temporary database, to show
 * that a sale or note ends with one voucher at most, whatever fails on the way. Tests script a
 * fault, issue, and then compare three things: the state left in the register, the agency's ledger
 * and the number of calls of each kind. A send whose answer is lost is settled by querying the
 * agency and not by sending again, and its series stays reserved until then. Clients are built as
 * needed over one shared register, and some tests issue from a second process to cover a sender
 * that is still busy or was killed.
 */
#include "infrastructure/arca/arca_wsfev1_client.h"

#include <gtest/gtest.h>
#include <QTimeZone>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "domain/exceptions/errores.h"
#include "infrastructure/arca/json_fiscal.h"
#include "infrastructure/fecha/fecha.h"
#include "infrastructure/security/proteccion_datos.h"
#include "support/arca_falsa.h"
#include "support/base_temporal.h"
#include "support/carpeta_temporal.h"
#include "support/log_capturado.h"
#include "support/reloj_controlable.h"
#include "support/wsfe_falso.h"

namespace varnel {
namespace {

using namespace std::chrono;
using pruebas::WsfeFalso;
using Falla = WsfeFalso::Falla;

constexpr const char* EMISION =
    "No se pudo completar la emisión. Consultá el estado fiscal antes de reintentar.";
// A series is environment, CUIT, point of sale and voucher type; a sale's key adds ":venta:" and
// its id. Numbering and locking go by series.
const std::string SERIE = "homologacion:20-12345678-9:2:6";

// A different point of sale gives the sale a series of its own, with its own numbering and no
// pending operations.
Venta venta(int64_t id, int punto_venta = 2) {
    Venta v = pruebas::venta_wsfe(id);
    v.punto_venta = punto_venta;
    return v;
}

Cliente consumidor() { return pruebas::consumidor_wsfe(); }

// What a call gives: the error kind and text, or "" for an authorisation.
template <class F>
std::string resultado_de(F&& f) {
    // Exceptions of other kinds pass through and fail the test. The prefix tells apart kinds of
    // error that could carry similar texts.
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

// The members are public because the case tables hold lambdas that take an ArcaWsfeV1Test&. A test
// body belongs to a derived class, which cannot reach protected members through a reference to the
// base.
class ArcaWsfeV1Test : public ::testing::Test {
  public:
    ArcaWsfeV1Test() {
        fijar_zona_local(QTimeZone("America/Argentina/Buenos_Aires"));
        // The invoicing operations are installed before the server starts, and the address is
        // asked for once it is running.
        wsfe.instalar(arca);
        arca.iniciar();
        auto config = pruebas::facturacion_de_prueba(arca, ca, carpeta.ruta());
        config.wsfe_wsdl_url = wsfe.wsdl(arca);
        facturacion = std::make_shared<const FacturacionConfig>(config);
    }
    ~ArcaWsfeV1Test() override { fijar_zona_local(QTimeZone()); }

    // A client of its own; `timeout` and `ventana` override the configured seconds and minutes.
    std::shared_ptr<ArcaWsfeV1Client> cliente(std::optional<int> timeout = std::nullopt,
                                              std::optional<int> ventana = std::nullopt) {
        // Works on a copy, so an override lasts for one client and the shared configuration stays
        // as it was.
        auto copia = *facturacion;
        if (timeout) copia.timeout_segundos = *timeout;
        if (ventana) copia.ventana_procesamiento_minutos = *ventana;
        const auto config = std::make_shared<const FacturacionConfig>(copia);
        auto entorno = pruebas::entorno_de_prueba(ca, reloj);
        entorno.proteccion = proteccion;
        auto wsaa = std::make_shared<ArcaWsaaClient>(config, entorno);
        // The register is the fixture's, so a new client sees what earlier ones left, as after a
        // restart of the program.
        return std::make_shared<ArcaWsfeV1Client>(
            config, "20-12345678-9", wsaa, registro,
            [] {
                EmpresaConfig e;
                e.razon_social = "Almacén Sur SA";
                e.cuit = "20-12345678-9";
                return e;
            },
            reloj);
    }
    std::string estado(const std::string& clave) {
        // An unknown key gives "", which the case tables use for "nothing was stored".
        const auto op = registro->obtener(clave);
        return op ? op->estado : "";
    }
    int64_t numero_de(const std::string& clave) {
        // Reads the number from the stored request and not from the result, so it also works while
        // the outcome is unknown. The operation must exist: the pointer is not checked.
        return solicitud_de_json(nlohmann::json::parse(registro->obtener(clave)->solicitud))
            .FeDetReq.front()
            .CbteDesde;
    }
    std::vector<std::string> eventos(const std::string& clave) {
        return pruebas::eventos_fiscales(base.factory(), clave);
    }
    // Details of the events that may carry no agency text: empty, or the definitive refusal.
    std::vector<std::string> detalles_con_texto() {
        auto ctx = base.contexto();
        auto s = ctx->preparar(
            "SELECT detalle FROM fiscal_eventos WHERE tipo IN ('SOLICITUD_CAE', 'CAE_RECHAZADO',"
            " 'RESULTADO_INCIERTO', 'RECHAZO_DEFINITIVO')");
        std::vector<std::string> otros;
        // An empty JSON object and the bare result "R" are the two accepted details; whatever else
        // turns up is returned, so that a failure shows the text itself.
        while (s.siguiente())
            if (s.texto(0) != "{}" && s.texto(0) != R"({"resultado":"R"})")
                otros.push_back(s.texto(0));
        return otros;
    }
    // Waits (bounded) until the fake holds a granted answer.
    bool esperar_retencion() {
        // 3000 turns of 10 ms are about 30 seconds.
        for (int i = 0; i < 3000 && !wsfe.reteniendo(); ++i)
            std::this_thread::sleep_for(milliseconds(10));
        return wsfe.reteniendo();
    }
    // A process of its own that issues sale `id` on this data base with its clock at this
    // one's present, and exits.
    pid_t lanzar_hijo(int64_t id, int timeout = 8) {
        // Everything the child needs is prepared before the fork: in a process with threads, the
        // child may do very little until it calls execv. The last argument is this data base's
        // clock as a raw tick count, so both processes agree on the time.
        std::vector<std::string> argumentos = {
            VARNEL_HIJO_WSFE,
            base.ruta(),
            carpeta.ruta().string(),
            ca.ruta_ca(),
            facturacion->wsaa_wsdl_url,
            facturacion->wsfe_wsdl_url,
            std::to_string(id),
            std::to_string(timeout),
            std::to_string(base.reloj().ahora_utc().time_since_epoch().count())};
        std::vector<char*> argv;
        // The pointers lead into the strings above, so `argumentos` must not change from here on.
        // execv needs the null pointer that ends the list.
        for (auto& a : argumentos) argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t hijo = fork();
        if (hijo == 0) {
            // execv returns only when it fails. _exit then leaves without running destructors or
            // exit handlers, which in the child would clean up resources that belong to the
            // parent.
            execv(argv[0], argv.data());
            _exit(127);
        }
        return hijo;
    }
    // Waits (bounded) until the agency holds what the child sent: none then, else the child's
    // exit status (it ended first) or -1 (it neither ended nor reached the agency, and was
    // killed).
    std::optional<int> esperar_retencion_de(pid_t hijo) {
        int estado_hijo = 0;
        for (int i = 0; i < 3000 && !wsfe.reteniendo(); ++i) {
            // A match here has already reaped the child, so the caller must not wait for it or
            // signal it again; it does both only when nothing is returned. The value is the raw
            // wait status, to be read with WIFEXITED and the like.
            if (waitpid(hijo, &estado_hijo, WNOHANG) == hijo) return estado_hijo;
            std::this_thread::sleep_for(milliseconds(10));
        }
        // Asked again because the loop also ends when its time runs out.
        if (wsfe.reteniendo()) return std::nullopt;
        kill(hijo, SIGKILL);
        // Collects the killed child, which would otherwise remain as a zombie.
        waitpid(hijo, &estado_hijo, 0);
        return -1;
    }

    pruebas::CarpetaTemporal carpeta;
    pruebas::AutoridadPrueba ca{carpeta.ruta()};
    pruebas::ArcaFalsa arca{ca};
    WsfeFalso wsfe;
    // The clients' clock, used for the ticket and for the date of notes. The register has another
    // one, base.reloj(), and that is the one moved to let a processing window pass.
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
    // The number is the agency's last one plus one, so an empty series starts at 1.
    EXPECT_EQ(r.numero_comprobante, 1);
    EXPECT_EQ(r.cae_vencimiento, 2026y / March / 15);
    const auto op = registro->obtener(SERIE + ":venta:1");
    ASSERT_TRUE(op);
    EXPECT_EQ(op->estado, "autorizado");
    ASSERT_TRUE(op->instantanea);
    // The company's CUIT is configured with hyphens; the stored snapshot and the calls to the
    // agency carry its eleven digits.
    EXPECT_EQ(texto_emisor(op->instantanea->emisor, "cuit"), "20123456789");
    EXPECT_EQ(c->solicitar_cae(venta(2), consumidor()).numero_comprobante, 2);
    // The same sale again only reads the register.
    EXPECT_EQ(c->solicitar_cae(venta(1), consumidor()), r);
    // Three issues but two sends: the repeated sale got its first result back.
    EXPECT_EQ(arca.llamadas("FECAESolicitar"), 2);
    for (const auto& cuit : wsfe.cuits()) EXPECT_EQ(cuit, "20123456789");
    EXPECT_TRUE(c->probar_conexion());
    EXPECT_EQ(c->ultimo_autorizado(2, 6), 2);
    EXPECT_EQ(c->listar_operaciones().size(), 2u);
    // Every optional operation is offered through the port.
    IArcaClient& puerto = *c;
    // The operations beyond the basic port are looked up by capability, and a null pointer would
    // mean that this client does not offer one.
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
    // The key differs in its environment alone, and that is enough to be turned away before a
    // document is looked for.
    EXPECT_EQ(resultado_de([&] { c->documento_fiscal("produccion:20-12345678-9:2:6:venta:1"); }),
              "inválido: La operación no pertenece al contexto fiscal activo");
}

// One row of the fault matrix. The sale is issued once under the fault, `despues` may then act on
// it, and the sale is issued a second time without the fault. `solicitudes` and `otras_ventas` let
// the loop work out how many sends and vouchers there should be.
struct CasoFalla {
    const char* nombre;
    std::function<void(ArcaWsfeV1Test&)> provocar;  // scripts the fault of the next request
    std::optional<int> timeout;                     // the client's seconds, when not the default
    const char* estado;                             // left in the register; "" = nothing stored
    std::string error;
    int solicitudes;  // FECAESolicitar calls of the issue: never more than one
    bool definitivo;  // "RECHAZO_DEFINITIVO" recorded
    std::string reintento;  // the next issue of the sale, by query only; "" = authorised
    // What happens before the sale is issued again (releases tried, a late grant, another
    // sale), with its own checks; given the sale's key and its voucher number.
    std::function<void(ArcaWsfeV1Test&, const std::string&, int64_t)> despues = nullptr;
    // The issue itself when another process makes it; answers as `resultado_de`.
    std::function<std::string(ArcaWsfeV1Test&, int64_t)> emitir = nullptr;
    int otras_ventas = 0;  // vouchers that `despues` issues for other sales
};

// The central rule under test: after a send with an unclear outcome, issuing the same sale again
// asks the agency about the reserved number. Either the voucher is found and adopted, or the
// agency has none and the series stays locked.
TEST_F(ArcaWsfeV1Test, MatrizDeFallas) {
    // Captures the log across the whole matrix; it is searched for credentials at the end.
    const pruebas::LogCapturado log;
    const std::string no_disponible = std::string("no disponible: ") + EMISION;
    // What the second issue reports when the query finds no voucher under the reserved number.
    const std::string ausente = "rechazado: 602: Sin Resultados";
    const std::string en_vuelo =
        "inválido: Seleccioná una operación rechazada, incierta o con un envío colgado";
    const std::string liberada =
        "ARCA confirmó que ese comprobante no se emitió. Se liberó la serie: ya podés volver a "
        "emitir.";
    // Two ways to provoke a fault: `falla` scripts the fake's invoicing logic, which may book the
    // voucher and then spoil the answer, while `guion` replaces the answer of one named operation.
    auto falla = [](Falla f) { return [f](ArcaWsfeV1Test& t) { t.wsfe.fallar(f); }; };
    auto guion = [](pruebas::GuionArca::Tipo tipo, const char* operacion) {
        return [tipo, operacion](ArcaWsfeV1Test& t) {
            t.arca.guionar(operacion, {.tipo = tipo, .codigo = "soap:Server", .mensaje = "Caído"});
        };
    };
    // A release returns its text on success and throws otherwise; folding both into one string
    // lets a row compare either.
    auto liberar = [](ArcaWsfeV1Test& t, const std::string& clave) {
        std::string mensaje;
        const std::string error =
            resultado_de([&] { mensaje = t.cliente()->resolver_rechazo(clave, 4); });
        return error.empty() ? mensaje : error;
    };
    // The agency grants the held request, after the client stopped waiting.
    auto otorgar = [](ArcaWsfeV1Test& t, int64_t numero) {
        // The grant happens on the fake's side after the release of the held request, so the row
        // waits until the ledger shows the number.
        t.wsfe.soltar();
        EXPECT_TRUE(t.wsfe.esperar_ultimo(2, 6, numero));
    };
    using Tipo = pruebas::GuionArca::Tipo;
    const std::vector<CasoFalla> casos = {
        {"numeración sin respuesta",
         guion(Tipo::FALLA, "FECompUltimoAutorizado"),
         {},
         "",
         no_disponible,
         0,
         false,
         ""},
        {"respuesta perdida tras autorizar",
         falla(Falla::PERDER_TRAS_AUTORIZAR),
         {},
         "resultado_incierto",
         no_disponible,
         1,
         false,
         ""},
        {"respuesta retenida más allá del tiempo", falla(Falla::RETENER_TRAS_AUTORIZAR), 3,
         "resultado_incierto", no_disponible, 1, false, ""},
        {"conexión cortada",
         guion(Tipo::CORTAR, "FECAESolicitar"),
         {},
         "resultado_incierto",
         no_disponible,
         1,
         false,
         ausente},
        {"respuesta que no es XML",
         guion(Tipo::NO_XML, "FECAESolicitar"),
         {},
         "enviando",
         no_disponible,
         1,
         false,
         ausente},
        {"lista de errores",
         falla(Falla::ERRORES),
         {},
         "rechazado",
         "rechazado: 10016: Número incorrecto",
         1,
         false,
         ausente},
        {"rechazo con observaciones",
         falla(Falla::RECHAZO),
         {},
         "rechazado",
         "rechazado: ARCA rechazó el comprobante — 10015: Documento inválido",
         1,
         true,
         ausente},
        {"rechazo sin observaciones",
         falla(Falla::RECHAZO_SIN_OBSERVACIONES),
         {},
         "rechazado",
         "rechazado: ARCA rechazó el comprobante sin detalle de observaciones",
         1,
         false,
         ausente},
        {"respuesta sin detalle",
         falla(Falla::SIN_DETALLE),
         {},
         "enviando",
         no_disponible,
         1,
         false,
         ausente},
        {"autorización tardía con liberación inmediata", falla(Falla::AUTORIZAR_TARDE), 3,
         "resultado_incierto", no_disponible, 1, false, "",
         [=](ArcaWsfeV1Test& t, const std::string& clave, int64_t numero) {
             // Nothing at the agency yet, but it may still grant: no release.
             EXPECT_EQ(liberar(t, clave),
                       "inválido: ARCA todavía puede autorizar este envío: volvé a verificar en "
                       "10 minutos. La serie sigue reservada.");
             // The agency books the voucher after the first attempt. The window then passes, but
             // the query now finds the voucher, so the series is still not released.
             otorgar(t, numero);
             t.base.reloj().avanzar(minutes(10));
             EXPECT_EQ(liberar(t, clave),
                       "inválido: La consulta no confirma ausencia; consultá o revisá el "
                       "comprobante");
         }},
        {"autorización después de la ventana y de la liberación", falla(Falla::AUTORIZAR_TARDE), 3,
         "resultado_incierto", no_disponible, 1, false, "",
         [=](ArcaWsfeV1Test& t, const std::string& clave, int64_t numero) {
             // Here the window passes while the agency has nothing, so the release goes through,
             // and the grant comes only after it.
             t.base.reloj().avanzar(minutes(10));
             EXPECT_EQ(liberar(t, clave), liberada);
             otorgar(t, numero);
             // Issuing the sale again adopts the late voucher instead of taking another.
         }},
        {"autorización tardía hallada por la venta siguiente", falla(Falla::AUTORIZAR_TARDE), 3,
         "resultado_incierto", no_disponible, 1, false, "",
         [=](ArcaWsfeV1Test& t, const std::string& clave, int64_t numero) {
             t.base.reloj().avanzar(minutes(10));
             EXPECT_EQ(liberar(t, clave), liberada);
             otorgar(t, numero);
             // The late voucher took `numero`, so the other sale gets the next one. On its way it
             // finds the late voucher and returns it to the sale that had asked for it. The ids
             // from 9000 up stay clear of the matrix's own.
             EXPECT_EQ(
                 t.cliente()->solicitar_cae(venta(9000 + numero), consumidor()).numero_comprobante,
                 numero + 1);
             EXPECT_EQ(t.estado(clave), "autorizado");
         },
         nullptr, 1},
        {"liberación desde otro proceso con la respuesta retenida",
         falla(Falla::AUTORIZAR_TARDE),
         {},
         "autorizado",
         "",
         1,
         false,
         "",
         nullptr,
         [=](ArcaWsfeV1Test& t, int64_t id) {
             const std::string clave = SERIE + ":venta:" + std::to_string(id);
             // The other process waits up to ten minutes for its answer.
             const pid_t hijo = t.lanzar_hijo(id, 600);
             const auto fin = t.esperar_retencion_de(hijo);
             std::vector<std::string> vistos;
             // If the child ended before its request reached the agency, `vistos` stays empty and
             // the comparison below fails.
             if (!fin) {
                 // A window of one minute, so that moving the clock two minutes puts the send past
                 // it. The release is refused both times, because the other process is still in
                 // the middle of its send, whatever the clock says.
                 const auto c = t.cliente(std::nullopt, 1);
                 vistos.push_back(resultado_de([&] { c->resolver_rechazo(clave, 4); }));
                 // Past this client's window, the other process is still waiting.
                 t.base.reloj().avanzar(minutes(2));
                 vistos.push_back(resultado_de([&] { c->resolver_rechazo(clave, 4); }));
                 vistos.push_back(t.estado(clave));
             }
             // The answer is let go before waiting for the child, which would otherwise sit out
             // its ten minutes.
             t.wsfe.soltar();
             int estado_hijo = fin.value_or(0);
             if (!fin) waitpid(hijo, &estado_hijo, 0);
             EXPECT_EQ(vistos, (std::vector<std::string>{en_vuelo, en_vuelo, "enviando"}));
             // A clean exit is turned into "", the form resultado_de gives an authorisation, so
             // the loop treats this row like the others.
             return WIFEXITED(estado_hijo) && WEXITSTATUS(estado_hijo) == 0
                        ? std::string()
                        : "el proceso terminó con " + std::to_string(estado_hijo);
         }},
        {"CAE de 13 dígitos", falla(Falla::CAE_CORTO), {}, "enviando", no_disponible, 1, false, ""},
        {"CAE con letras",
         falla(Falla::CAE_CON_LETRAS),
         {},
         "enviando",
         no_disponible,
         1,
         false,
         ""},
        {"vencimiento que no es una fecha",
         falla(Falla::VENCIMIENTO_INEXISTENTE),
         {},
         "enviando",
         no_disponible,
         1,
         false,
         ""},
        {"vencimiento en otra forma",
         falla(Falla::VENCIMIENTO_OTRA_FORMA),
         {},
         "enviando",
         no_disponible,
         1,
         false,
         ""},
    };
    int64_t id = 100;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const std::string clave = SERIE + ":venta:" + std::to_string(++id);
        // The call counts and the ledger run on through the matrix, so each row measures from
        // where it starts.
        const int antes = arca.llamadas("FECAESolicitar");
        const int64_t libro = wsfe.ultimo(2, 6);
        caso.provocar(*this);
        EXPECT_EQ(caso.emitir ? caso.emitir(*this, id) : resultado_de([&] {
                      cliente(caso.timeout)->solicitar_cae(venta(id), consumidor());
                  }),
                  caso.error);
        // A script that was not used up would hit the second issue, which has to run without
        // faults.
        arca.sin_guion("FECAESolicitar");
        arca.sin_guion("FECompUltimoAutorizado");
        EXPECT_EQ(estado(clave), caso.estado);
        EXPECT_EQ(arca.llamadas("FECAESolicitar"), antes + caso.solicitudes);
        const auto tipos = eventos(clave);
        EXPECT_EQ(std::count(tipos.begin(), tipos.end(), "RECHAZO_DEFINITIVO"),
                  caso.definitivo ? 1 : 0);
        // The voucher number is looked up only for rows with this step, since a row that stored
        // nothing has no operation to read it from.
        if (caso.despues) caso.despues(*this, clave, numero_de(clave));
        // Lets go of an answer that the fake may still be holding from a client that gave up.
        wsfe.soltar();

        // An authorised sale is answered from the register. A stored operation in another state, a
        // released one included, costs exactly one query.
        const bool por_consulta = !estado(clave).empty() && estado(clave) != "autorizado";
        const int consultas = arca.llamadas("FECompConsultar");
        EXPECT_EQ(resultado_de([&] { cliente()->solicitar_cae(venta(id), consumidor()); }),
                  caso.reintento);
        // One voucher at the agency for the sale once it is authorised, none otherwise.
        EXPECT_EQ(wsfe.ultimo(2, 6), libro + (caso.reintento.empty() ? 1 : 0) + caso.otras_ventas);
        // With no answer about the numbering there was no number to reserve, so nothing was sent
        // and nothing needs settling.
        if (caso.solicitudes == 0) {
            // Nothing was stored: the next issue is a first one.
            EXPECT_EQ(estado(clave), "autorizado");
            continue;
        }
        // Settled by query, never sent again.
        EXPECT_EQ(arca.llamadas("FECAESolicitar"), antes + 1 + caso.otras_ventas);
        EXPECT_EQ(arca.llamadas("FECompConsultar"), consultas + (por_consulta ? 1 : 0));
        if (caso.reintento.empty()) {
            // The register holds the agency's CAE for the sale's voucher.
            const auto op = registro->obtener(clave);
            ASSERT_TRUE(op && op->resultado) << estado(clave);
            EXPECT_EQ(op->estado, "autorizado");
            const auto r = nlohmann::json::parse(*op->resultado);
            EXPECT_EQ(r.at("numero"), numero_de(clave));
            EXPECT_EQ(r.at("cae"), wsfe.cae(2, 6, r.at("numero").get<int64_t>()));
            EXPECT_EQ(r.at("vencimiento"), "2026-03-15");
        } else {
            // The series stays locked.
            EXPECT_EQ(resultado_de([&] { cliente()->solicitar_cae(venta(999), consumidor()); }),
                      "inválido: Existe una operación fiscal pendiente en esta serie: consultala "
                      "o resolvela en el monitor fiscal antes de volver a emitir.");
            // The refused sale is closed directly in the register so that the next row finds the
            // series free. The number before its own is the agency's last, because this voucher
            // was never booked.
            base.reloj().avanzar(hours(1));
            registro->cerrar_rechazo(clave, 1, numero_de(clave) - 1);
        }
    }
    // No event holds a text of the exchange, and the log carries no credential nor envelope.
    EXPECT_EQ(detalles_con_texto(), std::vector<std::string>{});
    auto entorno = pruebas::entorno_de_prueba(ca, reloj);
    entorno.proteccion = proteccion;
    // The clients' clock has not moved during the matrix, so this is the cached ticket that the
    // calls used, and searching the log for it means something.
    const TicketAcceso ticket =
        ArcaWsaaClient(facturacion, entorno).obtener_ticket(ArcaWsaaClient::SERVICIO_WSFE);
    const auto lineas = log.lineas();
    // An empty log would pass the searches below without proving anything.
    EXPECT_FALSE(lineas.empty());
    for (const auto& linea : lineas) {
        EXPECT_EQ(linea.find(ticket.token), std::string::npos) << linea;
        EXPECT_EQ(linea.find(ticket.sign), std::string::npos) << linea;
        EXPECT_EQ(linea.find("Envelope"), std::string::npos) << linea;
    }
}

// Another system may issue on the same series. Such vouchers leave numbers that this register does
// not know, and they have to be examined before a new number is taken, since one of them could be
// the late grant of a sale of its own.
TEST_F(ArcaWsfeV1Test, LosComprobantesAjenosDeLaSerieSeAnotanParaElMonitor) {
    auto c = cliente();
    c->solicitar_cae(venta(1), consumidor());
    // Issued elsewhere on the same point of sale and type.
    wsfe.emitir_fuera(2, 6, 2);
    // The register knows number 1 and the agency is at 2, so number 2 is queried, noted as
    // foreign, and the sale takes 3.
    EXPECT_EQ(c->solicitar_cae(venta(2), consumidor()).numero_comprobante, 3);
    EXPECT_EQ(arca.llamadas("FECompConsultar"), 1);
    const std::string ajeno = SERIE + ":arca:2";
    const auto filas = c->listar_operaciones();
    const auto fila =
        std::find_if(filas.begin(), filas.end(), [&](const auto& f) { return f.clave == ajeno; });
    ASSERT_NE(fila, filas.end());
    // The foreign voucher is stored under a key of its own, ":arca:" plus its number. It appears
    // in the monitor but can be neither recovered, released nor printed, as the three refusals
    // below show.
    EXPECT_EQ(fila->estado, "no_conciliado");
    EXPECT_EQ(fila->numero, 2);
    EXPECT_EQ(fila->total, Decimal("0"));
    EXPECT_EQ(resultado_de([&] { c->recuperar_operacion(ajeno); }),
              "inválido: ARCA autorizó este comprobante sin una solicitud de este equipo que le "
              "corresponda. Revisalo en ARCA.");
    EXPECT_EQ(resultado_de([&] { c->resolver_rechazo(ajeno, 4); }),
              "inválido: Seleccioná una operación rechazada, incierta o con un envío colgado");
    EXPECT_EQ(resultado_de([&] { c->documento_fiscal(ajeno); }),
              "inválido: Se requiere autorización e instantánea histórica para imprimir este "
              "documento");
    // Known from then on: the next sale queries nothing.
    EXPECT_EQ(c->solicitar_cae(venta(3), consumidor()).numero_comprobante, 4);
    EXPECT_EQ(arca.llamadas("FECompConsultar"), 1);

    // A long run of them is gone through a bounded stretch per issue.
    for (int64_t n = 5; n <= 29; ++n) wsfe.emitir_fuera(2, 6, n);
    // The register is at 4 and the agency at 29. One issue goes through 20 numbers, 5 to 24, and
    // stops there; what it learned is kept, but no operation is stored for the sale.
    EXPECT_EQ(resultado_de([&] { c->solicitar_cae(venta(4), consumidor()); }),
              "no disponible: ARCA tiene más comprobantes de esta serie que los que registró "
              "este equipo; se revisaron hasta el número 24. Reintentá la emisión para seguir; "
              "los que no correspondan a ninguna venta aparecen en el monitor fiscal.");
    EXPECT_EQ(estado(SERIE + ":venta:4"), "");
    // The retry picks up at 25, goes through the last five and takes 30.
    EXPECT_EQ(c->solicitar_cae(venta(4), consumidor()).numero_comprobante, 30);
    // One query for number 2 and 25 for the numbers from 5 to 29, none of them asked about twice.
    EXPECT_EQ(arca.llamadas("FECompConsultar"), 1 + 25);
    EXPECT_EQ(arca.llamadas("FECAESolicitar"), 4);
    auto ctx = base.contexto();
    auto s =
        ctx->preparar("SELECT COUNT(*) FROM fiscal_operaciones WHERE estado = 'no_conciliado'");
    ASSERT_TRUE(s.siguiente());
    // Number 2 and the 25 of the long run.
    EXPECT_EQ(s.entero(0), 26);
}

struct CasoRecuperacion {
    const char* nombre;
    std::function<void(WsfeFalso&)> alterar;  // the agency's copy of voucher 1 of point 2, type 6
    std::string resultado;                    // of recuperar_operacion; "" = authorised
};

// A recovered voucher is adopted only if the agency's copy matches the stored request. Each row
// spoils one thing in that copy and expects the operation to remain uncertain; at the end,
// differences of form alone are accepted.
TEST_F(ArcaWsfeV1Test, RecuperacionComparaCadaCampoYLosGruposSinOrden) {
    // Two VAT rates, so the agency's rows can come in another order.
    Venta dos_tasas = venta(1);
    auto item = dos_tasas.items.front();
    item.precio_unitario = Dinero("110.50");
    item.alicuota_iva = Decimal("10.5");
    dos_tasas.items.push_back(item);
    // The agency books voucher 1 and the answer is lost, which leaves something to compare on both
    // sides.
    wsfe.fallar(Falla::PERDER_TRAS_AUTORIZAR);
    EXPECT_NE(resultado_de([&] { cliente()->solicitar_cae(dos_tasas, consumidor()); }), "");
    const std::string clave = SERIE + ":venta:1";
    const std::string grupos = wsfe.grupos(2, 6, 1);
    const auto primera = grupos.find("<AlicIva>");
    const auto segunda = grupos.find("<AlicIva>", primera + 1);
    const auto fin = grupos.find("</Iva>");
    ASSERT_NE(segunda, std::string::npos);
    // Puts the second VAT row before the first and leaves the text around them as it was.
    const std::string al_reves = grupos.substr(0, primera) + grupos.substr(segunda, fin - segunda) +
                                 grupos.substr(primera, segunda - primera) + grupos.substr(fin);

    const std::string difiere =
        "no disponible: El comprobante de ARCA difiere de la solicitud. Requiere revisión fiscal.";
    const std::string desglose =
        "no disponible: El desglose fiscal o los comprobantes asociados difieren. Requiere "
        "revisión.";
    auto campo = [](const char* nombre, const char* valor) {
        return [=](WsfeFalso& f) { f.alterar(2, 6, 1, nombre, valor); };
    };
    auto con_grupos = [](std::string xml) {
        return [xml](WsfeFalso& f) { f.alterar_grupos(2, 6, 1, xml); };
    };
    std::string base_distinta = grupos;
    // Skips the nine characters of the opening tag and replaces the first digit of the first base.
    base_distinta.replace(base_distinta.find("<BaseImp>") + 9, 1, "9");
    const std::vector<CasoRecuperacion> casos = {
        {"otro total", campo("ImpTotal", "1321.51"), difiere},
        {"total ausente", campo("ImpTotal", ""), difiere},
        {"otro documento", campo("DocNro", "30111222"), difiere},
        {"otra fecha", campo("CbteFch", "20260307"), difiere},
        {"otro número", campo("CbteHasta", "2"), difiere},
        {"otra moneda", campo("MonId", "DOL"), difiere},
        {"otra cotización", campo("MonCotiz", "2"), difiere},
        {"otro neto", campo("ImpNeto", "1.00"), difiere},
        {"otra base de IVA", con_grupos(base_distinta), desglose},
        {"un tributo de más",
         con_grupos(grupos + "<Tributos><Tributo><Id>99</Id><Desc>Tasa</Desc><BaseImp>1</BaseImp>"
                             "<Alic>1</Alic><Importe>0.01</Importe></Tributo></Tributos>"),
         desglose},
        {"sin IVA", con_grupos(""), desglose},
        {"emitido por CAEA", campo("EmisionTipo", "CAEA"),
         "no disponible: La consulta no confirma una autorización CAE"},
        {"sin autorización", campo("CodAutorizacion", ""),
         "no disponible: La consulta no confirma una autorización CAE"},
    };
    const std::vector<std::string> originales = {"ImpTotal", "DocNro", "CbteFch", "CbteHasta",
                                                 "MonId", "MonCotiz", "ImpNeto"};
    std::map<std::string, std::string> guardados;
    // Read before the first change, so each row can start from the copy the agency really booked.
    for (const auto& n : originales) guardados[n] = wsfe.campo(2, 6, 1, n);
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        caso.alterar(wsfe);
        EXPECT_EQ(resultado_de([&] { cliente()->recuperar_operacion(clave); }), caso.resultado);
        // A mismatch settles nothing: the sale is neither authorised nor released, and a later
        // query can still succeed.
        EXPECT_EQ(estado(clave), "resultado_incierto");
        // Restores every part a row may have touched, so the rows do not add up.
        for (const auto& [n, v] : guardados) wsfe.alterar(2, 6, 1, n, v);
        wsfe.alterar(2, 6, 1, "EmisionTipo", "CAE");
        wsfe.alterar(2, 6, 1, "CodAutorizacion", wsfe.cae(2, 6, 1));
        wsfe.alterar_grupos(2, 6, 1, grupos);
    }
    // The same amounts in another form and the VAT rows in another order are the same voucher.
    wsfe.alterar(2, 6, 1, "ImpTotal", guardados["ImpTotal"] + "0");
    wsfe.alterar_grupos(2, 6, 1, al_reves);
    // The callback is asked whether to stop. Answering yes leaves the operation pending and
    // untouched, and the call after it settles it.
    EXPECT_EQ(cliente()->recuperar_pendientes([] { return true; }).pendientes, 1);
    const auto r = cliente()->recuperar_pendientes();
    EXPECT_EQ(r.recuperadas, 1);
    EXPECT_EQ(r.pendientes, 0);
    EXPECT_EQ(estado(clave), "autorizado");
    // The original send is still the only one; recovery worked by query alone.
    EXPECT_EQ(arca.llamadas("FECAESolicitar"), 1);
    const std::string otra = "produccion:20-12345678-9:2:6:venta:1";
    EXPECT_EQ(resultado_de([&] { cliente()->recuperar_operacion(otra); }),
              "no disponible: La operación no pertenece al contexto fiscal activo");
    EXPECT_EQ(resultado_de([&] { cliente()->documento_fiscal(clave); }), "");
}

// Adjustment notes are identified by a UUID from the caller, so a retry with the same one leads to
// the same note. Notes number and lock by their own voucher type, apart from the invoices they
// refer to.
TEST_F(ArcaWsfeV1Test, NotasIdempotentesPorUuidYLiberacionDeSerie) {
    auto c = cliente();
    c->solicitar_cae(venta(1), consumidor());
    const std::string factura = SERIE + ":venta:1";
    // Written in upper case on purpose: the key below holds it in lower case, so both spellings
    // name one operation.
    const std::string uuid = "9F1C2B3A-0000-4000-8000-00000000AA01";

    EXPECT_EQ(resultado_de([&] { c->emitir_ajuste(factura, "credito", "1", "x", "no-uuid", 4); }),
              "inválido: La operación debe tener un identificador UUID válido");
    // 2026-03-06 23:00 in Buenos Aires.
    reloj->fijar(sys_days{2026y / March / 7} + 2h);
    wsfe.fallar(Falla::PERDER_TRAS_AUTORIZAR);
    EXPECT_EQ(resultado_de(
                  [&] { c->emitir_ajuste(factura, "credito", "210.00", "Devolución", uuid, 4); }),
              "no disponible: Resultado incierto. Consultá la nota en el monitor; no crees otro "
              "ajuste.");
    // The credit note's series has type 8 where the invoice has 6, and the key ends in ":ajuste:"
    // and the UUID.
    const std::string nota =
        "homologacion:20-12345678-9:2:8:ajuste:9f1c2b3a-0000-4000-8000-00000000aa01";
    EXPECT_EQ(registro->obtener(nota)->estado, "resultado_incierto");
    // Retried with the same UUID: settled by query, nothing sent.
    const auto r = c->emitir_ajuste(factura, "credito", "210.00", "Devolución", uuid, 4);
    EXPECT_EQ(r.numero_comprobante, 1);
    // One send for the invoice and one for the note.
    EXPECT_EQ(arca.llamadas("FECAESolicitar"), 2);
    // The note is dated by the client's clock in the local zone.
    EXPECT_EQ(solicitud_de_json(nlohmann::json::parse(registro->obtener(nota)->solicitud))
                  .FeDetReq.front()
                  .CbteFch,
              "20260306");
    // The UUID is tied to the full adjustment: another amount and reason under it are refused
    // instead of returning the earlier note.
    EXPECT_EQ(
        resultado_de([&] { c->emitir_ajuste(factura, "credito", "100.00", "Otra", uuid, 4); }),
        "inválido: El identificador ya corresponde a otro ajuste");
    // The same UUID for another invoice of the same point of sale and type.
    c->solicitar_cae(venta(3), consumidor());
    EXPECT_EQ(resultado_de([&] {
                  c->emitir_ajuste(SERIE + ":venta:3", "credito", "210.00", "Devolución", uuid, 4);
              }),
              "inválido: El identificador ya corresponde a otro ajuste");
    EXPECT_EQ(arca.llamadas("FECAESolicitar"), 3);
    // The amount was credited once, in spite of the lost answer and the retries.
    EXPECT_EQ(c->resumen_venta(venta(1)).acreditado, Decimal("210.00"));

    // A refused debit note (code 7) locks its own series until the agency confirms absence.
    wsfe.fallar(Falla::RECHAZO);
    const std::string debito = "00000000-0000-4000-8000-0000000000d1";
    EXPECT_EQ(
        resultado_de([&] { c->emitir_ajuste(factura, "debito", "50.00", "Interés", debito, 4); }),
        "rechazado: ARCA rechazó el comprobante — 10015: Documento inválido");
    const std::string clave_debito = "homologacion:20-12345678-9:2:7:ajuste:" + debito;
    // A different UUID does not get round the lock, which holds for the series while the refused
    // note is unresolved.
    EXPECT_EQ(resultado_de([&] {
                  c->emitir_ajuste(factura, "debito", "50.00", "Interés",
                                   "00000000-0000-4000-8000-0000000000d2", 4);
              }),
              "inválido: Ya existe la operación o una solicitud pendiente en esa serie");
    EXPECT_EQ(resultado_de([&] { c->resolver_rechazo(nota, 4); }),
              "inválido: Seleccioná una operación rechazada, incierta o con un envío colgado");
    // A refusal is a definite answer, so its release needs no waiting time, just the agency's
    // confirmation that the number is not in use.
    EXPECT_EQ(c->resolver_rechazo(clave_debito, 4),
              "Rechazo resuelto. Se liberaron serie y saldo; no se emitió ningún comprobante.");
    EXPECT_EQ(registro->obtener(clave_debito)->estado, "rechazo_resuelto");
    // The refused note used up no number, so the next one takes 1.
    EXPECT_EQ(c->emitir_ajuste(factura, "debito", "50.00", "Interés",
                               "00000000-0000-4000-8000-0000000000d2", 4)
                  .numero_comprobante,
              1);

    // The agency holds the voucher: no release, even once its window has passed.
    wsfe.fallar(Falla::PERDER_TRAS_AUTORIZAR);
    EXPECT_NE(resultado_de([&] { c->solicitar_cae(venta(2), consumidor()); }), "");
    base.reloj().avanzar(hours(1));
    EXPECT_EQ(resultado_de([&] { c->resolver_rechazo(SERIE + ":venta:2", 4); }),
              "inválido: La consulta no confirma ausencia; consultá o revisá el comprobante");
    EXPECT_EQ(registro->obtener(SERIE + ":venta:2")->estado, "resultado_incierto");

    // An approved answer whose CAE is not 14 digits is settled later by query.
    wsfe.fallar(Falla::CAE_CORTO);
    // The sale above still locks the invoice series, but credit notes have their own, so this note
    // can be sent.
    const std::string corto = "00000000-0000-4000-8000-0000000000c1";
    EXPECT_EQ(resultado_de(
                  [&] { c->emitir_ajuste(factura, "credito", "10.00", "Ajuste", corto, 4); }),
              "no disponible: La respuesta de la nota es incompleta; requiere consulta");
    // For a note the unusable answer is recorded as uncertain at once, while a sale with the same
    // fault stays in "enviando", as the matrix shows.
    EXPECT_EQ(estado("homologacion:20-12345678-9:2:8:ajuste:" + corto), "resultado_incierto");
}

// One row of the release table: `antes` scripts the issue, `despues` changes the agency, the
// register's clock moves by `espera`, and the release is then tried once.
struct CasoLiberacion {
    const char* nombre;
    std::function<void(ArcaWsfeV1Test&)> antes;    // scripts the issue
    std::function<void(ArcaWsfeV1Test&, int)> despues;  // the agency afterwards, by point of sale
    std::string mensaje;
    const char* estado;  // left in the register
    minutes espera = minutes(60);  // from the send to the release
};

// Follows each way a release can end. It succeeds only when the agency has no such voucher, its
// last number has not moved and, for a send without an answer, the processing window has passed.
TEST_F(ArcaWsfeV1Test, CaminosDeLaLiberacion) {
    using Tipo = pruebas::GuionArca::Tipo;
    auto falla = [](Falla f) { return [f](ArcaWsfeV1Test& t) { t.wsfe.fallar(f); }; };
    auto guion = [](Tipo tipo) {
        return [tipo](ArcaWsfeV1Test& t) { t.arca.guionar("FECAESolicitar", {.tipo = tipo}); };
    };
    const auto nada = [](ArcaWsfeV1Test&, int) {};
    const std::string liberada =
        "ARCA confirmó que ese comprobante no se emitió. Se liberó la serie: ya podés volver a "
        "emitir.";
    const std::vector<CasoLiberacion> casos = {
        {"rechazada, en el acto", falla(Falla::RECHAZO), nada,
         "Rechazo resuelto. Se liberaron serie y saldo; no se emitió ningún comprobante.",
         "rechazo_resuelto", minutes(0)},
        {"incierta, dentro de la ventana", guion(Tipo::CORTAR), nada,
         "inválido: ARCA todavía puede autorizar este envío: volvé a verificar en 1 minuto. La "
         "serie sigue reservada.",
         "resultado_incierto", minutes(9)},
        {"incierta", guion(Tipo::CORTAR), nada, liberada, "rechazo_resuelto"},
        {"envío colgado", guion(Tipo::NO_XML), nada, liberada, "rechazo_resuelto"},
        {"ARCA tiene el comprobante", falla(Falla::PERDER_TRAS_AUTORIZAR), nada,
         "inválido: La consulta no confirma ausencia; consultá o revisá el comprobante",
         "resultado_incierto"},
        {"consulta caída", falla(Falla::RECHAZO),
         [](ArcaWsfeV1Test& t, int) {
             // The query itself fails, which is not taken as proof that the voucher is absent.
             t.arca.guionar("FECompConsultar", {.codigo = "soap:Server", .mensaje = "Caído"});
         },
         "no disponible: No se pudo verificar el rechazo; la serie sigue reservada", "rechazado"},
        {"numeración cambiada", falla(Falla::RECHAZO),
         [](ArcaWsfeV1Test& t, int pv) { t.wsfe.emitir_fuera(pv, 6, 2); },
         "inválido: La numeración remota cambió; la serie requiere revisión", "rechazado"},
        {"autorizada", [](ArcaWsfeV1Test&) {}, nada,
         "inválido: Seleccioná una operación rechazada, incierta o con un envío colgado",
         "autorizado"},
    };
    int pv = 10;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Each row has its own point of sale, and so its own series starting at 1, because some
        // rows leave theirs locked.
        ++pv;
        const Venta v = venta(200 + pv, pv);
        const std::string clave = "homologacion:20-12345678-9:" + std::to_string(pv) +
                                  ":6:venta:" + std::to_string(200 + pv);
        caso.antes(*this);
        // The outcome is ignored here: the register's state and the release's text show what the
        // issue led to.
        resultado_de([&] { cliente()->solicitar_cae(v, consumidor()); });
        arca.sin_guion("FECAESolicitar");
        caso.despues(*this, pv);
        // With the ten-minute window, a wait of nine leaves the "1 minuto" of the second row; the
        // default hour is well past it.
        base.reloj().avanzar(caso.espera);
        const auto eventos_antes = eventos(clave);
        std::string mensaje;
        const std::string error =
            resultado_de([&] { mensaje = cliente()->resolver_rechazo(clave, 4); });
        arca.sin_guion("FECompConsultar");
        EXPECT_EQ(error.empty() ? mensaje : error, caso.mensaje);
        EXPECT_EQ(estado(clave), caso.estado);
        if (std::string(caso.estado) != "rechazo_resuelto") {
            // A refused release leaves no trace among the events, just as it leaves the state
            // alone.
            EXPECT_EQ(eventos(clave), eventos_antes);
            continue;
        }
        EXPECT_EQ(eventos(clave).back(), "RECHAZO_RESUELTO");
        // A released sale counts as not invoiced until it has been issued again.
        EXPECT_EQ(resultado_de([&] { cliente()->resumen_venta(v); }),
                  "inválido: La factura debe estar autorizada en el registro fiscal");
        // The next issue is a new attempt that may take the released number.
        EXPECT_EQ(cliente()->solicitar_cae(v, consumidor()).numero_comprobante, 1);
        // The released operation keeps its key and its history; the new attempt gets that key plus
        // ":intento:" and the id of the released one.
        EXPECT_EQ(registro->obtener_intento_venta(clave)->clave,
                  clave + ":intento:" + registro->obtener(clave)->id);
        EXPECT_EQ(resultado_de([&] { cliente()->resumen_venta(v); }), "");
    }
    // Point of sale 11 and sale 211 are those of the first row, so the environment is the one part
    // that does not match.
    EXPECT_EQ(resultado_de([&] {
                  cliente()->resolver_rechazo("produccion:20-12345678-9:11:6:venta:211", 4);
              }),
              "inválido: Seleccioná una operación rechazada, incierta o con un envío colgado");
}

// Both threads use the same register: one has its send held by the agency while the other asks for
// the release, which must not pull the number away from under it.
TEST_F(ArcaWsfeV1Test, LiberarDuranteUnEnvioEnCursoSeRechaza) {
    const std::string clave = SERIE + ":venta:1";
    wsfe.fallar(Falla::RETENER_TRAS_AUTORIZAR);
    std::optional<ResultadoAutorizacion> emitida;
    std::string error;
    std::thread hilo([&] {
        error = resultado_de([&] { emitida = cliente()->solicitar_cae(venta(1), consumidor()); });
    });
    // Waits until the agency holds the answer; before that there might be no send yet to collide
    // with.
    const bool retenida = esperar_retencion();
    const std::string liberacion =
        retenida ? resultado_de([&] { cliente()->resolver_rechazo(clave, 4); }) : "";
    const std::string durante = estado(clave);
    wsfe.soltar();
    hilo.join();
    // The assertion comes after the join, because a failed one returns from the test and would
    // destroy a thread still running, which ends the whole process.
    ASSERT_TRUE(retenida);
    EXPECT_EQ(liberacion,
              "inválido: Seleccioná una operación rechazada, incierta o con un envío colgado");
    EXPECT_EQ(durante, "enviando");
    EXPECT_EQ(error, "");
    ASSERT_TRUE(emitida);
    EXPECT_EQ(emitida->numero_comprobante, 1);
    EXPECT_EQ(estado(clave), "autorizado");
}

// A killed process cannot record that its outcome is uncertain, so what remains is an operation in
// "enviando". The next recovery has to recognise it as abandoned and ask the agency.
TEST_F(ArcaWsfeV1Test, UnProcesoMuertoConLaRespuestaRetenidaSeRecuperaPorConsulta) {
    const std::string clave = SERIE + ":venta:1";
    wsfe.fallar(Falla::RETENER_TRAS_AUTORIZAR);
    const pid_t hijo = lanzar_hijo(1);
    // A failed fork gives -1, and kill with -1 would signal every process it is allowed to reach.
    ASSERT_GT(hijo, 0);
    const auto fin = esperar_retencion_de(hijo);
    // Read while the child is still waiting, so this is the state that its death leaves behind.
    const std::string al_morir = estado(clave);
    int estado_hijo = fin.value_or(0);
    // The signal is sent only to a child that is still there; one that has ended was already
    // reaped in the wait above.
    if (!fin) {
        kill(hijo, SIGKILL);
        waitpid(hijo, &estado_hijo, 0);
    }
    // The answer is let go after the child has died, so it cannot have been received.
    wsfe.soltar();
    ASSERT_FALSE(fin) << "el proceso terminó con " << *fin;
    EXPECT_TRUE(WIFSIGNALED(estado_hijo) && WTERMSIG(estado_hijo) == SIGKILL);
    EXPECT_EQ(al_morir, "enviando");
    // The agency did book the voucher, which is why sending the sale again would produce a second
    // one.
    EXPECT_EQ(wsfe.ultimo(2, 6), 1);

    // A new client of this process finds the stuck send and settles it by query.
    const auto r = cliente()->recuperar_pendientes();
    EXPECT_EQ(r.recuperadas, 1);
    EXPECT_EQ(r.pendientes, 0);
    const auto op = registro->obtener(clave);
    ASSERT_TRUE(op);
    EXPECT_EQ(op->estado, "autorizado");
    EXPECT_EQ(nlohmann::json::parse(*op->resultado),
              (nlohmann::json{
                  {"cae", wsfe.cae(2, 6, 1)}, {"vencimiento", "2026-03-15"}, {"numero", 1}}));
    // What the agency booked is the stored request, field by field.
    const auto detalle =
        solicitud_a_json(solicitud_de_json(nlohmann::json::parse(op->solicitud)))["FeDetReq"]
                        ["FECAEDetRequest"][0];
    for (const char* nombre :
         {"Concepto", "DocTipo", "DocNro", "CbteDesde", "CbteHasta", "CbteFch", "MonId",
          "MonCotiz", "ImpTotal", "ImpNeto", "ImpIVA", "ImpTrib", "ImpTotConc", "ImpOpEx"}) {
        SCOPED_TRACE(nombre);
        const auto& v = detalle.at(nombre);
        // Strings are taken without the quotes that dump() would add, and numbers by their JSON
        // text, so both compare with the text the agency received.
        EXPECT_EQ(v.is_string() ? v.get<std::string>() : v.dump(), wsfe.campo(2, 6, 1, nombre));
    }
    EXPECT_NE(wsfe.grupos(2, 6, 1).find("<AlicIva>"), std::string::npos);
    // The child talked to the same fake, so this one send is the child's.
    EXPECT_EQ(arca.llamadas("FECAESolicitar"), 1);
    // No event for an uncertain result: the child died before writing one, and the recovery goes
    // straight to the authorisation.
    EXPECT_EQ(eventos(clave), (std::vector<std::string>{"SOLICITUD_CAE", "INSTANTANEA_DOCUMENTO",
                                                        "CAE_AUTORIZADO"}));
}

}  // namespace
}  // namespace varnel
