#pragma once

// A migrated, seeded file with a generated catalogue, opened for the program and raw beside it.

#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>

#include "carpeta_bench.h"
#include "catalogo_bench.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/session_factory.h"

namespace varnel::bench {

struct CatalogoGenerado {
    CarpetaBench carpeta;
    std::unique_ptr<SessionFactory> factory;
    std::unique_ptr<Contexto> ctx;
    sqlite3* crudo = nullptr;

    // `al_terminar` runs raw once the catalogue is written.
    CatalogoGenerado(int productos, const std::string& al_terminar) {
        factory = std::make_unique<SessionFactory>(crear_engine(carpeta.ruta));
        {
            auto migracion = factory->crear();
            migrar_y_sembrar(*migracion);
            migracion->commit();
        }
        sqlite3* db = abrir_crudo(carpeta.ruta);
        llenar_catalogo(db, productos);
        ejecutar_sql(db, al_terminar);
        sqlite3_close(db);
        ctx = factory->crear();
        crudo = abrir_crudo_como_engine(carpeta.ruta);
    }
    ~CatalogoGenerado() {
        sqlite3_close(crudo);
        ctx.reset();
        factory.reset();
    }
};

// One file per size, made once per run.
inline CatalogoGenerado& catalogo_generado(int productos, const std::string& al_terminar) {
    static std::map<int, std::unique_ptr<CatalogoGenerado>> hechos;
    auto& c = hechos[productos];
    if (!c) c = std::make_unique<CatalogoGenerado>(productos, al_terminar);
    return *c;
}

}  // namespace varnel::bench
