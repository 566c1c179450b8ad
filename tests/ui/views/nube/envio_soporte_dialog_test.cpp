/*
 * Drives the support-upload dialog through its own buttons, first with sending functions supplied
 * by the tests and then with enviar_log_a_soporte talking to a local fake cloud. The dialog takes
 * that function in its constructor, so a case decides what comes back or what is thrown. Sending
 * goes on after the click has returned, so the tests that send call esperar_fin() before they read
 * the outcome. On success only a Close button is left, while a failure keeps the form open for
 * another attempt.
 */
#include "ui/views/nube/envio_soporte_dialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "domain/exceptions/errores.h"
#include "infrastructure/soporte_http/envio_soporte.h"
#include "support/carpeta_temporal.h"
#include "support/log_capturado.h"
#include "support/nube_falsa.h"

namespace varnel {
namespace {

using pruebas::NubeFalsa;

QPushButton* boton(EnvioSoporteDialog& d, QDialogButtonBox::StandardButton b) { return d.botones()->button(b); }

// Qt events go on being processed during the wait, which lasts at most 10 seconds. A wait that
// blocked this thread would also stop the dialog from repainting and reacting.
void esperar_fin(EnvioSoporteDialog& d) { QTRY_VERIFY_WITH_TIMEOUT(!d.enviando(), 10000); }

TEST(EnvioSoporteDialog, TextosYMedidas) {
    EnvioSoporteDialog d([](const std::string&) { return std::nullopt; });
    EXPECT_EQ(d.windowTitle(), "Envío a soporte");
    EXPECT_EQ(d.size(), QSize(480, 300));
    EXPECT_EQ(d.comentario()->placeholderText(),
              "Ej.: desde ayer no puedo emitir facturas, me aparece un error al cobrar");
    EXPECT_EQ(boton(d, QDialogButtonBox::Ok)->text(), "Enviar");
    ASSERT_NE(boton(d, QDialogButtonBox::Cancel), nullptr);
    EXPECT_EQ(d.estado()->text(), "");
    // The explanation has no accessor, so it is looked for among all child labels and recognised
    // by how it begins.
    bool explicado = false;
    for (auto* l : d.findChildren<QLabel*>())
        explicado |= l->text().startsWith("Se va a enviar el registro de actividad (log) de esta PC");
    EXPECT_TRUE(explicado);
}

TEST(EnvioSoporteDialog, ResultadosDelEnvio) {
    struct Caso {
        std::function<std::optional<int64_t>()> resultado;
        QString estado;
        bool cerrable;  // only a Close button is left
    };
    // A missing ticket number and a 0 both count as success without a ticket. The text of an
    // EnvioSoporteError is shown as it is, while another exception such as "disco roto" gives way
    // to a general message.
    const std::vector<Caso> casos = {
        {[] { return int64_t{42}; }, "Listo: se abrió el ticket #42. Podés seguirlo desde el portal web.", true},
        {[] { return std::nullopt; }, "Listo: soporte recibió el log de esta PC.", true},
        {[] { return int64_t{0}; }, "Listo: soporte recibió el log de esta PC.", true},
        {[]() -> std::optional<int64_t> { throw EnvioSoporteError("El servidor respondió 500."); },
         "El servidor respondió 500.", false},
        {[]() -> std::optional<int64_t> { throw std::runtime_error("disco roto"); },
         "No se pudo enviar. Reintentá en unos minutos.", false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.estado.toStdString());
        pruebas::LogCapturado log;
        std::vector<std::string> comentarios;
        // The function may run on another thread, so comentarios is read only after esperar_fin().
        // The vector is declared before the dialog and therefore outlives it.
        EnvioSoporteDialog d([&](const std::string& c) {
            comentarios.push_back(c);
            return caso.resultado();
        });
        d.show();
        d.comentario()->setPlainText("  la impresora no corta \n");
        boton(d, QDialogButtonBox::Ok)->click();
        esperar_fin(d);
        // The outer blanks and the line break are gone, and the single element also shows that one
        // click sends once.
        EXPECT_EQ(comentarios, std::vector<std::string>{"la impresora no corta"});
        EXPECT_EQ(d.estado()->text(), caso.estado);
        // Error texts can come from the server, so markup in them has to appear as plain
        // characters.
        EXPECT_EQ(d.estado()->textFormat(), Qt::PlainText);
        EXPECT_TRUE(d.botones()->isEnabled());
        if (caso.cerrable) {
            EXPECT_EQ(d.botones()->buttons().size(), 1);
            ASSERT_NE(boton(d, QDialogButtonBox::Close), nullptr);
            boton(d, QDialogButtonBox::Close)->click();
            EXPECT_FALSE(d.isVisible());
        } else {
            EXPECT_FALSE(d.comentario()->isReadOnly());
            // With OK still there and the comment editable again, the user can retry without
            // retyping.
            ASSERT_NE(boton(d, QDialogButtonBox::Ok), nullptr);
            EXPECT_TRUE(d.isVisible());
        }
        if (caso.estado.startsWith("No se pudo enviar")) {
            bool registrado = false;
            for (const auto& l : log.lineas()) registrado |= l.find("Falló el envío del log a soporte") != std::string::npos;
            EXPECT_TRUE(registrado);
        }
    }
}

TEST(EnvioSoporteDialog, NoSeCierraNiReenviaMientrasEnvia) {
    // Holds the send halfway until set_value(), so the busy state can be examined without
    // depending on timing.
    std::promise<void> seguir;
    auto permiso = seguir.get_future().share();
    // Atomic because the sending function adds to it while the test's own thread goes on.
    std::atomic<int> envios{0};
    EnvioSoporteDialog d([&](const std::string&) -> std::optional<int64_t> {
        ++envios;
        permiso.wait();
        return 7;
    });
    d.show();
    boton(d, QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(d.enviando());
    EXPECT_EQ(d.estado()->text(), "Enviando…");
    EXPECT_TRUE(d.comentario()->isReadOnly());
    EXPECT_FALSE(d.botones()->isEnabled());
    // A second send and three ways of closing are tried while the first send is held; none may
    // have an effect.
    d.enviar();
    d.reject();
    d.close();
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());

    seguir.set_value();
    esperar_fin(d);
    EXPECT_EQ(envios, 1);
    EXPECT_EQ(d.estado()->text(), "Listo: se abrió el ticket #7. Podés seguirlo desde el portal web.");
    d.close();
    EXPECT_FALSE(d.isVisible());
}

// The dialog with the real upload against the fake cloud.
class EnvioSoporteReal : public ::testing::Test {
protected:
    class Cuenta : public ICuentaPortal {
    public:
        std::string iniciar_sesion(const std::string&, const std::string&) override { return {}; }
        std::optional<std::string> token_actual() const override { return NubeFalsa::token("caja-1"); }
        std::optional<std::string> razon_social() const override { return std::nullopt; }
    };
    EnvioSoporteReal() { nube.iniciar(); }
    // The closure keeps a pointer to the fixture and builds the request anew on each send, so a
    // log folder created between two clicks is found by the second.
    EnviarASoporte enviar() {
        return [this](const std::string& comentario) {
            EnvioSoporte e;
            e.servidor_url = nube.url();
            e.usuario = "Ana Pérez (ana)";
            e.version = "1.1.43";
            e.comentario = comentario;
            e.directorio_logs = carpeta / "logs";
            e.tls.ca_archivo = nube.ruta_ca();
            return enviar_log_a_soporte(cuenta, e);
        };
    }
    // Must stay above nube, whose initialiser already uses this folder; members are built in the
    // order they are declared.
    pruebas::CarpetaTemporal carpeta;
    NubeFalsa nube{carpeta.ruta()};
    Cuenta cuenta;
};

TEST_F(EnvioSoporteReal, SinLogQuedaAbiertoYConLogAbreElTicket) {
    EnvioSoporteDialog d(enviar());
    d.show();
    boton(d, QDialogButtonBox::Ok)->click();
    esperar_fin(d);
    EXPECT_EQ(d.estado()->text(), "No se encontró el archivo de log de esta PC.");
    EXPECT_TRUE(d.isVisible());

    // The same dialog is used again once the log exists, which shows that the earlier failure does
    // not block a retry.
    std::filesystem::create_directories(carpeta / "logs");
    pruebas::escribir_archivo(carpeta / "logs" / "tolvek.log", "INFO algo\n");
    boton(d, QDialogButtonBox::Ok)->click();
    esperar_fin(d);
    EXPECT_EQ(d.estado()->text(), "Listo: se abrió el ticket #1001. Podés seguirlo desde el portal web.");

    nube.guionar("POST", "/api/v1/terminal/soporte", {NubeFalsa::error(403, "Terminal dada de baja")});
    // A new dialog is needed because the first one has no OK button after its success.
    EnvioSoporteDialog otro(enviar());
    otro.show();
    boton(otro, QDialogButtonBox::Ok)->click();
    esperar_fin(otro);
    EXPECT_EQ(otro.estado()->text(), "Terminal dada de baja");
}

}  // namespace
}  // namespace varnel
