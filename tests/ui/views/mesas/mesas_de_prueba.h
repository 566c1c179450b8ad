/*
 * Builds ready-made table views for the tests of the tables screen, with fixed texts that can be
 * compared literally.
 */
#pragma once

#include <vector>

#include <QString>

#include "ui/views/mesas/mesa_vista.h"

namespace varnel::pruebas {

inline MesaVista mesa_libre(int numero) {
    MesaVista m;
    m.numero = numero;
    // Number 0 is the counter, which has a name instead of a table number.
    m.etiqueta = numero == 0 ? QStringLiteral("Mostrador") : QStringLiteral("Mesa %1").arg(numero);
    m.total_texto = QStringLiteral("$ 0,00");
    m.items_texto = QStringLiteral("0 ítems");
    return m;
}

inline MesaVista mesa_ocupada(int numero, const QString& total = QStringLiteral("$ 1.200,00"),
                              const QString& items = QStringLiteral("2 ítems"),
                              const QString& hace = QStringLiteral("hace 5 min")) {
    // Starts from the free table, so number and label follow the same rule.
    MesaVista m = mesa_libre(numero);
    m.ocupada = true;
    m.total_texto = total;
    m.items_texto = items;
    m.hace_texto = hace;
    return m;
}

// The counter and the tables 1 to `cantidad`, all free.
inline std::vector<MesaVista> salon_libre(int cantidad) {
    std::vector<MesaVista> r;
    // Starts at 0 and includes `cantidad`, so the index equals the table number and 12 gives 13
    // entries.
    for (int n = 0; n <= cantidad; ++n) r.push_back(mesa_libre(n));
    return r;
}

}  // namespace varnel::pruebas
