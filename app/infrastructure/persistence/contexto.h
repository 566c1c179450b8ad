#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "domain/tiempo/tiempo.h"
#include "infrastructure/persistence/sentencia.h"

struct sqlite3_stmt;

namespace SQLite {
class Database;
}  // namespace SQLite

namespace varnel {

class Engine;

// One connection and its transaction state; belongs to one thread at a time.
// Reads before the first write run outside any transaction (each sees the latest commit);
// the first write starts BEGIN IMMEDIATE, which commit() or rollback() ends.
// Statements are cached per SQL text and reset after each use, so no snapshot stays pinned.
class Contexto {
public:
    Contexto(std::shared_ptr<Engine> engine, std::shared_ptr<const IReloj> reloj);
    ~Contexto();  // rolls back whatever was not committed
    Contexto(const Contexto&) = delete;
    Contexto& operator=(const Contexto&) = delete;

    // A prepared statement for `sql`. A statement that writes starts the transaction when it
    // first runs. The Sentencia must not outlive the context.
    Sentencia preparar(std::string_view sql);

    // Runs one or more statements without parameters (scripts). Starts the transaction first.
    void ejecutar_script(std::string_view sql);

    // Starts the transaction now (BEGIN IMMEDIATE) unless one is open: for a read that must
    // belong to the coming write.
    void iniciar_escritura();
    bool en_transaccion() const;
    void commit();
    void rollback();

    // Savepoints inside the transaction (BEGIN IMMEDIATE first when none is open); they nest and
    // each call acts on the latest. volver_al_punto undoes the latest one's writes and ends it;
    // it throws ErrorBaseDatos when SQLite already rolled the whole transaction back.
    void abrir_punto();
    void liberar_punto();
    void volver_al_punto();
    // After a failed write: back to the latest savepoint when one is open (it stays open), else
    // the whole transaction rolls back.
    void deshacer_fallo();

    // Row id of the latest insert on this connection.
    int64_t ultimo_id() const;
    // Rows changed by the latest statement.
    int cambios() const;

    // Present moment from the factory's clock, for timestamps written by the repositories.
    InstanteUtc ahora_utc() const { return reloj_->ahora_utc(); }

    const Engine& engine() const { return *engine_; }
    SQLite::Database& conexion() { return *db_; }

    // Turns a SQLite failure into ErrorUnicidad / ErrorIntegridad / BaseBloqueadaError (after a
    // rollback) / ErrorBaseDatos.
    [[noreturn]] void fallo(int codigo_extendido, const std::string& mensaje);

private:
    friend class Sentencia;
    struct EntradaCache;
    sqlite3_stmt* compilar(std::string_view sql, bool persistente);
    void antes_de_escribir();

    std::shared_ptr<Engine> engine_;
    std::shared_ptr<const IReloj> reloj_;
    std::unique_ptr<SQLite::Database> db_;
    int puntos_ = 0;  // savepoints open in the transaction

    struct HashTexto {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // Declared after db_: destroyed (finalised) before the connection closes.
    std::unordered_map<std::string, std::unique_ptr<EntradaCache>, HashTexto, std::equal_to<>>
        cache_;
};

}  // namespace varnel
