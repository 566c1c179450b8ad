#pragma once

#include <string>
#include <string_view>

namespace varnel::pruebas {

// A pseudo-terminal pair standing in for a serial port: the driver opens the slave by its path,
// the test writes on the master what a device would send. The slave stays open here in raw mode,
// so bytes written before the driver opens it wait unchanged.
class PuertoPty {
public:
    PuertoPty();
    ~PuertoPty();
    PuertoPty(const PuertoPty&) = delete;
    PuertoPty& operator=(const PuertoPty&) = delete;

    const std::string& ruta() const { return ruta_; }
    // What fits now; a full buffer drops the rest (a scale keeps sending anyway).
    void escribir(std::string_view bytes) const;

private:
    int maestro_ = -1;
    int esclavo_ = -1;
    std::string ruta_;
};

}  // namespace varnel::pruebas
