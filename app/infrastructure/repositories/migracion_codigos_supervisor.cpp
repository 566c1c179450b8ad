/*
 * Replaces the supervisor codes stored in clear in usuarios by hashes and registers that work as a
 * migration step. The order matters: hashes are stored, the clear column is emptied and dropped,
 * the transaction is committed, and then the write-ahead log is flushed. The presence of the clear
 * column is the sign that work remains, so a repeated run returns at once.
 */
#include "infrastructure/repositories/migracion_codigos_supervisor.h"

#include <SQLiteCpp/Database.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/texto.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/migrador.h"

namespace varnel {

namespace {

bool tiene_columna(Contexto& ctx, std::string_view columna) {
    // A missing table yields no rows here rather than an error, so the answer is then false.
    auto info = ctx.preparar("SELECT name FROM pragma_table_info('usuarios')");
    while (info.siguiente())
        if (info.texto(0) == columna) return true;
    return false;
}

int64_t modo_borrado_seguro(Contexto& ctx) {
    auto s = ctx.preparar("PRAGMA secure_delete");
    return s.siguiente() ? s.entero(0) : 0;
}

// Turns secure delete on for the connection and restores the previous mode on exit.
class BorradoSeguro {
public:
    // The previous mode is read in the initializer list, before the body changes it.
    explicit BorradoSeguro(Contexto& ctx) : ctx_(ctx), anterior_(modo_borrado_seguro(ctx)) {
        ctx_.ejecutar_script("PRAGMA secure_delete = 1");
    }
    ~BorradoSeguro() {
        // A destructor that lets an exception out ends the program, so a failed restore is
        // swallowed.
        try {
            ctx_.ejecutar_script("PRAGMA secure_delete = " + std::to_string(anterior_));
        } catch (...) {
        }
    }
    BorradoSeguro(const BorradoSeguro&) = delete;
    BorradoSeguro& operator=(const BorradoSeguro&) = delete;

private:
    Contexto& ctx_;
    int64_t anterior_;
};

}  // namespace

bool convertir_codigos_supervisor(Contexto& ctx, const IPasswordHasher& hasher) {
    // Tested before the write transaction starts, so a current schema returns without opening one.
    if (!tiene_columna(ctx, "codigo_supervisor")) return false;
    ctx.iniciar_escritura();
    BorradoSeguro borrado_seguro(ctx);
    // SQLite refuses to add a column that already exists.
    if (!tiene_columna(ctx, "codigo_supervisor_hash"))
        ctx.ejecutar_script("ALTER TABLE usuarios ADD COLUMN codigo_supervisor_hash VARCHAR(255)");

    // Hashes are gathered first and the inner block destroys the SELECT before the table changes,
    // since SQLite can refuse DROP COLUMN while a statement is still reading it.
    std::vector<std::pair<int64_t, std::string>> verificadores;
    {
        auto codigos = ctx.preparar(
            "SELECT id, codigo_supervisor FROM usuarios WHERE codigo_supervisor IS NOT NULL");
        while (codigos.siguiente()) {
            // A code stored as " 1234 " is hashed as "1234", so codes must be trimmed the same way
            // when they are checked against it.
            const std::string codigo = recortar(codigos.texto(1));
            if (!codigo.empty()) verificadores.emplace_back(codigos.entero(0), hasher.hashear(codigo));
        }
    }
    for (const auto& [id, verificador] : verificadores)
        ctx.preparar("UPDATE usuarios SET codigo_supervisor_hash = ? WHERE id = ?")
            .vincular_todos(verificador, id)
            .ejecutar();
    // The clear codes cannot be recovered after this, so it must follow the loop that stores the
    // hashes.
    ctx.ejecutar_script("UPDATE usuarios SET codigo_supervisor = NULL");
    ctx.ejecutar_script("ALTER TABLE usuarios DROP COLUMN codigo_supervisor");
    return true;
}

bool depurar_archivo_tras_conversion(Contexto& ctx) {
    // A checkpoint cannot complete inside the connection's own write transaction, so the caller
    // must commit first.
    if (ctx.en_transaccion()) return false;
    return ctx.engine().vaciar_registro(ctx.conexion().getHandle());
}

void registrar_conversion_codigos_supervisor(Migrador& migrador,
                                             std::shared_ptr<const IPasswordHasher> hasher) {
    // The step shares ownership of the hasher because it may run after this function has returned.
    migrador.registrar_paso(VERSION_CONVERSION_CODIGOS_SUPERVISOR, "convertir_codigos_supervisor",
                            [hasher = std::move(hasher)](Contexto& ctx) {
                                if (!convertir_codigos_supervisor(ctx, *hasher)) return;
                                ctx.commit();
                                // By now the conversion is committed, so an incomplete checkpoint
                                // is logged and does not fail the step.
                                if (!depurar_archivo_tras_conversion(ctx))
                                    spdlog::warn("No se pudo completar el checkpoint después de "
                                                 "convertir los códigos de supervisor");
                            });
}

}  // namespace varnel
