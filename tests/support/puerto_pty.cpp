/*
 * Opens a raw pseudo-terminal pair, keeps both ends open until destruction and feeds bytes in
 * through the master.
 */
#include "support/puerto_pty.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

namespace varnel::pruebas {

PuertoPty::PuertoPty() {
    termios crudo{};
    cfmakeraw(&crudo);
    if (openpty(&maestro_, &esclavo_, nullptr, &crudo, nullptr) != 0) {
        throw std::runtime_error("openpty falló");
    }
    ruta_ = ptsname(maestro_);
    // Non-blocking, so escribir() returns at once on a full buffer instead of hanging the test.
    fcntl(maestro_, F_SETFL, fcntl(maestro_, F_GETFL) | O_NONBLOCK);
}

PuertoPty::~PuertoPty() {
    close(esclavo_);
    close(maestro_);
}

void PuertoPty::escribir(std::string_view bytes) const {
    [[maybe_unused]] const auto n = write(maestro_, bytes.data(), bytes.size());
}

}  // namespace varnel::pruebas
