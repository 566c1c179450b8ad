/*
 * Tests the dialog that issues a credit or debit note, with control over when its background work
 * runs. The fixture replaces the dialog's thread launcher with a queue: pressing the button only
 * stores a job, and correr_trabajador() later runs it on a real thread and delivers its result.
 * That gap lets a test inspect the busy state. The executor given to the dialog records the data
 * it receives and then answers through respuesta, which a test may replace with another result or
 * an exception before running the job.
 */
#include "ui/views/facturacion/ajuste_fiscal_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

#include "domain/exceptions/errores.h"
#include "services/configuracion_service.h"
#include "services/facturacion_service.h"

namespace varnel {
namespace {

// The invoicing service's and the settings service's executors open the dialog as they are.
static_assert(std::is_same_v<EmitirAjusteFiscal, EjecutorNota>);
// Requires the very same type, not just a convertible one, so an executor can be handed over
// without a wrapper.
static_assert(std::is_same_v<EmitirAjusteFiscal, EjecutorAjusteFiscal>);

const QString PROCESANDO = QStringLiteral("Procesando la misma operación fiscal…");
const QString REINTENTAR = QStringLiteral("Consultar / continuar esta operación");
const QString MONTO_INVALIDO = QStringLiteral("El importe debe ser positivo y tener hasta dos decimales");

// The dialog with its workers held back: the test runs each one on a thread of its own.
class AjusteFiscalDialogTest : public ::testing::Test {
protected:
    // (invoice key, amount text, reason, identifier) as the executor received them.
    using Datos = std::tuple<std::string, std::string, std::string, std::string>;

    // Builds the dialog without a parent, so the returned pointer is its sole owner. Both lambdas
    // capture the fixture, which therefore has to outlive the dialog and its queued jobs; locals
    // of a test body meet that.
    std::unique_ptr<AjusteFiscalDialog> dialogo(std::string clase = "credito",
                                                std::optional<QString> resumen = std::nullopt,
                                                std::optional<Decimal> fijo = std::nullopt) {
        auto d = std::make_unique<AjusteFiscalDialog>(
            "clave-factura", std::move(clase),
            [this](const std::string& clave, const std::string& importe, const std::string& motivo,
                   const std::string& uuid) {
                {
                    // The executor runs on the worker's thread while the vector belongs to the
                    // fixture. The inner block releases the lock before respuesta() is called, so
                    // the mutex is not held while the answer is produced or thrown.
                    std::lock_guard lock(mutex);
                    llamadas.emplace_back(clave, importe, motivo, uuid);
                }
                // respuesta is looked up when the job runs, not when the dialog is built. A test
                // can thus press the button first and choose the outcome afterwards.
                return respuesta();
            },
            nullptr, std::move(resumen), fijo);
        d->lanzar_en_hilo = [this](std::function<void()> t) { trabajos.push_back(std::move(t)); };
        return d;
    }

    // Runs the oldest worker not run yet on its own thread, then delivers its reports.
    void correr_trabajador() {
        // A failed ASSERT here leaves only this helper, not the test that called it; it prevents
        // reading past the end of the queue.
        ASSERT_LT(corridos, trabajos.size());
        // An exception that escaped the thread function would end the process, so the job has to
        // catch by itself whatever the executor throws.
        std::thread(trabajos[corridos++]).join();
        // The worker's reports wait as posted events for the dialog's thread. Sending them after
        // the join means they have all been posted by then, and the test can read the new state at
        // once.
        QCoreApplication::sendPostedEvents();
    }

    static void completar(AjusteFiscalDialog& d, const QString& importe, const QString& motivo) {
        d.campo_importe()->setText(importe);
        d.campo_motivo()->setText(motivo);
    }

    // The default outcome is an authorisation: the text is the CAE and 45 the note number, as the
    // final status line shows them.
    std::function<ResultadoAutorizacion()> respuesta = [] {
        return ResultadoAutorizacion{"71234567890123", {}, 45};
    };
    std::mutex mutex;
    std::vector<Datos> llamadas;
    std::vector<std::function<void()>> trabajos;
    // Index of the next job to run. Jobs stay in the queue after running, so trabajos.size()
    // remains the total ever launched.
    size_t corridos = 0;
};

TEST_F(AjusteFiscalDialogTest, TitulosCabeceraYElImporteFijoDeLaAnulacion) {
    auto credito = dialogo("credito");
    EXPECT_EQ(credito->windowTitle(), QStringLiteral("Bonificación · Nota de crédito"));
    EXPECT_GE(credito->minimumWidth(), 520);
    QStringList textos;
    for (auto* l : credito->findChildren<QLabel*>()) textos << l->text();
    EXPECT_TRUE(textos.contains(QStringLiteral("Operación original: clave-factura")));
    EXPECT_TRUE(textos.contains(QStringLiteral("Ajuste monetario proporcional a los impuestos originales. No registra "
                                               "devoluciones físicas ni reintegros de dinero.")));
    EXPECT_EQ(credito->etiqueta_estado()->text(), QStringLiteral("Se solicitará autorización a ARCA al emitir."));
    EXPECT_EQ(credito->campo_importe()->placeholderText(), QStringLiteral("Ej.: 1250,50"));
    EXPECT_EQ(credito->campo_motivo()->maxLength(), 500);
    EXPECT_EQ(credito->boton_emitir()->text(), QStringLiteral("Emitir nota"));
    EXPECT_FALSE(credito->campo_importe()->isReadOnly());

    auto debito = dialogo("debito", QStringLiteral("Factura B 2-123 · Total original: $ 1210.00"));
    EXPECT_EQ(debito->windowTitle(), QStringLiteral("Cargo · Nota de débito"));
    textos.clear();
    for (auto* l : debito->findChildren<QLabel*>()) textos << l->text();
    EXPECT_TRUE(textos.contains(QStringLiteral("Factura B 2-123 · Total original: $ 1210.00")));

    // A fixed amount turns the credit note into a full void: the title changes, 1210.5 is shown
    // with two decimals as 1210.50, and the field is locked.
    auto anulacion = dialogo("credito", std::nullopt, Decimal("1210.5"));
    EXPECT_EQ(anulacion->windowTitle(), QStringLiteral("Anular factura mediante nota de crédito"));
    EXPECT_EQ(anulacion->campo_importe()->text(), QStringLiteral("1210.50"));
    EXPECT_TRUE(anulacion->campo_importe()->isReadOnly());

    // One random version-4 identifier per dialog.
    const std::regex v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(credito->operacion_uuid(), v4)) << credito->operacion_uuid();
    // The identifier must differ between dialogs, since it tells one operation from another when a
    // request is repeated.
    EXPECT_NE(credito->operacion_uuid(), debito->operacion_uuid());
}

TEST_F(AjusteFiscalDialogTest, UnImporteOMotivoInvalidoNoLlamaANadie) {
    struct Caso {
        QString importe;
        QString motivo;
        QString estado;
    };
    // Two messages are told apart. Zero in either spelling is a well-formed amount, so it gets the
    // general one, as does a blank reason; a negative, three decimals, words or an empty field get
    // the amount message.
    const std::vector<Caso> casos = {
        {"0", "Bonificación", "Ingresá un importe positivo y un motivo."},
        {"0,00", "Bonificación", "Ingresá un importe positivo y un motivo."},
        {"10", "   ", "Ingresá un importe positivo y un motivo."},
        {"-5", "Bonificación", MONTO_INVALIDO},
        {"12,345", "Bonificación", MONTO_INVALIDO},
        {"diez", "Bonificación", MONTO_INVALIDO},
        {"", "Bonificación", MONTO_INVALIDO},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.importe.toStdString());
        // Uses a new dialog for each case, so the status text cannot be left over from the
        // previous one.
        auto d = dialogo();
        completar(*d, c.importe, c.motivo);
        d->boton_emitir()->click();
        EXPECT_EQ(d->etiqueta_estado()->text(), c.estado);
        // Refused input must not be frozen: the button and the amount stay usable so the user can
        // correct it.
        EXPECT_FALSE(d->datos_fijados());
        EXPECT_TRUE(d->boton_emitir()->isEnabled());
        EXPECT_FALSE(d->campo_importe()->isReadOnly());
    }
    EXPECT_TRUE(trabajos.empty());
}

// A double press starts one worker; while it runs nothing closes the dialog; after an uncertain
// result the retry sends exactly the same data, and after the authorisation nothing more.
TEST_F(AjusteFiscalDialogTest, UnSoloTrabajadorYElReintentoRepiteLosMismosDatos) {
    auto d = dialogo();
    d->show();
    completar(*d, QStringLiteral(" 1250,50 "), QStringLiteral("  Bonificación por demora  "));
    d->boton_emitir()->click();
    // Calls the method directly because a disabled button would ignore a second click. This way
    // the guard inside emitir() is tested, not just the button's state.
    d->emitir();
    ASSERT_EQ(trabajos.size(), 1u);
    EXPECT_TRUE(d->trabajando());
    EXPECT_EQ(d->etiqueta_estado()->text(), PROCESANDO);
    EXPECT_FALSE(d->boton_emitir()->isEnabled());
    EXPECT_TRUE(d->campo_importe()->isReadOnly());
    EXPECT_TRUE(d->campo_motivo()->isReadOnly());

    // Escape, close() and reject() are separate ways out of a dialog, and all three must be
    // refused while the job is pending.
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_FALSE(d->close());
    d->reject();
    EXPECT_TRUE(d->isVisible());

    // The return type is spelled out because a body that only throws would be deduced as void and
    // would not fit respuesta.
    respuesta = []() -> ResultadoAutorizacion { throw ArcaNoDisponibleError("ARCA no respondió a tiempo"); };
    correr_trabajador();
    EXPECT_FALSE(d->trabajando());
    EXPECT_FALSE(d->autorizada());
    EXPECT_EQ(d->etiqueta_estado()->text(), QStringLiteral("ARCA no respondió a tiempo"));
    EXPECT_EQ(d->boton_emitir()->text(), REINTENTAR);
    EXPECT_TRUE(d->boton_emitir()->isEnabled());
    // After an uncertain result the request may already have taken effect, so the data stays
    // locked and only a retry is offered.
    EXPECT_TRUE(d->campo_importe()->isReadOnly());

    // Typing into the locked fields changes nothing that is sent.
    d->campo_motivo()->setText(QStringLiteral("otro motivo"));
    respuesta = [] { return ResultadoAutorizacion{"71234567890123", {}, 45}; };
    d->boton_emitir()->click();
    ASSERT_EQ(trabajos.size(), 2u);
    EXPECT_EQ(d->etiqueta_estado()->text(), PROCESANDO);
    correr_trabajador();
    ASSERT_EQ(llamadas.size(), 2u);
    // The tuple includes the identifier, so equality means the retry continues the same operation
    // instead of starting a second note.
    EXPECT_EQ(llamadas[0], llamadas[1]);
    const auto& [clave, importe, motivo, uuid] = llamadas[0];
    EXPECT_EQ(clave, "clave-factura");
    // The amount reaches the executor normalised: " 1250,50 " loses its spaces and its comma
    // becomes a point. The reason is trimmed too.
    EXPECT_EQ(importe, "1250.50");
    EXPECT_EQ(motivo, "Bonificación por demora");
    EXPECT_EQ(uuid, d->operacion_uuid());

    EXPECT_TRUE(d->autorizada());
    EXPECT_EQ(d->etiqueta_estado()->text(), QStringLiteral("Nota autorizada Nº 45 · CAE 71234567890123"));
    EXPECT_EQ(d->boton_emitir()->text(), QStringLiteral("Autorizada"));
    EXPECT_FALSE(d->boton_emitir()->isEnabled());
    // Calling the method past the disabled button must not queue a third job once the note is
    // authorised.
    d->emitir();
    EXPECT_EQ(trabajos.size(), 2u);

    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
}

TEST_F(AjusteFiscalDialogTest, UnaFallaAjenaAlDominioPideConsultarLaOperacion) {
    auto d = dialogo("debito");
    completar(*d, QStringLiteral("10"), QStringLiteral("Cargo"));
    // Not a domain error, so its technical text is kept from the user and a general message takes
    // its place, while the button still offers the retry.
    respuesta = []() -> ResultadoAutorizacion { throw std::runtime_error("socket cerrado"); };
    d->boton_emitir()->click();
    correr_trabajador();
    EXPECT_EQ(d->etiqueta_estado()->text(), QStringLiteral("No se pudo confirmar el resultado. Consultá esta operación."));
    EXPECT_EQ(d->boton_emitir()->text(), REINTENTAR);
}

// The void form sends its fixed amount; the executor's refusal of another one would show as is.
TEST_F(AjusteFiscalDialogTest, LaAnulacionEnviaElSaldoFijo) {
    auto d = dialogo("credito", std::nullopt, Decimal("1210.00"));
    // Fills in the reason alone; the amount sent must be the one given at construction, still with
    // two decimals.
    d->campo_motivo()->setText(QStringLiteral("Anulación"));
    d->boton_emitir()->click();
    correr_trabajador();
    ASSERT_EQ(llamadas.size(), 1u);
    EXPECT_EQ(std::get<1>(llamadas[0]), "1210.00");
}

}  // namespace
}  // namespace varnel
