/*
 * Sends a real ticket through a raw CUPS queue and reads back what the socket backend delivers to
 * a listener inside the test process. The test creates the queue with lpadmin, checks how listing
 * and status report it, prints through EscposImpresora, collects the bytes, then stops and deletes
 * the queue. The listener must exist first, since its port goes into the queue's address. Both
 * tests are skipped when no local CUPS server answers, so they change nothing on a remote one.
 */
#include "infrastructure/hardware/cola_impresion_cups.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cups/cups.h>

#include <QProcess>

#include <algorithm>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "domain/exceptions/errores.h"
#include "escpos_prueba.h"
#include "infrastructure/hardware/impresoras_windows.h"

namespace varnel {
namespace {

// A printer on 127.0.0.1 that takes one connection and keeps what arrives until it closes.
class ReceptorSocket {
public:
    ReceptorSocket() {
        servidor_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in dir{};
        dir.sin_family = AF_INET;
        dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port. getsockname below reads back the one chosen,
        // which puerto() then reports for the queue's address.
        dir.sin_port = 0;
        ::bind(servidor_, reinterpret_cast<sockaddr*>(&dir), sizeof dir);
        ::listen(servidor_, 1);
        socklen_t largo = sizeof dir;
        ::getsockname(servidor_, reinterpret_cast<sockaddr*>(&dir), &largo);
        puerto_ = ntohs(dir.sin_port);
        // The accept runs on its own thread, because the test thread has to go on and print. It
        // starts only after listen, so a client that connects early waits in the backlog.
        recibido_ = std::async(std::launch::async, [this] {
            std::string bytes;
            const int cliente = ::accept(servidor_, nullptr, nullptr);
            if (cliente < 0) return bytes;
            char bufer[4096];
            // read gives 0 when the sender closes and a negative value on error; both end the loop
            // and keep what came before.
            for (ssize_t n; (n = ::read(cliente, bufer, sizeof bufer)) > 0;) {
                bytes.append(bufer, static_cast<std::size_t>(n));
            }
            ::close(cliente);
            return bytes;
        });
    }
    // Shutting the socket down wakes a thread still blocked in accept, which then returns an empty
    // string. Without that, destroying recibido_ would hang, because a future from std::async
    // waits for its task.
    ~ReceptorSocket() {
        ::shutdown(servidor_, SHUT_RDWR);
        ::close(servidor_);
    }

    int puerto() const { return puerto_; }
    // The bytes of the one connection, once it closed; none if nothing came within `espera`.
    std::optional<std::string> recibido(std::chrono::seconds espera) {
        // A timeout leaves the future untouched, so a later call can still succeed. After get()
        // the future holds nothing, so the bytes can be taken only once.
        if (recibido_.wait_for(espera) != std::future_status::ready) return std::nullopt;
        return recibido_.get();
    }

private:
    int servidor_ = -1;
    int puerto_ = 0;
    std::future<std::string> recibido_;
};

// Only a local server: a domain socket or a loopback address.
bool servidor_cups_disponible() {
    const std::string servidor = cupsServer();
    if (servidor.empty()) return false;
    if (servidor[0] != '/' && servidor != "localhost" && servidor.rfind("127.", 0) != 0 &&
        servidor != "::1" && servidor != "[::1]") {
        return false;
    }
    // A configured name does not prove that a server is running, so this opens a connection,
    // giving up after 2000 ms.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                2000, nullptr);
    if (!http) return false;
    httpClose(http);
    return true;
}

// Returns the exit code of lpadmin, or -1 when it cannot start, crashes or takes more than 30
// seconds. Callers therefore need only compare with 0.
int lpadmin(const QStringList& argumentos) {
    QProcess proceso;
    proceso.start("lpadmin", argumentos);
    if (!proceso.waitForFinished(30000)) return -1;
    return proceso.exitStatus() == QProcess::NormalExit ? proceso.exitCode() : -1;
}

class ColaImpresionCupsTest : public EscposPrueba {};

TEST_F(ColaImpresionCupsTest, UnTicketLlegaEnteroPorUnaColaCrudaDeCups) {
    if (!servidor_cups_disponible()) GTEST_SKIP() << "no hay un servidor CUPS alcanzable";
    // A raw queue (no driver) whose socket backend delivers to a listener of this test.
    ReceptorSocket receptor;
    // The process id keeps two simultaneous runs on one server from sharing a queue.
    const std::string nombre = "varnel_prueba_" + std::to_string(::getpid());
    const QString cola_cups = QString::fromStdString(nombre);
    // The order of the options matters: after -p, -E enables the queue and makes it accept jobs,
    // while before it the same option asks for encryption.
    if (lpadmin({"-p", cola_cups, "-E", "-v",
                 QString("socket://127.0.0.1:%1").arg(receptor.puerto())}) != 0) {
        GTEST_SKIP() << "lpadmin no pudo crear una cola cruda con el backend socket";
    }

    const ColaImpresionCups cups;
    const auto nombres = listar_impresoras_windows(cups);
    EXPECT_NE(std::find(nombres.begin(), nombres.end(), nombre), nombres.end());
    EXPECT_EQ(estado_impresora_windows(nombre, cups), "Lista");
    // The status text comes from the function shared with the other queues, so it names Windows
    // even when CUPS answers.
    EXPECT_EQ(estado_impresora_windows(nombre + "_no_existe", cups), "No encontrada en Windows");

    config->hardware->impresora.puerto = nombre;
    EscposImpresora escpos(config, cups);
    // The connection test opens a job and closes it empty: nothing reaches the printer, whose one
    // connection is the ticket's below.
    EXPECT_TRUE(escpos.probar_conexion());
    Venta venta;
    venta.id = 5;
    venta.numero = 5;
    Producto pan;
    pan.id = 1;
    pan.nombre = "Pan de campo";
    venta.items = {VentaDetalle{.producto = pan,
                                .cantidad = Decimal("1.000"),
                                .precio_unitario = Dinero(100),
                                .alicuota_iva = Decimal(21)}};
    escpos.imprimir_ticket(venta, std::nullopt, std::nullopt, "", std::nullopt, std::nullopt);

    const auto bytes = receptor.recibido(std::chrono::seconds(60));
    // A stopped queue reads as paused.
    QProcess detener;
    detener.start("cupsdisable", {cola_cups});
    // The paused state is checked only if cupsdisable ran and succeeded; otherwise the test goes
    // on without it.
    if (detener.waitForFinished(30000) && detener.exitCode() == 0) {
        EXPECT_EQ(estado_impresora_windows(nombre, cups), "Pausada");
    }
    // The queue is deleted before the assertion on the bytes, because a failed ASSERT leaves the
    // function and would leave the queue on the server.
    lpadmin({"-x", cola_cups});
    ASSERT_TRUE(bytes) << "la cola no entregó el trabajo";
    const auto impreso = pruebas::decodificar_escpos(*bytes);
    const auto textos = impreso.textos();
    EXPECT_NE(std::find(textos.begin(), textos.end(), "TICKET"), textos.end());
    // The line fills 32 columns: 19 of text, 5 of padding and 8 of amount.
    EXPECT_NE(std::find(textos.begin(), textos.end(), "1.000x Pan de campo     $ 100,00"),
              textos.end());
    EXPECT_EQ(impreso.cortes(), 1);
    ASSERT_FALSE(impreso.renglones.empty());
    EXPECT_EQ(impreso.renglones.back().tipo, pruebas::TipoRenglon::CORTE);
}

TEST_F(ColaImpresionCupsTest, UnaColaInexistenteNoAbreTrabajo) {
    if (!servidor_cups_disponible()) GTEST_SKIP() << "no hay un servidor CUPS alcanzable";
    const ColaImpresionCups cups;
    // The process id makes the name unlikely to exist. The error must come from opening the job,
    // before there is anything to write to.
    EXPECT_THROW(cups.abrir_trabajo("varnel_no_existe_" + std::to_string(::getpid()), "Varnel"),
                 ImpresoraNoDisponibleError);
}

}  // namespace
}  // namespace varnel
