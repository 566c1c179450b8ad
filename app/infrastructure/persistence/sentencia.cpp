/*
 * Carries values between C++ and one SQLite statement: parameters are bound, siguiente or ejecutar
 * steps it, and the column readers convert the current row. Dates and times pass through the text
 * formatters and parsers, so both directions share one form. Errors of binding and stepping go to
 * the context's fallo, while a text that does not parse ends in valor_invalido. The object either
 * owns its statement or borrows it under an in-use flag, which decides what the destructor does.
 */
#include "infrastructure/persistence/sentencia.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/persistence/formas_almacenamiento.h"

namespace varnel {

Sentencia::Sentencia(Contexto& ctx, sqlite3_stmt* stmt, bool* en_uso)
    : ctx_(&ctx), stmt_(stmt), en_uso_(en_uso) {}

Sentencia::Sentencia(Sentencia&& otra) noexcept
    : ctx_(otra.ctx_), stmt_(otra.stmt_), en_uso_(otra.en_uso_) {
    // The emptied source's destructor then returns at once, so the statement is released a single
    // time.
    otra.stmt_ = nullptr;
    otra.en_uso_ = nullptr;
}

Sentencia::~Sentencia() {
    if (!stmt_) return;
    if (!en_uso_) {
        sqlite3_finalize(stmt_);
        return;
    }
    // SQLite keeps bindings across a reset, so they are cleared apart; the flag drops last, once
    // the statement is ready for its next user.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    *en_uso_ = false;
}

void Sentencia::revisar(int rc, int i) {
    if (rc != SQLITE_OK)
        ctx_->fallo(rc, "No se pudo vincular el parámetro " + std::to_string(i) + ": " +
                            sqlite3_errstr(rc));
}

Sentencia& Sentencia::vincular(int i, std::nullopt_t) {
    revisar(sqlite3_bind_null(stmt_, i), i);
    return *this;
}

Sentencia& Sentencia::vincular(int i, int64_t valor) {
    revisar(sqlite3_bind_int64(stmt_, i, valor), i);
    return *this;
}

Sentencia& Sentencia::vincular(int i, bool valor) { return vincular(i, int64_t{valor ? 1 : 0}); }

Sentencia& Sentencia::vincular(int i, std::string_view valor) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary text may end right after the
    // call.
    revisar(sqlite3_bind_text64(stmt_, i, valor.data(), valor.size(), SQLITE_TRANSIENT,
                                SQLITE_UTF8),
            i);
    return *this;
}

Sentencia& Sentencia::vincular_real(int i, double valor) {
    revisar(sqlite3_bind_double(stmt_, i, valor), i);
    return *this;
}

Sentencia& Sentencia::vincular(int i, InstanteUtc valor) { return vincular(i, formatear_instante(valor)); }

Sentencia& Sentencia::vincular(int i, std::chrono::year_month_day valor) {
    return vincular(i, formatear_fecha(valor));
}

Sentencia& Sentencia::vincular(int i, const std::optional<std::string>& valor) {
    // An empty text also counts as blank. The cast to unsigned char is needed because isspace is
    // undefined for negative values.
    bool en_blanco = !valor || std::all_of(valor->begin(), valor->end(), [](unsigned char c) {
        return std::isspace(c) != 0;
    });
    // Text with content is stored untrimmed: " a " keeps its spaces, "  " becomes NULL.
    return en_blanco ? vincular(i, std::nullopt) : vincular(i, std::string_view(*valor));
}

Sentencia& Sentencia::vincular_hora(int i, std::chrono::microseconds desde_medianoche) {
    return vincular(i, formatear_hora(desde_medianoche));
}

Sentencia& Sentencia::vincular_textos(int desde, const std::vector<std::string>& valores) {
    // With desde 3 and two texts, parameters 3 and 4 are bound; an empty list binds none.
    for (const auto& v : valores) vincular(desde++, std::string_view(v));
    return *this;
}

bool Sentencia::siguiente() {
    // A writing statement outside a transaction notifies the context before the step, while it has
    // not yet touched the data.
    if (!sqlite3_stmt_readonly(stmt_) && !ctx_->en_transaccion()) ctx_->antes_de_escribir();
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3* db = sqlite3_db_handle(stmt_);
    // Code and message are copied before the reset, since later calls on the connection may
    // replace them.
    int codigo = sqlite3_extended_errcode(db);
    std::string mensaje = sqlite3_errmsg(db);
    sqlite3_reset(stmt_);
    ctx_->fallo(codigo, mensaje);
}

int Sentencia::ejecutar() {
    while (siguiente()) {
    }
    // SQLite's count covers the last INSERT, UPDATE or DELETE completed on the connection, without
    // rows changed by triggers; other statements leave the earlier count standing.
    return sqlite3_changes(sqlite3_db_handle(stmt_));
}

bool Sentencia::es_nulo(int c) const { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }

bool Sentencia::es_entera(int c) const { return sqlite3_column_type(stmt_, c) == SQLITE_INTEGER; }

// NULL reads as 0 here and in real, so a column that may be NULL needs es_nulo or an _opcional
// reader.
int64_t Sentencia::entero(int c) const { return sqlite3_column_int64(stmt_, c); }

double Sentencia::real(int c) const { return sqlite3_column_double(stmt_, c); }

bool Sentencia::bandera(int c) const { return entero(c) != 0; }

std::string Sentencia::texto(int c) const {
    // The text is fetched before its length, as SQLite advises, so the byte count is that of the
    // UTF-8 form. NULL gives an empty string.
    const auto* datos = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
    return datos ? std::string(datos, static_cast<size_t>(sqlite3_column_bytes(stmt_, c)))
                 : std::string();
}

// A NULL reaches the parser as empty text; instante_opcional tests for it first.
InstanteUtc Sentencia::instante(int c) const { return convertido<InstanteUtc>(c, parsear_instante); }

std::chrono::year_month_day Sentencia::fecha(int c) const {
    return convertido<std::chrono::year_month_day>(c, parsear_fecha);
}

std::chrono::microseconds Sentencia::hora(int c) const {
    return convertido<std::chrono::microseconds>(c, parsear_hora);
}

void Sentencia::valor_invalido(int c, const std::string& valor) const {
    // SQLite may return no name, for example when memory runs out; "?" then stands in.
    const char* columna = sqlite3_column_name(stmt_, c);
    throw ErrorBaseDatos("Valor no válido en la columna " + std::string(columna ? columna : "?") +
                         ": '" + valor + "'");
}

}  // namespace varnel
