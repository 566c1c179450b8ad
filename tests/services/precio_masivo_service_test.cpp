/*
 * Checks mass price changes in two layers. The pure preview calculation runs over a table of
 * prices with no data base; the service is then tested on a small catalogue for choosing products,
 * applying a batch and undoing it on failure. An applied batch ties together product prices,
 * history rows and an audit record through one batch id, and the tests read all three back. An
 * audit repository that can be told to fail stands between the service and the real one, to break
 * a batch on purpose.
 */
#include "services/precio_masivo_service.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

#include "domain/exceptions/errores.h"
#include "infrastructure/repositories/sql_compra_repository.h"
#include "infrastructure/repositories/sql_proveedor_repository.h"
#include "services/servicios_catalogo_fixture.h"
#include "support/reloj_controlable.h"

namespace varnel {
namespace {

using namespace std::chrono;

// The audit log of the unit under test, failing on demand.
class AuditoriaQueFalla final : public IAuditoriaRepository {
public:
    // Keeps a reference, so the wrapped repository has to outlive this object.
    explicit AuditoriaQueFalla(IAuditoriaRepository& real) : real_(real) {}
    RegistroAuditoria registrar(int64_t usuario_id, const std::string& accion, const std::string& entidad,
                                int64_t entidad_id, const std::optional<DetalleAuditoria>& detalle) override {
        // Throws before delegating, so a failed call leaves no audit row of its own.
        if (fallar) throw std::runtime_error("disco lleno");
        return real_.registrar(usuario_id, accion, entidad, entidad_id, detalle);
    }
    std::vector<RegistroAuditoria> listar_por_accion(const std::string& accion, InstanteUtc desde,
                                                     InstanteUtc hasta) override {
        return real_.listar_por_accion(accion, desde, hasta);
    }
    bool fallar = false;

private:
    IAuditoriaRepository& real_;
};

// Adds to the catalogue fixture a mass price service, its clock and a user who may run it.
class PrecioMasivoServiceTest : public pruebas::ServiciosCatalogoTest {
protected:
    PrecioMasivoServiceTest() {
        using namespace permisos;
        // The role has two permissions, viewing products and changing prices in mass, so the tests
        // that use this user show that these are enough.
        masivo = agregar_usuario("masivo", agregar_rol("Precios", {PRODUCTOS_VER, PRODUCTOS_MODIFICAR_PRECIOS_MASIVO}).id);
    }

    // Saves and commits a product with the given prices and optional links. The commit lets
    // helpers that open another context see it, and leaves no transaction open before the service
    // starts its own.
    Producto guardar(const std::string& codigo, const std::string& nombre, const char* costo, const char* venta,
                     std::optional<int64_t> rubro = std::nullopt, std::optional<int64_t> marca = std::nullopt,
                     std::optional<int64_t> prov = std::nullopt, bool activo = true) {
        Producto p = pruebas::producto_nuevo(codigo, nombre);
        p.precio_costo = Dinero(costo);
        p.precio_venta = Dinero(venta);
        p.rubro_id = rubro;
        p.marca_id = marca;
        p.proveedor_id = prov;
        p.activo = activo;
        // A stock other than zero makes an unwanted write to it visible: the batch test moves it
        // from 7 to 10 and expects 10 at the end.
        p.stock_actual = Decimal(7);
        Producto g = productos.guardar(p);
        ctx->commit();
        return g;
    }

    // Keeps the order given by the service, so comparing with a list checks the sorting as well as
    // the selection.
    std::vector<std::string> codigos(const FiltrosPrecio& f) {
        std::vector<std::string> r;
        for (const Producto& p : service.listar_candidatos(masivo, f)) r.push_back(p.codigo_interno);
        return r;
    }

    // For queries that return a single number, such as COUNT(*), which yield one row even when
    // nothing matches.
    int contar(const std::string& sql) {
        auto otro = base.contexto();
        auto s = otro->preparar(sql);
        s.siguiente();
        return static_cast<int>(s.entero(0));
    }

    // The newest batch record, or an empty text if there is none. A batch covers many products, so
    // its record has entity id 0 and not a product's id.
    std::string auditoria_masiva() {
        auto otro = base.contexto();
        auto s = otro->preparar("SELECT detalle_json FROM auditoria WHERE accion = 'modificacion_masiva_precios' "
                                "AND entidad = 'producto' AND entidad_id = 0 ORDER BY id DESC");
        return s.siguiente() ? s.texto(0) : "";
    }

    // Members are built in the order they are declared. The repositories, the failing audit and
    // the clock are handed to the service, so they must stay above it.
    pruebas::RelojControlable reloj{sys_days{2024y / 3 / 15} + 12h};
    SqlCompraRepository compras{*ctx};
    SqlProveedorRepository proveedores{*ctx};
    AuditoriaQueFalla auditoria_falla{auditoria};
    PrecioMasivoService service{productos, compras, historial, autorizador, uow, auditoria_falla, rubros,
                                nullptr, nullptr, &reloj};
    Usuario masivo;
};

// Builds a change with no rounding or ending set; tests that need those adjust the result.
ModificacionPrecio mod(QuePrecio que, MetodoCambio metodo, const char* valor,
                       SentidoCambio sentido = SentidoCambio::AUMENTAR) {
    ModificacionPrecio m;
    m.que_precio = que;
    m.metodo = metodo;
    m.valor = Decimal(valor);
    m.sentido = sentido;
    return m;
}

TEST(CalcularPreview, TablaDeMetodosSentidosRedondeoYTerminacion) {
    using enum MetodoCambio;
    using enum QuePrecio;
    const auto dis = SentidoCambio::DISMINUIR;
    struct Caso {
        const char* costo;
        const char* venta;
        ModificacionPrecio m;
        const char* venta_nueva;
        // Empty means that the preview proposes no cost at all, which is different from proposing
        // the current one.
        std::optional<const char*> costo_nuevo;
    };
    // Rounding and ending are independent. With a null multiple, rounding stays off and the ending
    // still applies: 1234.17 ending in 9 gives 1239.00. With multiple 10 and ending 99, rounding
    // comes first: 1234.17 becomes 1230, then 1230.99.
    auto redondeo = [](ModificacionPrecio m, const char* multiplo, ModoRedondeo modo, Terminacion t) {
        m.aplicar_redondeo = multiplo != nullptr;
        if (multiplo) m.redondeo_multiplo = Decimal(multiplo);
        m.redondeo_modo = modo;
        m.terminacion = t;
        return m;
    };
    // The sign of the value combines with the direction: -10 percent downwards is a rise, 100 to
    // 110. Results below zero stop at zero: 100 less 150 percent would be -50 and gives 0.00.
    // Margin and final price ignore the direction: 50 over a cost of 80 is 120 even when set to
    // decrease. When both prices change by margin, each starts from the old cost: 100 with 30
    // gives 130 and 130, where a sale price built on the new cost would be 169. A percentage of a
    // zero price stays zero.
    const Caso casos[] = {
        {"80", "100", mod(VENTA, PORCENTAJE, "10"), "110.00", std::nullopt},
        {"80", "100", mod(VENTA, PORCENTAJE, "0"), "100.00", std::nullopt},
        {"80", "100", mod(VENTA, PORCENTAJE, "-10"), "90.00", std::nullopt},
        {"80", "100", mod(VENTA, PORCENTAJE, "-10", dis), "110.00", std::nullopt},
        {"80", "100", mod(VENTA, PORCENTAJE, "150", dis), "0.00", std::nullopt},
        {"80", "99.99", mod(VENTA, PORCENTAJE, "12.5"), "112.49", std::nullopt},  // 112.48875 half up
        {"80", "100", mod(VENTA, MONTO_FIJO, "25.5"), "125.50", std::nullopt},
        {"80", "100", mod(VENTA, MONTO_FIJO, "250", dis), "0.00", std::nullopt},
        {"80", "100", mod(VENTA, MARGEN_SOBRE_COSTO, "50", dis), "120.00", std::nullopt},
        {"0", "100", mod(VENTA, MARGEN_SOBRE_COSTO, "50"), "0.00", std::nullopt},
        {"80", "100", mod(VENTA, PRECIO_FINAL_FIJO, "0"), "0.00", std::nullopt},
        {"80", "100", mod(VENTA, PRECIO_FINAL_FIJO, "-5", dis), "0.00", std::nullopt},
        {"80", "100", mod(COSTO, PORCENTAJE, "10"), "100.00", "88.00"},
        {"100", "150", mod(AMBOS, MARGEN_SOBRE_COSTO, "30"), "130.00", "130.00"},
        {"100", "150", mod(AMBOS, PRECIO_FINAL_FIJO, "99"), "99.00", "99.00"},
        {"100", "0", mod(AMBOS, PORCENTAJE, "10"), "0.00", "110.00"},
        {"80", "1234.17", redondeo(mod(VENTA, PORCENTAJE, "0"), "10", ModoRedondeo::MAS_CERCANO, Terminacion::NINGUNA),
         "1230.00", std::nullopt},
        {"80", "1234.17",
         redondeo(mod(VENTA, PORCENTAJE, "0"), "10", ModoRedondeo::MAS_CERCANO, Terminacion::TERMINA_99), "1230.99",
         std::nullopt},
        {"80", "1234.17", redondeo(mod(VENTA, PORCENTAJE, "0"), nullptr, ModoRedondeo::MAS_CERCANO, Terminacion::TERMINA_9),
         "1239.00", std::nullopt},
        {"80", "1234.17", redondeo(mod(VENTA, PORCENTAJE, "0"), "100", ModoRedondeo::ARRIBA, Terminacion::NINGUNA),
         "1300.00", std::nullopt},
    };
    for (const Caso& c : casos) {
        Producto p = pruebas::producto_nuevo("1", "Yerba");
        p.precio_costo = Dinero(c.costo);
        p.precio_venta = Dinero(c.venta);
        const VistaPreviaPrecio v = calcular_preview(p, c.m);
        // Labels the failure with the input, since the cases share the same assertions.
        const std::string caso = std::string(c.costo) + "/" + c.venta + " " + to_string(c.m.metodo) + " " +
                                 c.m.valor.to_string();
        EXPECT_EQ(v.precio_venta_nuevo.to_string(), c.venta_nueva) << caso;
        EXPECT_EQ(v.precio_venta_actual, Decimal(c.venta)) << caso;
        // Stops the test here on a mismatch, so the cost read below is known to be present.
        ASSERT_EQ(v.precio_costo_nuevo.has_value(), c.costo_nuevo.has_value()) << caso;
        if (c.costo_nuevo) {
            EXPECT_EQ(v.precio_costo_nuevo->to_string(), *c.costo_nuevo) << caso;
        }
    }
    Producto p = pruebas::producto_nuevo("1", "Yerba");
    EXPECT_FALSE(calcular_preview(p, mod(VENTA, PORCENTAJE, "0")).hay_cambio());
    // A change of cost counts as a change even though the sale price stays the same.
    EXPECT_TRUE(calcular_preview(p, mod(COSTO, MONTO_FIJO, "1")).hay_cambio());
    // Rounding to a multiple of zero has no meaning, so it is refused with a data error before any
    // price comes out.
    ModificacionPrecio sin_multiplo = mod(VENTA, PORCENTAJE, "1");
    sin_multiplo.aplicar_redondeo = true;
    sin_multiplo.redondeo_multiplo = Decimal(0);
    EXPECT_THROW(calcular_preview(p, sin_multiplo), DatosInvalidosError);
}

TEST_F(PrecioMasivoServiceTest, SeleccionEnOrdenSobreUnCatalogoChico) {
    // Almacén has two children, Fideos and the deactivated Baja. A family search must go down into
    // the first and skip the second.
    const Rubro almacen = catalogo.crear_rubro(admin, "Almacén");
    const Rubro fideos = catalogo.crear_rubro(admin, "Fideos", almacen.id);
    const Rubro baja = catalogo.crear_rubro(admin, "Baja", almacen.id);
    catalogo.dar_de_baja_rubro(admin, *baja.id);
    const Rubro bebidas = catalogo.crear_rubro(admin, "Bebidas");
    const Marca arcor = catalogo.crear_marca(admin, "Arcor");
    Proveedor sur_p;
    sur_p.razon_social = "Sur";
    const Proveedor sur = proveedores.guardar(sur_p);
    ctx->commit();

    // These are the first products saved, so codes 1 and 2 match ids 1 and 2, by which the
    // purchases below look them up.
    guardar("1", "Yerba Mate", "10", "20", almacen.id, arcor.id, sur.id);
    guardar("2", "Tallarines", "10", "20", fideos.id, std::nullopt, sur.id);
    // Its category is deactivated but the product is active: the family search misses it, while
    // the brand search and the one for everything find it.
    guardar("3", "Mostacholes", "10", "20", baja.id, arcor.id);
    Producto cola = guardar("4", "Cola Ñandú", "10", "20", bebidas.id, arcor.id);
    // The helper has no parameter for a second barcode, so it is added by saving the product
    // again.
    cola.codigo_barras_2 = "7790001";
    productos.guardar(cola);
    ctx->commit();
    // The inactive product. It shares category and words with product 1, so a search that forgot
    // the active check would return it.
    guardar("5", "Yerba Suave", "10", "20", almacen.id, std::nullopt, std::nullopt, false);
    // No category, brand or supplier, so it is reached just by searches that need none of them. It
    // is also the product with a cost change in its history.
    const Producto agua = guardar("6", "Agua mate", "10", "20");

    // A purchase confirmed yesterday (kept for 1 day) and one two days ago (not kept).
    auto compra = [&](const Producto& p, year_month_day fecha) {
        Compra c;
        c.proveedor_id = *sur.id;
        c.tipo_comprobante = "Factura A";
        // Uses the day as the receipt number, which keeps the two purchases from the same supplier
        // distinct.
        c.nro_comprobante = std::to_string(int(unsigned(fecha.day())));
        c.usuario_id = *admin.id;
        c.fecha = fecha;
        c.estado = EstadoCompra::CONFIRMADA;
        c.items.push_back(CompraDetalle{p, Decimal(1), Dinero("10"), std::nullopt, std::nullopt});
        compras.guardar(c);
        ctx->commit();
    };
    compra(*productos.obtener_por_id(1), 2024y / 3 / 14);
    compra(*productos.obtener_por_id(2), 2024y / 3 / 13);
    historial.registrar(*agua.id, TipoHistorialPrecio::COSTO, Decimal(9), Decimal(10), OrigenHistorialPrecio::MANUAL,
                        *admin.id);
    ctx->commit();

    using V = std::vector<std::string>;
    auto f = [](TipoAplicacion tipo, std::vector<int64_t> ids = {}) {
        FiltrosPrecio r;
        r.tipo_aplicacion = tipo;
        r.objetivo_ids = std::move(ids);
        return r;
    };
    // Both conditions must hold. Product 2 is in the family but has no brand, and 3 has the brand
    // but sits in the deactivated category, which leaves 1 and 4.
    FiltrosPrecio con_marca = f(TipoAplicacion::FAMILIA, {*almacen.id, *bebidas.id});
    con_marca.marca_id = arcor.id;
    // With everything selected the category id is ignored, or the drinks would be the result. The
    // supplier still narrows the list, to 1 and 2.
    FiltrosPrecio con_proveedor = f(TipoAplicacion::TODOS, {*bebidas.id});
    con_proveedor.proveedor_id = sur.id;
    FiltrosPrecio recientes = f(TipoAplicacion::TODOS);
    recientes.solo_con_compras_recientes = true;
    recientes.dias_compras_recientes = 1;
    FiltrosPrecio recientes_3 = recientes;
    recientes_3.dias_compras_recientes = 3;
    FiltrosPrecio costo = f(TipoAplicacion::TODOS);
    costo.con_cambio_costo = true;
    // The clock of the unit stays in 2024, the history row is of today: a window long enough.
    costo.dias_cambio_costo = 3650 * 10;
    // The two windows are combined with "and": purchases give 1 and 2, the cost change gives 6,
    // and no product is in both.
    FiltrosPrecio ambos = recientes_3;
    ambos.con_cambio_costo = true;
    ambos.dias_cambio_costo = 3650 * 10;
    // The text is trimmed, compared without regard to case and looked for as one piece, so "yerba
    // mate x" finds nothing though two of its words match. A fragment is enough: "0001" is found
    // inside the barcode 7790001.
    auto buscar = [&](const char* texto) {
        FiltrosPrecio r;
        r.busqueda = texto;
        return r;
    };
    struct Caso {
        const char* nombre;
        FiltrosPrecio filtros;
        V esperados;
    };
    const Caso casos[] = {
        {"todos", f(TipoAplicacion::TODOS), V{"1", "2", "3", "4", "6"}},
        {"familia con hijos activos", f(TipoAplicacion::FAMILIA, {*almacen.id}), V{"1", "2"}},
        {"rubro sin hijos", f(TipoAplicacion::RUBRO, {*almacen.id}), V{"1"}},
        {"marca", f(TipoAplicacion::MARCA, {*arcor.id}), V{"1", "3", "4"}},
        {"proveedor", f(TipoAplicacion::PROVEEDOR, {*sur.id}), V{"1", "2"}},
        {"familia y marca", con_marca, V{"1", "4"}},
        {"todos ignora los ids, proveedor", con_proveedor, V{"1", "2"}},
        {"compras de ayer con 1 dia", recientes, V{"1"}},
        {"compras con 3 dias", recientes_3, V{"1", "2"}},
        {"cambio de costo", costo, V{"6"}},
        {"ambas ventanas", ambos, V{}},
        {"texto en una pieza", buscar("  YERBA MATE "), V{"1"}},
        {"palabras separadas no", buscar("yerba mate x"), V{}},
        {"codigo de barras 2", buscar("0001"), V{"4"}},
        {"acentos solo a si mismos", buscar("ñandú"), V{"4"}},
        {"sin acento no encuentra", buscar("nandu"), V{}},
        {"mate en nombre", buscar("mate"), V{"1", "6"}},
    };
    // The cases only read, so they can share one catalogue and run in any order.
    for (const Caso& c : casos) EXPECT_EQ(codigos(c.filtros), c.esperados) << c.nombre;

    struct Rechazo {
        FiltrosPrecio filtros;
        const char* mensaje;
    };
    FiltrosPrecio dias_compras = recientes;
    dias_compras.dias_compras_recientes = 0;
    FiltrosPrecio dias_costo = costo;
    dias_costo.dias_cambio_costo = 0;
    // Choosing by brand needs at least one id, and a window must cover at least one day. Listing
    // and applying must refuse these with the same message, so a selection that cannot be listed
    // cannot be applied either.
    const Rechazo rechazos[] = {
        {f(TipoAplicacion::MARCA), "Elegí al menos un valor para 'Aplicar a'"},
        {dias_compras, "Los días de compras recientes deben ser al menos 1"},
        {dias_costo, "Los días de cambio de costo deben ser al menos 1"},
    };
    for (const Rechazo& r : rechazos) {
        EXPECT_EQ(test::mensaje_de<DatosInvalidosError>([&] { service.listar_candidatos(masivo, r.filtros); }),
                  r.mensaje);
        EXPECT_EQ(test::mensaje_de<DatosInvalidosError>(
                      [&] { service.aplicar(masivo, r.filtros, mod(QuePrecio::VENTA, MetodoCambio::PORCENTAJE, "5")); }),
                  r.mensaje);
    }
    // Empty arguments are enough, because the permission is refused whatever they contain.
    EXPECT_EQ(test::mensaje_de<PermisoDenegadoError>([&] { service.previsualizar(cajero, {}, {}); }),
              "Tu usuario no tiene permiso para modificar precios de productos de forma masiva.");
}

TEST_F(PrecioMasivoServiceTest, AplicarEscribeUnLoteConHistorialAuditoriaYSinTocarElStock) {
    const Producto a = guardar("1", "Yerba", "100", "150");
    // Ten percent of zero is zero, so this product is a candidate that does not change. It is left
    // out of the count and gets no history.
    const Producto b = guardar("2", "Sal", "0", "0");
    const Producto c = guardar("3", "Arroz", "50", "80");
    // The stock moves elsewhere after the candidates are read: the batch never writes it.
    productos.mover_stock(*a.id, Decimal(3));
    ctx->commit();

    ModificacionPrecio m = mod(QuePrecio::AMBOS, MetodoCambio::PORCENTAJE, "10");
    const ResultadoAplicacion r = service.aplicar(masivo, {}, m);
    EXPECT_TRUE(std::regex_match(r.lote_id, std::regex("[0-9a-f]{32}")));
    // The id has the form of a version 4 UUID without dashes: 32 hexadecimal digits, with the
    // version at index 12.
    EXPECT_EQ(r.lote_id[12], '4');
    EXPECT_EQ(r.cantidad_afectados, 2);
    ASSERT_EQ(r.detalle.size(), 2u);
    EXPECT_EQ(r.detalle[0].producto_id, *a.id);
    EXPECT_EQ(r.detalle[1].producto_id, *c.id);
    EXPECT_FALSE(ctx->en_transaccion());
    EXPECT_EQ(stock_de(*a.id), Decimal(10));
    // 150 plus 10 percent is 165, and the cost goes from 100 to 110.
    EXPECT_EQ(productos.obtener_por_id(*a.id)->precio_venta, Dinero("165"));
    EXPECT_EQ(productos.obtener_por_id(*a.id)->precio_costo, Dinero("110"));
    EXPECT_EQ(productos.obtener_por_id(*b.id)->precio_venta, Dinero("0"));

    const auto filas = service.detalle_lote(masivo, r.lote_id);
    // Two products changed in both prices give four rows, the sale row before the cost row of the
    // same product.
    ASSERT_EQ(filas.size(), 4u);
    EXPECT_EQ(filas[0].tipo, TipoHistorialPrecio::VENTA);
    EXPECT_EQ(filas[1].tipo, TipoHistorialPrecio::COSTO);
    EXPECT_EQ(filas[0].precio_anterior, Decimal(150));
    EXPECT_EQ(filas[0].precio_nuevo, Decimal(165));
    EXPECT_EQ(filas[1].nombre, "Yerba");
    EXPECT_EQ(contar("SELECT COUNT(*) FROM historial_precios WHERE origen = 'masivo' AND lote_id = '" + r.lote_id +
                     "' AND usuario_id = " + std::to_string(*masivo.id)),
              4);
    // Compares the whole text, so key order, spacing, nulls and default values are all fixed here.
    // A new filter or option in the record has to be added to this expectation. The value is
    // written as a text, "10", and not as a number.
    EXPECT_EQ(auditoria_masiva(),
              "{\"lote_id\": \"" + r.lote_id +
                  "\", \"filtros\": {\"tipo_aplicacion\": \"todos\", \"objetivo_ids\": [], \"marca_id\": null, "
                  "\"proveedor_id\": null, \"lista_precio_id\": null, \"solo_con_compras_recientes\": false, "
                  "\"dias_compras_recientes\": 30, \"con_cambio_costo\": false, \"dias_cambio_costo\": 30, "
                  "\"busqueda\": \"\"}, \"modificacion\": {\"que_precio\": \"ambos\", \"metodo\": \"porcentaje\", "
                  "\"sentido\": \"aumentar\", \"valor\": \"10\", \"aplicar_redondeo\": false, "
                  "\"redondeo_multiplo\": \"1\", \"redondeo_modo\": \"mas_cercano\", \"terminacion\": \"ninguna\"}, "
                  "\"cantidad_afectados\": 2}");

    // A product deactivated later keeps its code and name; the batch counts both rows.
    Producto yerba = *productos.obtener_por_id(*a.id);
    yerba.activo = false;
    productos.guardar(yerba);
    ctx->commit();
    EXPECT_EQ(service.detalle_lote(masivo, r.lote_id)[0].codigo_interno, "1");
    const auto lotes = service.listar_historial_lotes(masivo);
    ASSERT_EQ(lotes.size(), 1u);
    // Counts history rows, not products: 4 here, while the result of applying the batch said 2.
    EXPECT_EQ(lotes[0].cantidad, 4);

    // Nothing changes: no history row, still an audit record with 0.
    const ResultadoAplicacion nada = service.aplicar(masivo, {}, ModificacionPrecio{});
    EXPECT_EQ(nada.cantidad_afectados, 0);
    EXPECT_NE(nada.lote_id, r.lote_id);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM historial_precios"), 4);
    EXPECT_NE(auditoria_masiva().find("\"cantidad_afectados\": 0}"), std::string::npos);
    // The empty batch got its own id, but it has no history rows and so does not appear among the
    // batches.
    EXPECT_EQ(service.listar_historial_lotes(masivo).size(), 1u);
}

TEST_F(PrecioMasivoServiceTest, UnFalloDejaElLoteSinNingunaFila) {
    guardar("1", "Yerba", "100", "150");
    // Priced so that both failures can be provoked: adding 1 still fits under the maximum of
    // 9,999,999,999.99, while doubling gives 19,999,998,000 and does not.
    guardar("2", "Caviar", "100", "9999999000");
    // Taken before either failure. Comparing the three tables together shows that no part of a
    // batch stays behind.
    const auto antes = filas_confirmadas({"productos", "historial_precios", "auditoria"});

    auditoria_falla.fallar = true;
    // The prices themselves are valid here, so the error comes from the audit and reaches the
    // caller unchanged. What the batch had written by then must be rolled back.
    EXPECT_THROW(service.aplicar(masivo, {}, mod(QuePrecio::VENTA, MetodoCambio::MONTO_FIJO, "1")),
                 std::runtime_error);
    EXPECT_EQ(filas_confirmadas({"productos", "historial_precios", "auditoria"}), antes);
    EXPECT_FALSE(ctx->en_transaccion());
    auditoria_falla.fallar = false;

    // Past the money columns: refused naming the product, nothing written.
    EXPECT_EQ(test::mensaje_de<DatosInvalidosError>(
                  [&] { service.aplicar(masivo, {}, mod(QuePrecio::VENTA, MetodoCambio::PORCENTAJE, "100")); }),
              "El nuevo precio de Caviar (2) supera el máximo de $ 9.999.999.999,99");
    // Yerba would have fitted, at 300, but one product past the limit refuses the whole batch.
    EXPECT_EQ(filas_confirmadas({"productos", "historial_precios", "auditoria"}), antes);
    EXPECT_EQ(test::mensaje_de<PermisoDenegadoError>([&] { service.aplicar(editor, {}, {}); }),
              "Tu usuario no tiene permiso para modificar precios de productos de forma masiva.");
    EXPECT_EQ(filas_confirmadas({"productos", "historial_precios", "auditoria"}), antes);
}

}  // namespace
}  // namespace varnel
