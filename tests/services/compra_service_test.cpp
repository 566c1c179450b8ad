/*
 * Checks the voucher and VAT tables of purchases, then the life of a purchase from draft to
 * confirmed to annulled. The fixture adds two users, one able to annul and one not, and a
 * supplier, then builds the service over the repositories of one shared context. Drafts come from
 * `datos` with lines from `linea` and `concepto`; confirming a draft moves stock, and annulling
 * takes the same quantities back. Refusals go through `rechazo_compra`, which compares committed
 * rows. Fixture data is committed because some checks read through a second context.
 */
#include "services/compra_service.h"

#include <chrono>
#include <string>
#include <vector>

#include "infrastructure/repositories/sql_compra_repository.h"
#include "infrastructure/repositories/sql_proveedor_repository.h"
#include "servicios_catalogo_fixture.h"
#include "support/rechazo_sin_cambios.h"

namespace varnel::pruebas {
namespace {

using namespace std::chrono;
using Tipo = TipoMovimientoStock;

TEST(TiposComprobante, TablaDeCondicionTipoEIvaSugerido) {
    struct Caso {
        const char* condicion;
        const char* tipo_proveedor;
        std::vector<std::string> tipos;
    };
    // The vectors are compared element by element, so the order of the suggestions is part of the
    // rule. A supplier of "servicios" gets the same list without "Remito", and the match is case
    // sensitive.
    const Caso casos[] = {
        {"responsable_inscripto", "productos",
         {"Factura A", "Factura B", "Nota de crédito A", "Nota de débito A", "Remito", "Otro"}},
        {"responsable_inscripto", "servicios", {"Factura A", "Factura B", "Nota de crédito A", "Nota de débito A", "Otro"}},
        {"monotributista", "productos", {"Factura C", "Factura A", "Nota de crédito C", "Remito", "Otro"}},
        {"exento", "servicios", {"Factura B", "Factura C", "Otro"}},
        {"consumidor_final", "productos", {"Ticket", "Factura C", "Remito", "Otro"}},
        {"no_categorizado", "productos", {"Factura B", "Factura C", "Remito", "Otro"}},
        {"exento", "Servicios", {"Factura B", "Factura C", "Remito", "Otro"}},  // only exactly "servicios"
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.condicion) + " " + c.tipo_proveedor);
        EXPECT_EQ(tipos_comprobante(c.condicion, c.tipo_proveedor), c.tipos);
    }
    // The condition can also be passed as a `CondicionIva` value, and "Remito" is left out there
    // in the same way.
    EXPECT_EQ(tipos_comprobante(CondicionIva::MONOTRIBUTISTA, "servicios"),
              (std::vector<std::string>{"Factura C", "Factura A", "Nota de crédito C", "Otro"}));

    struct Iva {
        const char* tipo;
        const char* neto;
        const char* iva;
    };
    // The suggestion is 21% of the net amount, rounded to cents: 0.05 gives 0.0105, so 0.01, and
    // 10.005 gives 2.10105, so 2.10. The voucher names are matched exactly, which is why "factura
    // a" gets no VAT.
    const Iva ivas[] = {
        {"Factura A", "100", "21.00"},     {"Nota de crédito A", "900", "189.00"},
        {"Nota de débito A", "0.05", "0.01"}, {"Factura A", "0.02", "0.00"},
        {"Factura B", "100", "0"},         {"factura a", "100", "0"},
        {"Remito", "1000", "0"},           {"Factura A", "10.005", "2.10"},
    };
    for (const auto& c : ivas) {
        SCOPED_TRACE(std::string(c.tipo) + " " + c.neto);
        // The text "0" marks a voucher that does not itemise VAT. "0.00" is different: the voucher
        // does itemise it, but 21% of 0.02 is 0.0042 and rounds down to nothing.
        EXPECT_EQ(discrimina_iva(c.tipo), std::string(c.iva) != "0");
        EXPECT_EQ(iva_sugerido(c.tipo, Decimal(c.neto)).to_string(), c.iva);
    }
}

class CompraServiceTest : public ServiciosCatalogoTest {
protected:
    // The two roles differ only in `COMPRAS_ANULAR`, so a refusal for `inventario` when annulling
    // can be put down to that one permission. The commit makes users and supplier visible to other
    // contexts.
    CompraServiceTest() {
        using namespace permisos;
        comprador = agregar_usuario(
            "compras", agregar_rol("Compras", {COMPRAS_VER, COMPRAS_CREAR, COMPRAS_CONFIRMAR, COMPRAS_ANULAR}).id);
        inventario = agregar_usuario("inv", agregar_rol("Inventario", {COMPRAS_VER, COMPRAS_CREAR, COMPRAS_CONFIRMAR}).id);
        Proveedor p;
        p.razon_social = "Distribuidora";
        proveedor = proveedores.guardar(p);
        ctx->commit();
    }

    // Returns a valid purchase by value, so a test can change one field of its copy and know that
    // this field causes the result. The supplier must already be saved, since its id is
    // dereferenced.
    DatosCompra datos(std::vector<ItemCompra> items) const {
        DatosCompra d;
        d.proveedor_id = *proveedor.id;
        d.nro_comprobante = "0001-00000042";
        d.tipo_comprobante = "Factura A";
        d.fecha = year{2026} / 3 / 14;
        d.items = std::move(items);
        return d;
    }
    // A product line carries an id and no concept. The quantity is in the unit the product is
    // bought in, so for a pack it counts packs and the price is per pack.
    static ItemCompra linea(const Producto& p, const char* cantidad, const char* precio = "10") {
        return ItemCompra{p.id, Decimal(cantidad), Decimal(precio), std::nullopt};
    }
    // A service line is the opposite of a product line: no product id, a quantity of one and a
    // concept text. It adds to the total but moves no stock.
    static ItemCompra concepto(const char* concepto, const char* precio = "50") {
        return ItemCompra{std::nullopt, Decimal(1), Decimal(precio), std::string(concepto)};
    }

    // A product sold by the pack of `unidades`.
    Producto bulto(const std::string& codigo, const char* unidades, const char* stock = "0") {
        // The product is created first with its stock, then saved again with the pack data. The
        // stock is counted in single units, not in packs.
        Producto p = producto(codigo, "Caja " + codigo, stock);
        p.unidad_medida = "bulto";
        p.unidades_por_bulto = Decimal(unidades);
        Producto guardado = productos.guardar(p);
        ctx->commit();
        return guardado;
    }

    // Purchases, lines, stock, movements, audit and outbox rows as committed.
    std::string todo_confirmado() const {
        // Audit and outbox rows are included so that a refused call that left only a trace there
        // would still show as a change.
        return catalogo_confirmado() + filas_confirmadas({"compras", "compra_detalle", "auditoria", "sync_pendientes"});
    }

    // Same idea as a plain error check, but the committed rows are handed to the helper as a
    // function, so it can read them around the operation.
    template <class Error>
    std::string rechazo_compra(const std::function<void()>& operacion) {
        return rechazo_sin_cambios<Error>([this] { return todo_confirmado(); }, *ctx, operacion);
    }

    // The range runs from the default instant to the largest one, so the filter that matters is
    // the action name.
    std::vector<RegistroAuditoria> auditoria_de(const std::string& accion) {
        return auditoria.listar_por_accion(accion, InstanteUtc{}, InstanteUtc::max());
    }

    // Flattens each movement to type, quantity, purchase id and reason, in the repository's order.
    // A movement without a reference shows as #0, and one without a reason ends in a space.
    std::vector<std::string> movimientos_de(const Producto& p) {
        std::vector<std::string> r;
        for (const auto& m : movimientos.listar_por_producto(*p.id))
            r.push_back(to_string(m.tipo) + " " + m.cantidad.to_string() + " #" +
                        std::to_string(m.referencia_id.value_or(0)) + " " + m.motivo.value_or(""));
        return r;
    }

    // Outbox entries of a purchase, as committed.
    int64_t pendientes(int64_t compra_id) const {
        // A second context sees only committed rows, so an entry still inside an open transaction
        // of `ctx` would not be counted. The statement must be bound and stepped before its column
        // is read.
        auto otro = base.contexto();
        auto s = otro->preparar("SELECT count(*) FROM sync_pendientes WHERE entidad = 'compras' AND id_local = ?");
        s.vincular(1, compra_id);
        s.siguiente();
        return s.entero(0);
    }

    // The repositories take the fixture's context and must be declared before `servicio`, which is
    // built from them. Sharing one context puts their writes in the same transaction.
    SqlProveedorRepository proveedores{*ctx};
    SqlCompraRepository compras{*ctx};
    CompraService servicio{compras, productos, stock, autorizador, uow, auditoria};
    Usuario comprador;
    Usuario inventario;
    Proveedor proveedor;
};

TEST_F(CompraServiceTest, ConfirmarYAnularDevuelvenElStockExacto) {
    Producto suelto = producto("1", "Yerba", "5");
    Producto caja = bulto("2", "12", "3");
    // The draft costs 25 + 20 + 10 + 50 = 105. One product appears on two lines, and the freight
    // line has no product at all.
    const Compra borrador =
        servicio.crear(comprador, datos({linea(suelto, "2.5"), linea(caja, "2"), linea(suelto, "1"), concepto("Flete")}));
    EXPECT_EQ(borrador.estado, EstadoCompra::BORRADOR);
    EXPECT_EQ(borrador.usuario_id, *comprador.id);
    EXPECT_EQ(stock_de(*caja.id), Decimal(3));  // a draft moves nothing

    const Compra confirmada = servicio.confirmar(*borrador.id, comprador);
    // `confirmar` must close its own transaction, since the caller does not commit after it.
    EXPECT_FALSE(ctx->en_transaccion());
    EXPECT_EQ(confirmada.estado, EstadoCompra::CONFIRMADA);
    // 5 + 2.5 + 1 gives 8.5 for the loose product, and 3 + 2 packs of 12 gives 27 for the boxed
    // one.
    EXPECT_EQ(stock_de(*suelto.id), Decimal("8.5"));
    EXPECT_EQ(stock_de(*caja.id), Decimal(27));
    const std::string id = std::to_string(*borrador.id);
    // Newest first: two lines of one product give two movements.
    EXPECT_EQ(movimientos_de(suelto), (std::vector<std::string>{"compra 1.000 #" + id + " Compra 0001-00000042",
                                                                "compra 2.500 #" + id + " Compra 0001-00000042"}));

    // The pack size changes after the confirmation; the annulment takes out the 24 that came in.
    caja.unidades_por_bulto = Decimal(6);
    // With 6 units per pack, recomputing two packs would take out only 12. The annulment therefore
    // has to rely on the quantity recorded at confirmation.
    productos.guardar(caja);
    ctx->commit();
    stock.descontar_por_venta(caja, Decimal(26), std::nullopt, admin, true);  // sold in between
    ctx->commit();

    // The purchase stores the reason trimmed, while the audit entry further down keeps it exactly
    // as typed.
    const Compra anulada = servicio.anular(*borrador.id, "  Mercadería devuelta ", comprador);
    EXPECT_EQ(anulada.estado, EstadoCompra::ANULADA);
    EXPECT_EQ(anulada.motivo_anulacion, "Mercadería devuelta");
    EXPECT_EQ(stock_de(*suelto.id), Decimal(5));
    EXPECT_EQ(stock_de(*caja.id), Decimal(-23));  // 3 + 24 - 26 - 24, below zero
    EXPECT_EQ(movimientos_de(caja).front(), "anulacion_compra 24.000 #" + id + " Anulación de compra 0001-00000042");

    const auto confirmaciones = auditoria_de("confirmar_compra");
    ASSERT_EQ(confirmaciones.size(), 1u);
    EXPECT_EQ(confirmaciones[0].entidad, "compra");
    EXPECT_EQ(confirmaciones[0].entidad_id, *borrador.id);
    EXPECT_EQ(confirmaciones[0].detalle_json, R"({"nro_comprobante": "0001-00000042", "total": "$ 105,00"})");
    const auto anulaciones = auditoria_de("anular_compra");
    ASSERT_EQ(anulaciones.size(), 1u);
    EXPECT_EQ(anulaciones[0].detalle_json, R"({"motivo": "  Mercadería devuelta "})");

    // The purchase is already annulled, so a second call must not take the goods out again.
    EXPECT_EQ(rechazo_compra<ComprobanteInvalidoError>([&] { servicio.anular(*borrador.id, "otra vez", comprador); }),
              "Solo se puede anular una compra confirmada");
}

TEST_F(CompraServiceTest, UnaFallaDentroDeConfirmarNoDejaMovimientos) {
    Producto bien = producto("1", "Harina", "1");
    // This stock is at the edge of the accepted range, so adding one more unit fails. The other
    // product comes first in the purchase so that its line could already have been handled when
    // the failure occurs.
    Producto lleno = producto("2", "Azúcar", "999999999");
    const Compra c = servicio.crear(comprador, datos({linea(bien, "4"), linea(lleno, "1")}));
    const std::string mensaje =
        rechazo_compra<DatosInvalidosError>([&] { servicio.confirmar(*c.id, comprador); });
    // Only part of the message is checked. The checks below look for leftovers of the first line:
    // no movement, no audit entry and a purchase that is still a draft.
    EXPECT_NE(mensaje.find("fuera del rango admitido"), std::string::npos) << mensaje;
    EXPECT_TRUE(movimientos.listar_por_producto(*bien.id).empty());
    EXPECT_EQ(compras.obtener_por_id(*c.id)->estado, EstadoCompra::BORRADOR);
    EXPECT_TRUE(auditoria_de("confirmar_compra").empty());
}

TEST_F(CompraServiceTest, SinAfectarStockOSoloServiciosConfirmaYAudita) {
    Producto p = producto("1", "Yerba", "5");
    DatosCompra sin_stock = datos({linea(p, "3")});
    // Two separate ways to move no stock are covered: a product line in a purchase that has the
    // effect switched off, and a purchase made only of service lines.
    sin_stock.afecta_stock = false;
    const Compra a = servicio.crear(comprador, sin_stock);
    const Compra b = servicio.crear(comprador, datos({concepto("Flete"), concepto("Seguro")}));
    for (const Compra& c : {a, b}) {
        EXPECT_EQ(servicio.confirmar(*c.id, comprador).estado, EstadoCompra::CONFIRMADA);
        // Annulling must not take out goods that never came in, so the stock has to stay at 5
        // after both steps.
        EXPECT_EQ(servicio.anular(*c.id, "error", comprador).estado, EstadoCompra::ANULADA);
    }
    EXPECT_EQ(stock_de(*p.id), Decimal(5));
    EXPECT_TRUE(movimientos.listar_por_producto(*p.id).empty());
    EXPECT_EQ(auditoria_de("confirmar_compra").size(), 2u);
}

TEST_F(CompraServiceTest, DatosRechazadosNoGuardanNada) {
    Producto p = producto("1", "Yerba");
    struct Caso {
        const char* nombre;
        DatosCompra datos;
        const char* mensaje;
    };
    // The subtotal is 2 × 10 = 20, so a discount of 20.01 is over the limit by a single cent.
    DatosCompra descuento_mayor = datos({linea(p, "2", "10")});
    descuento_mayor.descuento = Decimal("20.01");
    DatosCompra negativo = datos({linea(p, "2")});
    negativo.impuestos = Decimal("-1");
    const Caso invalidos[] = {
        {"sin items", datos({}), "Una compra necesita al menos un ítem"},
        {"concepto vacio", datos({linea(p, "1"), concepto("   ")}), "Una línea de servicio necesita un concepto"},
        {"descuento", descuento_mayor, "El descuento no puede superar el subtotal"},
        {"negativo", negativo, "El descuento y los impuestos no pueden ser negativos"},
    };
    for (const auto& c : invalidos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(rechazo_compra<DatosInvalidosError>([&] { servicio.crear(comprador, c.datos); }), c.mensaje);
    }
    // The valid first line does not save the purchase, and the concept "x" does not turn the
    // second into a service line: an id that is given has to exist.
    EXPECT_EQ(rechazo_compra<RegistroNoEncontradoError>([&] {
                  servicio.crear(comprador, datos({linea(p, "1"), ItemCompra{999, Decimal(1), Decimal(1), "x"}}));
              }),
              "El producto 999 no existe");
    // The purchase has no lines, which would be refused as well, so the message shows that the
    // permission is checked first.
    EXPECT_EQ(rechazo_compra<PermisoDenegadoError>([&] { servicio.crear(cajero, datos({})); }),
              Autorizador::mensaje_rechazo(permisos::COMPRAS_CREAR));

    // A discount equal to the subtotal is accepted; the total is then the taxes.
    DatosCompra igual = datos({linea(p, "2", "10")});
    // 20 − 20 + 4.20 leaves 4.20. The total is checked on the returned object and again in the
    // stored column, read from a second context to prove it was committed.
    igual.descuento = Decimal(20);
    igual.impuestos = Decimal("4.2");
    const Compra c = servicio.crear(comprador, igual);
    EXPECT_EQ(c.calcular_total(), Dinero("4.20"));
    auto otro = base.contexto();
    auto total = otro->preparar("SELECT total FROM compras WHERE id = ?");
    total.vincular(1, *c.id);
    ASSERT_TRUE(total.siguiente());
    EXPECT_EQ(total.decimal(0, 2), Decimal("4.20"));
}

TEST_F(CompraServiceTest, EditarYEliminarBorradores) {
    Producto p = producto("1", "Yerba");
    Producto q = producto("2", "Mate");
    const Compra c = servicio.crear(comprador, datos({linea(p, "1"), linea(q, "2")}));
    // A line with a product loses its concept, and the price 3.333 is rounded to 3.33 before it is
    // multiplied. The total is then 5 × 3.33 = 16.65, as the audit entry of the deletion shows.
    DatosCompra cambio = datos({ItemCompra{q.id, Decimal(5), Decimal("3.333"), "se descarta"}});
    cambio.nro_comprobante = "B-9";
    const Compra editada = servicio.actualizar(*c.id, comprador, cambio);
    // The size is asserted because the next lines index the first item. The edit replaces the old
    // lines instead of adding to them.
    ASSERT_EQ(editada.items.size(), 1u);
    EXPECT_EQ(editada.items[0].producto->id, q.id);
    EXPECT_EQ(editada.items[0].concepto, std::nullopt);
    EXPECT_EQ(editada.items[0].precio_unitario, Dinero("3.33"));
    EXPECT_EQ(editada.nro_comprobante, "B-9");
    EXPECT_EQ(pendientes(*c.id), 1);  // an edit marks the purchase for the re-sync

    servicio.eliminar_borrador(*c.id, comprador);
    // Deleting the draft also removes its outbox entry, so no pending row refers to a purchase
    // that is gone. Its lines must go too, which the count over the whole detail table confirms.
    EXPECT_EQ(pendientes(*c.id), 0);
    EXPECT_FALSE(servicio.obtener_por_id(comprador, *c.id).has_value());
    auto otro = base.contexto();
    auto lineas = otro->preparar("SELECT count(*) FROM compra_detalle");
    ASSERT_TRUE(lineas.siguiente());
    EXPECT_EQ(lineas.entero(0), 0);
    const auto eliminadas = auditoria_de("eliminar_compra_borrador");
    ASSERT_EQ(eliminadas.size(), 1u);
    EXPECT_EQ(eliminadas[0].detalle_json, R"({"nro_comprobante": "B-9", "total": "$ 16,65"})");

    // The purchase is confirmed so that editing, deleting and confirming again are refused because
    // of its state.
    const Compra confirmada = servicio.confirmar(*servicio.crear(comprador, datos({linea(p, "1")})).id, comprador);
    EXPECT_EQ(rechazo_compra<ComprobanteInvalidoError>([&] { servicio.actualizar(*confirmada.id, comprador, cambio); }),
              "Solo se puede editar una compra en borrador");
    EXPECT_EQ(rechazo_compra<ComprobanteInvalidoError>([&] { servicio.eliminar_borrador(*confirmada.id, comprador); }),
              "Solo se puede eliminar una compra en borrador; una confirmada se anula");
    EXPECT_EQ(rechazo_compra<ComprobanteInvalidoError>([&] { servicio.confirmar(*confirmada.id, comprador); }),
              "Solo se puede confirmar una compra en borrador");
    // This purchase could be annulled, so the blank reason is the only ground for the refusal.
    // Spaces alone do not count as a reason.
    EXPECT_EQ(rechazo_compra<ComprobanteInvalidoError>([&] { servicio.anular(*confirmada.id, "  ", comprador); }),
              "La anulación de una compra requiere un motivo");
    EXPECT_EQ(rechazo_compra<PermisoDenegadoError>([&] { servicio.anular(*confirmada.id, "x", inventario); }),
              Autorizador::mensaje_rechazo(permisos::COMPRAS_ANULAR));
    // The unary plus turns each lambda into a plain function pointer. Without it the three would
    // have different types and could not share one braced list. They capture nothing, so the
    // service and the user are passed in.
    for (auto* operar : {+[](CompraService& s, const Usuario& u) { s.confirmar(999, u); },
                         +[](CompraService& s, const Usuario& u) { s.eliminar_borrador(999, u); },
                         +[](CompraService& s, const Usuario& u) { s.anular(999, "x", u); }}) {
        EXPECT_EQ(rechazo_compra<RegistroNoEncontradoError>([&] { operar(servicio, comprador); }),
                  "La compra 999 no existe");
    }
}

}  // namespace
}  // namespace varnel::pruebas
