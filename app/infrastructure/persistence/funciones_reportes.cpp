#include "infrastructure/persistence/funciones_reportes.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <string>

#include "domain/entities/venta_detalle.h"
#include "domain/value_objects/decimal.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/persistence/sentencia.h"

namespace varnel {

namespace {

constexpr int MAX_ESCALA_SUMA = 15;

int128 potencia_de_diez(int n) {
    int128 p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// The value's coefficient at `escala`, read as Sentencia::decimal reads a column: an integer
// exactly, anything else as the REAL SQLite gives for it.
int128 coeficiente(sqlite3_value* v, int escala) {
    if (sqlite3_value_type(v) == SQLITE_INTEGER) return int128(sqlite3_value_int64(v)) * potencia_de_diez(escala);
    return Decimal::desde_real(sqlite3_value_double(v), escala).coeficiente();
}

// Rounds x / divisor to the nearest integer, ties away from zero (Redondeo::MitadArriba).
int64_t dividir_redondeando(int64_t x, int64_t divisor) {
    return x >= 0 ? (x + divisor / 2) / divisor : -((-x + divisor / 2) / divisor);
}

// A line's subtotal in cents. Within the bounds below the coefficients are combined as
// VentaDetalle::subtotal combines the decimals (price x quantity to the cent, then the factor
// 1 - discount / 100 to the cent); past them, or for a discount outside 0-100 %, the line itself
// computes it.
int128 centavos_de_linea(sqlite3_value** argv) {
    if (sqlite3_value_int64(argv[3]) != 0) return 0;
    const int128 cantidad = coeficiente(argv[0], 3);
    const int128 precio = coeficiente(argv[1], 2);
    const int128 descuento = coeficiente(argv[2], 2);
    constexpr int128 MAX_PRECIO = int128(1) << 31;
    constexpr int128 MAX_CANTIDAD = int128(1) << 28;
    if (precio > -MAX_PRECIO && precio < MAX_PRECIO && cantidad > -MAX_CANTIDAD && cantidad < MAX_CANTIDAD &&
        descuento >= 0 && descuento <= 10000) {
        const int64_t referencia = dividir_redondeando(static_cast<int64_t>(precio * cantidad), 1000);
        return dividir_redondeando(referencia * (10000 - static_cast<int64_t>(descuento)), 10000);
    }
    VentaDetalle linea;
    linea.cantidad = Decimal::desde_coeficiente(cantidad, 3);
    linea.precio_unitario = Dinero(Decimal::desde_coeficiente(precio, 2));
    linea.descuento_pct = Decimal::desde_coeficiente(descuento, 2);
    return linea.subtotal().monto().cuantizar(2).coeficiente();
}

// The aggregate's state in the memory SQLite gives it, which is only 8-byte aligned: the 128-bit
// sum goes in and out by copy.
struct Acumulado {
    unsigned char suma[sizeof(int128)];
    int escala;
    bool con_filas;

    int128 leer() const {
        int128 v;
        std::memcpy(&v, suma, sizeof v);
        return v;
    }
    void escribir(int128 v) { std::memcpy(suma, &v, sizeof v); }
};

void sumar(sqlite3_context* ctx, int escala, int128 valor) {
    auto* a = static_cast<Acumulado*>(sqlite3_aggregate_context(ctx, sizeof(Acumulado)));
    if (!a) return sqlite3_result_error_nomem(ctx);
    int128 suma = 0;
    if (__builtin_add_overflow(a->leer(), valor, &suma)) return sqlite3_result_error(ctx, "Suma fuera de rango", -1);
    a->escribir(suma);
    a->escala = escala;
    a->con_filas = true;
}

void paso_suma(sqlite3_context* ctx, int, sqlite3_value** argv) {
    try {
        const int64_t escala = sqlite3_value_int64(argv[1]);
        if (escala < 0 || escala > MAX_ESCALA_SUMA) return sqlite3_result_error(ctx, "Escala no válida", -1);
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
        sumar(ctx, static_cast<int>(escala), coeficiente(argv[0], static_cast<int>(escala)));
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void paso_subtotales(sqlite3_context* ctx, int, sqlite3_value** argv) {
    try {
        sumar(ctx, 2, centavos_de_linea(argv));
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void terminar(sqlite3_context* ctx) {
    const auto* a = static_cast<const Acumulado*>(sqlite3_aggregate_context(ctx, 0));
    if (!a || !a->con_filas) return sqlite3_result_null(ctx);
    const int128 suma = a->leer();
    if (suma >= std::numeric_limits<int64_t>::min() && suma <= std::numeric_limits<int64_t>::max())
        return sqlite3_result_int64(ctx, static_cast<int64_t>(suma));
    try {
        const std::string texto = Decimal::desde_coeficiente(suma, a->escala).to_string();
        sqlite3_result_text(ctx, texto.c_str(), static_cast<int>(texto.size()), SQLITE_TRANSIENT);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

}  // namespace

void registrar_funciones_reportes(sqlite3* db) {
    constexpr int FLAGS = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function_v2(db, "varnel_suma", 2, FLAGS, nullptr, nullptr, paso_suma, terminar, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "varnel_subtotales", 4, FLAGS, nullptr, nullptr, paso_subtotales, terminar,
                                        nullptr);
    if (rc != SQLITE_OK)
        throw ErrorBaseDatos(std::string("No se pudieron registrar las funciones de los reportes: ") +
                                 sqlite3_errmsg(db),
                             rc);
}

Decimal suma_exacta(const Sentencia& s, int c, int escala) {
    if (s.es_nulo(c)) return Decimal(0).cuantizar(escala);
    if (sqlite3_column_type(s.nativa(), c) == SQLITE_INTEGER) return Decimal::desde_coeficiente(s.entero(c), escala);
    return Decimal::parse(s.texto(c)).cuantizar(escala);
}

}  // namespace varnel
