// What a save returns is built from what it wrote; each case compares it, field by field and
// at the scale of the stored text, with a fresh read of the same row.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "infrastructure/repositories/sql_arqueo_detalle_repository.h"
#include "infrastructure/repositories/sql_auditoria_repository.h"
#include "infrastructure/repositories/sql_backup_repository.h"
#include "infrastructure/repositories/sql_cliente_repository.h"
#include "infrastructure/repositories/sql_cobranza_repository.h"
#include "infrastructure/repositories/sql_comanda_repository.h"
#include "infrastructure/repositories/sql_comandera_repository.h"
#include "infrastructure/repositories/sql_compra_repository.h"
#include "infrastructure/repositories/sql_cuenta_corriente_repository.h"
#include "infrastructure/repositories/sql_factura_repository.h"
#include "infrastructure/repositories/sql_historial_precio_repository.h"
#include "infrastructure/repositories/sql_marca_repository.h"
#include "infrastructure/repositories/sql_mozo_repository.h"
#include "infrastructure/repositories/sql_mozo_sesion_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_promocion_aplicacion_repository.h"
#include "infrastructure/repositories/sql_promocion_repository.h"
#include "infrastructure/repositories/sql_proveedor_repository.h"
#include "infrastructure/repositories/sql_rol_repository.h"
#include "infrastructure/repositories/sql_rubro_repository.h"
#include "infrastructure/repositories/sql_usuario_repository.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "infrastructure/security/sha256.h"
#include "support/base_temporal.h"
#include "support/datos_catalogo.h"
#include "support/filas_minimas.h"

namespace varnel {
namespace {

using namespace std::chrono;

// These five types appear inside other records, so Texto calls campos() on them from a template.
// Argument-dependent lookup does not reach into this unnamed namespace, so the overloads have to
// be declared before the template that uses them. A new nested record type needs its declaration
// here as well.
std::string campos(const Producto& p);
std::string campos(const CompraDetalle& d);
std::string campos(const LineaPagoCobranza& p);
std::string campos(const AplicacionCobranza& a);
std::string campos(const ComandaDetalle& d);

// Each field as text: decimals keep their scale, so "1.5" and "1.500" differ.
struct Texto {
    std::string t;

    // Appends one field, choosing its form by type at compile time; branches that do not fit the
    // type are discarded and need not compile for it. Strings are quoted, so an empty text shows
    // as "" and cannot be mistaken for an absent value, which shows as nulo without quotes.
    template <class T>
    void agregar(const T& v) {
        t += '|';
        // bool is tested before the arithmetic branch because it is an arithmetic type too and
        // would otherwise print as 1 or 0.
        if constexpr (std::is_same_v<T, bool>) t += v ? "si" : "no";
        else if constexpr (std::is_enum_v<T>) t += std::string(to_string(v));
        else if constexpr (std::is_arithmetic_v<T>) t += std::to_string(v);
        else if constexpr (std::is_same_v<T, std::string>) t += '"' + v + '"';
        else if constexpr (std::is_same_v<T, Decimal> || std::is_same_v<T, Dinero>) t += v.to_string();
        else if constexpr (std::is_same_v<T, InstanteUtc>) t += std::to_string(v.time_since_epoch().count());
        else if constexpr (std::is_same_v<T, microseconds>) t += std::to_string(v.count());
        else if constexpr (std::is_same_v<T, year_month_day>)
            t += std::to_string(sys_days{v}.time_since_epoch().count());
        else agregar_compuesto(v);
    }
    // A present value goes through agregar() again and gets a second bar: an optional holding 5
    // gives "||5", an empty one "|nulo".
    template <class T>
    void agregar_compuesto(const std::optional<T>& v) {
        if (v) agregar(*v);
        else t += "nulo";
    }
    // Elements are written in their stored order, so {1, 2} gives "|[|1|2]" and does not equal {2,
    // 1}. Lists of ids must therefore come back in the same order as a fresh read gives them.
    template <class T>
    void agregar_compuesto(const std::vector<T>& v) {
        t += '[';
        for (const auto& x : v) agregar(x);
        t += ']';
    }
    // Chosen only when neither the optional nor the vector overload fits, since both are more
    // specialised. The type must have a campos() overload, or the call does not compile.
    template <class T>
    void agregar_compuesto(const T& registro) {
        t += '{' + campos(registro) + '}';
    }
};

// The comma fold appends the arguments from left to right, so the text follows the order of the
// call. Here the name campos is the parameter pack and hides the functions of that name.
template <class... A>
std::string texto(const A&... campos) {
    Texto t;
    (t.agregar(campos), ...);
    return t.t;
}

// A field missing from one of these lists is not compared at all, so a new field of a record has
// to be added to its campos() to be covered.
std::string campos(const Producto& p) {
    return texto(p.id, p.codigo_interno, p.nombre, p.precio_venta, p.alicuota_iva, p.codigo_barras,
                 p.codigo_barras_2, p.codigo_barras_3, p.unidad_medida, p.unidades_por_bulto, p.es_pesable,
                 p.es_favorito, p.stock_actual, p.stock_minimo, p.activo, p.disponible_mozos, p.descripcion,
                 p.es_combo, p.excluido_de_promociones, p.es_menu, p.menu_productos_ids, p.rubro_id,
                 p.marca_id, p.proveedor_id, p.precio_costo, p.comanda_destino, p.comandera_id,
                 p.tope_descuento);
}
std::string campos(const Cliente& c) {
    return texto(c.id, c.razon_social, c.condicion_iva, c.tipo_doc, c.nro_doc, c.email, c.telefono,
                 c.direccion, c.activo, c.limite_credito, c.es_predeterminado, c.vende_a_cuenta_corriente,
                 c.codigo, c.nombre_fantasia, c.localidad, c.provincia, c.codigo_postal, c.tope_descuento,
                 c.consumidor_final_sistema);
}
std::string campos(const Proveedor& p) {
    return texto(p.id, p.razon_social, p.codigo, p.cuit, p.condicion_iva, p.telefono, p.direccion, p.activo,
                 p.tipo);
}
std::string campos(const Usuario& u) {
    return texto(u.id, u.username, u.password_hash, u.nombre_completo, u.rol_id, u.activo, u.tope_descuento,
                 u.codigo_supervisor_hash);
}
std::string campos(const Rol& r) { return texto(r.id, r.nombre, r.descripcion); }
std::string campos(const Marca& m) { return texto(m.id, m.nombre, m.codigo, m.activo); }
std::string campos(const Rubro& r) {
    return texto(r.id, r.nombre, r.padre_id, r.codigo, r.activo, r.comandera_id);
}
std::string campos(const Comandera& c) {
    return texto(c.id, c.codigo, c.nombre, c.impresora, c.descripcion, c.codepage, c.es_general, c.activo);
}
// The product is optional and is written whole when present, so a purchase line also compares
// every listed field of its product.
std::string campos(const CompraDetalle& d) {
    return texto(d.producto, d.cantidad, d.precio_unitario, d.id, d.concepto);
}
std::string campos(const Compra& c) {
    return texto(c.id, c.proveedor_id, c.nro_comprobante, c.tipo_comprobante, c.usuario_id, c.fecha, c.estado,
                 c.items, c.motivo_anulacion, c.afecta_stock, c.descuento, c.impuestos);
}
// The validity dates are compared as day counts and the hours as microseconds, so a loss below one
// second shows up. The five id lists are compared in order.
std::string campos(const Promocion& p) {
    return texto(p.id, p.nombre, p.tipo_descuento, p.valor_descuento, p.fecha_desde, p.fecha_hasta,
                 p.descripcion, p.activo, p.cantidad_minima, p.dias_semana, p.hora_desde, p.hora_hasta,
                 p.no_acumulable, p.redondeo_modo, p.redondeo_a, p.prioridad, p.rubros_ids,
                 p.productos_incluidos_ids, p.productos_excluidos_ids, p.clientes_ids, p.formas_pago_ids);
}
std::string campos(const MovimientoCuentaCorriente& m) {
    return texto(m.id, m.cliente_id, m.tipo, m.monto, m.concepto, m.usuario_id, m.venta_id, m.forma_pago_id,
                 m.cobranza_id, m.fecha);
}
std::string campos(const LineaPagoCobranza& p) { return texto(p.forma_pago_id, p.monto, p.referencia, p.id); }
std::string campos(const AplicacionCobranza& a) { return texto(a.venta_id, a.monto, a.id); }
// Payments and applications are expanded through their own campos(), ids included, so the ids
// given to the child rows must be in the returned record too.
std::string campos(const Cobranza& c) {
    return texto(c.id, c.numero, c.cliente_id, c.usuario_id, c.fecha, c.pagos, c.aplicaciones);
}
std::string campos(const HistorialPrecio& h) {
    return texto(h.id, h.producto_id, h.tipo, h.precio_anterior, h.precio_nuevo, h.origen, h.usuario_id, h.fecha,
                 h.lote_id);
}
std::string campos(const ComandaDetalle& d) {
    return texto(d.producto_nombre, d.cantidad, d.producto_id, d.nota, d.id);
}
std::string campos(const Comanda& c) {
    return texto(c.id, c.venta_id, c.numero, c.comandera_id, c.usuario_id, c.mesa_numero, c.tipo, c.estado,
                 c.mozo_id, c.comanda_origen_id, c.creada_en, c.impresa_en, c.reintentos, c.items);
}
std::string campos(const Factura& f) {
    return texto(f.id, f.venta_id, f.tipo_comprobante, f.punto_venta, f.numero, f.estado, f.modo, f.cae,
                 f.cae_vencimiento);
}
std::string campos(const PromocionAplicacion& a) {
    return texto(a.id, a.venta_id, a.promocion_id, a.nombre_promocion, a.tipo_descuento, a.valor_descuento,
                 a.monto_base, a.monto_descuento, a.usuario_id, a.fecha, a.aplicada_automaticamente,
                 a.cambiada_manualmente, a.excluida, a.supervisor_usuario_id, a.motivo);
}
std::string campos(const DetalleArqueo& d) {
    return texto(d.id, d.caja_id, d.denominacion_id, d.cantidad, d.subtotal);
}
std::string campos(const Mozo& m) { return texto(m.id, m.nombre, m.codigo_hash, m.activo); }
std::string campos(const MozoSesion& s) {
    return texto(s.id, s.mozo_id, s.dispositivo, s.creada_en, s.ultimo_uso_en, s.expira_en, s.revocada);
}
std::string campos(const RegistroAuditoria& r) {
    return texto(r.id, r.usuario_id, r.accion, r.entidad, r.entidad_id, r.fecha, r.detalle_json);
}
std::string campos(const BackupLogEntry& b) {
    return texto(b.id, b.fecha, b.ruta, b.tamano_bytes, b.tipo, b.estado, b.detalle_error);
}

// The returned record against the stored one, by the repository's own read.
template <class T>
void igual_a_lo_leido(const T& devuelto, const std::optional<T>& leido) {
    // The assertion leaves only this helper, not the calling test, and keeps the next line from
    // dereferencing an empty optional.
    ASSERT_TRUE(leido.has_value());
    // Comparing texts instead of records makes a failure print both versions with every field
    // visible.
    EXPECT_EQ(campos(devuelto), campos(*leido));
}

// Finds a row in a listing, for repositories that are read here through a list rather than by id.
// id_de hides that some records hold a plain id and others an optional one. With no match the
// result is nullopt, which then fails the presence check in igual_a_lo_leido().
template <class T, class F>
std::optional<T> del_id(const std::vector<T>& filas, const std::optional<int64_t>& id, F&& id_de) {
    for (const auto& f : filas)
        if (id_de(f) == id) return f;
    return std::nullopt;
}

class RegistroGuardadoTest : public ::testing::Test {
protected:
    RegistroGuardadoTest() : ctx(base.contexto()) {
        // The clock is set to 12:34:56.789123, with digits down to the microsecond, so a time cut
        // short when stored would differ from the one returned.
        base.reloj().fijar(sys_days{2024y / 3 / 15} + 12h + 34min + 56s + 789123us);
        usuario = pruebas::insertar_usuario(*ctx);
        otro_usuario = pruebas::insertar_usuario(*ctx, "repositor");
    }

    // ctx is created from base, so base must be declared first; it is also destroyed last.
    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    int64_t usuario = 0;
    // A second user, distinct from the first, lets a test tell a kept author from a replaced one
    // and fill a supervisor field with a different id.
    int64_t otro_usuario = 0;
};

TEST_F(RegistroGuardadoTest, ProductosAltaYEdicionConValoresMasFinosQueSusColumnas) {
    SqlProductoRepository repo(*ctx);
    const int64_t rubro = pruebas::insertar_rubro(*ctx);
    Producto completo = pruebas::producto_nuevo("A-1", "Yerba Suave 500 g");
    // Several numbers here carry more decimals than are stored. The returned record must hold the
    // value as reduced by the column, not the one passed in.
    completo.precio_venta = Dinero(Decimal("1234.5678"));
    completo.precio_costo = Dinero(Decimal("10"));
    completo.alicuota_iva = Decimal("10.5");
    completo.codigo_barras = "7790001";
    // Blank, empty and tab-only texts go into optional fields. Whatever form the repository
    // stores, the returned record must show the same one.
    completo.codigo_barras_2 = " ";
    completo.codigo_barras_3 = "";
    completo.unidad_medida = "bulto";
    completo.unidades_por_bulto = Decimal("12.00049");
    completo.stock_actual = Decimal("1.23456");
    // This value lies exactly halfway between 0.000 and 0.001, so a save that rounded differently
    // from the stored value would be caught.
    completo.stock_minimo = Decimal("0.0005");
    completo.descripcion = "\t";
    completo.es_menu = false;
    completo.menu_productos_ids = {4, 5};  // not a menu: not stored
    completo.rubro_id = rubro;
    completo.comanda_destino = ComandaDestino::ESPECIFICA;
    completo.tope_descuento = Decimal("12.345");
    Producto menu = pruebas::producto_nuevo("M-1", "Menú ejecutivo");
    menu.es_menu = true;
    // The ids are deliberately unsorted: the comparison is sensitive to order, so the returned
    // list must match the order of a read.
    menu.menu_productos_ids = {3, 1, 2};
    menu.stock_actual = Decimal(7);
    Producto menu_vacio = pruebas::producto_nuevo("M-2", "Menú libre");
    // A menu with no products checks that an empty list and an absent one are not mixed up between
    // save and read.
    menu_vacio.es_menu = true;
    for (const Producto& p : {completo, menu, menu_vacio}) {
        const Producto guardado = repo.guardar(p);
        igual_a_lo_leido(guardado, repo.obtener_por_id(*guardado.id));
    }

    // An edit keeps the stored stock, whatever the record carried.
    Producto leido = *repo.obtener_por_id(*repo.guardar(pruebas::producto_nuevo("B-1", "Queso")).id);
    // The stored stock changes behind the record already read, so leido now carries an outdated
    // value.
    ASSERT_TRUE(repo.mover_stock(*leido.id, Decimal("2.5"), false));
    leido.stock_actual = Decimal(99);
    leido.nombre = "Queso cremoso";
    leido.precio_venta = Dinero(Decimal("0.005"));
    const Producto editado = repo.guardar(leido);
    // The expected text comes from the 2.5 moved above, not from the 99 in the record, and has
    // three decimals because the result takes the scale of the stored text.
    EXPECT_EQ(editado.stock_actual.to_string(), "2.500");
    igual_a_lo_leido(editado, repo.obtener_por_id(*leido.id));
}

TEST_F(RegistroGuardadoTest, ClientesProveedoresUsuariosYRoles) {
    SqlClienteRepository clientes(*ctx);
    Cliente cliente{.razon_social = "Almacén Don José", .nro_doc = " ", .email = "jose@example.com",
                    .telefono = "", .limite_credito = Decimal("1500.005"), .codigo = "C1",
                    .localidad = "Rosario", .tope_descuento = Decimal("7.125")};
    // The comparison includes consumidor_final_sistema, which this test does not set, for a client
    // that uses the legacy code.
    Cliente legado{.razon_social = "Consumidor final", .codigo = CODIGO_CONSUMIDOR_FINAL_LEGADO};
    // Each client is copied, so it can be replaced by its saved version. The first save creates
    // the row and supplies the id; the second one, with the id set, updates that row.
    for (Cliente c : {cliente, legado}) {
        c = clientes.guardar(c);
        igual_a_lo_leido(c, clientes.obtener_por_id(*c.id));
        // The edit clears one field and fills another, so the returned record is checked for
        // values going to null as well as from null.
        c.limite_credito = std::nullopt;
        c.direccion = "Córdoba 1234";
        {
            const auto guardado = clientes.guardar(c);
            igual_a_lo_leido(guardado, clientes.obtener_por_id(*c.id));
        }
    }

    SqlProveedorRepository proveedores(*ctx);
    Proveedor mayorista;
    mayorista.razon_social = "Mayorista";
    // The optional texts hold a blank or nothing, and the empty tipo is set explicitly, in
    // contrast to the second provider, which has a real one.
    mayorista.codigo = " ";
    mayorista.cuit = "20123456786";
    mayorista.telefono = "";
    mayorista.tipo = "";
    Proveedor servicios;
    servicios.razon_social = "Servicios";
    servicios.tipo = "servicios";
    for (Proveedor p : {mayorista, servicios}) {
        p = proveedores.guardar(p);
        igual_a_lo_leido(p, proveedores.obtener_por_id(*p.id));
        p.direccion = " ";
        {
            const auto guardado = proveedores.guardar(p);
            igual_a_lo_leido(guardado, proveedores.obtener_por_id(*p.id));
        }
    }

    SqlUsuarioRepository usuarios(*ctx);
    Usuario u;
    u.username = "ana";
    u.password_hash = "h";
    u.nombre_completo = "Ana";
    u.rol_id = 1;
    u.tope_descuento = Decimal("12.345");
    // The first save has a blank hash and the second a real text, so both the insert and the
    // update are compared on this field.
    u.codigo_supervisor_hash = " ";
    u = usuarios.guardar(u);
    igual_a_lo_leido(u, usuarios.obtener_por_id(*u.id));
    u.codigo_supervisor_hash = "x";
    u.tope_descuento = Decimal(5);
    {
        const auto guardado = usuarios.guardar(u);
        igual_a_lo_leido(guardado, usuarios.obtener_por_id(*u.id));
    }

    SqlRolRepository roles(*ctx);
    // Rol is looked up in listar(). Wrapping the result in std::optional does not nest it:
    // deduction from an optional yields the same optional type, which igual_a_lo_leido() needs to
    // deduce a single T.
    auto rol_leido = [&](int64_t id) {
        return std::optional(del_id(roles.listar(), id, [](const Rol& r) { return std::optional(r.id); }));
    };
    const Rol creado = roles.crear("Repositor", " ");
    igual_a_lo_leido(creado, rol_leido(creado.id));
    {
        // The edit passes the id and the new values separately, so the returned role has to be put
        // together from the arguments.
        const auto guardado = roles.actualizar(creado.id, "Depósito", "Carga y descarga");
        igual_a_lo_leido(guardado, rol_leido(creado.id));
    }
}

TEST_F(RegistroGuardadoTest, MarcasRubrosYComanderas) {
    SqlMarcaRepository marcas(*ctx);
    SqlRubroRepository rubros(*ctx);
    SqlComanderaRepository comanderas(*ctx);
    // The second brand is inactive, so the read relies on listar_todos() returning inactive rows
    // too; otherwise del_id() would find nothing.
    for (Marca m : {Marca{std::nullopt, "Serena", " ", true}, Marca{std::nullopt, "Andina", "7", false}}) {
        m = marcas.guardar(m);
        igual_a_lo_leido(m, std::optional(del_id(marcas.listar_todos(), m.id, [](const Marca& x) { return x.id; })));
    }
    Comandera c = pruebas::comandera_nueva("1", "Cocina");
    c.descripcion = "";
    c.es_general = true;
    c = comanderas.guardar(c);
    igual_a_lo_leido(c, comanderas.obtener_por_id(*c.id));
    c.descripcion = "Plancha";
    {
        const auto guardado = comanderas.guardar(c);
        igual_a_lo_leido(guardado, comanderas.obtener_por_id(*c.id));
    }

    // The parent is saved before the child, which needs its id for padre_id. It also points to the
    // comandera saved above.
    Rubro padre = rubros.guardar(Rubro{std::nullopt, "Bebidas", std::nullopt, "", true, c.id});
    Rubro hijo = rubros.guardar(Rubro{std::nullopt, "Gaseosas", padre.id, "12", false, std::nullopt});
    hijo.codigo = " ";
    hijo = rubros.guardar(hijo);
    // Both are compared after the last save, so this also shows that saving and editing the child
    // left the parent's row equal to the record returned earlier.
    for (const Rubro& r : {padre, hijo})
        igual_a_lo_leido(r, std::optional(del_id(rubros.listar_todos(), r.id, [](const Rubro& x) { return x.id; })));
}

TEST_F(RegistroGuardadoTest, ComprasEnBorradorYConfirmadas) {
    SqlCompraRepository compras(*ctx);
    SqlProductoRepository productos(*ctx);
    const int64_t proveedor = pruebas::insertar_fila(
        *ctx, "INSERT INTO proveedores (razon_social, creado_en, actualizado_en) VALUES "
              "('Mayorista', '2024-03-15 12:00:00', '2024-03-15 12:00:00')");
    Producto yerba = *productos.obtener_por_id(pruebas::insertar_producto(*ctx, "Yerba"));
    Producto solo_id;
    // Only the id is set; the other fields keep their defaults. Since campos() writes the nested
    // product out, returning this bare copy instead of the stored product would fail the
    // comparison.
    solo_id.id = yerba.id;  // the line is read with the product as stored
    Compra c;
    c.proveedor_id = proveedor;
    c.nro_comprobante = "0001-00001234";
    c.tipo_comprobante = "Factura A";
    c.usuario_id = usuario;
    c.fecha = 2024y / 3 / 14;
    c.motivo_anulacion = "no se escribe al dar de alta";
    c.descuento = Dinero(Decimal("10.005"));
    c.impuestos = Dinero(Decimal("21"));
    // The three lines cover a product with a concept, a concept without a product, and a blank
    // concept without a product. The quantity 2.00049 and the price 100.126 are finer than round
    // amounts, so reduction in the lines is compared too.
    c.items = {CompraDetalle{solo_id, Decimal("2.00049"), Dinero(Decimal("100.126")), std::nullopt, "ignorado"},
               CompraDetalle{std::nullopt, Decimal(1), Dinero(Decimal("50")), std::nullopt, "Flete"},
               CompraDetalle{std::nullopt, Decimal(1), Dinero(Decimal("5")), std::nullopt, " "}};
    // From here c carries the id of the purchase and those of its lines, so the following saves
    // are edits of the same draft.
    c = compras.guardar(c);
    igual_a_lo_leido(c, compras.obtener_por_id(*c.id));

    // A draft is rewritten but keeps its stored author.
    c.usuario_id = otro_usuario;
    // Drops the line with the blank concept and leaves two, which is the number expected after
    // confirmation.
    c.items.pop_back();
    c.nro_comprobante = "0001-00001235";
    {
        // The result is kept apart from c, so c still carries the other user's id into the
        // confirming save.
        const auto guardado = compras.guardar(c);
        igual_a_lo_leido(guardado, compras.obtener_por_id(*c.id));
    }

    // Past the draft only the state and reason are written: the rest is as stored.
    c.estado = EstadoCompra::CONFIRMADA;
    // With the lines cleared and the number changed, a save that echoed its argument would return
    // no lines and "cambiado". The checks below expect the two lines and the number from the last
    // draft save.
    c.items.clear();
    c.nro_comprobante = "cambiado";
    c.motivo_anulacion = " ";
    const Compra confirmada = compras.guardar(c);
    EXPECT_EQ(confirmada.items.size(), 2u);
    EXPECT_EQ(confirmada.nro_comprobante, "0001-00001235");
    igual_a_lo_leido(confirmada, compras.obtener_por_id(*c.id));
}

TEST_F(RegistroGuardadoTest, PromocionesConSusCondicionesYAplicaciones) {
    SqlPromocionRepository promociones(*ctx);
    const int64_t producto = pruebas::insertar_producto(*ctx, "Yerba");
    const int64_t otro = pruebas::insertar_producto(*ctx, "Azúcar");
    const int64_t cliente = pruebas::insertar_cliente(*ctx);
    const int64_t forma = pruebas::insertar_forma_pago(*ctx);
    Promocion p;
    p.nombre = "2x1 yerba";
    p.valor_descuento = Decimal("12.3456");
    p.fecha_desde = 2024y / 3 / 1;
    p.fecha_hasta = 2024y / 3 / 31;
    p.descripcion = " ";
    p.cantidad_minima = Decimal("2.00001");
    p.hora_desde = 9h + 30min;
    // Seconds and 250 microseconds are included, unlike the start time, so a time stored only to
    // the minute or second would not match.
    p.hora_hasta = 18h + 15min + 1s + 250us;
    p.redondeo_modo = ModoRedondeo::ABAJO;
    p.redondeo_a = Decimal("0.555");
    p.prioridad = 3;
    // Days and product ids are given out of order, since the returned lists must follow the order
    // a read gives rather than that of the argument.
    p.dias_semana = {5, 1, 3};
    p.rubros_ids = {pruebas::insertar_rubro(*ctx)};
    p.productos_incluidos_ids = {otro, producto};
    p.clientes_ids = {cliente};
    p.formas_pago_ids = {forma};
    p = promociones.guardar(p);
    igual_a_lo_leido(p, promociones.obtener_por_id(*p.id));
    // One product moves from the included to the excluded list, so the edit has to remove a stored
    // condition as well as add one.
    p.productos_incluidos_ids = {producto};
    p.productos_excluidos_ids = {otro};
    // Three optional fields go from a value to null in one edit, while redondeo_a keeps its value
    // although its mode is cleared.
    p.hora_desde = std::nullopt;
    p.redondeo_modo = std::nullopt;
    p.cantidad_minima = std::nullopt;
    {
        const auto guardado = promociones.guardar(p);
        igual_a_lo_leido(guardado, promociones.obtener_por_id(*p.id));
    }

    SqlPromocionAplicacionRepository aplicaciones(*ctx);
    // The application refers to a sale and to the promotion saved above, so both rows must exist
    // before it is registered.
    const int64_t venta = pruebas::insertar_venta(*ctx, usuario);
    PromocionAplicacion a;
    a.venta_id = venta;
    a.promocion_id = *p.id;
    a.nombre_promocion = p.nombre;
    a.valor_descuento = Decimal("12.3456");
    a.monto_base = Decimal("1000.005");
    a.monto_descuento = Decimal("123.4567");
    a.usuario_id = usuario;
    a.fecha = ctx->ahora_utc();
    a.supervisor_usuario_id = otro_usuario;
    a.motivo = "";
    const auto guardada = aplicaciones.registrar(a);
    igual_a_lo_leido(guardada, std::optional(del_id(aplicaciones.listar_por_venta(venta), guardada.id,
                                                    [](const PromocionAplicacion& x) { return x.id; })));
}

TEST_F(RegistroGuardadoTest, CuentaCorrienteCobranzasEHistorialDePrecios) {
    const int64_t cliente = pruebas::insertar_cliente(*ctx);
    const int64_t forma = pruebas::insertar_forma_pago(*ctx);
    const int64_t venta = pruebas::insertar_venta(*ctx, usuario);

    SqlCuentaCorrienteRepository cuenta(*ctx);
    // Fields not named here, such as the id, keep their defaults, and the amount has a third
    // decimal, so the returned movement cannot simply be the argument.
    MovimientoCuentaCorriente m{.cliente_id = cliente, .monto = Dinero(Decimal("99.999")), .concepto = "Venta",
                                .usuario_id = usuario, .venta_id = venta};
    const auto movimiento = cuenta.registrar(m);
    igual_a_lo_leido(movimiento, std::optional(del_id(cuenta.listar_movimientos(cliente), movimiento.id,
                                                      [](const MovimientoCuentaCorriente& x) { return x.id; })));

    SqlCobranzaRepository cobranzas(*ctx);
    // The number is passed as 0 and assigned by the repository: the check below expects it to
    // equal the id of the new row.
    Cobranza c{.numero = 0, .cliente_id = cliente, .usuario_id = usuario};
    // Both payments use the same payment method, so they can be told apart only by amount,
    // reference and id.
    c.pagos = {LineaPagoCobranza{.forma_pago_id = forma, .monto = Dinero(Decimal("60.004")), .referencia = " "},
               LineaPagoCobranza{.forma_pago_id = forma, .monto = Dinero(Decimal("40")), .referencia = "T-1"}};
    c.aplicaciones = {AplicacionCobranza{.venta_id = venta, .monto = Dinero(Decimal("99.995"))}};
    const Cobranza cobrada = cobranzas.registrar(c);
    EXPECT_EQ(cobrada.numero, *cobrada.id);
    igual_a_lo_leido(cobrada, std::optional(cobranzas.leer(*cobrada.id)));

    SqlHistorialPrecioRepository historial(*ctx);
    const int64_t producto = pruebas::insertar_producto(*ctx, "Yerba");
    // One batch name is real and the other blank, because the two are read back in different ways.
    for (const auto& lote : {std::optional<std::string>("L-1"), std::optional<std::string>(" ")}) {
        const auto h = historial.registrar(producto, TipoHistorialPrecio::COSTO, Decimal("100.005"),
                                           Decimal("0.001"), OrigenHistorialPrecio::MASIVO, usuario, lote);
        if (lote == "L-1") {
            // Only one pass of the loop writes batch L-1, so the first entry is the row just
            // saved. An empty list would make at(0) throw and fail the test.
            igual_a_lo_leido(h, std::optional(historial.listar_por_lote("L-1").at(0)));
        } else {
            // A blank batch comes back as null, which leaves no batch to look the row up by, so
            // two fields are checked directly. The equal dates rely on the fixture's fixed clock.
            EXPECT_EQ(h.lote_id, std::nullopt);
            EXPECT_EQ(h.fecha, ctx->ahora_utc());
        }
    }
}

TEST_F(RegistroGuardadoTest, ComandasFacturasYArqueo) {
    SqlComanderaRepository comanderas(*ctx);
    SqlComandaRepository comandas(*ctx);
    const int64_t comandera = *comanderas.guardar(pruebas::comandera_nueva("1", "Cocina")).id;
    const int64_t venta = pruebas::insertar_venta(*ctx, usuario);
    const int64_t producto = pruebas::insertar_producto(*ctx, "Milanesa");
    Comanda c{.venta_id = venta, .numero = 1, .comandera_id = comandera, .usuario_id = usuario, .mesa_numero = 4,
              .creada_en = ctx->ahora_utc(), .reintentos = 2};
    // One item refers to a product and one has only a name, so both a filled and an empty
    // producto_id are compared, along with a blank note and a real one.
    c.items = {ComandaDetalle{.producto_nombre = "Milanesa", .cantidad = Decimal("1.00049"),
                              .producto_id = producto, .nota = " "},
               ComandaDetalle{.producto_nombre = "Sin producto", .cantidad = Decimal(2), .nota = "sin sal"}};
    c = comandas.guardar(c);
    igual_a_lo_leido(c, comandas.obtener_por_id(*c.id));
    c.estado = EstadoComanda::IMPRESA;
    // The print time is one second after creation, so swapping the two times would be noticed.
    c.impresa_en = ctx->ahora_utc() + 1s;
    // Removing the first item rather than the last leaves "Sin producto" at the front, so the
    // rewritten list is checked for content and not just for length.
    c.items.erase(c.items.begin());
    {
        const auto guardado = comandas.guardar(c);
        igual_a_lo_leido(guardado, comandas.obtener_por_id(*c.id));
    }

    SqlFacturaRepository facturas(*ctx);
    Factura f{.venta_id = venta, .punto_venta = 3, .numero = 17, .modo = ModoAutorizacion::CAE, .cae = " "};
    f = facturas.guardar(f);
    igual_a_lo_leido(f, facturas.obtener_por_venta_id(venta));
    // The changes are made on a copy, which keeps the id and so saves over the same invoice.
    Factura cambio = f;
    cambio.numero = 99;  // never rewritten: the stored number comes back
    cambio.autorizar_con_cae("12345678901234", 2024y / 3 / 25);
    const Factura autorizada = facturas.guardar(cambio);
    EXPECT_EQ(autorizada.numero, 17);
    igual_a_lo_leido(autorizada, facturas.obtener_por_venta_id(venta));

    SqlArqueoDetalleRepository arqueo(*ctx);
    const int64_t caja = pruebas::insertar_fila(
        *ctx, "INSERT INTO cajas (usuario_apertura_id, monto_inicial) VALUES (" + std::to_string(usuario) + ", 0)");
    const int64_t billete = pruebas::insertar_fila(
        *ctx, "INSERT INTO denominaciones (valor, tipo, orden_visualizacion) VALUES (1000, 'billete', 1)");
    // Three notes of 1000 make 3000; the subtotal carries an extra 0.004, finer than a cent, to
    // compare the stored scale.
    const auto detalle = arqueo.registrar(
        DetalleArqueo{.caja_id = caja, .denominacion_id = billete, .cantidad = 3, .subtotal = Dinero(Decimal("3000.004"))});
    igual_a_lo_leido(detalle, std::optional(arqueo.listar_por_caja(caja).at(0)));
}

TEST_F(RegistroGuardadoTest, MozosSesionesAuditoriaYCopias) {
    Argon2PasswordHasher hasher;
    SqlMozoRepository mozos(*ctx, hasher);
    // The hash is only stored and compared as text in this test; no code is verified against it.
    Mozo m = mozos.guardar(Mozo{.nombre = "Luis", .codigo_hash = "$argon2id$v=19$guardado"});
    igual_a_lo_leido(m, mozos.obtener_por_id(*m.id));
    // An inactive waiter must still be found by id, or the read after this save would come back
    // empty.
    m.activo = false;
    {
        const auto guardado = mozos.guardar(m);
        igual_a_lo_leido(guardado, mozos.obtener_por_id(*m.id));
    }

    SqlMozoSesionRepository sesiones(*ctx);
    const std::string token = sha256_hex("token");
    // The session is created with the hash of the token, and the same hash is the key for reading
    // it back. Its expiry is 16 hours after the fixture's clock.
    const auto sesion = sesiones.crear(*m.id, "Moto G", token, ctx->ahora_utc() + 16h);
    igual_a_lo_leido(sesion, sesiones.obtener_por_token_hash(token));

    SqlAuditoriaRepository auditoria(*ctx);
    SqlBackupRepository copias(*ctx);
    for (const auto& detalle : {std::optional<DetalleAuditoria>(), std::optional(DetalleAuditoria{{"motivo", "x"}})}) {
        const auto r = auditoria.registrar(usuario, "anular", "venta", 7, detalle);
        // The window of one hour on each side includes the fixed time of the entry. On the second
        // pass two entries share action, entity and time, so only the id singles out the right
        // one.
        igual_a_lo_leido(r, std::optional(del_id(auditoria.listar_por_accion("anular", ctx->ahora_utc() - 1h,
                                                                             ctx->ahora_utc() + 1h),
                                                 r.id, [](const RegistroAuditoria& x) { return x.id; })));
    }
    for (const auto& error : {std::optional<std::string>(" "), std::optional<std::string>("disco lleno")}) {
        // Only the log entry is under test: no file is created at this path, and the size is just
        // a number to compare.
        const auto b = copias.registrar("/tmp/copia.db", 1234, "manual", "error", error);
        // Both entries are written at the same fixed time, so their place in a listing by date
        // says nothing and the row is picked by id.
        igual_a_lo_leido(b, std::optional(del_id(copias.listar_recientes(), b.id,
                                                 [](const BackupLogEntry& x) { return x.id; })));
    }
}

}  // namespace
}  // namespace varnel
