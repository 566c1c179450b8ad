#pragma once

struct sqlite3;

namespace varnel {

class Decimal;
class Sentencia;

// Registers on the connection the exact sums of the report queries, both aggregates that read
// each value as a decimal column of that scale is read (Sentencia::decimal) and add them without
// rounding, so a sum taken in SQL equals the one the domain takes over the rows read:
//   varnel_suma(valor, escala)
//       the sum of the values at that scale (0 through 15);
//   varnel_subtotales(cantidad, precio_unitario, descuento_pct, incluido_en_menu)
//       the sum of the line subtotals as VentaDetalle::subtotal gives them, at scale 2.
// Each answers the sum's coefficient at its scale as an INTEGER, or its decimal text when the
// coefficient does not fit 64 bits; NULL over no rows. Read it back with suma_exacta.
void registrar_funciones_reportes(sqlite3* db);

// Column `c` of the current row, a result of those functions, as a decimal of `escala`; zero at
// that scale for NULL.
Decimal suma_exacta(const Sentencia& s, int c, int escala);

}  // namespace varnel
