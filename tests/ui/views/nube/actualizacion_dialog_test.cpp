/*
 * Checks the update notice dialog together with a real UpdateService, while the download client is
 * a fake and the installer launcher is usually a recording one. The fixture hands the dialog
 * callbacks that record opened URLs and count exit requests, so no browser starts and the test
 * process keeps running. A test prepares the manifest and config, builds the dialog with aviso(),
 * presses the update button, then checks widgets, shown messages, downloads, launches and exits.
 * The last test holds the download open to check that closing the dialog leaves it running.
 */
#include "ui/views/nube/actualizacion_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "infrastructure/actualizaciones/lanzador_instalador_linux.h"
#include "services/update_service.h"
#include "support/actualizaciones_falsas.h"
#include "support/mensajes_guionados.h"

namespace varnel {
namespace {

using pruebas::LanzadorGrabador;
using pruebas::UpdateClientFalso;

// Shared base manifest; tests that need a digest or a mandatory update change a copy. Its version,
// not the file name in the URL, decides the name of the downloaded installer.
const ManifiestoVersion NUEVA{"1.2.0", "https://descargas.example/VarnelSetup.exe", "", "- Arreglos en caja\n- Más rápido", false};

class ActualizacionDialogTest : public ::testing::Test {
protected:
    std::shared_ptr<UpdateService> servicio(std::shared_ptr<ILanzadorInstalador> l) {
        return std::make_shared<UpdateService>(
            DependenciasUpdateService{cliente, config, "1.1.43", std::move(l), carpeta.ruta()});
    }
    // A null launcher means the recording one. The callbacks capture the fixture rather than the
    // dialog, so they remain usable after the dialog is destroyed.
    std::unique_ptr<ActualizacionDialog> aviso(ManifiestoVersion m, std::shared_ptr<ILanzadorInstalador> l = nullptr) {
        EntornoAvisoActualizacion e;
        e.abrir_url = [this](const QUrl& url) { abiertas.push_back(url); };
        e.salir = [this] { ++salidas; };
        return std::make_unique<ActualizacionDialog>(std::move(m), servicio(l ? l : lanzador), "1.1.43", nullptr, e);
    }
    // Hashes the very bytes the fake client holds, so verification succeeds. Change cliente->bytes
    // before calling this, or the digest will no longer match.
    ManifiestoVersion con_digest(ManifiestoVersion m) const {
        m.sha256 = sha256_hex(cliente->bytes);
        return m;
    }
    // Clicks "Actualizar ahora" and waits for the download's end.
    void actualizar(ActualizacionDialog& d) {
        d.show();
        d.boton_actualizar()->click();
        // The macro keeps processing events while it polls, so the dialog can react to the end of
        // the download; a plain sleep would block the GUI thread.
        QTRY_VERIFY_WITH_TIMEOUT(!d.descargando(), 5000);
    }

    // Declared first, so it is destroyed last, after the client, launcher and other members below.
    pruebas::CarpetaTemporal carpeta;
    std::shared_ptr<AppConfig> config = std::make_shared<AppConfig>();
    std::shared_ptr<UpdateClientFalso> cliente = std::make_shared<UpdateClientFalso>();
    std::shared_ptr<LanzadorGrabador> lanzador = std::make_shared<LanzadorGrabador>();
    std::vector<QUrl> abiertas;
    int salidas = 0;
    MensajesGuionadosInstalados m;
};

TEST_F(ActualizacionDialogTest, MuestraLaVersionElChangelogYLosBotones) {
    auto d = aviso(NUEVA);
    EXPECT_EQ(d->windowTitle(), "Actualización disponible");
    EXPECT_FALSE(d->isModal());
    EXPECT_GE(d->minimumWidth(), 460);
    EXPECT_EQ(d->encabezado()->textFormat(), Qt::RichText);
    EXPECT_TRUE(d->encabezado()->text().startsWith("Hay una versión nueva de Varnel: <b>1.2.0</b>&nbsp;"));
    EXPECT_TRUE(d->encabezado()->text().contains("(tenés la 1.1.43)"));
    ASSERT_NE(d->changelog(), nullptr);
    EXPECT_EQ(d->changelog()->toPlainText(), "- Arreglos en caja\n- Más rápido");
    EXPECT_TRUE(d->changelog()->isReadOnly());
    EXPECT_EQ(d->changelog()->height(), 140);
    EXPECT_EQ(d->aviso_obligatoria(), nullptr);
    // The dialog has not been shown yet, so isVisible() would be false for every child; isHidden()
    // tells whether the widget itself was hidden.
    EXPECT_TRUE(d->barra()->isHidden());
    EXPECT_TRUE(d->estado()->isHidden());
    ASSERT_NE(d->boton_mas_tarde(), nullptr);
    EXPECT_EQ(d->boton_mas_tarde()->text(), "Más tarde");
    EXPECT_EQ(d->boton_actualizar()->text(), "Actualizar ahora");
    EXPECT_TRUE(d->boton_actualizar()->isDefault());

    d->show();
    d->boton_mas_tarde()->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(cliente->descargas, 0);
}

TEST_F(ActualizacionDialogTest, ObligatoriaSinMasTardeYSinChangelog) {
    ManifiestoVersion m = NUEVA;
    m.obligatoria = true;
    m.changelog.clear();
    auto d = aviso(m);
    // The optional widgets are not created at all, so their accessors return null and callers must
    // check before using them.
    EXPECT_EQ(d->boton_mas_tarde(), nullptr);
    EXPECT_EQ(d->changelog(), nullptr);
    ASSERT_NE(d->aviso_obligatoria(), nullptr);
    EXPECT_EQ(d->aviso_obligatoria()->text(), "Esta actualización es obligatoria para seguir usando el sistema.");
    // The window's own close still closes it.
    d->show();
    d->close();
    EXPECT_FALSE(d->isVisible());
}

TEST_F(ActualizacionDialogTest, SinInstalacionAutomaticaAbreElNavegadorAunSiendoObligatoria) {
    config->actualizaciones->auto_instalar = false;
    // The manifest carries a valid digest, so the absence of a download is due to auto_instalar
    // being off and not to a failed check.
    ManifiestoVersion m = con_digest(NUEVA);
    m.obligatoria = true;
    auto d = aviso(m);
    d->show();
    d->boton_actualizar()->click();
    EXPECT_EQ(abiertas, std::vector<QUrl>{QUrl("https://descargas.example/VarnelSetup.exe")});
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(cliente->descargas, 0);
    EXPECT_EQ(salidas, 0);
}

TEST_F(ActualizacionDialogTest, SinDigestFallaYLosBotonesVuelven) {
    auto d = aviso(NUEVA);
    // NUEVA goes in without con_digest(), and the update is refused before the client is asked for
    // anything, which is why descargas stays at 0. The dialog stays open with its buttons enabled
    // for another try.
    actualizar(*d);
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "No se pudo actualizar");
    EXPECT_EQ(m.guion.mostrados[0].texto,
              QString::fromUtf8(UpdateService::MENSAJE_SIN_HASH) +
                  "\n\nPodés reintentar más tarde o descargar la versión nueva desde el portal.");
    EXPECT_TRUE(d->boton_actualizar()->isEnabled());
    EXPECT_TRUE(d->boton_mas_tarde()->isEnabled());
    EXPECT_TRUE(d->barra()->isHidden());
    EXPECT_TRUE(d->estado()->isHidden());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(cliente->descargas, 0);
    EXPECT_EQ(salidas, 0);
}

TEST_F(ActualizacionDialogTest, DescargaVerificadaLanzaElInstaladorYSale) {
    auto d = aviso(con_digest(NUEVA));
    actualizar(*d);
    EXPECT_TRUE(m.guion.mostrados.empty());
    EXPECT_EQ(d->barra()->value(), 100);
    EXPECT_EQ(d->estado()->text(), "Descarga verificada. Cerrando Varnel para instalar...");
    const auto lanzados = lanzador->lanzados();
    ASSERT_EQ(lanzados.size(), 1u);
    // The name is built from the manifest version: 1.2.0 gives VarnelSetup-1.2.0.exe, although the
    // URL ends in VarnelSetup.exe.
    EXPECT_EQ(lanzados[0].instalador, carpeta / "VarnelSetup-1.2.0.exe");
    EXPECT_EQ(salidas, 1);
}

TEST_F(ActualizacionDialogTest, DigestDistintoNoLanzaNada) {
    ManifiestoVersion m_ = NUEVA;
    // 64 characters is the length of a SHA-256 in hex, so the digest is well formed and simply
    // differs from that of the downloaded bytes. The rejected file must not remain in the folder.
    m_.sha256 = std::string(64, 'a');
    auto d = aviso(m_);
    actualizar(*d);
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_TRUE(m.guion.mostrados[0].texto.startsWith(QString::fromUtf8(UpdateService::MENSAJE_HASH_DISTINTO)));
    EXPECT_TRUE(lanzador->lanzados().empty());
    EXPECT_FALSE(std::filesystem::exists(carpeta / "VarnelSetup-1.2.0.exe"));
    EXPECT_EQ(salidas, 0);
}

TEST_F(ActualizacionDialogTest, EnLinuxLaDescargaSeVerificaPeroNoSeInstala) {
    // Uses the real Linux launcher with a matching digest, so the message comes from the launch
    // step and not from verification. No exit is requested, since nothing was installed.
    auto d = aviso(con_digest(NUEVA), std::make_shared<LanzadorInstaladorLinux>());
    actualizar(*d);
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_TRUE(m.guion.mostrados[0].texto.startsWith("La actualización automática solo está soportada en Windows."));
    EXPECT_TRUE(d->boton_actualizar()->isEnabled());
    EXPECT_EQ(salidas, 0);
}

TEST_F(ActualizacionDialogTest, CerrarDuranteLaDescargaNoLaCancela) {
    std::promise<void> seguir;
    // A shared_future can be copied, which lets the lambda holding it be stored in a
    // std::function; a plain future is move-only.
    auto permiso = seguir.get_future().share();
    cliente->antes_de_descargar = [permiso] { permiso.wait(); };
    auto d = aviso(con_digest(NUEVA));
    d->show();
    d->boton_actualizar()->click();
    EXPECT_FALSE(d->boton_actualizar()->isEnabled());
    EXPECT_FALSE(d->boton_mas_tarde()->isEnabled());
    EXPECT_FALSE(d->barra()->isHidden());
    EXPECT_EQ(d->estado()->text(), "Descargando la actualización...");
    // Makes sure the download has begun and is held at the promise before the dialog is closed.
    QTRY_COMPARE(cliente->descargas.load(), 1);

    const auto antes = std::chrono::steady_clock::now();
    d->close();  // waits at most 2 s for the worker
    EXPECT_LT(std::chrono::steady_clock::now() - antes, std::chrono::seconds(4));
    // The lower bound proves that close() really waited for the blocked worker, with 100 ms of
    // slack under the 2 s limit; the upper bound above proves that it gave up.
    EXPECT_GE(std::chrono::steady_clock::now() - antes, std::chrono::milliseconds(1900));
    EXPECT_FALSE(d->isVisible());
    // Destroys the dialog while the download is still blocked, so what follows has to work without
    // it.
    d.reset();

    // Releases the download only now. The installer must still be launched and the exit requested
    // once, with no message shown.
    seguir.set_value();
    QTRY_COMPARE_WITH_TIMEOUT(salidas, 1, 5000);
    EXPECT_EQ(lanzador->lanzados().size(), 1u);
    EXPECT_TRUE(m.guion.mostrados.empty());
}

}  // namespace
}  // namespace varnel
