/*
 * Checks the receipt printed when a register is closed and when it is printed again later. Sales
 * are written straight to the data base, the register is closed together with its count of notes,
 * and the receipt is put together from the stored data and handed to a recording printer. The
 * tests read receipts from that printer by the order in which they were printed. A reprint has
 * just the register's id to start from, so it shows what can be recovered from storage.
 */
#include "services/cierre_caja.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "services/caja_fixture.h"
#include "support/datos_catalogo.h"
#include "support/filas_minimas.h"
#include "support/impresora_grabadora.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;
using pruebas::CajaTest;
using Totales = std::vector<std::pair<std::string, Dinero>>;

// Ids of two denominations in the freshly seeded data base; they are also the first and the fifth
// line of the printed count.
constexpr int64_t B20000 = 1, B500 = 5;

class CierreCajaTest : public CajaTest {
protected:
    // Maps each payment type to its id, as seeded. Types a test inserts later are not in the map,
    // so those payments use the returned id.
    CierreCajaTest() {
        for (const auto& f : formas_pago.listar()) forma[f.tipo] = *f.id;
    }

    // The name is passed for both arguments of producto_nuevo, so two products in one test need
    // different names.
    Producto producto(const std::string& nombre, const char* precio) {
        Producto p = pruebas::producto_nuevo(nombre, nombre);
        p.precio_venta = Dinero(precio);
        p = productos.guardar(p);
        ctx->commit();
        return p;
    }

    // Without a price the line takes the product's own. A different price lets one product appear
    // at two prices.
    static VentaDetalle linea(const Producto& p, const char* cantidad, const char* precio = nullptr) {
        return VentaDetalle{.producto = p,
                            .cantidad = Decimal(cantidad),
                            .precio_unitario = precio ? Dinero(precio) : p.precio_venta,
                            .alicuota_iva = Decimal(21)};
    }

    // Writes the sale as given, with no sale service involved: payments need not match the lines,
    // and no cash movement is recorded. The register's expected amount therefore stays at the
    // opening amount however much is sold.
    void vender(const Caja& caja, std::vector<VentaDetalle> items, std::vector<Pago> pagos,
                EstadoVenta estado = EstadoVenta::CONFIRMADA, const char* descuento = "0") {
        Venta v{.punto_venta = 1, .usuario_id = *admin.id, .caja_id = caja.id()};
        v.estado = estado;
        v.items = std::move(items);
        v.pagos = std::move(pagos);
        v.descuento = Dinero(descuento);
        ventas.guardar(v);
        ctx->commit();
    }

    // An unknown type throws here instead of storing a payment without a valid method.
    Pago pago(const std::string& tipo, const char* monto) {
        return Pago{.forma_pago_id = forma.at(tipo), .monto = Dinero(monto)};
    }

    // An audit record of a removed cart line, dated now, with its detail as stored.
    void eliminado(std::optional<std::string> detalle_json) {
        // Written in SQL so that broken JSON, or NULL, can be stored as the detail.
        ctx->preparar(
               "INSERT INTO auditoria (usuario_id, accion, entidad, entidad_id, detalle_json, fecha)"
               " VALUES (?, 'eliminar_item_venta', 'venta', 0, ?, ?)")
            .vincular_todos(*admin.id, detalle_json, ctx->ahora_utc())
            .ejecutar();
        ctx->commit();
    }

    // False when the register does not exist. Uses the same repositories and printer as the close,
    // so both kinds of receipt land in one list.
    bool reimprimir(int64_t caja_id) {
        return reimprimir_cierre_de_caja(caja_id, caja_service, ventas, formas_pago, arqueo_service, usuarios,
                                         impresora, &auditoria, &base.reloj());
    }

    // The close of the cash screen: the count stored with the close, then its receipt.
    Caja cerrar_e_imprimir(Caja& caja, const std::vector<ConteoDenominacion>& conteo) {
        // The declared amount is worked out from the count, so the two agree: two notes of 500
        // declare 1000. The callback stores the count rows as part of the close.
        const Caja cerrada = caja_service.cerrar_caja(
            caja, arqueo_service.calcular_total(conteo), cajero,
            [&](const Caja& c) { arqueo_service.preparar_arqueo(c, conteo); });
        imprimir_cierre(cerrada, conteo, std::nullopt, cajero.nombre_completo, fuentes);
        return cerrada;
    }

    std::map<std::string, int64_t> forma;
    pruebas::ImpresoraGrabadora impresora;
    // Built from the members above, printer included, so it has to stay declared after them.
    FuentesCierreCaja fuentes{.venta_repo = ventas,
                              .forma_pago_repo = formas_pago,
                              .arqueo_service = arqueo_service,
                              .impresora = impresora,
                              .auditoria_repo = &auditoria,
                              .reloj = &base.reloj()};
};

// Cash is 1000 + 100 = 1100. The voided 500 and the partly paid 150 are left out.
TEST_F(CierreCajaTest, ElReciboDelCierreListaCadaTipoActivoYSoloLasVentasConfirmadas) {
    const int64_t debito = pruebas::insertar_forma_pago(*ctx, "Débito", "debito");
    const int64_t vale = pruebas::insertar_forma_pago(*ctx, "Vale", "vale");
    pruebas::insertar_forma_pago(*ctx, "Cheque", "cheque");
    // Both types are now inactive. "vale" still gets a line because a sale used it, while "cheque"
    // has no sale and disappears.
    ctx->ejecutar_script("UPDATE formas_pago SET activa = 0 WHERE tipo IN ('vale', 'cheque')");
    ctx->commit();
    const Producto p = producto("Gaseosa", "100");

    Caja caja = caja_service.abrir_caja(Dinero("1000"), admin);
    vender(caja, {linea(p, "10")}, {pago("efectivo", "1000")});
    vender(caja, {linea(p, "5")}, {pago("efectivo", "500")}, EstadoVenta::ANULADA);
    vender(caja, {linea(p, "3")}, {pago("tarjeta", "200"), pago("efectivo", "100")});
    vender(caja, {linea(p, "10")}, {Pago{.forma_pago_id = debito, .monto = Dinero("1000")}});
    vender(caja, {linea(p, "1")}, {Pago{.forma_pago_id = vale, .monto = Dinero("100")}});
    // A table order partly paid in this register counts in no figure.
    vender(caja, {linea(p, "4")}, {pago("efectivo", "150")}, EstadoVenta::PARCIALMENTE_PAGADA);

    // 0 x 20000 + 2 x 500 = 1000, equal to the opening amount, so the register closes without a
    // difference.
    const Caja cerrada = cerrar_e_imprimir(caja, {{B20000, 0}, {B500, 2}});
    ASSERT_EQ(impresora.cierres.size(), 1U);
    const auto& recibo = impresora.cierres[0];
    // Seeded types come first and show even at zero. The two inserted ones follow under their
    // type, "debito" and "vale", not under the name they were stored with.
    const Totales esperado{{"Efectivo", Dinero("1100")},     {"Tarjeta", Dinero("200")},
                           {"Transferencia", Dinero("0")},    {"Mercado Pago", Dinero("0")},
                           {"Transferencia MP", Dinero("0")}, {"Cuenta Corriente", Dinero("0")},
                           {"debito", Dinero("1000")},        {"vale", Dinero("100")}};
    EXPECT_EQ(recibo.totales_por_medio_pago, esperado);
    EXPECT_EQ(recibo.caja.estado(), cerrada.estado());
    EXPECT_EQ(recibo.caja.diferencia(), Dinero("0"));
    EXPECT_EQ(recibo.operador_nombre, "Nombre de caja");
    EXPECT_FALSE(recibo.retiro_automatico.has_value());
    // The count named two denominations, but the receipt has a line for all ten, with zero where
    // nothing was counted.
    ASSERT_EQ(recibo.arqueo.size(), 10U);
    EXPECT_EQ(recibo.arqueo[0], (LineaArqueo{"$20.000", 0, Dinero("0")}));
    EXPECT_EQ(recibo.arqueo[4], (LineaArqueo{"$500", 2, Dinero("1000")}));
    EXPECT_EQ(recibo.total_descuentos, Dinero("0"));
    EXPECT_EQ(recibo.consumos_incluidos, std::vector<ConsumoIncluido>{});
    EXPECT_EQ(recibo.productos_eliminados, Decimal(0));
}

// The line discount is 10% of 2 x 100 = 20 and the general one is 15, so 35 in all. The customer
// pays 300 - 35 = 265. The voided sale's discount of 50 does not count.
TEST_F(CierreCajaTest, ElReciboSumaDescuentosGeneralesYDeLineaDeLasVentasConfirmadas) {
    const Producto p = producto("Vino", "100");
    Caja caja = caja_service.abrir_caja(Dinero("0"), admin);
    VentaDetalle con_descuento = linea(p, "2");
    con_descuento.descuento_pct = Decimal("10");
    vender(caja, {con_descuento, linea(p, "1")}, {pago("efectivo", "265")}, EstadoVenta::CONFIRMADA, "15");
    vender(caja, {linea(p, "1")}, {pago("efectivo", "50")}, EstadoVenta::ANULADA, "50");

    EXPECT_EQ(total_descuentos_de_ventas(ventas.listar_por_caja(*caja.id())), Dinero("35"));
    cerrar_e_imprimir(caja, {});
    EXPECT_EQ(impresora.cierres.at(0).total_descuentos, Dinero("35"));
}

// Lines are grouped by product and price across sales: agua at 50 adds 1 + 2 = 3 units for 150,
// while the unit at 60 keeps its own line. Ignoring case puts "agua" before "Bife"; by character
// code the capital would come first.
TEST_F(CierreCajaTest, LosConsumosDeMenuSeAgrupanPorProductoYPrecioEnOrdenDeNombreSinMayusculas) {
    const Producto bife = producto("Bife", "900");
    const Producto agua = producto("agua", "50");
    Caja caja = caja_service.abrir_caja(Dinero("0"), admin);
    // Takes the line by value, so it marks and returns a copy.
    const auto incluido = [](VentaDetalle l) {
        l.incluido_en_menu = true;
        return l;
    };
    vender(caja, {incluido(linea(bife, "1")), incluido(linea(agua, "1"))}, {pago("efectivo", "0")});
    vender(caja, {incluido(linea(agua, "2")), incluido(linea(agua, "1", "60"))}, {pago("efectivo", "0")});
    // Voided, so its 7 units do not appear.
    vender(caja, {incluido(linea(agua, "7"))}, {}, EstadoVenta::ANULADA);

    cerrar_e_imprimir(caja, {});
    const std::vector<ConsumoIncluido> esperado{
        {"agua", Decimal(3), Dinero("50"), Dinero("150")},
        {"agua", Decimal(1), Dinero("60"), Dinero("60")},
        {"Bife", Decimal(1), Dinero("900"), Dinero("900")},
    };
    EXPECT_EQ(impresora.cierres.at(0).consumos_incluidos, esperado);
    // Items included in a menu are listed but add nothing to the money received.
    EXPECT_EQ(impresora.cierres.at(0).totales_por_medio_pago[0], (std::pair<std::string, Dinero>{"Efectivo", Dinero("0")}));
}

TEST_F(CierreCajaTest, LasUnidadesEliminadasCuentanSoloDentroDelTiempoDeLaCajaYSaltanDetallesIlegibles) {
    eliminado(R"({"cantidad": "50"})");  // before the opening
    // The clock moves on so that the record above falls strictly before the opening.
    base.reloj().avanzar(1min);
    Caja caja = caja_service.abrir_caja(Dinero("0"), admin);
    base.reloj().avanzar(1min);
    // The quantity may be stored as text or as a number: 1.000 + 2.5 = 3.5.
    eliminado(R"({"cantidad": "1.000", "producto": "Gaseosa"})");
    eliminado(R"({"cantidad": 2.5})");
    // From here on the details cannot be used: an empty quantity, a missing one, a word, broken
    // JSON and NULL. Each adds nothing and none stops the receipt.
    eliminado(R"({"cantidad": ""})");
    eliminado(R"({"producto": "sin cantidad"})");
    eliminado(R"({"cantidad": "mucho"})");
    eliminado("no es json");
    eliminado(std::nullopt);
    base.reloj().avanzar(1min);

    // While open, the window runs to now.
    ASSERT_TRUE(reimprimir(*caja.id()));
    EXPECT_EQ(impresora.cierres.at(0).productos_eliminados, Decimal("3.5"));

    cerrar_e_imprimir(caja, {});
    base.reloj().avanzar(1min);
    eliminado(R"({"cantidad": "9"})");  // after the close
    // This is the third receipt: the first reprint, the close and now this one. The period ends at
    // the closing time, so the 9 units removed later are left out.
    ASSERT_TRUE(reimprimir(*caja.id()));
    EXPECT_EQ(impresora.cierres.at(2).productos_eliminados, Decimal("3.5"));
    // Without an audit repository the figure is unknown, which is returned as empty and not as
    // zero.
    EXPECT_EQ(productos_eliminados_de_caja(caja, nullptr), std::nullopt);
}

TEST_F(CierreCajaTest, LaReimpresionTomaElConteoGuardadoYElNombreDeQuienCerroOAbrio) {
    Caja caja = caja_service.abrir_caja(Dinero("5000"), cajero);
    // One note of 500 against 5000 gives -4500, so the register waits for approval.
    const Caja pendiente = cerrar_e_imprimir(caja, {{B500, 1}});
    ASSERT_EQ(pendiente.estado(), EstadoCaja::PENDIENTE_APROBACION);

    ASSERT_TRUE(reimprimir(*caja.id()));
    const auto& antes = impresora.cierres.at(1);
    // A pending register has no closing user yet, so the name is that of the user who opened it.
    EXPECT_EQ(antes.operador_nombre, "Nombre de caja");
    // The reprint gets no count passed in; it rebuilds the same lines from the stored rows.
    EXPECT_EQ(antes.arqueo, impresora.cierres.at(0).arqueo);
    EXPECT_EQ(antes.caja.diferencia(), Dinero("-4500"));

    // pendiente is const and the approval needs an object it can change, hence the copy.
    Caja aprobar = pendiente;
    caja_service.aprobar_cierre_con_diferencia(aprobar, admin);
    ASSERT_TRUE(reimprimir(*caja.id()));
    // Approval made the administrator the closing user, so the name changes even though the
    // cashier did the count.
    EXPECT_EQ(impresora.cierres.at(2).operador_nombre, "Nombre de admin");

    // An unknown id returns false and prints nothing, so the number of receipts stays at three.
    EXPECT_FALSE(reimprimir(*caja.id() + 100));
    EXPECT_EQ(impresora.cierres.size(), 3U);
}

TEST_F(CierreCajaTest, LaReimpresionDeUnCierreConRetiroMuestraElRetiroSoloComoMovimiento) {
    Caja caja = caja_service.abrir_caja(Dinero("500"), admin);
    const CierreConRetiro cierre = caja_service.cerrar_caja_con_retiro_automatico(caja, Dinero("500"), admin);
    // At the close the caller passes the withdrawn amount, so this receipt can show it on its own
    // line.
    imprimir_cierre(cierre.caja, {{B500, 1}}, cierre.retiro->monto, admin.nombre_completo, fuentes);
    ASSERT_TRUE(reimprimir(*caja.id()));

    EXPECT_EQ(impresora.cierres.at(0).retiro_automatico, Dinero("500"));
    const auto& reimpreso = impresora.cierres.at(1);
    // A reprint has no such amount to pass on, and the withdrawal appears among the movements
    // instead.
    EXPECT_FALSE(reimpreso.retiro_automatico.has_value());
    ASSERT_EQ(reimpreso.caja.movimientos().size(), 1U);
    EXPECT_EQ(reimpreso.caja.movimientos()[0].concepto, "Retiro automático de cierre de caja");
    // Nothing for a register that was never stored.
    imprimir_cierre(Caja(std::nullopt, Dinero("0"), *admin.id), {}, std::nullopt, "", fuentes);
    EXPECT_EQ(impresora.cierres.size(), 2U);
}

TEST_F(CierreCajaTest, UnaCajaAbiertaSeReimprimeConSusCifrasDelMomento) {
    Caja caja = caja_service.abrir_caja(Dinero("1000"), cajero);
    caja = caja_service.registrar_movimiento_manual(caja, TipoMovimientoCaja::EGRESO, Dinero("300"), "Hielo", admin);

    ASSERT_TRUE(reimprimir(*caja.id()));
    const auto& recibo = impresora.cierres.at(0);
    EXPECT_EQ(recibo.caja.estado(), EstadoCaja::ABIERTA);
    // 1000 - 300 = 700. The expected amount is filled in for printing, while the closing date, the
    // difference and the declared amount stay empty until a real close.
    EXPECT_EQ(recibo.caja.monto_final_sistema(), Dinero("700"));
    EXPECT_FALSE(recibo.caja.fecha_cierre().has_value());
    EXPECT_FALSE(recibo.caja.diferencia().has_value());
    EXPECT_FALSE(recibo.caja.monto_final_declarado().has_value());
    // The cashier opened it; the administrator's movement does not change the name.
    EXPECT_EQ(recibo.operador_nombre, "Nombre de caja");
    // No count was stored, yet the ten denominations are still listed.
    EXPECT_EQ(recibo.arqueo.size(), 10U);
    // The six seeded types, shown although nothing was sold.
    EXPECT_EQ(recibo.totales_por_medio_pago.size(), 6U);
}

}  // namespace
}  // namespace varnel
