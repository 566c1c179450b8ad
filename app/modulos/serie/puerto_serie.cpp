// The serial ports' module: Qt Serial Port and the libraries under it are loaded with it, the
// first time the scale is read or tested, not when the program starts.
#include <QSerialPort>
#include <QString>

#if defined(_WIN32)
#define VARNEL_EXPORTA __declspec(dllexport)
#else
#define VARNEL_EXPORTA __attribute__((visibility("default")))
#endif

// The port `nombre` at 9600 baud, 8 data bits, no parity, 1 stop bit and no flow control, open
// for reading; the caller owns it. Null, with the port's description in `error`, when it does
// not open.
extern "C" VARNEL_EXPORTA QIODevice* varnel_abrir_puerto_serie(const QString* nombre, QString* error) {
    auto* puerto = new QSerialPort;
    puerto->setPortName(*nombre);
    puerto->setBaudRate(QSerialPort::Baud9600);
    puerto->setDataBits(QSerialPort::Data8);
    puerto->setParity(QSerialPort::NoParity);
    puerto->setStopBits(QSerialPort::OneStop);
    puerto->setFlowControl(QSerialPort::NoFlowControl);
    if (!puerto->open(QIODevice::ReadOnly)) {
        *error = puerto->errorString();
        delete puerto;
        return nullptr;
    }
    return puerto;
}

// Whether the port's last failure is more than a wait that timed out; clears it when `limpiar`.
extern "C" VARNEL_EXPORTA bool varnel_puerto_serie_fallo(QIODevice* puerto, bool limpiar) {
    auto* serie = static_cast<QSerialPort*>(puerto);
    const bool fallo = serie->error() != QSerialPort::NoError && serie->error() != QSerialPort::TimeoutError;
    if (limpiar) serie->clearError();
    return fallo;
}
