// The waiters' server on 127.0.0.1 and a free port, over a temporary data base seeded for the
// browser tests, with the web client of the folder given. Prints "puerto N" once it listens, then
// reads commands from its standard input until it ends:
//   adelantar H   moves the server's clock H hours on (to expire the device sessions)
// The seed: waiters Ana (code "11") and Beto (code "22"); families "Cafetería" (to the general
// station "Cocina") and "Bebidas" (to the station "Barra", whose printer always fails); products
// Café, Medialuna, a "Tostado <b>mixto</b>" whose name must show as typed (cafetería) and
// Cerveza, Agua con gas (bebidas); 12 tables; picking a name to sign in allowed.
//   servidor_mozos_prueba <web folder>
#include <QTimeZone>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "api/servidor_comanda.h"
#include "infrastructure/fecha/fecha.h"
#include "infrastructure/persistence/bootstrap.h"
#include "infrastructure/repositories/sql_comandera_repository.h"
#include "infrastructure/repositories/sql_mozo_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_rubro_repository.h"
#include "infrastructure/repositories/sql_usuario_repository.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "support/base_temporal.h"
#include "support/comandera_grabadora.h"
#include "support/datos_catalogo.h"
#include "support/usuario_de_rol.h"

namespace {

using namespace varnel;

void sembrar(Contexto& ctx) {
    sembrar_roles_y_permisos_por_defecto(ctx);
    sembrar_formas_pago_por_defecto(ctx);
    sembrar_cliente_predeterminado_por_defecto(ctx);
    SqlUsuarioRepository usuarios(ctx);
    pruebas::usuario_de_rol(ctx, usuarios, "admin", "Administrador");

    Argon2PasswordHasher hasher(ParametrosArgon2{1, 64, 1});
    SqlMozoRepository mozos(ctx, hasher);
    mozos.guardar(Mozo{.nombre = "Ana", .codigo_hash = hasher.hashear("11")});
    mozos.guardar(Mozo{.nombre = "Beto", .codigo_hash = hasher.hashear("22")});

    SqlComanderaRepository comanderas(ctx);
    Comandera cocina = pruebas::comandera_nueva("1", "Cocina");
    cocina.es_general = true;
    cocina = comanderas.guardar(cocina);
    Comandera barra = pruebas::comandera_nueva("2", "Barra");
    barra.impresora = "Barra";
    barra = comanderas.guardar(barra);

    SqlRubroRepository rubros(ctx);
    const auto rubro = [&](const std::string& nombre, std::optional<int64_t> comandera) {
        Rubro r;
        r.nombre = nombre;
        r.comandera_id = comandera;
        return *rubros.guardar(r).id;
    };
    const int64_t cafeteria = rubro("Cafetería", cocina.id);
    const int64_t bebidas = rubro("Bebidas", barra.id);

    SqlProductoRepository productos(ctx);
    const auto producto = [&](const std::string& codigo, const std::string& nombre, const char* precio, int64_t familia) {
        Producto p = pruebas::producto_nuevo(codigo, nombre);
        p.precio_venta = Dinero(precio);
        p.alicuota_iva = Decimal(21);
        p.rubro_id = familia;
        const int64_t id = *productos.guardar(p).id;
        ctx.preparar("UPDATE productos SET stock_actual = 100 WHERE id = ?").vincular_todos(id).ejecutar();
    };
    producto("C1", "Café", "2500.00", cafeteria);
    producto("M1", "Medialuna", "1200.00", cafeteria);
    producto("B1", "Cerveza", "4500.00", bebidas);
    producto("B2", "Agua con gas", "1800.00", bebidas);
    producto("T1", "Tostado <b>mixto</b>", "3000.00", cafeteria);
    ctx.commit();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "uso: servidor_mozos_prueba carpeta_web\n");
        return 2;
    }
    try {
        fijar_zona_local(QTimeZone("America/Argentina/Buenos_Aires"));
        pruebas::BaseTemporal base;
        sembrar(*base.contexto());

        AppConfig config;
        DatabaseConfig db;
        db.ruta = base.ruta();
        config.reemplazar(&AppConfig::database, db);
        MesasConfig mesas = config.copia(&AppConfig::mesas);
        mesas.vincular_mozo_por_seleccion_web = true;
        config.reemplazar(&AppConfig::mesas, mesas);
        // Port 0 (any free one) is below the section's limits: set on the object itself.
        config.mozos->host = "127.0.0.1";
        config.mozos->puerto = 0;

        pruebas::ComanderaGrabadora comanderas;
        comanderas.fallan = {"Barra"};
        ServidorComanda servidor(base.factory(), config, nullptr, &comanderas,
                                 OpcionesServidorComanda{.carpeta_web = argv[1], .reloj = &base.reloj(), .hilos = 4});
        servidor.iniciar();
        if (!servidor.escuchando()) {
            std::fprintf(stderr, "el servidor no escucha\n");
            return 1;
        }
        std::printf("puerto %d\n", servidor.puerto());
        std::fflush(stdout);

        std::string orden;
        while (std::cin >> orden) {
            if (orden == "adelantar") {
                int horas = 0;
                std::cin >> horas;
                base.reloj().avanzar(std::chrono::hours(horas));
                std::printf("listo\n");
                std::fflush(stdout);
            }
        }
        servidor.detener();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
