#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

namespace varnel {

// The ready-written records that the salon screen shows. The controller fills them; the views
// only lay them out.

// One product on a table: its total quantity over every line ("2", "1,5") and the codes it is
// found by (internal code and the barcodes that are set).
struct ProductoMesaVista {
    QString nombre;
    QString cantidad_texto;
    QStringList codigos{};

    friend bool operator==(const ProductoMesaVista&, const ProductoMesaVista&) = default;
};

// One card of the salon map; table 0 is the counter.
struct MesaVista {
    int numero = 0;
    QString etiqueta;     // "Mostrador" or "Mesa {numero}"
    bool ocupada = false;
    QString total_texto;  // "$ 0,00" for a free table
    QString items_texto;  // "3 ítems"
    QString hace_texto;   // "", "recién", "hace 5 min", "hace 2 h"
    QString pagado_texto{};  // only with partial payments
    bool alerta = false;
    bool a_pagar = false;
    std::optional<QString> mozo{};
    bool tiene_items_sin_enviar = false;
    std::vector<ProductoMesaVista> productos{};

    friend bool operator==(const MesaVista&, const MesaVista&) = default;
};

// The per-person menu strip of an order.
struct ResumenMenuMesa {
    QString cantidad_menus;
    QString cobrado_menus;
    QString consumo_incluido;
    QString diferencia;  // absolute value
    bool diferencia_negativa = false;

    friend bool operator==(const ResumenMenuMesa&, const ResumenMenuMesa&) = default;
};

// One line of the open order, written out: quantity, name (with its discount mark), note (empty:
// none), unit price, subtotal, loading time "HH:MM" (empty when unknown) and the title of the
// table it was moved from (empty for the table's own lines).
struct LineaComandaVista {
    QString cantidad;
    QString nombre;
    QString nota{};
    QString precio_unitario{};
    QString subtotal{};
    QString hora{};
    QString origen{};

    friend bool operator==(const LineaComandaVista&, const LineaComandaVista&) = default;
};

}  // namespace varnel
