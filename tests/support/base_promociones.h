/*
 * Prepares promotion tests from cart line to engine: free functions build dates, promotions and
 * cart lines in memory, and the fixture stores users, catalogue and promotions in a temporary data
 * base. The engine works through repositories that share the fixture's ctx, is given a
 * controllable clock, and relies on an AuthService that checks passwords with a plain text
 * comparison. The local time zone is set in the constructor and replaced in the destructor, so the
 * fixture must outlive the local time conversions a test relies on.
 */
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QTimeZone>

#include "domain/entities/producto.h"
#include "domain/entities/promocion.h"
#include "domain/entities/rubro.h"
#include "domain/entities/venta_detalle.h"
#include "domain/permisos/permisos.h"
#include "infrastructure/fecha/fecha.h"
#include "infrastructure/fecha/zona_horaria_local.h"
#include "infrastructure/persistence/sentencia.h"
#include "infrastructure/repositories/sql_cliente_repository.h"
#include "infrastructure/repositories/sql_forma_pago_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_promocion_aplicacion_repository.h"
#include "infrastructure/repositories/sql_promocion_repository.h"
#include "infrastructure/repositories/sql_rubro_repository.h"
#include "services/auth_service.h"
#include "services/autorizacion.h"
#include "services/motor_promociones_service.h"
#include "support/base_usuarios.h"
#include "support/tablas_confirmadas.h"
#include "support/datos_catalogo.h"
#include "support/filas_minimas.h"
#include "support/reloj_controlable.h"

namespace varnel::pruebas {

inline FechaHoraLocal hora_local(int anio, unsigned mes, unsigned dia, int hora, int minuto, int segundo = 0) {
    using namespace std::chrono;
    // Out-of-range parts carry over instead of failing: hour 25 on 1 March gives 01:00 on 2 March,
    // and 31 February 2023 becomes 3 March.
    return FechaHoraLocal{local_days{year{anio} / month{mes} / day{dia}}} + hours{hora} + minutes{minuto} +
           seconds{segundo};
}

inline std::chrono::year_month_day fecha(int anio, unsigned mes, unsigned dia) {
    // Nothing is normalised here: 31 February stays as it is, and its ok() is false.
    return std::chrono::year{anio} / std::chrono::month{mes} / std::chrono::day{dia};
}

// A promotion valid through 2020 to 2030, active, non-stackable, with no condition.
inline Promocion promocion(std::string nombre, TipoDescuentoPromocion tipo, const char* valor) {
    Promocion p;
    p.nombre = std::move(nombre);
    p.tipo_descuento = tipo;
    // Taken as text so that a value such as 0.1 does not pass through a binary double on its way
    // in.
    p.valor_descuento = Decimal(valor);
    p.fecha_desde = fecha(2020, 1, 1);
    p.fecha_hasta = fecha(2030, 12, 31);
    return p;
}
inline Promocion porcentaje(std::string nombre, const char* valor) {
    return promocion(std::move(nombre), TipoDescuentoPromocion::PORCENTAJE, valor);
}
inline Promocion monto_fijo(std::string nombre, const char* valor) {
    return promocion(std::move(nombre), TipoDescuentoPromocion::MONTO_FIJO, valor);
}

// A cart line of `producto`: quantity, unit price and, optionally, its load time (local).
inline VentaDetalle linea(const Producto& producto, const char* cantidad, const char* precio,
                          std::optional<FechaHoraLocal> cargada = std::nullopt) {
    VentaDetalle d;
    d.producto = producto;
    d.cantidad = Decimal(cantidad);
    d.precio_unitario = Dinero(precio);
    d.alicuota_iva = Decimal(21);
    // agregado_en holds UTC: in Buenos Aires, three hours behind, 21:30 is stored as 00:30 of the
    // next day. Without cargada the field keeps its default.
    if (cargada) d.agregado_en = a_utc(*cargada);
    return d;
}

// The promotions engine on a migrated temporary data base in the zone
// America/Argentina/Buenos_Aires, with a small catalogue: the family "Bebidas" with its
// sub-family "Cervezas", products of each, one without family and one excluded from
// promotions; two customers, two payment methods; the users "admin" (every promotion
// permission), "caja" (only "promociones.ver") and "nadie", each whose password is its user name.
class BasePromociones : public BaseUsuarios {
public:
    BasePromociones() {
        fijar_zona_local(QTimeZone("America/Argentina/Buenos_Aires"));
        using namespace permisos;
        admin = agregar_usuario(
            "admin",
            agregar_rol("Administrador", {PROMOCIONES_VER, PROMOCIONES_GESTIONAR, PROMOCIONES_AUTORIZAR_EXCEPCION}).id);
        cajero = agregar_usuario("caja", agregar_rol("Cajero", {PROMOCIONES_VER}).id);
        nadie = agregar_usuario("nadie", agregar_rol("Sin permisos", {}).id);
        // Gives every user so far the hash that the comparison in auth accepts: "caja" gets
        // "clave-caja". It must follow the inserts; a user added later by a test keeps the hash it
        // was inserted with.
        ctx->preparar("UPDATE usuarios SET password_hash = 'clave-' || username").ejecutar();

        bebidas = rubro("Bebidas");
        // The parent is saved first because its id goes into the sub-family.
        cervezas = rubro("Cervezas", bebidas.id);
        gaseosa = producto("G1", "Gaseosa cola", bebidas.id);
        agua = producto("A1", "Agua mineral", bebidas.id);
        rubia = producto("C1", "Cerveza rubia", cervezas.id);
        pan = producto("P1", "Pan de campo", std::nullopt);
        cigarrillos = producto("X1", "Cigarrillos", bebidas.id, true);
        cliente_a = insertar_cliente(*ctx, "Almacén Sur");
        cliente_b = insertar_cliente(*ctx, "Bar Norte");
        efectivo = insertar_forma_pago(*ctx, "Efectivo", "efectivo");
        tarjeta = insertar_forma_pago(*ctx, "Tarjeta", "debito");
        // Publishes the hashes and the catalogue together, since rubro and producto save without a
        // commit of their own; a test that calls them later must commit before another context can
        // see the rows.
        ctx->commit();
    }
    // Passes a null QTimeZone, so the Buenos Aires zone does not stay set for the next test.
    ~BasePromociones() { fijar_zona_local(QTimeZone()); }

    Rubro rubro(const std::string& nombre, std::optional<int64_t> padre = std::nullopt) {
        Rubro r;
        r.nombre = nombre;
        r.padre_id = padre;
        return rubros.guardar(r);
    }

    Producto producto(const std::string& codigo, const std::string& nombre, std::optional<int64_t> rubro_id,
                      bool excluido = false) {
        Producto p = producto_nuevo(codigo, nombre);
        p.rubro_id = rubro_id;
        p.excluido_de_promociones = excluido;
        return productos.guardar(p);
    }

    // Saved and committed.
    Promocion guardar(const Promocion& p) {
        Promocion guardada = promociones.guardar(p);
        // Also commits whatever the test left pending on ctx.
        ctx->commit();
        return guardada;
    }

    void borrar_promociones() {
        // Rows that refer to a promotion go before the promotion itself, so that no statement
        // leaves a reference to a deleted one. A new condition table belongs both here and in
        // promociones_confirmadas, which lists the same seven tables.
        ctx->ejecutar_script(
            "DELETE FROM venta_promociones; DELETE FROM promocion_rubros; DELETE FROM promocion_productos; "
            "DELETE FROM promocion_clientes; DELETE FROM promocion_formas_pago; DELETE FROM promocion_dias; "
            "DELETE FROM promociones;");
        ctx->commit();
    }

    // Every promotion, condition and record-of-use row as committed, read through another context.
    std::string promociones_confirmadas() const {
        return tablas_confirmadas(base, {"promociones", "promocion_rubros", "promocion_productos", "promocion_clientes",
                                         "promocion_formas_pago", "promocion_dias", "venta_promociones"});
    }

    // Members are built in this order and before the constructor body, so zona exists before the
    // zone is fixed, and whatever motor refers to in this class must be declared above it.
    ZonaHorariaLocal zona;
    SqlRubroRepository rubros{*ctx};
    SqlProductoRepository productos{*ctx};
    SqlClienteRepository clientes{*ctx};
    SqlFormaPagoRepository formas_pago{*ctx};
    SqlPromocionRepository promociones{*ctx};
    SqlPromocionAplicacionRepository aplicaciones{*ctx};
    Autorizador autorizador{autorizacion};
    AuthService auth{usuarios, [](std::string_view password, std::string_view hash) {
                         return std::string(hash) == "clave-" + std::string(password);
                     }};
    RelojControlable reloj;
    // The engine gets the address of reloj, so a test sets the engine's time by moving that clock.
    MotorPromocionesService motor{promociones, aplicaciones, auth, autorizador, uow, zona, &reloj};

    Usuario admin;
    Usuario cajero;
    Usuario nadie;
    Rubro bebidas;
    Rubro cervezas;
    Producto gaseosa;
    Producto agua;
    Producto rubia;
    Producto pan;
    Producto cigarrillos;
    int64_t cliente_a = 0;
    int64_t cliente_b = 0;
    int64_t efectivo = 0;
    int64_t tarjeta = 0;
};

}  // namespace varnel::pruebas
