/*
 * Builds the table services of a restaurant program over a temporary data base and gives the tests
 * short helpers to seed it, alter it and read it back. A Pila opens its own context on that data
 * base and joins its repositories and services by reference, so several of them can work on the
 * same tables as separate clients do. The fixture keeps one long-lived Pila and seeds through it,
 * and its writing helpers commit, because the checks of stored state read what was committed. The
 * configuration, clock, hasher and zone are shared by reference, so they must outlive the stacks
 * built on them.
 */
#pragma once

#include <gtest/gtest.h>

#include <QTimeZone>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/exceptions/errores.h"
#include "infrastructure/cambios_mesas/bloqueo_mesas.h"
#include "infrastructure/fecha/fecha.h"
#include "infrastructure/fecha/zona_horaria_local.h"
#include "infrastructure/persistence/bootstrap.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/repositories/sql_auditoria_repository.h"
#include "infrastructure/repositories/sql_autorizacion_repository.h"
#include "infrastructure/repositories/sql_caja_repository.h"
#include "infrastructure/repositories/sql_cliente_repository.h"
#include "infrastructure/repositories/sql_comanda_repository.h"
#include "infrastructure/repositories/sql_cuenta_corriente_repository.h"
#include "infrastructure/repositories/sql_forma_pago_repository.h"
#include "infrastructure/repositories/sql_mozo_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_promocion_aplicacion_repository.h"
#include "infrastructure/repositories/sql_promocion_repository.h"
#include "infrastructure/repositories/sql_stock_movimiento_repository.h"
#include "infrastructure/repositories/sql_usuario_repository.h"
#include "infrastructure/repositories/sql_venta_repository.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "services/auth_service.h"
#include "services/autorizacion.h"
#include "services/caja_service.h"
#include "services/comanda_service.h"
#include "services/cuenta_corriente_service.h"
#include "services/motor_promociones_service.h"
#include "services/stock_service.h"
#include "services/venta_service.h"
#include "support/base_temporal.h"
#include "support/datos_catalogo.h"
#include "support/log_capturado.h"
#include "support/mensaje_de.h"
#include "support/rechazo_sin_cambios.h"
#include "support/tablas_confirmadas.h"

namespace varnel::pruebas {

using namespace std::chrono_literals;

// The table services of one data base context, wired as the composition root wires them: the
// desktop holds one, the waiters' server builds one per request.
struct Pila {
    // The lock is built from the path of the data base and not from the context, so stacks over
    // the same BaseTemporal name the same file even though their contexts differ.
    Pila(const BaseTemporal& base, const AppConfig& config_, RelojControlable& reloj_, const IPasswordHasher& hasher_,
         const IZonaHoraria& zona_)
        : config(config_), reloj(reloj_), hasher(hasher_), zona(zona_), ctx(base.contexto()),
          bloqueo(base.ruta()) {}

    // These four are held by reference: a stack owns its context, repositories and services, but
    // not the objects it was given.
    const AppConfig& config;
    RelojControlable& reloj;
    const IPasswordHasher& hasher;
    const IZonaHoraria& zona;
    // Must stay ahead of the repositories. Members are built in declaration order and destroyed in
    // reverse, and the initializers below dereference this pointer.
    std::unique_ptr<Contexto> ctx;
    SqlUsuarioRepository usuarios{*ctx};
    SqlAutorizacionRepository autorizacion{*ctx};
    SqlAuditoriaRepository auditoria{*ctx};
    SqlProductoRepository productos{*ctx};
    // Takes the product repository as well as the context, so productos has to be declared first.
    SqlVentaRepository ventas{*ctx, productos};
    SqlFormaPagoRepository formas{*ctx};
    SqlCajaRepository cajas{*ctx};
    SqlClienteRepository clientes{*ctx};
    SqlCuentaCorrienteRepository cuentas{*ctx};
    SqlStockMovimientoRepository movimientos{*ctx};
    SqlPromocionRepository promociones{*ctx};
    SqlPromocionAplicacionRepository aplicaciones{*ctx};
    SqlMozoRepository mozos{*ctx, hasher};
    SqlComandaRepository comandas{*ctx};
    SqlUnitOfWork uow{*ctx};
    Autorizador autorizador{autorizacion};
    AuthService auth{usuarios, &verificar_password};
    StockService stock{productos, movimientos, autorizador, uow};
    CajaService caja{cajas, autorizador, uow, auditoria, &reloj};
    CuentaCorrienteService cuenta_corriente{cuentas, clientes, caja, autorizador, uow};
    // Designated initializers must follow the order in which the struct declares its fields, so a
    // new dependency goes in at its declared place. The last three are passed as pointers, the
    // rest as plain values or references.
    VentaService venta{DependenciasVentaService{.venta_repo = ventas,
                                                .stock_service = stock,
                                                .caja_service = caja,
                                                .forma_pago_repo = formas,
                                                .autorizador = autorizador,
                                                .unit_of_work = uow,
                                                .auditoria_repo = auditoria,
                                                .cliente_repo = clientes,
                                                .cuenta_corriente_service = cuenta_corriente,
                                                .config = config,
                                                .usuario_repo = &usuarios,
                                                .password_hasher = &hasher,
                                                .reloj = &reloj}};
    MotorPromocionesService motor{promociones, aplicaciones, auth, autorizador, uow, zona, &reloj};
    // Initialized in the constructor's list but built at this point, after the other services and
    // before the one that uses it.
    BloqueoMesas bloqueo;
    // Declared last because it refers to nearly everything above. The sale, cash, account and
    // promotion services it gets use the same context and unit of work as it does, so their writes
    // can share one transaction.
    ComandaService service{DependenciasComandaService{.venta_repo = ventas,
                                                      .venta_service = venta,
                                                      .caja_service = caja,
                                                      .cliente_repo = clientes,
                                                      .unit_of_work = uow,
                                                      .config = config,
                                                      .auditoria_repo = auditoria,
                                                      .motor_promociones_service = motor,
                                                      .mozo_repo = mozos,
                                                      .comanda_repo = comandas,
                                                      .usuario_repo = usuarios,
                                                      .autorizador = autorizador,
                                                      .forma_pago_repo = formas,
                                                      .cuenta_corriente_service = cuenta_corriente,
                                                      .bloqueo_mesas = bloqueo,
                                                      .password_hasher = hasher,
                                                      .zona_horaria = zona,
                                                      .reloj = &reloj}};
};

// A migrated data base seeded as at start-up, in the zone of Buenos Aires (the clock starts at
// 09:00 local), with users of the three default roles (the administrator holds supervisor code
// "9999"), a small menu, three waiters (Carla inactive) and the desktop's services.
class ComandaServiceTest : public ::testing::Test {
protected:
    // The order of the steps matters: roles must be stored before usuario() looks them up by name,
    // and the menu needs the ids of the two products saved before it. Members with initializers,
    // such as ctx, are ready when this body starts.
    ComandaServiceTest() {
        fijar_zona_local(QTimeZone("America/Argentina/Buenos_Aires"));
        sembrar_roles_y_permisos_por_defecto(*ctx);
        sembrar_formas_pago_por_defecto(*ctx);
        sembrar_cliente_predeterminado_por_defecto(*ctx);
        admin = usuario("admin", "Administrador", "9999");
        cajero = usuario("caja", "Cajero");
        repositor = usuario("stock", "Inventario");
        cafe = producto("C1", "Café", "250.00");
        // Sets the first and third bar codes and leaves the second unset, so a list of a product's
        // codes can be checked for skipping the gap.
        medialuna = producto("M1", "Medialuna", "125.00", "100", [](Producto& p) {
            p.codigo_barras = "7790001";
            p.codigo_barras_3 = "7790003";
        });
        // A stock of one makes an order for three exceed what is available, while a load of one
        // still passes.
        escaso = producto("E1", "Alfajor", "300.00", "1");
        queso = producto("Q1", "Queso", "8000.00", "100", [](Producto& p) { p.es_pesable = true; });
        // Lists the coffee and the medialuna by id. That list is what makes either of them count
        // as included when it is loaded on a table that already has the menu.
        menu = producto("ME", "Menú ejecutivo", "5000.00", "100", [this](Producto& p) {
            p.es_menu = true;
            p.menu_productos_ids = {*cafe.id, *medialuna.id};
        });
        // Carla is saved here in the same way as the other two; a test that needs her inactive
        // calls dar_de_baja itself.
        ana = mozo("Ana", "11");
        beto = mozo("Beto", "22");
        carla = mozo("Carla", "33");
    }
    // Undoes the zone set by the constructor, which is not held in the fixture and would otherwise
    // carry over to the next test in the process.
    ~ComandaServiceTest() override { fijar_zona_local(QTimeZone()); }

    Usuario usuario(const std::string& username, const std::string& rol,
                    std::optional<std::string> codigo = std::nullopt) {
        // Finds the role by its name, so rol must be spelled as the default roles are seeded.
        auto s = ctx->preparar("SELECT id FROM roles WHERE nombre = ?");
        s.vincular(1, rol);
        EXPECT_TRUE(s.siguiente());
        Usuario u;
        u.username = username;
        u.password_hash = "sin-hash";
        u.nombre_completo = "Nombre de " + username;
        u.rol_id = s.entero(0);
        // The code is stored as a hash and is left unset when none is given, so such a user cannot
        // serve as supervisor.
        if (codigo) u.codigo_supervisor_hash = hasher.hashear(*codigo);
        Usuario guardado = escritorio.usuarios.guardar(u);
        ctx->commit();
        return guardado;
    }

    Producto producto(const std::string& codigo, const std::string& nombre, const char* precio,
                      const char* stock = "100", const std::function<void(Producto&)>& ajustar = {}) {
        // The adjustment runs after the price and tax are set and before saving, so it may
        // override both. The stock gets its own UPDATE after the save, and the product is then
        // read again so that the returned copy carries the stored stock.
        Producto p = pruebas::producto_nuevo(codigo, nombre);
        p.precio_venta = Dinero(precio);
        p.alicuota_iva = Decimal(21);
        if (ajustar) ajustar(p);
        const int64_t id = *escritorio.productos.guardar(p).id;
        ctx->preparar("UPDATE productos SET stock_actual = ? WHERE id = ?").vincular_todos(Decimal(stock), id).ejecutar();
        ctx->commit();
        return *escritorio.productos.obtener_por_id(id);
    }

    Mozo mozo(const std::string& nombre, const std::string& codigo) {
        // Returns the saved copy, whose id the tests pass on as the table's waiter.
        Mozo m = escritorio.mozos.guardar(Mozo{.nombre = nombre, .codigo_hash = hasher.hashear(codigo)});
        ctx->commit();
        return m;
    }

    // Takes the waiter by value, so the fixture's own member is unchanged and its id can still be
    // used afterwards.
    void dar_de_baja(Mozo m) {
        m.activo = false;
        escritorio.mozos.guardar(m);
        ctx->commit();
    }

    // Copies the whole section, lets the caller alter the copy and puts it back, so settings the
    // caller does not touch keep their values.
    template <class F>
    void con_mesas(F&& cambiar) {
        MesasConfig m = config.copia(&AppConfig::mesas);
        cambiar(m);
        config.reemplazar(&AppConfig::mesas, m);
    }
    void agrupar(bool si) {
        AparienciaConfig a = config.copia(&AppConfig::apariencia);
        a.agrupar_items_iguales = si;
        config.reemplazar(&AppConfig::apariencia, a);
    }

    // A promotion of 10 % on everything between 10:00 and 11:00 local.
    void promocion_horaria() {
        Promocion p;
        p.nombre = "Happy hour";
        p.valor_descuento = Decimal(10);
        // The range of years includes the day that a_las sets, so the hour alone decides whether
        // the promotion applies.
        p.fecha_desde = std::chrono::year{2020} / 1 / 1;
        p.fecha_hasta = std::chrono::year{2030} / 12 / 31;
        p.hora_desde = 10h;
        p.hora_hasta = 11h;
        escritorio.promociones.guardar(p);
        ctx->commit();
    }
    // The clock at hh:mm local of the fixture's day.
    void a_las(int hora, int minuto) {
        // Local time is three hours behind UTC, so three are added: a_las(10, 30) sets the clock
        // to 13:30 UTC.
        reloj.fijar(std::chrono::sys_days{std::chrono::year{2024} / 3 / 15} + std::chrono::hours(hora + 3) +
                    std::chrono::minutes(minuto));
    }

    // Changes the stored order of a table directly, as another part of the program would.
    void cambiar_comanda(int mesa, const std::function<void(Venta&)>& cambiar) {
        // The table must have an open order, since the result is dereferenced unchecked. Saving
        // through the repository skips the service's rules, which lets a test set states,
        // discounts or sent quantities directly.
        Venta v = *escritorio.ventas.obtener_comanda_abierta(mesa);
        cambiar(v);
        escritorio.ventas.guardar(v);
        ctx->commit();
    }

    // The order's lines, one text each: "Café x2.000 @250.00" with the sent quantity, discount,
    // inclusion, note and origin table when set.
    static std::vector<std::string> lineas(const Venta& venta) {
        std::vector<std::string> r;
        for (const VentaDetalle& d : venta.items) {
            std::string t = d.producto->nombre + " x" + d.cantidad.cuantizar(3).to_string() + " @" +
                            d.precio_unitario.monto().to_string();
            // The optional parts are added in a fixed order and only when set, so an expected text
            // proves their absence too. "Café x3.000 @250.00 env 3.000" means three coffees, all
            // sent, with no discount, inclusion, note or origin table.
            if (!d.cantidad_enviada.es_cero()) t += " env " + d.cantidad_enviada.cuantizar(3).to_string();
            if (!d.descuento_pct.es_cero()) t += " -" + d.descuento_pct.cuantizar(2).to_string() + "%";
            if (d.incluido_en_menu) t += " incl";
            if (d.nota) t += " nota:" + *d.nota;
            if (d.mesa_origen) t += " de " + std::to_string(*d.mesa_origen);
            r.push_back(t);
        }
        return r;
    }
    // Reads the stored order through the service, so the table must have one open.
    std::vector<std::string> lineas_de(int mesa) { return lineas(*servicio.obtener(mesa)); }

    // Orders with their lines and payments, audit records and re-sync marks, as committed.
    std::string confirmado() const {
        // Serves as a snapshot to compare before and after an operation. A change to a table
        // outside this list, such as productos, does not show in it.
        return pruebas::tablas_confirmadas(base, {"ventas", "venta_detalle", "venta_pagos", "auditoria", "sync_pendientes"});
    }

    // The message of a refusal, after checking that nothing was stored and no transaction is open.
    template <class Error>
    std::string rechazo(const std::function<void()>& operacion) {
        // Hands over the snapshot as a callable, so the helper can take it again once the
        // operation has failed.
        return pruebas::rechazo_sin_cambios<Error>([this] { return confirmado(); }, *ctx, operacion);
    }

    // The audit rows of the actions, oldest first: "accion|entidad|entidad_id|detalle".
    std::vector<std::string> auditorias(std::initializer_list<const char*> acciones) const {
        // Reads through a fresh context, which does not see uncommitted rows of the desktop's.
        // Rows come grouped by action in the order asked for, and by id within one action.
        auto otro = base.contexto();
        std::vector<std::string> r;
        for (const char* accion : acciones) {
            // Joining a NULL to a text gives NULL in SQLite, so a missing detail is replaced by
            // "-" to keep the rest of the row.
            auto s = otro->preparar(
                "SELECT accion || '|' || entidad || '|' || entidad_id || '|' || IFNULL(detalle_json, '-')"
                " FROM auditoria WHERE accion = ? ORDER BY id");
            s.vincular(1, accion);
            while (s.siguiente()) r.push_back(s.texto(0));
        }
        return r;
    }

    // Returned directly, so the caller's object is built in place. The services inside hold
    // references to sibling members, which a copy or move would leave pointing at the old object.
    Pila pila() { return Pila(base, config, base.reloj(), hasher, zona); }

    // The data base, configuration, hasher and zone come before escritorio because it keeps
    // references to them and must be destroyed first.
    BaseTemporal base;
    AppConfig config;
    Argon2PasswordHasher hasher{ParametrosArgon2{1, 64, 1}};
    ZonaHorariaLocal zona;
    RelojControlable& reloj = base.reloj();
    Pila escritorio{base, config, base.reloj(), hasher, zona};
    // A borrowed pointer to the desktop's context, which escritorio owns; like servicio below, it
    // must be declared after it.
    Contexto* ctx = escritorio.ctx.get();
    ComandaService& servicio = escritorio.service;

    Usuario admin, cajero, repositor;
    Producto cafe, medialuna, escaso, queso, menu;
    Mozo ana, beto, carla;
};

}  // namespace varnel::pruebas
