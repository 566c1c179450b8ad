/*
 * Tests the register that keeps fiscal requests in the database, one series of voucher numbers at
 * a time. A request is reserved and holds its series while it is sent; it is then authorised, or
 * marked rejected or uncertain and released with evidence so that the number can be used again.
 * Later tests cover the balance left by notes, the waiting times before a release, and
 * reconciliation with vouchers the agency reports. The fixture's clock is moved by hand, so no
 * test waits for real time, and stored events show which steps left a trace.
 */
#include "infrastructure/arca/registro_fiscal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "domain/exceptions/errores.h"
#include "infrastructure/arca/json_fiscal.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/session_factory.h"
#include "support/base_temporal.h"
#include "support/documento_fiscal_prueba.h"
#include "support/wsfe_falso.h"

namespace varnel {
namespace {

using namespace std::chrono;

// The last two fields are point of sale and voucher type, here 2 and 6, as in the sample request;
// the credit-note series differs in its type, 8.
const std::string SERIE = "homologacion:20-12345678-9:2:6";
const std::string SERIE_NC = "homologacion:20-12345678-9:2:8";
constexpr const char* PENDIENTE =
    "Existe una operación fiscal pendiente en esta serie: consultala o resolvela en el monitor "
    "fiscal antes de volver a emitir.";

// Builds a request for a single number. Another total is moved whole into the net amount with the
// tax cleared, so "1000.00" gives 1000.00 net plus 0.00 tax and the parts still add up. The choice
// compares text, so "1210" would also take that branch.
SolicitudCae solicitud(int64_t numero, const char* total = "1210.00") {
    SolicitudCae s = pruebas::documento_fiscal_prueba().solicitud;
    auto& d = s.FeDetReq.front();
    d.CbteDesde = d.CbteHasta = numero;
    if (std::string(total) != "1210.00") {
        d.ImpTotal = Decimal(total);
        d.ImpNeto = Decimal(total);
        d.ImpIVA = Decimal("0.00");
        d.Iva.clear();
        d.ImpTotConc = Decimal("0.00");
    }
    return s;
}

ResultadoAutorizacion cae(const char* codigo, int64_t numero) {
    return {codigo, year{2026} / 3 / 15, numero};
}

// Passes when f throws ComprobanteInvalidoError with exactly this message. Another exception type
// escapes and fails the calling test, while FAIL ends just this helper and lets the test continue.
template <class F>
void espera_error(F&& f, const std::string& mensaje) {
    try {
        f();
        FAIL() << "se esperaba: " << mensaje;
    } catch (const ComprobanteInvalidoError& e) {
        EXPECT_EQ(e.what(), mensaje);
    }
}

class RegistroFiscalTest : public ::testing::Test {
  protected:
    int64_t cuenta(const std::string& sql) {
        auto ctx = base.contexto();
        auto s = ctx->preparar(sql);
        EXPECT_TRUE(s.siguiente());
        return s.entero(0);
    }
    std::vector<std::string> eventos(const std::string& clave) {
        return pruebas::eventos_fiscales(base.factory(), clave);
    }
    // Gives the series an operation is still holding. The row itself must exist, so an empty
    // result means the column is NULL, that is, the series was let go.
    std::optional<std::string> serie_activa(const std::string& clave) {
        auto ctx = base.contexto();
        auto s = ctx->preparar("SELECT serie_activa FROM fiscal_operaciones WHERE clave = ?");
        s.vincular(1, clave);
        EXPECT_TRUE(s.siguiente());
        return s.texto_opcional(0);
    }
    // An authorised invoice of 1000.00 with its snapshot.
    std::string factura_autorizada() {
        const std::string clave = SERIE + ":venta:1";
        registro.reservar(clave, SERIE, solicitud(1, "1000.00"),
                          pruebas::documento_fiscal_prueba().instantanea);
        registro.autorizar(clave, cae("71234567890123", 1));
        return clave;
    }
    // Needs factura_autorizada() to have run, since it names that invoice as the original. n
    // serves as both key suffix and voucher number, and the spaces around the reason are there to
    // check that they are trimmed.
    std::string nota(int n, const char* importe) {
        const std::string clave = SERIE_NC + ":ajuste:" + std::to_string(n);
        registro.reservar_nota(clave, SERIE_NC, SERIE + ":venta:1", "credito", Decimal(importe),
                               year{2026} / 3 / 6, "20123456789", n, "  Devolución  ", 4);
        return clave;
    }

    pruebas::BaseTemporal base;
    RegistroFiscal registro{base.factory()};
};

TEST_F(RegistroFiscalTest, RechazoBloqueaLaSerieHastaLiberarlaConEvidencia) {
    const std::string venta = SERIE + ":venta:7";
    registro.reservar(venta, SERIE, solicitud(5), pruebas::documento_fiscal_prueba().instantanea);
    registro.registrar_error(venta, true, true);
    EXPECT_EQ(serie_activa(venta), SERIE);
    espera_error([&] { registro.reservar(SERIE + ":venta:8", SERIE, solicitud(6)); }, PENDIENTE);

    // The last argument is the latest number the agency authorised. To release number 5 it must
    // show that 4 was the last: 3 is refused here and 4 is accepted below. The user is checked
    // separately, and a refused release leaves the state as it was.
    espera_error([&] { registro.cerrar_rechazo(venta, 9, 3); },
                 "No hay evidencia suficiente para liberar la serie");
    espera_error([&] { registro.cerrar_rechazo(venta, std::nullopt, 4); },
                 "Falta el usuario que resuelve el rechazo");
    EXPECT_EQ(registro.obtener(venta)->estado, "rechazado");

    registro.cerrar_rechazo(venta, 9, 4);
    const auto primero = registro.obtener(venta);
    EXPECT_EQ(primero->estado, "rechazo_resuelto");
    EXPECT_FALSE(serie_activa(venta));
    EXPECT_EQ(eventos(venta),
              (std::vector<std::string>{"SOLICITUD_CAE", "INSTANTANEA_DOCUMENTO", "CAE_RECHAZADO",
                                        "RECHAZO_DEFINITIVO", "RECHAZO_RESUELTO"}));
    // Closing twice is an error, not a silent repeat.
    espera_error([&] { registro.cerrar_rechazo(venta, 9, 4); },
                 "La operación ya no está rechazada ni pendiente");
    EXPECT_EQ(registro.obtener_intento_venta(venta)->id, primero->id);

    // The released number is claimed again by the next attempt, itself released and retried.
    const std::string segundo = venta + ":intento:" + primero->id;
    registro.reservar(segundo, SERIE, solicitud(5));
    // Without flags the error means that the outcome is unknown, which, unlike a rejection, cannot
    // be released at once.
    registro.registrar_error(segundo);
    // An uncertain outcome is released only once the agency's window has passed.
    espera_error([&] { registro.cerrar_rechazo(segundo, 9, 4); },
                 "ARCA todavía puede autorizar este envío: volvé a verificar en 10 minutos. La "
                 "serie sigue reservada.");
    base.reloj().avanzar(minutes(10));
    registro.cerrar_rechazo(segundo, 9, 4);
    // A retry's key joins the sale's own key and the id of the attempt before it. Keys therefore
    // do not nest, and looking up the sale's key leads to the newest attempt.
    const std::string tercero = venta + ":intento:" + registro.obtener(segundo)->id;
    registro.reservar(tercero, SERIE, solicitud(5));
    EXPECT_EQ(registro.obtener_intento_venta(venta)->clave, tercero);
    EXPECT_EQ(registro.pendientes("homologacion:20-12345678-9:"),
              std::vector<std::string>{tercero});
    // The snapshot stays with the first request; the retries here were reserved without one.
    EXPECT_TRUE(registro.obtener(venta)->instantanea);
    EXPECT_FALSE(registro.obtener(tercero)->instantanea);
    EXPECT_FALSE(registro.obtener_intento_venta(SERIE + ":venta:99"));
}

TEST_F(RegistroFiscalTest, LaAutorizacionEsUnicaEInmutable) {
    const std::string venta = SERIE + ":venta:1";
    espera_error([&] { registro.autorizar(venta, cae("1", 1)); }, "No existe la operación fiscal");
    registro.registrar_error(venta);  // no request: nothing
    registro.reservar(venta, SERIE, solicitud(1));
    registro.registrar_error(venta);
    EXPECT_EQ(registro.obtener(venta)->estado, "resultado_incierto");
    registro.autorizar(venta, cae("71234567890123", 1));
    // Repeating the same CAE is accepted and adds no event, as the list below shows; a different
    // CAE for the same operation is refused.
    registro.autorizar(venta, cae("71234567890123", 1));
    espera_error([&] { registro.autorizar(venta, cae("79999999999999", 1)); },
                 "La autorización fiscal es inmutable");
    // A late error report must not undo an authorisation: state and events stay as they were.
    registro.registrar_error(venta, true, true);

    const auto op = registro.obtener(venta);
    EXPECT_EQ(op->estado, "autorizado");
    EXPECT_EQ(
        nlohmann::json::parse(*op->resultado),
        (nlohmann::json{{"cae", "71234567890123"}, {"vencimiento", "2026-03-15"}, {"numero", 1}}));
    EXPECT_FALSE(serie_activa(venta));
    EXPECT_EQ(eventos(venta),
              (std::vector<std::string>{"SOLICITUD_CAE", "RESULTADO_INCIERTO", "CAE_AUTORIZADO"}));
    EXPECT_EQ(solicitud_de_json(nlohmann::json::parse(op->solicitud)), solicitud(1));
    // A settled series takes the next number; the same number stays held.
    espera_error([&] { registro.reservar(SERIE + ":venta:2", SERIE, solicitud(1)); }, PENDIENTE);
    registro.reservar(SERIE + ":venta:2", SERIE, solicitud(2));
    EXPECT_TRUE(registro.pendientes("homologacion:27").empty());
}

TEST_F(RegistroFiscalTest, ListarAcotaElLimiteYTomaElPrefijoLiteral) {
    // The percent sign and underscore are SQL LIKE wildcards. If a prefix were used unescaped,
    // "homologacion:20%" would also match the second and third series.
    const std::vector<std::string> series = {"homologacion:20%:1:6", "homologacion:20_:1:6",
                                             "homologacion:20x:1:6", "produccion:20%:1:6"};
    for (size_t i = 0; i < series.size(); ++i) {
        registro.reservar(series[i] + ":venta:1", series[i], solicitud(1));
        // One second between rows gives them distinct times, so the newest is well defined when
        // the list is read.
        base.reloj().avanzar(seconds(1));
    }
    // Each number has to be authorised before the series takes the next, so this series ends with
    // two authorised requests and number 3 pending. With the other three series that makes six
    // rows.
    for (int n = 2; n <= 3; ++n) {
        registro.autorizar(series[2] + ":venta:" + std::to_string(n - 1), cae("1", n - 1));
        registro.reservar(series[2] + ":venta:" + std::to_string(n), series[2], solicitud(n));
        base.reloj().avanzar(seconds(1));
    }
    // A limit of 0 is raised to 1 and does not return an empty list.
    EXPECT_EQ(registro.listar(0).size(), 1u);
    EXPECT_EQ(registro.listar(1000).size(), 6u);
    const auto todas = registro.listar();
    EXPECT_EQ(todas.front().clave, series[2] + ":venta:3");
    EXPECT_EQ(todas.front().numero, 3);
    EXPECT_EQ(todas.front().tipo, 6);
    // The series text says point of sale 1, but the row reports the 2 found in the request.
    EXPECT_EQ(todas.front().punto_venta, 2);
    EXPECT_EQ(todas.front().total, Decimal("1210.00"));

    const auto literal = registro.listar(100, std::string("homologacion:20%"));
    ASSERT_EQ(literal.size(), 1u);
    EXPECT_EQ(literal.front().serie, series[0]);
    EXPECT_EQ(registro.listar(100, std::string("homologacion:20_")).size(), 1u);
    EXPECT_EQ(registro.listar(100, std::string("homologacion:")).size(), 5u);
    EXPECT_EQ(registro.pendientes("homologacion:"),
              (std::vector<std::string>{series[0] + ":venta:1", series[1] + ":venta:1",
                                        series[2] + ":venta:3"}));
}

TEST_F(RegistroFiscalTest, ResumenDeAjustesYNotas) {
    espera_error([&] { registro.resumen_ajustes(SERIE + ":venta:1"); },
                 "La factura debe estar autorizada en el registro fiscal");
    const std::string factura = factura_autorizada();
    const std::string n1 = nota(1, "300.00");
    registro.autorizar(n1, cae("2", 1));
    // The first note must be settled before this one can claim number 2 in the same series.
    const std::string n2 = nota(2, "200.00");
    // A debit note is listed but changes nothing.
    registro.reservar_nota(SERIE + ":9:ajuste:d", SERIE + ":9", factura, "debito", Decimal("50"),
                           year{2026} / 3 / 6, "20123456789", 1, "Interés", 4);

    auto resumen = registro.resumen_ajustes(factura);
    EXPECT_EQ(resumen.total, Decimal("1000.00"));
    // A note still being sent already reduces the balance: 1000.00 less 300.00 authorised less
    // 200.00 pending leaves 500.00. This keeps two notes from spending the same money.
    EXPECT_EQ(resumen.saldo, Decimal("500.00"));
    EXPECT_EQ(resumen.acreditado, Decimal("300.00"));
    EXPECT_EQ(resumen.pendiente, Decimal("200.00"));
    ASSERT_EQ(resumen.notas.size(), 3u);
    EXPECT_EQ(resumen.notas[0].motivo, "Devolución");
    EXPECT_EQ(resumen.notas[1].estado, "enviando");
    EXPECT_EQ(resumen.notas[2].tipo, 7);

    // The note's snapshot: one line for the reason, issuer of the invoice.
    const auto op = registro.obtener(n2);
    ASSERT_TRUE(op->instantanea);
    ASSERT_EQ(op->instantanea->items.size(), 1u);
    EXPECT_EQ(op->instantanea->items[0].descripcion, "Devolución");
    EXPECT_EQ(op->instantanea->items[0].total, "200.00");
    EXPECT_EQ(op->instantanea->original_clave, factura);
    EXPECT_EQ(eventos(n2),
              (std::vector<std::string>{"INSTANTANEA_DOCUMENTO", "NOTA_CREADA", "SOLICITUD_CAE"}));

    // A released credit note counts nowhere.
    registro.registrar_error(n2, true);
    // Number 2 is released on evidence that 1 was the last one authorised. The balance then goes
    // back up by 200.00, to 700.00.
    registro.cerrar_rechazo(n2, 4, 1);
    resumen = registro.resumen_ajustes(factura);
    EXPECT_EQ(resumen.saldo, Decimal("700.00"));
    EXPECT_EQ(resumen.pendiente, Decimal("0"));

    // The final true asks to cancel the whole invoice, so the amount has to equal the balance:
    // 600.00 against 700.00 is refused, and 700.00 goes through at the end of the test.
    espera_error(
        [&] {
            registro.reservar_nota(SERIE_NC + ":ajuste:x", SERIE_NC, factura, "credito",
                                   Decimal("600.00"), year{2026} / 3 / 6, "20123456789", 2,
                                   "Anulación", 4, true);
        },
        "El saldo cambió. Actualizá la venta antes de anular la factura.");
    espera_error(
        [&] {
            registro.reservar_nota(SERIE_NC + ":ajuste:x", SERIE_NC, factura, "credito",
                                   Decimal("1"), year{2026} / 3 / 6, "20123456789", 2, "   ", 4);
        },
        "Indicá el motivo y el usuario del ajuste");
    espera_error(
        [&] {
            registro.reservar_nota(SERIE_NC + ":ajuste:x", SERIE_NC, SERIE + ":venta:404",
                                   "credito", Decimal("1"), year{2026} / 3 / 6, "20123456789", 2,
                                   "Motivo", 4);
        },
        "La factura original debe estar autorizada");
    // Note 1 already exists, so its key cannot be reserved again.
    espera_error([&] { nota(1, "10.00"); },
                 "Ya existe la operación o una solicitud pendiente en esa serie");
    // Two credit notes and one debit note. The four refused attempts left no relation behind.
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM fiscal_relaciones"), 3);

    registro.reservar_nota(SERIE_NC + ":ajuste:t", SERIE_NC, factura, "credito", Decimal("700.00"),
                           year{2026} / 3 / 6, "20123456789", 2, "Anulación", 4, true);
    EXPECT_EQ(registro.resumen_ajustes(factura).saldo, Decimal("0"));
}

struct CasoPlazo {
    const char* nombre;
    const char* estado;         // the request's state when the release is tried
    seconds plazo_envio;        // how long its sender may wait for the answer
    microseconds transcurrido;  // since the send began
    // Time during which the agency may still authorise the request, counted from the start of the
    // send.
    minutes ventana;
    std::string error;  // "" = released
};

// The in-flight mark and the window live in the rows: a register on a second engine over the
// same file, as a second program would have, is held by them as well.
TEST_F(RegistroFiscalTest, PlazosDeLiberacionDesdeOtroMotor) {
    // While the sender may still be waiting, a release is refused as a wrong state, not with the
    // message that gives the minutes left.
    constexpr const char* EN_VUELO =
        "Seleccioná una operación rechazada, incierta o con un envío colgado";
    const auto espera = [](const char* cuanto) {
        return std::string("ARCA todavía puede autorizar este envío: volvé a verificar en ") +
               cuanto + ". La serie sigue reservada.";
    };
    // The wait lasts for the longer of window and sender limit: 900 s is 15 minutes, so after 11
    // there are 4 left. Remainders round up, so 570 s of 600 gives "1 minuto", and reaching the
    // limit exactly is enough, as at 10 of 10 minutes. A send in progress goes by its sender's
    // limit: 660 s blocks it at 2 minutes although the window was 1. A rejection needs no wait.
    const std::vector<CasoPlazo> casos = {
        {"envío en curso pasada la ventana", "enviando", seconds(660), minutes(2), minutes(1),
         EN_VUELO},
        {"envío colgado tras su plazo", "enviando", seconds(660), minutes(11), minutes(1), ""},
        {"incierto recién enviado",
         "resultado_incierto",
         seconds(68),
         {},
         minutes(10),
         espera("10 minutos")},
        {"incierto a medio minuto del fin", "resultado_incierto", seconds(68), seconds(570),
         minutes(10), espera("1 minuto")},
        {"incierto cuyo emisor espera más que la ventana", "resultado_incierto", seconds(900),
         minutes(11), minutes(10), espera("4 minutos")},
        {"incierto tras la ventana", "resultado_incierto", seconds(68), minutes(10), minutes(10),
         ""},
        {"rechazado: la agencia ya respondió", "rechazado", seconds(68), {}, minutes(10), ""},
    };
    // The second factory shares the test clock, so both registers see the same time. The empty
    // deleter is essential: the fixture owns the clock, and a normal shared_ptr would delete it.
    SessionFactory otra(crear_engine(base.ruta()),
                        std::shared_ptr<const IReloj>(&base.reloj(), [](const IReloj*) {}));
    RegistroFiscal otro{otra};
    int pv = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Each case gets its own series, because a case that is not released goes on holding the
        // one it used.
        const std::string serie = "homologacion:20-12345678-9:" + std::to_string(++pv) + ":6";
        const std::string clave = serie + ":venta:1";
        registro.reservar(clave, serie, solicitud(3), std::nullopt, caso.plazo_envio);
        // A fresh reservation is already in the "enviando" state. For the others an error is
        // recorded, with the flag choosing rejected over uncertain.
        if (std::string(caso.estado) != "enviando")
            registro.registrar_error(clave, std::string(caso.estado) == "rechazado");
        base.reloj().avanzar(caso.transcurrido);
        std::string previo, error;
        try {
            // The check on its own and the real release must reach the same verdict, so a caller
            // can ask first. The check runs before the release, which would change the state it
            // looks at.
            otro.exigir_plazo_cumplido(clave, caso.ventana);
        } catch (const ComprobanteInvalidoError& e) {
            previo = e.what();
        }
        try {
            otro.cerrar_rechazo(clave, 9, 2, caso.ventana);
        } catch (const ComprobanteInvalidoError& e) {
            error = e.what();
        }
        EXPECT_EQ(previo, caso.error);
        EXPECT_EQ(error, caso.error);
        EXPECT_EQ(registro.obtener(clave)->estado,
                  caso.error.empty() ? std::string("rechazo_resuelto") : caso.estado);
    }
}

TEST_F(RegistroFiscalTest, ConciliacionAdoptaLoLiberadoYAnotaLoAjeno) {
    EXPECT_EQ(registro.ultimo_conocido(SERIE), std::nullopt);
    // A released request whose voucher the agency granted after all.
    const std::string liberada = SERIE + ":venta:1";
    registro.reservar(liberada, SERIE, solicitud(5),
                      pruebas::documento_fiscal_prueba().instantanea);
    registro.registrar_error(liberada);
    base.reloj().avanzar(minutes(10));
    registro.cerrar_rechazo(liberada, 9, 4);
    // Releasing number 5 on evidence of 4 leaves 4 as the last known number: a released request
    // does not count.
    EXPECT_EQ(registro.ultimo_conocido(SERIE), 4);
    // The range leaves out its lower bound and includes the upper one: 5 lies in 4 to 5, but not
    // in 5 to 9.
    const auto candidatas = registro.por_conciliar(SERIE, 4, 5);
    ASSERT_EQ(candidatas.size(), 1u);
    EXPECT_EQ(candidatas[0].clave, liberada);
    EXPECT_EQ(candidatas[0].numero, 5);
    EXPECT_TRUE(registro.por_conciliar(SERIE, 5, 9).empty());

    EXPECT_TRUE(registro.adoptar(liberada, cae("71234567890123", 5)));
    // Adopting again with the same CAE still returns true and, as the events show, records nothing
    // more. A different CAE throws.
    EXPECT_TRUE(registro.adoptar(liberada, cae("71234567890123", 5)));
    espera_error([&] { registro.adoptar(liberada, cae("79999999999999", 5)); },
                 "La autorización fiscal es inmutable");
    const auto adoptada = registro.obtener_intento_venta(liberada);
    EXPECT_EQ(adoptada->clave, liberada);
    EXPECT_EQ(adoptada->estado, "autorizado");
    EXPECT_EQ(eventos(liberada),
              (std::vector<std::string>{"SOLICITUD_CAE", "INSTANTANEA_DOCUMENTO",
                                        "RESULTADO_INCIERTO", "RECHAZO_RESUELTO", "CAE_AUTORIZADO",
                                        "AUTORIZACION_CONCILIADA"}));
    // Adoption settles the existing request, so the number belongs to one row and not to a second
    // one added beside it.
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM fiscal_operaciones WHERE identidad = '" + SERIE + ":5'"),
              1);
    EXPECT_EQ(registro.ultimo_conocido(SERIE), 5);

    // A released request of a sale that was issued again is not adopted.
    const std::string otra = SERIE + ":venta:2";
    registro.reservar(otra, SERIE, solicitud(6), std::nullopt);
    registro.registrar_error(otra, true);
    registro.cerrar_rechazo(otra, 9, 5);
    const std::string reintento = otra + ":intento:" + registro.obtener(otra)->id;
    registro.reservar(reintento, SERIE, solicitud(6));
    registro.autorizar(reintento, cae("70000000000006", 6));
    // Number 6 now belongs to the authorised retry. Adoption answers false here without throwing,
    // and neither request changes.
    EXPECT_FALSE(registro.adoptar(otra, cae("70000000000066", 6)));
    EXPECT_EQ(registro.obtener(otra)->estado, "rechazo_resuelto");
    EXPECT_EQ(registro.obtener_intento_venta(otra)->clave, reintento);

    // A voucher that matches no request is listed, once, and counts as known.
    SolicitudCae ajeno = solicitud(8, "99.50");
    registro.registrar_no_conciliado(SERIE, ajeno, cae("70000000000008", 8), "sin_solicitud");
    // Reporting the same number again, this time without a CAE, adds no second row.
    registro.registrar_no_conciliado(SERIE, ajeno, std::nullopt, "sin_solicitud");
    const auto filas = registro.listar(100, SERIE);
    ASSERT_FALSE(filas.empty());
    EXPECT_EQ(filas.front().clave, SERIE + ":arca:8");
    EXPECT_EQ(filas.front().estado, "no_conciliado");
    EXPECT_EQ(filas.front().numero, 8);
    EXPECT_EQ(filas.front().total, Decimal("99.50"));
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM fiscal_operaciones WHERE estado = 'no_conciliado'"), 1);
    // The highest number seen counts, even though nothing was ever recorded for 7. Such a row does
    // not block the series, as the empty pending list shows.
    EXPECT_EQ(registro.ultimo_conocido(SERIE), 8);
    EXPECT_TRUE(registro.pendientes("homologacion:").empty());
}

TEST_F(RegistroFiscalTest, DosHilosReservandoEnUnaSerieGanaUno) {
    std::atomic<int> ganadores = 0;
    // Sized before the threads start, so each one writes to its own element and no lock is needed.
    std::vector<std::string> errores(2);
    std::vector<std::thread> hilos;
    for (int i = 0; i < 2; ++i)
        hilos.emplace_back([&, i] {
            try {
                // The numbers differ, 10 and 11, so the clash is over the series and not over a
                // repeated number.
                registro.reservar(SERIE + ":venta:" + std::to_string(i), SERIE, solicitud(10 + i));
                ++ganadores;
            } catch (const ComprobanteInvalidoError& e) {
                errores[i] = e.what();
            }
        });
    for (auto& h : hilos) h.join();
    EXPECT_EQ(ganadores, 1);
    // The winner's text stays empty, so joining both gives the loser's message whichever thread
    // lost.
    EXPECT_EQ(errores[0] + errores[1], PENDIENTE);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM fiscal_operaciones"), 1);
    // With no snapshot a reservation writes one event. A count of one therefore shows that the
    // loser left neither a row nor an event.
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM fiscal_eventos"), 1);
}

}  // namespace
}  // namespace varnel
