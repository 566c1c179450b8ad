#include "api/servidor_http.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace varnel::pruebas {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

// Stopping while several phones that were refused an oversized body hang up, so that the
// server finishes those connections as it stops: once it is gone, nothing of it is left (its
// handler, which holds `testigo`, is freed with it). The hang-ups come a little later each
// round, to cross the moment the last connection ends with the moment the stop closes them.
TEST(ServidorHttpTest, DetenerloMientrasCierraConexionesRechazadasNoDejaNadaVivo) {
    constexpr int RONDAS = 120;
    constexpr int TELEFONOS = 12;
    const std::string pedido =
        "POST / HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: "
        "100000\r\n\r\n" +
        std::string(2048, 'a');
    net::io_context ioc;
    for (int ronda = 0; ronda < RONDAS; ++ronda) {
        auto testigo = std::make_shared<int>(0);
        const std::weak_ptr<int> debil = testigo;
        OpcionesServidorHttp opciones;
        opciones.limite_cuerpo = 1024;
        opciones.hilos = 4;
        auto servidor = std::make_unique<ServidorHttp>(
            [testigo = std::move(testigo)](const SolicitudApi&) {
                RespuestaApi r;
                r.cuerpo = "{}";
                return r;
            },
            std::move(opciones));
        servidor->escuchar("127.0.0.1", 0);
        servidor->arrancar();
        const tcp::endpoint punto(net::ip::make_address("127.0.0.1"),
                                  static_cast<unsigned short>(servidor->puerto()));

        std::vector<tcp::socket> telefonos;
        for (int i = 0; i < TELEFONOS; ++i) {
            tcp::socket& s = telefonos.emplace_back(ioc);
            s.connect(punto);
            net::write(s, net::buffer(pedido));
        }
        for (tcp::socket& s : telefonos) {
            std::string respuesta;
            net::read_until(s, net::dynamic_buffer(respuesta), "\r\n\r\n");
            EXPECT_TRUE(respuesta.starts_with("HTTP/1.1 413")) << ronda << ": " << respuesta;
        }
        for (tcp::socket& s : telefonos) s.close();
        const auto hasta =
            std::chrono::steady_clock::now() + std::chrono::microseconds(5 * (ronda % 40));
        while (std::chrono::steady_clock::now() < hasta) {
        }

        EXPECT_TRUE(servidor->detener(std::chrono::seconds(3))) << ronda;
        servidor.reset();
        ASSERT_TRUE(debil.expired()) << "ronda " << ronda;
    }
}

}  // namespace
}  // namespace varnel::pruebas
