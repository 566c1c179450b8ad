#pragma once

#include <optional>

#include <QObject>

#include "domain/clima.h"

namespace varnel {

// The weather result on the user-interface thread.
class SenalClima : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void resultado(const std::optional<varnel::ClimaActual>& clima);
};

// The internet check result on the user-interface thread.
class SenalConexion : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void resultado(bool hay_conexion);
};

}  // namespace varnel
