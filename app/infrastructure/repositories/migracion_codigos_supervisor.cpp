#include "infrastructure/repositories/migracion_codigos_supervisor.h"

#include <SQLiteCpp/Statement.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnel {

namespace {

bool tiene_columna(SQLite::Database& db, const char* tabla, std::string_view columna) {
    SQLite::Statement info(db, std::string("PRAGMA table_info(") + tabla + ")");
    while (info.executeStep())
        if (info.getColumn(1).getString() == columna) return true;
    return false;
}

std::string sin_blancos(const std::string& texto) {
    constexpr std::string_view blancos = " \t\n\r\f\v";
    const auto inicio = texto.find_first_not_of(blancos);
    if (inicio == std::string::npos) return {};
    return texto.substr(inicio, texto.find_last_not_of(blancos) - inicio + 1);
}

// Turns secure delete on for the connection and restores the previous mode on exit.
class BorradoSeguro {
public:
    explicit BorradoSeguro(SQLite::Database& db)
        : db_(db), anterior_(db.execAndGet("PRAGMA secure_delete").getInt()) {
        db_.exec("PRAGMA secure_delete = 1");
    }
    ~BorradoSeguro() {
        try {
            db_.exec("PRAGMA secure_delete = " + std::to_string(anterior_));
        } catch (...) {
        }
    }
    BorradoSeguro(const BorradoSeguro&) = delete;
    BorradoSeguro& operator=(const BorradoSeguro&) = delete;

private:
    SQLite::Database& db_;
    int anterior_;
};

}  // namespace

bool convertir_codigos_supervisor(SQLite::Database& db, const IPasswordHasher& hasher) {
    if (!db.tableExists("usuarios") || !tiene_columna(db, "usuarios", "codigo_supervisor"))
        return false;
    BorradoSeguro borrado_seguro(db);
    if (!tiene_columna(db, "usuarios", "codigo_supervisor_hash"))
        db.exec("ALTER TABLE usuarios ADD COLUMN codigo_supervisor_hash VARCHAR(255)");

    std::vector<std::pair<int64_t, std::string>> verificadores;
    {
        SQLite::Statement codigos(db, "SELECT id, codigo_supervisor FROM usuarios "
                                      "WHERE codigo_supervisor IS NOT NULL");
        while (codigos.executeStep()) {
            const std::string codigo = sin_blancos(codigos.getColumn(1).getString());
            if (!codigo.empty())
                verificadores.emplace_back(codigos.getColumn(0).getInt64(), hasher.hashear(codigo));
        }
    }
    SQLite::Statement guardar(db, "UPDATE usuarios SET codigo_supervisor_hash = ? WHERE id = ?");
    for (const auto& [id, verificador] : verificadores) {
        guardar.bind(1, verificador);
        guardar.bind(2, id);
        guardar.exec();
        guardar.reset();
    }
    db.exec("UPDATE usuarios SET codigo_supervisor = NULL");
    db.exec("ALTER TABLE usuarios DROP COLUMN codigo_supervisor");
    return true;
}

bool depurar_archivo_tras_conversion(SQLite::Database& db) {
    SQLite::Statement checkpoint(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    return checkpoint.executeStep() && checkpoint.getColumn(0).getInt() == 0;
}

}  // namespace varnel
