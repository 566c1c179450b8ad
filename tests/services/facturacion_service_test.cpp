/*
 * Exercises issuing, storing, printing and reprinting sale vouchers, along with credit and debit
 * notes and the rules for choosing a voucher type and summarising taxes. The main fixture joins a
 * real database and fiscal register to a fake agency server and to printers that keep what they
 * receive. Most tests store a confirmed sale, issue it through a service built for the chosen
 * agency client and printer, and then compare the invoice, the print jobs and the number of
 * authorisation requests. That count matters because a repeated or uncertain issue has to be
 * settled without asking for a second authorisation. The last two tests call plain functions and
 * need no fixture.
 */
#include "services/facturacion_service.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "caja_fixture.h"
#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "infrastructure/arca/arca_deshabilitada.h"
#include "infrastructure/arca/arca_wsfev1_client.h"
#include "infrastructure/fecha/fecha.h"
#include "infrastructure/hardware/escpos_impresora.h"
#include "infrastructure/hardware/null_impresora.h"
#include "infrastructure/repositories/sql_cliente_repository.h"
#include "infrastructure/repositories/sql_factura_repository.h"
#include "infrastructure/security/proteccion_datos.h"
#include "support/arca_falsa.h"
#include "support/decodificador_escpos.h"
#include "support/impresora_archivo.h"
#include "support/impresora_grabadora.h"
#include "support/wsfe_falso.h"

namespace varnel {
namespace {

using namespace std::chrono;
using pruebas::WsfeFalso;
using test::mensaje_de;

// Start of the keys under which the client files B invoices: environment, the company's tax id,
// point of sale 2 and voucher type 6. Adding ":venta:" and the sale's id gives the full key of one
// invoice.
constexpr const char* SERIE_B = "homologacion:20-12345678-9:2:6";

// An agency client that answers every request without a voucher number and offers no optional
// operation.
class ArcaSinNumero final : public IArcaClient {
  public:
    // The voucher number is left unset on purpose, so the service has to number the invoice
    // itself. The counter lets a test check that reprinting does not ask again.
    ResultadoAutorizacion solicitar_cae(const Venta&, const Cliente&) override {
        ++llamadas;
        return {.cae = "70000000000001", .cae_vencimiento = 2026y / March / 20};
    }
    bool probar_conexion() noexcept override { return true; }
    int llamadas = 0;
};

// The service on a real data base, against the fake agency over HTTPS with a real fiscal
// register, printing ESC/POS bytes into a file printer.
class FacturacionServiceTest : public pruebas::CajaTest {
  protected:
    FacturacionServiceTest() {
        // The zone is shared by the whole process, so the destructor has to undo this for the
        // tests that follow.
        fijar_zona_local(QTimeZone("America/Argentina/Buenos_Aires"));
        // The fake service is installed before the server starts, and the settings are built
        // afterwards from the running server. Keep this order.
        wsfe.instalar(arca);
        arca.iniciar();
        auto seccion = pruebas::facturacion_de_prueba(arca, ca, carpeta.ruta());
        seccion.wsfe_wsdl_url = wsfe.wsdl(arca);
        // Copies the section, so later changes to seccion would not reach the clients. The service
        // address must be set before this point.
        facturacion = std::make_shared<const FacturacionConfig>(seccion);
        auto entorno = pruebas::entorno_de_prueba(ca, std::make_shared<pruebas::RelojControlable>());
        // The protection key is kept in the test's temporary folder, so each test works with its
        // own.
        entorno.proteccion = ProteccionDatos(AlcanceProteccion::MAQUINA, carpeta / "maquina.key");
        auto wsaa = std::make_shared<ArcaWsaaClient>(facturacion, entorno);
        // The fiscal register is built on the database factory rather than on ctx, the context the
        // service and the repositories work with. The company's data comes from a callback and its
        // tax id has to match the one given to the client.
        wsfe_client = std::make_shared<ArcaWsfeV1Client>(
            facturacion, "20-12345678-9", wsaa, std::make_shared<RegistroFiscal>(base.factory()), [] {
                EmpresaConfig e;
                e.razon_social = "Almacén Sur SA";
                e.cuit = "20-12345678-9";
                return e;
            });
        // Must be the queue name that cola declares, otherwise the printer would look for a queue
        // that does not exist.
        config->hardware->impresora.puerto = "Ticket";
        escpos = std::make_unique<EscposImpresora>(config, cola);

        // The single product that vender sells. Its price includes tax: 1210 at 21% is 1000 net
        // plus 210.
        ctx->preparar(
               "INSERT INTO productos (id, codigo_interno, nombre, precio_venta, precio_costo, "
               "alicuota_iva) VALUES (1, '1', 'Yerba', 1210, 500, 21)")
            .ejecutar();
        ctx->commit();
        Cliente cf;
        cf.razon_social = "Consumidor Final";
        // This flag lets a customer without a document receive a B invoice. The registered company
        // below has a CUIT instead and can receive an A.
        cf.consumidor_final_sistema = true;
        consumidor = clientes.guardar(cf);
        Cliente ri;
        ri.razon_social = "Distribuidora Norte SRL";
        ri.condicion_iva = CondicionIva::RESPONSABLE_INSCRIPTO;
        ri.tipo_doc = "CUIT";
        ri.nro_doc = "30711111114";
        inscripto = clientes.guardar(ri);
        ctx->commit();
    }
    // Puts back a default zone, as the one set by the constructor would otherwise outlive the
    // fixture.
    ~FacturacionServiceTest() override { fijar_zona_local(QTimeZone()); }

    // Builds a service around the given agency client and printer. Everything else is shared, so
    // two services made in one test see the same sales and invoices, which lets a test change the
    // printer halfway.
    FacturacionService servicio(IArcaClient& arca_client, IImpresora& impresora) {
        return FacturacionService({.factura_repo = facturas,
                                   .arca_client = arca_client,
                                   .impresora = impresora,
                                   .unit_of_work = uow,
                                   .cliente_repo = clientes,
                                   .forma_pago_repo = formas_pago,
                                   .usuario_repo = usuarios,
                                   .autorizador = autorizador});
    }

    // A confirmed sale of one line, stored on 2026-03-06, paid with the first seeded method.
    Venta vender(TipoComprobante tipo, std::optional<int64_t> cliente_id = {}) {
        // 15:00 UTC is 12:00 in Buenos Aires, so the date is the same in both zones. Each call
        // sets the clock again, which also undoes any advance made since the previous sale.
        base.reloj().fijar(sys_days{2026y / March / 6} + 15h);
        const Producto p = *productos.obtener_por_id(1);
        Venta v{.tipo_comprobante = tipo, .punto_venta = 2, .usuario_id = *admin.id};
        // Gives successive sales of a test the numbers 1, 2, 3 and so on.
        v.numero = ++numero_;
        v.cliente_id = cliente_id;
        v.items = {VentaDetalle{.producto = p,
                                .cantidad = Decimal("1.000"),
                                .precio_unitario = p.precio_venta,
                                .alicuota_iva = p.alicuota_iva}};
        // The items have to be in place first, because the payment is computed from them: 1.000 x
        // 1210 gives 1210. The state is then set directly, without going through the sale service.
        v.pagos = {Pago{.forma_pago_id = 1, .monto = v.calcular_total()}};
        v.estado = EstadoVenta::CONFIRMADA;
        v = ventas.guardar(v);
        ctx->commit();
        return v;
    }

    int64_t facturas_guardadas() const { return contar("SELECT count(*) FROM facturas"); }
    // Decodes one print job into its text lines; jobs are counted from 0.
    std::vector<std::string> impreso(std::size_t trabajo) const {
        return pruebas::decodificar_escpos(cola.bytes_trabajo(trabajo)).textos();
    }
    // Looks for the text inside any line, since a printed line may carry more than the value
    // sought.
    static bool contiene(const std::vector<std::string>& lineas, const std::string& texto) {
        return std::any_of(lineas.begin(), lineas.end(),
                           [&](const std::string& l) { return l.find(texto) != std::string::npos; });
    }

    // Declaration order matters: the authority and the print queue are given the folder's path,
    // and the server is given the authority. Being first, the folder is also destroyed last, after
    // whatever may still use its files.
    pruebas::CarpetaTemporal carpeta;
    pruebas::AutoridadPrueba ca{carpeta.ruta()};
    pruebas::ArcaFalsa arca{ca};
    WsfeFalso wsfe;
    std::shared_ptr<const FacturacionConfig> facturacion;
    std::shared_ptr<ArcaWsfeV1Client> wsfe_client;
    std::shared_ptr<AppConfig> config = std::make_shared<AppConfig>();
    pruebas::ImpresoraArchivo cola{carpeta.ruta(), {"Ticket"}};
    std::unique_ptr<EscposImpresora> escpos;
    pruebas::ImpresoraGrabadora grabadora;
    SqlClienteRepository clientes{*ctx};
    SqlFacturaRepository facturas{*ctx};
    Cliente consumidor;
    Cliente inscripto;
    // Number of the last sale made by vender.
    int64_t numero_ = 0;
};

TEST_F(FacturacionServiceTest, UnTicketSoloSeImprimeConCajeroFormasYCliente) {
    auto s = servicio(*wsfe_client, grabadora);
    const Venta v = vender(TipoComprobante::TICKET, consumidor.id);
    // The third argument asks for printing. With false a plain ticket does nothing at all, and
    // with true it still returns no invoice.
    EXPECT_EQ(s.emitir_comprobante(v, std::nullopt, false), std::nullopt);
    EXPECT_TRUE(grabadora.tickets.empty());

    EXPECT_EQ(s.emitir_comprobante(v, std::nullopt, true, "2x1 Yerba"), std::nullopt);
    ASSERT_EQ(grabadora.tickets.size(), 1u);
    const auto& t = grabadora.tickets[0];
    EXPECT_EQ(t.factura, std::nullopt);
    ASSERT_TRUE(t.cliente);
    EXPECT_EQ(t.cliente->id, consumidor.id);  // the sale's customer, read by id
    // The cashier's name comes from the user stored in the sale, here admin.
    EXPECT_EQ(t.cajero_nombre, "Nombre de admin");
    EXPECT_EQ(t.nombres_formas_pago, (std::map<int64_t, std::string>{{1, "Efectivo"}}));
    EXPECT_EQ(t.nombre_promocion, "2x1 Yerba");
    EXPECT_EQ(arca.llamadas("FECAESolicitar"), 0);
    EXPECT_EQ(facturas_guardadas(), 0);
}

TEST_F(FacturacionServiceTest, UnaFacturaSeAutorizaUnaVezSeGuardaYSeImprimeDesdeSuInstantanea) {
    auto s = servicio(*wsfe_client, *escpos);
    const Venta v = vender(TipoComprobante::FACTURA_B, consumidor.id);
    const auto f = s.emitir_comprobante(v, consumidor);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->venta_id, *v.id);
    EXPECT_EQ(f->tipo_comprobante, TipoComprobante::FACTURA_B);
    EXPECT_EQ(f->punto_venta, 2);
    EXPECT_EQ(f->numero, 1);
    EXPECT_EQ(f->estado, EstadoFactura::AUTORIZADA_CAE);
    EXPECT_EQ(f->modo, ModoAutorizacion::CAE);
    EXPECT_EQ(f->cae_vencimiento, 2026y / March / 15);
    // What was returned must equal what was stored, field by field, not just share its number.
    EXPECT_EQ(facturas.obtener_por_venta_id(*v.id), f);
    // The fiscal voucher, with the cashier of the issue context in its snapshot.
    ASSERT_EQ(cola.cantidad_trabajos(), 1u);
    EXPECT_TRUE(contiene(impreso(0), "Código 006")) << testing::PrintToString(impreso(0));
    EXPECT_TRUE(contiene(impreso(0), "Cajero/a: Nombre de admin"));
    EXPECT_TRUE(contiene(impreso(0), *f->cae));

    // Twice: the same record, printed again only when asked, and no second request.
    EXPECT_EQ(s.emitir_comprobante(v, consumidor, false), f);
    EXPECT_EQ(s.emitir_comprobante(v, consumidor), f);
    EXPECT_EQ(cola.cantidad_trabajos(), 2u);
    EXPECT_EQ(arca.llamadas("FECAESolicitar"), 1);
    EXPECT_EQ(facturas_guardadas(), 1);

    s.reimprimir(cajero, v);
    EXPECT_EQ(cola.cantidad_trabajos(), 3u);
    // Job 2 is the reprint and job 0 the first print. Equal lines show that the voucher is rebuilt
    // from its stored data, even though another user asked for it.
    EXPECT_EQ(impreso(2), impreso(0));
    EXPECT_EQ(arca.llamadas("FECAESolicitar"), 1);
}

TEST_F(FacturacionServiceTest, UnClienteQueNoPuedeRecibirElTipoSeRechazaSinLlamarAArca) {
    auto s = servicio(*wsfe_client, grabadora);
    // A final consumer cannot receive an A invoice, and the B below fails for a different reason:
    // there is no customer at all. Both are refused before a request goes out.
    const Venta a = vender(TipoComprobante::FACTURA_A, consumidor.id);
    EXPECT_EQ(rechazo<ComprobanteInvalidoError>([&] { s.emitir_comprobante(a, consumidor); }),
              "El cliente no puede recibir un comprobante de tipo factura_a");
    const Venta b = vender(TipoComprobante::FACTURA_B);
    EXPECT_EQ(rechazo<ComprobanteInvalidoError>([&] { s.emitir_comprobante(b, std::nullopt); }),
              "El cliente no puede recibir un comprobante de tipo factura_b");
    EXPECT_EQ(arca.llamadas("FECAESolicitar"), 0);
    EXPECT_TRUE(grabadora.tickets.empty());
}

// One way for the agency to fail, with the error expected from the first attempt and the outcome
// expected from the second.
struct CasoFallaArca {
    WsfeFalso::Falla falla;
    std::string error;     // kind: message, as the client raised it
    bool reintento_emite;  // the next issue settles by query and stores the invoice
};

TEST_F(FacturacionServiceTest, CadaFallaDeArcaLlegaSinCambiosYNoDejaFactura) {
    const std::string incierto =
        "no disponible: No se pudo completar la emisión. Consultá el estado fiscal antes de "
        "reintentar.";
    // The first two faults raise the same message because the client cannot tell them apart when
    // they happen. Only the query made by the next attempt reveals that the first one was
    // authorised, so that one ends in an invoice and the other does not.
    const std::vector<CasoFallaArca> casos = {
        {WsfeFalso::Falla::PERDER_TRAS_AUTORIZAR, incierto, true},
        {WsfeFalso::Falla::SIN_DETALLE, incierto, false},
        {WsfeFalso::Falla::ERRORES, "rechazado: 10016: Número incorrecto", false},
        {WsfeFalso::Falla::RECHAZO,
         "rechazado: ARCA rechazó el comprobante — 10015: Documento inválido", false},
    };
    auto s = servicio(*wsfe_client, grabadora);
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.error);
        const Venta v = vender(TipoComprobante::FACTURA_B, consumidor.id);
        wsfe.fallar(caso.falla);
        const std::string antes = confirmado();
        std::string error;
        // The prefix records which exception type arrived. If nothing is thrown the text stays
        // empty and the comparison below fails.
        try {
            s.emitir_comprobante(v, consumidor);
        } catch (const ArcaNoDisponibleError& e) {
            error = std::string("no disponible: ") + e.what();
        } catch (const ArcaComprobanteRechazadoError& e) {
            error = std::string("rechazado: ") + e.what();
        }
        EXPECT_EQ(error, caso.error);
        // The failed issue must leave the committed data as it was and no transaction open, so the
        // sale can be tried again.
        EXPECT_EQ(confirmado(), antes);
        EXPECT_FALSE(ctx->en_transaccion());
        EXPECT_EQ(facturas.obtener_por_venta_id(*v.id), std::nullopt);
        EXPECT_TRUE(grabadora.tickets.empty());
        // The sale stays collected.
        EXPECT_EQ(ventas.obtener_por_id(*v.id)->estado, EstadoVenta::CONFIRMADA);

        // Taken after the failed attempt, so that the comparison closing the loop covers only what
        // the second one sends.
        const int enviadas = arca.llamadas("FECAESolicitar");
        if (caso.reintento_emite) {
            const auto f = s.emitir_comprobante(v, consumidor, false);
            ASSERT_TRUE(f);
            // The invoice takes the last number the fake granted for point of sale 2 and type 6,
            // not a new one.
            EXPECT_EQ(f->numero, wsfe.ultimo(2, 6));
        } else {
            EXPECT_THROW(s.emitir_comprobante(v, consumidor, false), DomainError);
            EXPECT_EQ(facturas.obtener_por_venta_id(*v.id), std::nullopt);
            // Released so the next case can issue, once the agency could no longer grant it.
            base.reloj().avanzar(std::chrono::hours(1));
            // Without this the unresolved voucher would hold up its series, and the next sale uses
            // the same one. The key has to be built as the client builds it.
            wsfe_client->resolver_rechazo(std::string(SERIE_B) + ":venta:" + std::to_string(*v.id),
                                          admin.id);
        }
        EXPECT_EQ(arca.llamadas("FECAESolicitar"), enviadas);  // settled by query only
    }
}

TEST_F(FacturacionServiceTest, FacturacionDeshabilitadaRechazaConSuMensajeYNoGuardaNada) {
    // Issuing is refused with the configuration message, while asking for the fiscal summary gives
    // a different error, since this client offers no such operation.
    ArcaDeshabilitada deshabilitada;
    auto s = servicio(deshabilitada, grabadora);
    const Venta v = vender(TipoComprobante::FACTURA_B, consumidor.id);
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { s.emitir_comprobante(v, consumidor); }),
              "La facturación ARCA está deshabilitada. Configurala antes de emitir facturas.");
    EXPECT_TRUE(grabadora.tickets.empty());
    EXPECT_EQ(rechazo<ComprobanteInvalidoError>([&] { s.resumen_fiscal_venta(admin, v); }),
              "ARCA no está disponible para esta venta");
}

TEST_F(FacturacionServiceTest, SinNumeroEnLaRespuestaTomaElSiguienteLocalYSinCapacidadImprimeElTicket) {
    ArcaSinNumero sin_numero;
    auto s = servicio(sin_numero, grabadora);
    // The counter stores the last number used for a point of sale and type, so 41 makes the next A
    // invoice 42. Starting above zero shows that the stored counter is read.
    ctx->preparar("INSERT INTO numeracion_comprobantes (punto_venta, tipo_comprobante, ultimo_numero) "
                  "VALUES (2, 'factura_a', 41)")
        .ejecutar();
    ctx->commit();
    const Venta v = vender(TipoComprobante::FACTURA_A, inscripto.id);
    const auto f = s.emitir_comprobante(v, inscripto, true, "Promo");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->numero, 42);
    EXPECT_EQ(f->cae, "70000000000001");
    EXPECT_EQ(sin_numero.llamadas, 1);
    ASSERT_EQ(grabadora.tickets.size(), 1u);
    // This printer cannot print a fiscal voucher, so the invoice travels inside the ticket.
    EXPECT_EQ(grabadora.tickets[0].factura, f);
    EXPECT_EQ(grabadora.tickets[0].cliente->id, inscripto.id);
    EXPECT_EQ(grabadora.tickets[0].nombre_promocion, "Promo");

    // A reprint takes no promotion and reads the customer from the sale.
    s.reimprimir(admin, v);
    ASSERT_EQ(grabadora.tickets.size(), 2u);
    EXPECT_EQ(grabadora.tickets[1].nombre_promocion, std::nullopt);
    EXPECT_EQ(grabadora.tickets[1].cliente->razon_social, "Distribuidora Norte SRL");
    // Still one call: the reprint worked from the stored invoice.
    EXPECT_EQ(sin_numero.llamadas, 1);
}

TEST_F(FacturacionServiceTest, UnRegistroNoAutorizadoONoFiscalBloqueaEmitirYReimprimir) {
    auto s = servicio(*wsfe_client, *escpos);
    const Venta pendiente = vender(TipoComprobante::FACTURA_B, consumidor.id);
    // Saved without a CAE, so the invoice exists but is not authorised. That blocks a new issue as
    // well as a reprint.
    facturas.guardar(Factura{.venta_id = *pendiente.id, .punto_venta = 2, .modo = ModoAutorizacion::CAE});
    ctx->commit();
    EXPECT_EQ(rechazo<ComprobanteInvalidoError>([&] { s.emitir_comprobante(pendiente, consumidor); }),
              "La venta tiene una operación fiscal pendiente. Consultá su estado antes de emitir.");
    EXPECT_EQ(rechazo<ComprobanteInvalidoError>([&] { s.reimprimir(admin, pendiente); }),
              "No hay un comprobante fiscal autorizado para reimprimir.");
    // A sale with no invoice gets the same reprint message as one with a pending invoice.
    const Venta sin_factura = vender(TipoComprobante::FACTURA_B, consumidor.id);
    EXPECT_EQ(rechazo<ComprobanteInvalidoError>([&] { s.reimprimir(admin, sin_factura); }),
              "No hay un comprobante fiscal autorizado para reimprimir.");

    // Authorised before the fiscal register: the client has no document, nothing is printed.
    const Venta antigua = vender(TipoComprobante::FACTURA_B, consumidor.id);
    // The authorisation is set before saving, so the stored record is a complete invoice that the
    // fiscal register knows nothing about.
    Factura f{.venta_id = *antigua.id, .punto_venta = 2, .numero = 7};
    f.autorizar_con_cae("61000000000001", 2026y / March / 10);
    facturas.guardar(f);
    ctx->commit();
    EXPECT_THROW(s.reimprimir(admin, antigua), ComprobanteInvalidoError);
    EXPECT_EQ(cola.cantidad_trabajos(), 0u);

    // Without the printer's capability the ticket layout carries the record.
    auto con_ticket = servicio(*wsfe_client, grabadora);
    con_ticket.reimprimir(admin, antigua);
    ASSERT_EQ(grabadora.tickets.size(), 1u);
    EXPECT_EQ(grabadora.tickets[0].factura->numero, 7);
    EXPECT_EQ(arca.llamadas("FECAESolicitar"), 0);

    // NullImpresora takes either path without failing.
    NullImpresora nula;
    // There is nothing to compare here: the test passes if the call does not throw.
    servicio(*wsfe_client, nula).reimprimir(admin, antigua);
}

TEST_F(FacturacionServiceTest, NotasDeLaVentaConSusCondicionesYElEjecutorFueraDelHiloDeLaVista) {
    auto s = servicio(*wsfe_client, grabadora);
    const Venta v = vender(TipoComprobante::FACTURA_B, consumidor.id);
    s.emitir_comprobante(v, consumidor, false);
    const std::string clave = std::string(SERIE_B) + ":venta:" + std::to_string(*v.id);

    EXPECT_EQ(mensaje_de<ComprobanteInvalidoError>([&] { s.preparar_nota_venta(admin, v, "borrar"); }),
              "Acción fiscal inválida");
    // The cashier can issue and reprint invoices but lacks the permission for credit notes.
    EXPECT_EQ(mensaje_de<PermisoDenegadoError>([&] { s.preparar_nota_venta(cajero, v, "credito"); }),
              Autorizador::mensaje_rechazo(permisos::FISCAL_NOTA_CREDITO));

    // Returns the invoice's summary together with a function that issues the note. The checks on
    // the action, the permission and the pending notes run here; those on the key and the amount
    // wait until the function is called.
    const auto preparada = s.preparar_nota_venta(admin, v, "anular");
    EXPECT_EQ(preparada.first.clave, clave);
    EXPECT_EQ(preparada.first.saldo, Decimal("1210.00"));
    // A reference into preparada, which therefore has to stay alive while it is used.
    const EjecutorNota& anular = preparada.second;
    EXPECT_EQ(mensaje_de<ComprobanteInvalidoError>([&] { anular("otra", "1210.00", "x", "u"); }),
              "La nota debe asociarse a la factura seleccionada");
    // A void must cover the whole balance, so 100.00 against 1210.00 is refused before anything is
    // sent.
    EXPECT_EQ(mensaje_de<ComprobanteInvalidoError>([&] { anular(clave, "100.00", "x", "u"); }),
              "La anulación requiere todo el saldo disponible");

    // An uncertain credit note stays pending: no void until it is settled.
    const EjecutorNota credito = s.preparar_nota_venta(admin, v, "credito").second;
    wsfe.fallar(WsfeFalso::Falla::PERDER_TRAS_AUTORIZAR);
    // Identifies the operation. Repeating it with the same data is what allows the second attempt
    // to be matched with the first.
    const std::string uuid = "5a0c1d2e-0000-4000-8000-000000000001";
    EXPECT_THROW(credito(clave, "10.00", "Devolución", uuid), ArcaNoDisponibleError);
    EXPECT_EQ(mensaje_de<ComprobanteInvalidoError>([&] { s.preparar_nota_venta(admin, v, "anular"); }),
              "Primero resolvé las notas de crédito pendientes");

    // The same data again settles it by query, on a worker thread.
    std::optional<ResultadoAutorizacion> nota;
    // The thread gets its own copy of the function and uses the other variables by reference,
    // which is valid because join waits before the statement ends. An exception escaping from the
    // thread would end the whole program.
    std::thread([&, ejecutar = credito] { nota = ejecutar(clave, "10.00", "Devolución", uuid); }).join();
    ASSERT_TRUE(nota);
    // Credit notes are numbered apart from invoices, so this is number 1 even though the invoice
    // also has number 1.
    EXPECT_EQ(nota->numero_comprobante, 1);

    const auto anular_todo = s.preparar_nota_venta(admin, v, "anular");
    EXPECT_EQ(anular_todo.first.saldo, Decimal("1200.00"));
    // "1200" is accepted against a balance of 1200.00: amounts are compared by value, not as text.
    // This second note takes number 2.
    EXPECT_EQ(anular_todo.second(clave, "1200", "Anulación", "5a0c1d2e-0000-4000-8000-000000000002")
                  .numero_comprobante,
              2);
    EXPECT_EQ(mensaje_de<ComprobanteInvalidoError>([&] { s.preparar_nota_venta(admin, v, "credito"); }),
              "La factura no tiene saldo disponible para otra NC");
    // A debit note needs no balance.
    EXPECT_NO_THROW(s.preparar_nota_venta(admin, v, "debito"));

    const ResumenAjustes final = s.resumen_fiscal_venta(admin, v);
    ASSERT_EQ(final.notas.size(), 2u);
    // The credit note on a B invoice is voucher type 8, and the invoice itself is type 6. Both are
    // reached through the same sale.
    EXPECT_EQ(s.documento_fiscal_venta(admin, v, final.notas[0].clave).solicitud.FeCabReq.CbteTipo, 8);
    EXPECT_EQ(s.documento_fiscal_venta(admin, v, clave).solicitud.FeCabReq.CbteTipo, 6);
    const Venta otra = vender(TipoComprobante::FACTURA_B, consumidor.id);
    s.emitir_comprobante(otra, consumidor, false);
    // The key is valid but belongs to the first sale, so asking for it through another one is
    // refused.
    EXPECT_EQ(mensaje_de<ComprobanteInvalidoError>([&] { s.documento_fiscal_venta(admin, otra, clave); }),
              "El comprobante no pertenece a la venta seleccionada");
    // Two invoices, the credit note whose answer was lost and the void make 4. Settling the credit
    // note by query adds none.
    EXPECT_EQ(arca.llamadas("FECAESolicitar"), 4);
}

TEST(OpcionesFactura, ReglaDeComprobantesSegunEmpresaYCliente) {
    // Returns an optional so that the row without a customer can use the same field as the others.
    auto cliente = [](CondicionIva condicion, const char* tipo_doc, std::optional<std::string> doc,
                      bool sistema = false) {
        Cliente c;
        c.condicion_iva = condicion;
        c.tipo_doc = tipo_doc;
        c.nro_doc = std::move(doc);
        c.consumidor_final_sistema = sistema;
        return std::optional<Cliente>(c);
    };
    using enum CondicionIva;
    using enum TipoComprobante;
    // The company's tax condition, the customer and the single option expected. The default type
    // is TICKET when there is no option.
    struct Caso {
        const char* empresa;
        std::optional<Cliente> cliente;
        std::string etiqueta;  // "" for no option
        TipoComprobante por_defecto;
    };
    // A company that is monotributista or exento offers C. A responsable inscripto offers A to
    // inscriptos and monotributistas with a CUIT, and B to exentos and to the system's final
    // consumer. A document is needed except for that consumer, and one made of spaces counts as
    // missing. A monotributista identified by DNI gets no option instead of falling back to B.
    const std::vector<Caso> casos = {
        {"monotributista", cliente(RESPONSABLE_INSCRIPTO, "CUIT", "30711111114"), "Factura C electrónica", FACTURA_C},
        {"exento", cliente(CONSUMIDOR_FINAL, "DNI", std::nullopt, true), "Factura C electrónica", FACTURA_C},
        {"monotributista", cliente(CONSUMIDOR_FINAL, "DNI", std::nullopt), "", TICKET},
        {"responsable_inscripto", cliente(CONSUMIDOR_FINAL, "DNI", std::nullopt, true), "Factura B electrónica", FACTURA_B},
        {"responsable_inscripto", cliente(EXENTO, "CUIT", "30711111114"), "Factura B electrónica", FACTURA_B},
        {"responsable_inscripto", cliente(CONSUMIDOR_FINAL, "DNI", "  "), "", TICKET},
        {"responsable_inscripto", cliente(MONOTRIBUTISTA, "CUIT", "20123456789"), "Factura A electrónica", FACTURA_A},
        {"responsable_inscripto", cliente(RESPONSABLE_INSCRIPTO, "CUIT", "30711111114"), "Factura A electrónica", FACTURA_A},
        {"responsable_inscripto", cliente(MONOTRIBUTISTA, "DNI", "12345678"), "", TICKET},
        {"responsable_inscripto", cliente(RESPONSABLE_INSCRIPTO, "CUIT", std::nullopt), "", TICKET},
        {"responsable_inscripto", std::nullopt, "", TICKET},
    };
    for (std::size_t i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& caso = casos[i];
        const auto opciones = opciones_factura_disponibles(caso.empresa, caso.cliente);
        if (caso.etiqueta.empty()) {
            EXPECT_TRUE(opciones.empty());
        } else {
            ASSERT_EQ(opciones.size(), 1u);
            EXPECT_EQ(opciones[0].first, caso.etiqueta);
            EXPECT_EQ(opciones[0].second, caso.por_defecto);
        }
        // The default has to agree with the list: its one option, or the ticket when the list is
        // empty.
        EXPECT_EQ(comprobante_por_defecto(caso.empresa, caso.cliente), caso.por_defecto);
    }
}

TEST(ResumenImpuestos, DescuentoNetoEIvaPorTasaAscendente) {
    // One unit at the given price, so each line's total is the price itself, tax included.
    auto linea = [](const char* precio, const char* alicuota) {
        Producto p;
        p.id = 1;
        return VentaDetalle{.producto = p,
                            .cantidad = Decimal("1.000"),
                            .precio_unitario = Dinero(precio),
                            .alicuota_iva = Decimal(alicuota)};
    };
    struct Caso {
        TipoComprobante tipo;
        std::vector<VentaDetalle> items;
        const char* descuento;
        std::string texto;
    };
    // Prices contain the tax: 121.00 / 1.21 is 100.00 net and 21.00 of tax. In the B case the nets
    // are 1000 + 100 + 50 = 1150, the rates come out in ascending order although 21 was listed
    // first, and the 0% line adds no tax row. In the A case 484.00 less 242.00 leaves 242.00, or
    // 200.00 plus 42.00, and "21" and "21.00" count as one rate. A C invoice shows the discount
    // but no breakdown.
    const std::vector<Caso> casos = {
        {TipoComprobante::TICKET, {linea("121.00", "21")}, "0", "Neto: $ 100,00\nIVA 21% incluido: $ 21,00"},
        {TipoComprobante::FACTURA_B,
         {linea("1210.00", "21"), linea("110.50", "10.5"), linea("50.00", "0")},
         "0",
         "Neto: $ 1.150,00\nIVA 10.5% incluido: $ 10,50\nIVA 21% incluido: $ 210,00"},
        {TipoComprobante::FACTURA_A, {linea("242.00", "21"), linea("242.00", "21.00")}, "242.00",
         "Descuento: $ 242,00\nNeto: $ 200,00\nIVA 21% incluido: $ 42,00"},
        {TipoComprobante::FACTURA_C, {linea("100.00", "0")}, "10.00",
         "Descuento: $ 10,00\nFactura C: no discrimina IVA"},
    };
    for (const auto& caso : casos) {
        Venta v;
        v.tipo_comprobante = caso.tipo;
        v.items = caso.items;
        v.descuento = Dinero(caso.descuento);
        EXPECT_EQ(resumen_impuestos(v), caso.texto);
    }
    Venta mal;
    mal.items = {linea("100.00", "21")};
    // A discount of 150.00 on a total of 100.00 would leave a negative amount, so it is refused.
    mal.descuento = Dinero("150.00");
    EXPECT_THROW(resumen_impuestos(mal), DatosInvalidosError);
    // The discount goes back to 0 so that the second refusal can come only from the 7% rate, which
    // is not an accepted one.
    mal.descuento = Dinero("0");
    mal.items = {linea("100.00", "7")};
    EXPECT_THROW(resumen_impuestos(mal), DatosInvalidosError);
}

}  // namespace
}  // namespace varnel
