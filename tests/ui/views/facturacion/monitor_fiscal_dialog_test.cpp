/*
 * Drives the ARCA fiscal monitor over a fake client, with no network and no modal windows. The
 * fixture builds the callbacks in acciones and replaces the dialog's hooks in monitor, so
 * background jobs queue up in `trabajos` and opened dialogs leave only their titles and texts. A
 * typical test selects a row, clicks a button, runs the queued job with correr_trabajador and
 * reads the status label. Permission is checked in a preparation step during the click, before a
 * job or a dialog starts, which is why `preparaciones` and `trabajos` are counted separately.
 */
#include "ui/views/facturacion/monitor_fiscal_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "domain/exceptions/errores.h"
#include "support/arca_capacidades_falsa.h"
#include "support/documento_fiscal_prueba.h"
#include "ui/views/facturacion/documento_fiscal_dialog.h"

namespace varnel {
namespace {

using pruebas::ArcaCapacidadesFalsa;

// The button texts also serve as keys: the tests pass them to boton() to find the button to click.
const QString CONSULTAR = QStringLiteral("Consultar operación seleccionada en ARCA");
const QString LIBERAR = QStringLiteral("Verificar en ARCA y liberar la serie trabada");
const QString DOCUMENTO = QStringLiteral("Ver comprobante / Imprimir / PDF");
const QString CREDITO = QStringLiteral("Bonificación (NC)");
const QString DEBITO = QStringLiteral("Cargo proporcional (ND)");

FilaOperacionFiscal fila(std::string clave, std::string estado, int tipo, int64_t numero) {
    FilaOperacionFiscal f;
    f.clave = std::move(clave);
    // The series ends in the document type, so type 6 gives "homologacion:20123456789:2:6", the
    // text expected in the second column.
    f.serie = "homologacion:20123456789:2:" + std::to_string(tipo);
    f.estado = std::move(estado);
    f.tipo = tipo;
    f.numero = numero;
    f.total = Decimal("1210.00");
    f.punto_venta = 2;
    return f;
}

// The monitor over a fake client; the preparations refuse while `permitido` is false. Workers
// are held back until the test runs them.
class MonitorFiscalDialogTest : public ::testing::Test {
protected:
    MonitorFiscalDialogTest() {
        // Tests pick rows by position, so the order matters: 0 is an authorised invoice, 1 a
        // rejection, 2 an authorised credit note, 3 a resolved rejection, 4 a pending send and 5
        // an uncertain result whose type has no label of its own.
        arca.filas = {fila("k-auto", "autorizado", 6, 123), fila("k-rech", "rechazado", 6, 124),
                      fila("k-nota", "autorizado", 8, 7), fila("k-resu", "rechazo_resuelto", 1, 9),
                      fila("k-env", "enviando", 11, 3), fila("k-otro", "resultado_incierto", 51, 1)};
    }

    AccionesMonitorFiscal acciones(bool completas = true) {
        AccionesMonitorFiscal a;
        // The callbacks capture the fixture, which outlives the dialogs because each test holds
        // its dialog in a local variable.
        a.listar = [this] { return arca.listar_operaciones(); };
        a.recuperar = [this](const std::string& clave) { return arca.recuperar_operacion(clave); };
        // Leaves the remaining callbacks empty. The dialog then offers the query button alone.
        if (!completas) return a;
        a.preparar_ajuste = [this](const std::string& clase) -> EmitirAjusteFiscal {
            // Counted before the permission check, so a refused attempt is counted too.
            ++preparaciones;
            if (!permitido) throw PermisoDenegadoError("Tu usuario no tiene permiso para emitir notas.");
            // The emitter is called after this function has returned, so `clase` is captured by
            // value; a reference to the parameter could dangle by then.
            return [this, clase](const std::string& clave, const std::string& importe, const std::string& motivo,
                                 const std::string& uuid) {
                return arca.emitir_ajuste(clave, clase, importe, motivo, uuid, 1, false);
            };
        };
        a.obtener_documento = [this](const std::string& clave) { return arca.documento_fiscal(clave); };
        // Works in the same two steps as the note: refuse by throwing now, or hand back the
        // function that the worker will call later.
        a.preparar_resolucion = [this]() -> std::function<std::string(const std::string&)> {
            ++preparaciones;
            if (!permitido) {
                throw PermisoDenegadoError("Tu usuario no tiene permiso para resolver rechazos fiscales.");
            }
            return [this](const std::string& clave) { return arca.resolver_rechazo(clave, 1); };
        };
        return a;
    }

    std::unique_ptr<MonitorFiscalDialog> monitor(bool completas = true) {
        auto d = std::make_unique<MonitorFiscalDialog>(acciones(completas),
                                                       QStringLiteral("HOMOLOGACION · CUIT 20123456789"));
        // Stores the job instead of starting it, which lets a test look at the dialog while it is
        // still busy.
        d->lanzar_en_hilo = [this](std::function<void()> t) { trabajos.push_back(std::move(t)); };
        // Stands in for showing the note dialog. It copies the title and labels while the dialog
        // is alive and returns at once, as if the user had dismissed it without issuing anything.
        d->abrir_ajuste = [this](AjusteFiscalDialog& a) {
            titulos_abiertos << a.windowTitle();
            for (auto* l : a.findChildren<QLabel*>()) textos_abiertos << l->text();
        };
        d->abrir_documento = [this](QDialog& a) { titulos_abiertos << a.windowTitle(); };
        return d;
    }

    void elegir(MonitorFiscalDialog& d, int fila_tabla) { d.tabla()->selectRow(fila_tabla); }

    void correr_trabajador() {
        // A failed ASSERT returns from this helper only; the test that called it goes on.
        ASSERT_LT(corridos, trabajos.size());
        // Runs the job on a real second thread and waits for it to end. What it posts to the
        // dialog is delivered by sendPostedEvents on the test's thread; without that call the
        // label would still show the progress text.
        std::thread(trabajos[corridos++]).join();
        QCoreApplication::sendPostedEvents();
    }

    ArcaCapacidadesFalsa arca;
    bool permitido = true;
    int preparaciones = 0;
    std::vector<std::function<void()>> trabajos;
    // Index of the next job to run. Finished jobs stay in `trabajos`, so its size is the number of
    // jobs ever started.
    size_t corridos = 0;
    QStringList titulos_abiertos;
    QStringList textos_abiertos;
};

// Type 51 covers the fallback label, and the numbers are printed without padding: point of sale 2
// and number 123 give "2-123".
TEST(NombreOperacionFiscal, EtiquetaPuntoDeVentaYNumeroSinCeros) {
    const std::vector<std::tuple<int, QString>> casos = {
        {1, "Factura A"}, {6, "Factura B"}, {11, "Factura C"}, {2, "ND A"}, {7, "ND B"},
        {12, "ND C"},     {3, "NC A"},      {8, "NC B"},       {13, "NC C"}, {51, "Operación"},
    };
    for (const auto& [tipo, etiqueta] : casos) {
        EXPECT_EQ(nombre_operacion_fiscal(tipo, 2, 123), etiqueta + QStringLiteral(" 2-123"));
    }
    EXPECT_EQ(nombre_operacion_fiscal(6, 10, 1), QStringLiteral("Factura B 10-1"));
}

TEST_F(MonitorFiscalDialogTest, ListaLasOperacionesAlAbrirseConSusColumnas) {
    auto d = monitor();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Monitor fiscal ARCA"));
    EXPECT_EQ(d->size(), QSize(850, 480));
    QStringList textos;
    for (auto* l : d->findChildren<QLabel*>()) textos << l->text();
    EXPECT_TRUE(textos.contains(QStringLiteral("HOMOLOGACION · CUIT 20123456789")));
    EXPECT_EQ(d->etiqueta_estado()->text(),
              QStringLiteral("La consulta recupera autorizaciones; no emite nuevos comprobantes."));
    auto* t = d->tabla();
    QStringList columnas;
    for (int c = 0; c < t->columnCount(); ++c) columnas << t->horizontalHeaderItem(c)->text();
    EXPECT_EQ(columnas, (QStringList{"Comprobante", "Serie fiscal", "Estado", "Total", "Operación"}));
    // No refresh is requested here: the six rows come from the listing done when the dialog is
    // built.
    ASSERT_EQ(t->rowCount(), 6);
    QStringList primera;
    for (int c = 0; c < 5; ++c) primera << t->item(0, c)->text();
    EXPECT_EQ(primera, (QStringList{"Factura B 2-123", "homologacion:20123456789:2:6", "autorizado", "1210.00",
                                    "k-auto"}));
    EXPECT_EQ(t->item(5, 0)->text(), QStringLiteral("Operación 2-1"));
    EXPECT_EQ(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(t->selectionBehavior(), QAbstractItemView::SelectRows);
    QStringList botones;
    for (auto* b : d->findChildren<QPushButton*>()) botones << b->text();
    EXPECT_EQ(botones, (QStringList{CONSULTAR, LIBERAR, DOCUMENTO, CREDITO, DEBITO}));

    // With only listing and recovery supplied, the buttons that need the other callbacks are not
    // created.
    auto solo = monitor(false);
    botones.clear();
    for (auto* b : solo->findChildren<QPushButton*>()) botones << b->text();
    EXPECT_EQ(botones, QStringList{CONSULTAR});
}

// One worker at a time: while a release runs, the query, the notes and closing do nothing.
TEST_F(MonitorFiscalDialogTest, MientrasTrabajaNoArrancaOtroNiSeCierra) {
    auto d = monitor();
    d->show();
    d->boton_consultar()->click();
    EXPECT_TRUE(trabajos.empty());  // no row selected

    // Row 1 is the rejection, a state that can be released, so the click gets through to the
    // worker.
    elegir(*d, 1);
    d->boton(LIBERAR)->click();
    ASSERT_EQ(trabajos.size(), 1u);
    EXPECT_EQ(d->etiqueta_estado()->text(), QStringLiteral("Verificando en ARCA que no se haya emitido…"));
    EXPECT_FALSE(d->boton_consultar()->isEnabled());
    // Calling the slots directly goes around the disabled buttons, so this proves that the methods
    // themselves refuse to run while a job is pending.
    d->consultar();
    d->liberar();
    d->nota_credito();
    d->ver_documento();
    EXPECT_EQ(trabajos.size(), 1u);
    // The single preparation belongs to the release. A note that prepared first and noticed the
    // running job afterwards would make it 2.
    EXPECT_EQ(preparaciones, 1);
    EXPECT_TRUE(titulos_abiertos.isEmpty());
    // Escape and close() reach a QDialog through different handlers, so both ways out are tried.
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_FALSE(d->close());
    EXPECT_TRUE(d->isVisible());

    // Read at this point because opening the dialog has already listed once; the release must add
    // exactly one more listing.
    const int listados = arca.listados();
    // Setting the reply after the click still works, since the client is not called until the
    // worker runs.
    arca.al_resolver = [](const std::string& clave) { return "Serie liberada para " + clave; };
    correr_trabajador();
    EXPECT_EQ(d->etiqueta_estado()->text(), QStringLiteral("Serie liberada para k-rech"));
    EXPECT_EQ(arca.resoluciones().size(), 1u);
    EXPECT_EQ(arca.listados(), listados + 1);
    EXPECT_TRUE(d->boton_consultar()->isEnabled());
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
}

TEST_F(MonitorFiscalDialogTest, LaConsultaMuestraLoQueRecuperaOSuError) {
    struct Caso {
        std::function<ResultadoAutorizacion(const std::string&)> recuperar;
        QString estado;
    };
    // A recovered authorisation shows its CAE and an ARCA error shows its own message. The "x" of
    // an unexpected exception is replaced by a general sentence and never reaches the user.
    const std::vector<Caso> casos = {
        {[](const std::string&) { return ResultadoAutorizacion{"71234567890123", {}, 123}; },
         "Autorización recuperada: CAE 71234567890123"},
        {[](const std::string&) -> ResultadoAutorizacion { throw ArcaNoDisponibleError("ARCA no responde"); },
         "ARCA no responde"},
        {[](const std::string&) -> ResultadoAutorizacion { throw std::runtime_error("x"); },
         "No se pudo completar la consulta. La operación conserva su estado."},
    };
    for (const Caso& c : casos) {
        auto d = monitor();
        arca.al_recuperar = c.recuperar;
        elegir(*d, 0);
        d->boton_consultar()->click();
        // The second click falls while the first query is pending and must add nothing. In the
        // second case, one job has run and the total is 2.
        d->boton_consultar()->click();
        EXPECT_EQ(trabajos.size(), corridos + 1);
        EXPECT_EQ(d->etiqueta_estado()->text(), QStringLiteral("Consultando ARCA…"));
        correr_trabajador();
        EXPECT_EQ(d->etiqueta_estado()->text(), c.estado);
        EXPECT_TRUE(d->boton_consultar()->isEnabled());
    }
    // One key per case confirms that the repeated click did not query twice.
    EXPECT_EQ(arca.recuperadas(), (std::vector<std::string>{"k-auto", "k-auto", "k-auto"}));
}

// A row that cannot be released, or a user who may not release, starts no worker.
TEST_F(MonitorFiscalDialogTest, UnaLiberacionRechazadaNoArrancaTrabajador) {
    auto d = monitor();
    for (int r : {0, 3}) {  // "autorizado", "rechazo_resuelto"
        elegir(*d, r);
        d->boton(LIBERAR)->click();
        EXPECT_EQ(d->etiqueta_estado()->text(),
                  QStringLiteral("Seleccioná un rechazo, un resultado incierto o un envío colgado."));
    }
    // The row's state is checked before permission, so an unsuitable row never gets as far as the
    // preparation.
    EXPECT_EQ(preparaciones, 0);
    permitido = false;
    for (int r : {1, 4, 5}) {  // "rechazado", "enviando", "resultado_incierto"
        elegir(*d, r);
        d->boton(LIBERAR)->click();
        EXPECT_EQ(d->etiqueta_estado()->text(),
                  QStringLiteral("Tu usuario no tiene permiso para resolver rechazos fiscales."));
    }
    // Each of the three releasable rows reached the preparation and was refused there, before any
    // job was queued.
    EXPECT_EQ(preparaciones, 3);
    EXPECT_TRUE(trabajos.empty());
    EXPECT_TRUE(arca.resoluciones().empty());
}

// Walks through the refusals in the order they are checked: the state of the row, then its type,
// then the user's permission.
TEST_F(MonitorFiscalDialogTest, LasNotasSoloSobreFacturasAutorizadas) {
    auto d = monitor();
    elegir(*d, 1);  // rechazado
    d->boton(CREDITO)->click();
    EXPECT_EQ(d->etiqueta_estado()->text(), QStringLiteral("Seleccioná una factura autorizada para generar el ajuste."));
    EXPECT_EQ(preparaciones, 0);
    elegir(*d, 2);  // an authorised credit note
    d->boton(DEBITO)->click();
    EXPECT_EQ(d->etiqueta_estado()->text(), QStringLiteral("Este flujo admite únicamente facturas A, B o C."));
    permitido = false;
    elegir(*d, 0);
    d->boton(CREDITO)->click();
    EXPECT_EQ(d->etiqueta_estado()->text(), QStringLiteral("Tu usuario no tiene permiso para emitir notas."));
    EXPECT_TRUE(titulos_abiertos.isEmpty());

    permitido = true;
    const int listados = arca.listados();
    // Row 0 is still selected from the refused attempt, so the permission is the only thing that
    // changed.
    d->boton(DEBITO)->click();
    EXPECT_EQ(titulos_abiertos, QStringList{"Cargo · Nota de débito"});
    EXPECT_TRUE(textos_abiertos.contains(QStringLiteral("Factura B 2-123 · Total original: $ 1210.00")));
    EXPECT_EQ(arca.listados(), listados + 1);  // reloaded after the note dialog
    // Opening a note uses no worker of the monitor.
    EXPECT_TRUE(trabajos.empty());
}

TEST_F(MonitorFiscalDialogTest, ElDocumentoSeAbreOMuestraSuError) {
    auto d = monitor();
    elegir(*d, 0);
    d->boton(DOCUMENTO)->click();
    // Until `al_documento` is set, opening the document ends in this error text on the label and
    // no window.
    EXPECT_EQ(d->etiqueta_estado()->text(), QStringLiteral("La instantánea fiscal está incompleta o es inconsistente"));
    EXPECT_TRUE(titulos_abiertos.isEmpty());
    arca.al_documento = [](const std::string&) { return pruebas::documento_fiscal_prueba(); };
    d->boton(DOCUMENTO)->click();
    EXPECT_EQ(titulos_abiertos, QStringList{"Comprobante histórico · Impresión / PDF"});
    // Both attempts asked the client, including the one that failed.
    EXPECT_EQ(arca.documentos(), (std::vector<std::string>{"k-auto", "k-auto"}));
}

}  // namespace
}  // namespace varnel
