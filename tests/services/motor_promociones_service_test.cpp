/*
 * Checks the promotion engine from the choice of a discount to the record of its use. evaluar
 * turns stored promotions, cart lines, client, payment forms and a moment into candidates, and
 * seleccionar_mejor picks one or joins several; the tests compare both as text. Administration
 * calls check the permission, then the data, and leave the confirmed rows alone when they refuse.
 * registrar_aplicacion commits its rows itself, while preparar_aplicacion leaves them in the
 * caller's transaction. Promotions must be stored before they are evaluated, and the sale, the
 * user and the promotions need ids before a use is recorded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "services/motor_promociones_service.h"
#include "support/base_promociones.h"
#include "support/log_capturado.h"
#include "support/mensaje_de.h"
#include "support/rechazo_sin_cambios.h"

namespace varnel {
namespace {

using namespace pruebas;
using test::mensaje_de;

// Small editors of a promotion, to write the cases as one expression each.
Promocion acumulable(Promocion p) {
    // Lets the promotion be joined with others. One that does not pass through here stays
    // non-combinable, and the selection cases rely on that.
    p.no_acumulable = false;
    return p;
}
Promocion prioridad(Promocion p, int n) {
    p.prioridad = n;
    return p;
}
Promocion redondeo(Promocion p, ModoRedondeo modo, const char* paso) {
    // The mode rounds the price left after the discount, not the discount itself, to a multiple of
    // the step. A step of 0 means no rounding.
    p.redondeo_modo = modo;
    p.redondeo_a = Decimal(paso);
    return p;
}
Promocion de_rubros(Promocion p, std::vector<int64_t> ids) {
    p.rubros_ids = std::move(ids);
    return p;
}
Promocion incluidos(Promocion p, std::vector<int64_t> ids) {
    p.productos_incluidos_ids = std::move(ids);
    return p;
}
Promocion excluidos(Promocion p, std::vector<int64_t> ids) {
    // An exclusion trims what a family reaches. It does not win over an included product, which is
    // still reached when it is on both lists, and on its own it is no condition at all: the
    // promotion then reaches all the lines, the excluded product too.
    p.productos_excluidos_ids = std::move(ids);
    return p;
}
Promocion para_clientes(Promocion p, std::vector<int64_t> ids) {
    p.clientes_ids = std::move(ids);
    return p;
}
Promocion formas(Promocion p, std::vector<int64_t> ids) {
    p.formas_pago_ids = std::move(ids);
    return p;
}
Promocion dias(Promocion p, std::vector<int> d) {
    // Days count from Monday as 0, so Friday is 4.
    p.dias_semana = std::move(d);
    return p;
}
Promocion horario(Promocion p, int h1, int m1, int h2, int m2) {
    using namespace std::chrono;
    // Times are kept as microseconds since midnight. An end earlier than the start, such as 19:00
    // to 00:05, is a window that crosses midnight and not an empty one.
    p.hora_desde = duration_cast<microseconds>(hours{h1} + minutes{m1});
    p.hora_hasta = duration_cast<microseconds>(hours{h2} + minutes{m2});
    return p;
}
Promocion minimo(Promocion p, const char* cantidad) {
    // The quantity is added up over the lines reached: 1 + 2 meets a minimum of 3, and 2.999 does
    // not.
    p.cantidad_minima = Decimal(cantidad);
    return p;
}
Promocion vigencia(Promocion p, std::chrono::year_month_day desde, std::chrono::year_month_day hasta) {
    // The end date itself still counts: a promotion that ends on 2024-03-15 applies on that day.
    p.fecha_desde = desde;
    p.fecha_hasta = hasta;
    return p;
}
VentaDetalle en_menu(VentaDetalle d) {
    // A line covered by a menu is not reached by promotions, so a cart holding just such lines
    // gives no candidates.
    d.incluido_en_menu = true;
    return d;
}

// "name:discount[positions]", "*" for every line.
std::string texto(const PromocionCandidata& c) {
    std::string posiciones;
    // An empty list of positions stands for the whole cart. The engine writes positions out once a
    // line has to be left out, as in [0,1,3] when the third of four lines is excluded from
    // promotions.
    for (int i : c.indices_items_afectados) posiciones += (posiciones.empty() ? "" : ",") + std::to_string(i);
    return c.nombre() + ":" + c.monto_descuento.monto().to_string() + "[" +
           (posiciones.empty() ? "*" : posiciones) + "]";
}

// The candidates, then " => " and the choice ("-" for none).
std::string resultado(const std::vector<PromocionCandidata>& candidatas) {
    std::string r;
    for (const auto& c : candidatas) r += (r.empty() ? "" : "; ") + texto(c);
    // The choice needs the candidates alone and no engine object, so a test can evaluate once and
    // look at both.
    const auto mejor = MotorPromocionesService::seleccionar_mejor(candidatas);
    return r + " => " + (mejor ? texto(*mejor) : "-");
}

// Friday 2024-03-15, noon and evening; Saturday just after midnight.
const FechaHoraLocal VIERNES = hora_local(2024, 3, 15, 12, 0);
const FechaHoraLocal VIERNES_20 = hora_local(2024, 3, 15, 20, 0);
// By the calendar this is Saturday, and it lies past the 00:05 end of the Friday window, so it
// separates the time a line was loaded from the time it is charged.
const FechaHoraLocal SABADO_0020 = hora_local(2024, 3, 16, 0, 20);
constexpr int LUNES = 0;
constexpr int VIERNES_DIA = 4;

class MotorPromocionesTest : public ::testing::Test, public BasePromociones {
protected:
    std::string confirmado() const { return promociones_confirmadas(); }

    template <class Error>
    std::string rechazo(const std::function<void()>& operacion) {
        // Passes a way to read the confirmed state along with the operation, so a refusal is
        // judged by what it left in the data base as well as by its message.
        return rechazo_sin_cambios<Error>([this] { return confirmado(); }, *ctx, operacion);
    }

    int64_t venta() {
        // Rows of use name a sale by its id, so one must exist. The commit makes it visible to the
        // other contexts that read those rows back.
        const int64_t id = insertar_venta(*ctx, *admin.id);
        ctx->commit();
        return id;
    }
};

TEST_F(MotorPromocionesTest, EvaluacionEleccionYAcumulacion) {
    using enum ModoRedondeo;
    // A line without a load time is judged at the moment given to evaluar, so the cases that leave
    // it out depend on momento.
    const auto P = [](const Producto& p, const char* precio, std::optional<FechaHoraLocal> cargada = std::nullopt,
                      const char* cantidad = "1") { return linea(p, cantidad, precio, cargada); };
    const std::vector<int64_t> todas{efectivo, tarjeta};
    struct Caso {
        std::string nombre;
        std::vector<Promocion> promociones;
        std::vector<VentaDetalle> items;
        // The candidates come in ascending id, which is the order of promociones, followed by the
        // choice. A promotion that reaches no line or ends with no discount is absent rather than
        // listed with 0.
        std::string esperado;
        // A promotion with a client list needs a client whose id is on it; a sale without a client
        // does not get it.
        std::optional<int64_t> cliente = std::nullopt;
        // Absent forms and an empty list both leave a promotion restricted to certain forms out. A
        // preview that passes several forms keeps it when one of them fits.
        std::optional<std::vector<int64_t>> formas_pago = std::nullopt;
        // The moment decides the validity dates and replaces a missing load time, while a window
        // and its weekday are judged by the load time. At Saturday 00:20 a drink loaded on Friday
        // at 23:50 still fits the Friday window, but a promotion that ended on Friday no longer
        // applies.
        FechaHoraLocal momento = VIERNES;
        // With real payments one form outside the list is enough to lose the promotion: cash and
        // card together drop a cash discount that the preview with the same two forms still shows.
        bool pagos_reales = false;
    };
    // Amounts, traced. 15% of 3800 is 570, which leaves 3230: rounded up to 100 it is 3300 and the
    // discount 500, rounded down 3200 and 600, and to the nearest 50 it is 3250 and 550. A price
    // of 99 rounded up to 10 returns to 100, so there is nothing to offer. The discount is capped
    // at its base: 800 off a line of 500 gives 500, and 150% of 999.99 gives 999.99.
    const Caso casos[] = {
        {"carrito vacío", {porcentaje("Todo", "10")}, {}, " => -"},
        {"solo líneas de menú o excluidas",
         {porcentaje("Todo", "10")},
         {en_menu(P(gaseosa, "100")), P(cigarrillos, "100")},
         " => -"},
        {"vigencia: el último día vale, el que empieza mañana no",
         {vigencia(porcentaje("Hasta hoy", "10"), fecha(2024, 1, 1), fecha(2024, 3, 15)),
          vigencia(porcentaje("Desde mañana", "20"), fecha(2024, 3, 16), fecha(2024, 12, 31))},
         {P(gaseosa, "1000")},
         "Hasta hoy:100.00[*] => Hasta hoy:100.00[*]"},
        {"redondeo del precio, paso cero sin redondeo",
         {porcentaje("Sin redondeo", "15"), redondeo(porcentaje("Arriba", "15"), ARRIBA, "100"),
          redondeo(porcentaje("Abajo", "15"), ABAJO, "100"), redondeo(porcentaje("Cercano", "15"), MAS_CERCANO, "50"),
          redondeo(porcentaje("Paso cero", "15"), ARRIBA, "0")},
         {P(gaseosa, "3800")},
         "Sin redondeo:570.00[*]; Arriba:500.00[*]; Abajo:600.00[*]; Cercano:550.00[*]; Paso cero:570.00[*] => "
         "Abajo:600.00[*]"},
        {"el redondeo hacia arriba anula el descuento",
         {redondeo(porcentaje("Uno", "1"), ARRIBA, "10")},
         {P(pan, "100")},
         " => -"},
        {"montos fijos: tope en la base y redondeo",
         {incluidos(monto_fijo("Fijo 800", "800"), {*pan.id}),
          redondeo(incluidos(monto_fijo("Fijo 150", "150"), {*gaseosa.id}), ARRIBA, "100")},
         {P(pan, "500"), P(gaseosa, "1000")},
         "Fijo 800:500.00[0]; Fijo 150:100.00[1] => Fijo 800:500.00[0]"},
        {"porcentaje mayor a cien", {porcentaje("Ciento cincuenta", "150")}, {P(pan, "999.99")},
         "Ciento cincuenta:999.99[*] => Ciento cincuenta:999.99[*]"},
        {"acumulables, cada una sobre los subtotales completos",
         {acumulable(de_rubros(porcentaje("Sesenta A", "60"), {*bebidas.id})),
          acumulable(de_rubros(porcentaje("Sesenta B", "60"), {*bebidas.id}))},
         {P(gaseosa, "1000"), P(pan, "2000")},
         "Sesenta A:600.00[0]; Sesenta B:600.00[0] => Sesenta A + Sesenta B:1200.00[0]"},
        {"acumuladas con tope en el subtotal del carrito",
         {acumulable(porcentaje("Treinta", "30")), acumulable(monto_fijo("Ochocientos", "800"))},
         {P(pan, "1000")},
         "Treinta:300.00[*]; Ochocientos:800.00[*] => Ochocientos + Treinta:1000.00[*]"},
        {"empate de prioridad y monto: la de menor id",
         {porcentaje("Primera", "10"), porcentaje("Segunda", "10")},
         {P(pan, "1000")},
         "Primera:100.00[*]; Segunda:100.00[*] => Primera:100.00[*]"},
        {"la prioridad gana a un descuento mayor",
         {prioridad(porcentaje("Chica", "5"), 5), porcentaje("Grande", "50")},
         {P(pan, "1000")},
         "Chica:50.00[*]; Grande:500.00[*] => Chica:50.00[*]"},
        {"una no acumulable ganadora va sola",
         {prioridad(porcentaje("Sola", "10"), 10), acumulable(porcentaje("Suma", "5"))},
         {P(pan, "1000")},
         "Sola:100.00[*]; Suma:50.00[*] => Sola:100.00[*]"},
        {"una acumulable ganadora suma solo acumulables, por prioridad y monto",
         {prioridad(acumulable(porcentaje("Base", "10")), 10), porcentaje("Aparte", "20"),
          acumulable(porcentaje("Extra", "5")), acumulable(prioridad(porcentaje("Extra alta", "1"), 3))},
         {P(pan, "1000")},
         "Base:100.00[*]; Aparte:200.00[*]; Extra:50.00[*]; Extra alta:10.00[*] => "
         "Base + Extra alta + Extra:160.00[*]"},
        {"solo productos excluidos: alcanza todas las líneas",
         {excluidos(porcentaje("Sin condición", "10"), {*gaseosa.id})},
         {P(gaseosa, "100"), P(pan, "100")},
         "Sin condición:20.00[*] => Sin condición:20.00[*]"},
        {"incluido y excluido a la vez: alcanzado",
         {excluidos(incluidos(porcentaje("Ambos", "10"), {*gaseosa.id}), {*gaseosa.id})},
         {P(gaseosa, "100"), P(pan, "100")},
         "Ambos:10.00[0] => Ambos:10.00[0]"},
        {"familia propia sola, con su excepción",
         {excluidos(de_rubros(porcentaje("Bebidas", "10"), {*bebidas.id}), {*agua.id})},
         {P(gaseosa, "100"), P(agua, "100"), P(rubia, "100"), P(pan, "100")},
         "Bebidas:10.00[0] => Bebidas:10.00[0]"},
        {"solo efectivo: en la vista previa con todas las formas",
         {formas(porcentaje("Contado", "10"), {efectivo})},
         {P(pan, "100")},
         "Contado:10.00[*] => Contado:10.00[*]",
         std::nullopt,
         todas},
        {"solo efectivo: pagos reales en efectivo",
         {formas(porcentaje("Contado", "10"), {efectivo})},
         {P(pan, "100")},
         "Contado:10.00[*] => Contado:10.00[*]",
         std::nullopt,
         std::vector<int64_t>{efectivo},
         VIERNES,
         true},
        {"solo efectivo: pagos reales en efectivo y tarjeta",
         {formas(porcentaje("Contado", "10"), {efectivo})},
         {P(pan, "100")},
         " => -",
         std::nullopt,
         todas,
         VIERNES,
         true},
        {"solo efectivo: sin forma de pago", {formas(porcentaje("Contado", "10"), {efectivo})}, {P(pan, "100")},
         " => -"},
        {"solo efectivo: lista de formas vacía",
         {formas(porcentaje("Contado", "10"), {efectivo})},
         {P(pan, "100")},
         " => -",
         std::nullopt,
         std::vector<int64_t>{}},
        {"para clientes: venta sin cliente", {para_clientes(porcentaje("Clientes", "10"), {cliente_a})}, {P(pan, "100")},
         " => -"},
        {"para clientes: otro cliente", {para_clientes(porcentaje("Clientes", "10"), {cliente_a})}, {P(pan, "100")},
         " => -", cliente_b},
        {"para clientes: cliente de la lista", {para_clientes(porcentaje("Clientes", "10"), {cliente_a})}, {P(pan, "100")},
         "Clientes:10.00[*] => Clientes:10.00[*]", cliente_a},
        {"cantidad mínima alcanzada sumando líneas",
         {minimo(porcentaje("Tres", "10"), "3")},
         {P(gaseosa, "100", std::nullopt, "1"), P(agua, "100", std::nullopt, "2")},
         "Tres:30.00[*] => Tres:30.00[*]"},
        {"cantidad mínima no alcanzada por 2,999 kg",
         {minimo(porcentaje("Tres", "10"), "3")},
         {P(pan, "100", std::nullopt, "2.999")},
         " => -"},
        {"cantidad mínima cero", {minimo(porcentaje("Cero", "10"), "0")}, {P(pan, "100")},
         "Cero:10.00[*] => Cero:10.00[*]"},
        {"franja de viernes que cruza la medianoche, por hora de carga",
         {dias(horario(porcentaje("Noche", "10"), 19, 0, 0, 5), {VIERNES_DIA})},
         {P(gaseosa, "100", hora_local(2024, 3, 15, 23, 50)), P(agua, "100", hora_local(2024, 3, 16, 0, 3)),
          P(pan, "100", hora_local(2024, 3, 16, 0, 10)), P(gaseosa, "100", hora_local(2024, 3, 15, 18, 59))},
         "Noche:20.00[0,1] => Noche:20.00[0,1]",
         std::nullopt,
         std::nullopt,
         SABADO_0020},
        {"cargado antes de la franja aunque se cobre dentro",
         {dias(horario(porcentaje("Noche", "10"), 19, 0, 0, 5), {VIERNES_DIA})},
         {P(gaseosa, "100", hora_local(2024, 3, 15, 18, 59))},
         " => -",
         std::nullopt,
         std::nullopt,
         VIERNES_20},
        {"franja: la vigencia se juzga el día del cobro",
         {vigencia(dias(horario(porcentaje("Noche", "10"), 19, 0, 0, 5), {VIERNES_DIA}), fecha(2024, 1, 1),
                   fecha(2024, 3, 15))},
         {P(gaseosa, "100", hora_local(2024, 3, 15, 23, 50))},
         " => -",
         std::nullopt,
         std::nullopt,
         SABADO_0020},
        {"franja: los límites se incluyen hasta el segundo",
         {horario(porcentaje("Hasta las 21", "10"), 19, 0, 21, 0)},
         {P(gaseosa, "100", hora_local(2024, 3, 15, 21, 0, 0)), P(agua, "100", hora_local(2024, 3, 15, 21, 0, 1))},
         "Hasta las 21:10.00[0] => Hasta las 21:10.00[0]",
         std::nullopt,
         std::nullopt,
         VIERNES_20},
        {"franja: una línea sin hora de carga usa el momento (dentro)",
         {horario(porcentaje("Franja", "10"), 19, 0, 21, 0)},
         {P(pan, "100")},
         "Franja:10.00[*] => Franja:10.00[*]",
         std::nullopt,
         std::nullopt,
         VIERNES_20},
        {"franja: una línea sin hora de carga usa el momento (fuera)",
         {horario(porcentaje("Franja", "10"), 19, 0, 21, 0)},
         {P(pan, "100")},
         " => -"},
        {"día de la semana sin franja", {dias(porcentaje("Lunes", "10"), {LUNES}), dias(porcentaje("Viernes", "10"), {VIERNES_DIA})},
         {P(pan, "100")},
         "Viernes:10.00[*] => Viernes:10.00[*]"},
        {"sin condición de producto sobre cuatro líneas",
         {porcentaje("Todo", "10")},
         {P(gaseosa, "100"), P(agua, "100"), P(pan, "100"), P(rubia, "100")},
         "Todo:40.00[*] => Todo:40.00[*]"},
        {"sin condición de producto con una línea excluida de promociones",
         {porcentaje("Todo", "10")},
         {P(gaseosa, "100"), P(agua, "100"), P(cigarrillos, "100"), P(pan, "100")},
         "Todo:30.00[0,1,3] => Todo:30.00[0,1,3]"},
    };
    // Choice, traced. Priority comes first, then the amount, then the lower id. A non-combinable
    // winner stands alone; a combinable one is joined by the other combinable ones in that order:
    // Base takes 100, Extra alta 10 and Extra 50, 160 in all, without the larger Aparte. The sum
    // is capped by the cart and not by the line: 600 + 600 on a drink of 1000 passes in a cart of
    // 3000, while 800 + 300 in a cart of 1000 stops at 1000.
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // The cases share one data base, so the promotions of the previous one would otherwise
        // turn up as candidates.
        borrar_promociones();
        // Saved in the order written, so the ids rise with it and the tie case can expect the
        // first one.
        for (const Promocion& p : caso.promociones) guardar(p);
        std::optional<Cliente> cliente;
        if (caso.cliente) cliente = Cliente{.id = caso.cliente};
        // Windows, traced. For Friday 19:00 to 00:05, loads at 23:50 and at 00:03 on Saturday fit,
        // while 18:59 and 00:10 do not, so two lines of 100 give 20 at 10%. With an end at 21:00,
        // a load at 21:00:00 is inside and one at 21:00:01 is outside.
        EXPECT_EQ(resultado(motor.evaluar(caso.items, cliente, caso.formas_pago, caso.momento, caso.pagos_reales)),
                  caso.esperado);
    }
}

// Lists the valid promotions in descending id, to show that the engine orders them itself.
class PromocionesAlReves final : public IPromocionRepository {
public:
    explicit PromocionesAlReves(IPromocionRepository& real) : real_(real) {}
    std::optional<Promocion> obtener_por_id(int64_t id) override { return real_.obtener_por_id(id); }
    std::vector<Promocion> listar_todas() override { return real_.listar_todas(); }
    std::vector<Promocion> listar_vigentes(std::chrono::year_month_day hoy) override {
        auto lista = real_.listar_vigentes(hoy);
        std::reverse(lista.begin(), lista.end());
        return lista;
    }
    Promocion guardar(const Promocion& p) override { return real_.guardar(p); }
    void eliminar(int64_t id) override { real_.eliminar(id); }
    bool existe_uso(int64_t id) override { return real_.existe_uso(id); }

private:
    // A reference and not an owner: the wrapped repository must outlive this object. The calls
    // other than listar_vigentes pass straight through to it.
    IPromocionRepository& real_;
};

TEST_F(MotorPromocionesTest, CandidatasEnOrdenDeIdCualquieraSeaElOrdenDelRepositorio) {
    // The three tie in priority and amount, so the id has to settle both the order and the choice.
    // By name Alfa would come first, and in the order of the reversed repository Beta would.
    guardar(porcentaje("Zeta", "10"));
    guardar(porcentaje("Alfa", "10"));
    guardar(porcentaje("Beta", "10"));
    PromocionesAlReves al_reves(promociones);
    MotorPromocionesService otro(al_reves, aplicaciones, auth, autorizador, uow, zona, &reloj);
    EXPECT_EQ(resultado(otro.evaluar({linea(pan, "1", "100")}, std::nullopt, std::nullopt, VIERNES)),
              "Zeta:10.00[*]; Alfa:10.00[*]; Beta:10.00[*] => Zeta:10.00[*]");
}

TEST_F(MotorPromocionesTest, NombresPorLinea) {
    // General wins on its priority of 5 and takes Pan along, as both can be combined.
    guardar(prioridad(acumulable(porcentaje("General", "10")), 5));
    guardar(acumulable(incluidos(porcentaje("Pan", "5"), {*pan.id})));
    const std::vector<VentaDetalle> items{linea(gaseosa, "1", "100"), linea(agua, "1", "100"),
                                          linea(pan, "1", "100"), linea(rubia, "1", "100")};
    const auto candidatas = motor.evaluar(items, std::nullopt, std::nullopt, VIERNES);
    const auto aplicada = MotorPromocionesService::seleccionar_mejor(candidatas);
    ASSERT_TRUE(aplicada);
    EXPECT_EQ(aplicada->nombre(), "General + Pan");
    EXPECT_EQ(aplicada->ids_promociones(), (std::set<int64_t>{*candidatas[0].promocion.id, *candidatas[1].promocion.id}));
    using Nombres = std::vector<std::vector<std::string>>;
    // General reaches the whole cart and so has no positions of its own, yet its name must appear
    // on each of the 4 lines. Pan lands on position 2 alone.
    EXPECT_EQ(MotorPromocionesService::nombres_por_item(aplicada, 4),
              (Nombres{{"General"}, {"General"}, {"General", "Pan"}, {"General"}}));
    // Without a choice each line still gets an empty list, so the result can be indexed by line.
    EXPECT_EQ(MotorPromocionesService::nombres_por_item(std::nullopt, 2), (Nombres{{}, {}}));
    // Positions outside the given count are ignored.
    EXPECT_EQ(MotorPromocionesService::nombres_por_item(candidatas[1], 2), (Nombres{{}, {}}));

    borrar_promociones();
    guardar(porcentaje("Todo", "10"));
    // The cigarettes are excluded from promotions, so the candidate lists positions 0, 1 and 3 and
    // position 2 gets no name, although the promotion has no product condition.
    const auto con_excluido = motor.evaluar({linea(gaseosa, "1", "100"), linea(agua, "1", "100"),
                                             linea(cigarrillos, "1", "100"), linea(pan, "1", "100")},
                                            std::nullopt, std::nullopt, VIERNES);
    EXPECT_EQ(MotorPromocionesService::nombres_por_item(MotorPromocionesService::seleccionar_mejor(con_excluido), 4),
              (Nombres{{"Todo"}, {"Todo"}, {}, {"Todo"}}));
}

TEST_F(MotorPromocionesTest, LineasAlcanzadasParaElInformeSinMomento) {
    const Promocion p = guardar(de_rubros(horario(porcentaje("Happy hour", "10"), 19, 0, 21, 0), {*bebidas.id}));
    const std::vector<VentaDetalle> items{
        linea(gaseosa, "1", "100"),                                  // no load time: passes
        linea(agua, "1", "100", hora_local(2024, 3, 15, 18, 0)),     // outside the window
        linea(agua, "2", "100", hora_local(2024, 3, 15, 20, 0)),     // inside
        linea(pan, "1", "100", hora_local(2024, 3, 15, 20, 0)),      // other family
        en_menu(linea(gaseosa, "1", "100")),                         // covered by a menu
        linea(cigarrillos, "1", "100", hora_local(2024, 3, 15, 20, 0)),  // excluded from promotions
    };
    std::vector<std::string> alcanzadas;
    // No moment is passed here that could replace a missing load time, so a line without one
    // passes the window test, whereas evaluar would judge it at its momento. Of the six lines, the
    // untimed drink and the water loaded at 20:00 remain.
    for (const auto& d : MotorPromocionesService::items_alcanzados(p, items, zona)) {
        alcanzadas.push_back(d.producto->codigo_interno + " x" + d.cantidad.to_string());
    }
    EXPECT_EQ(alcanzadas, (std::vector<std::string>{"G1 x1", "A1 x2"}));
}

TEST_F(MotorPromocionesTest, TratoHorarioDeLineasDeUnProducto) {
    guardar(de_rubros(horario(porcentaje("Happy hour", "10"), 19, 0, 21, 0), {*bebidas.id}));
    const auto cargada = [](const Producto& p, std::optional<FechaHoraLocal> h) { return linea(p, "1", "100", h); };
    const auto h20 = hora_local(2024, 3, 15, 20, 0);
    const auto h22 = hora_local(2024, 3, 15, 22, 0);
    EXPECT_FALSE(motor.distinto_trato_horario(cargada(gaseosa, {}), cargada(gaseosa, {}), VIERNES_20));
    // Both lines would fit at 20:00, yet they are told apart: the load time fixes the first inside
    // the window, while the second follows the moment at which it is evaluated.
    EXPECT_TRUE(motor.distinto_trato_horario(cargada(gaseosa, h20), cargada(gaseosa, {}), VIERNES_20));
    EXPECT_TRUE(motor.distinto_trato_horario(cargada(gaseosa, h20), cargada(gaseosa, h22), VIERNES_20));
    EXPECT_FALSE(motor.distinto_trato_horario(cargada(gaseosa, h20), cargada(gaseosa, h20 + std::chrono::minutes(30)),
                                              VIERNES_20));
    // No window promotion reaches bread.
    EXPECT_FALSE(motor.distinto_trato_horario(cargada(pan, h20), cargada(pan, h22), VIERNES_20));

    // A line without a load time has no time condition to lose. Otherwise the question is whether
    // the new time falls on the other side of the window from 19:00 to 21:00: 20:30 does not,
    // 22:00 does.
    EXPECT_FALSE(motor.cambia_condicion_horaria(cargada(gaseosa, {}), h22));
    EXPECT_FALSE(motor.cambia_condicion_horaria(cargada(gaseosa, h20), hora_local(2024, 3, 15, 20, 30)));
    EXPECT_TRUE(motor.cambia_condicion_horaria(cargada(gaseosa, h20), h22));
}

// --- Administration ---

TEST_F(MotorPromocionesTest, SinPermisoNadaCambia) {
    const Promocion p = guardar(porcentaje("Existente", "10"));
    const std::string ver = "Tu usuario no tiene permiso para ver el listado de promociones.";
    const std::string gestionar =
        "Tu usuario no tiene permiso para crear, editar, activar/desactivar y eliminar promociones.";
    // nadie may not even list, while cajero may list but not manage, which the last check of this
    // test confirms.
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { motor.listar_todas(nadie); }), ver);
    // This promotion has no name and a value of 0. Getting the permission message shows that the
    // permission is checked before the data.
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { motor.crear(porcentaje("", "0"), cajero); }), gestionar);
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { motor.actualizar(p, cajero); }), gestionar);
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { motor.activar(*p.id, cajero); }), gestionar);
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { motor.desactivar(*p.id, cajero); }), gestionar);
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { motor.duplicar(*p.id, cajero); }), gestionar);
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { motor.eliminar(*p.id, cajero); }), gestionar);
    EXPECT_EQ(motor.listar_todas(cajero).size(), 1u);
}

TEST_F(MotorPromocionesTest, ValidacionAlCrearYActualizar) {
    struct Caso {
        Promocion promocion;
        std::string error;  // empty: accepted
    };
    // Cases with several faults fix the order of the checks: name, dates, value, priority. A value
    // of -5 goes unmentioned while the name is blank or the dates are reversed, and a priority of
    // 101 while the value is 0. The last case sits on accepted edges: priority 100, equal start
    // and end dates, and a percentage above 100, which evaluar caps at the base.
    const Caso casos[] = {
        {porcentaje("  ", "-5"), "La promoción debe tener un nombre"},
        {vigencia(porcentaje("Fechas", "-5"), fecha(2024, 3, 2), fecha(2024, 3, 1)),
         "La fecha de inicio no puede ser posterior a la de fin"},
        {prioridad(porcentaje("Valor", "0"), 101), "El valor del descuento debe ser mayor a cero"},
        {prioridad(porcentaje("Prioridad", "10"), 101), "La prioridad debe estar entre 0 y 100"},
        {prioridad(porcentaje("Prioridad negativa", "10"), -1), "La prioridad debe estar entre 0 y 100"},
        {prioridad(vigencia(porcentaje("Un día", "150"), fecha(2024, 3, 1), fecha(2024, 3, 1)), 100), ""},
    };
    const Promocion existente = guardar(porcentaje("Existente", "10"));
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.promocion.nombre);
        Promocion cambio = caso.promocion;
        // actualizar gets the same data under a stored id, so a refusal comes from the data and
        // not from an unknown promotion.
        cambio.id = existente.id;
        if (caso.error.empty()) {
            EXPECT_EQ(motor.crear(caso.promocion, admin).nombre, caso.promocion.nombre);
            EXPECT_EQ(motor.actualizar(cambio, admin), cambio);
            continue;
        }
        EXPECT_EQ(rechazo<DatosInvalidosError>([&] { motor.crear(caso.promocion, admin); }), caso.error);
        EXPECT_EQ(rechazo<DatosInvalidosError>([&] { motor.actualizar(cambio, admin); }), caso.error);
    }
}

TEST_F(MotorPromocionesTest, CrearYActualizarGuardanTodoYDevuelvenLoLeido) {
    // Conditions, limits and rounding are all filled in, so a column or a list lost on the way to
    // the data base shows up when the stored promotion is compared whole.
    Promocion p = redondeo(minimo(horario(dias(de_rubros(porcentaje("Completa", "12.5"), {*bebidas.id}), {0, 4}), 19, 0,
                                          0, 5),
                                  "2.5"),
                           ModoRedondeo::ABAJO, "10");
    p.descripcion = "Todas las condiciones";
    p.productos_incluidos_ids = {*pan.id};
    p.productos_excluidos_ids = {*agua.id};
    p.clientes_ids = {cliente_a};
    p.formas_pago_ids = {efectivo, tarjeta};
    p.id = 999;  // ignored on create
    const Promocion creada = motor.crear(p, admin);
    ASSERT_TRUE(creada.id);
    EXPECT_NE(*creada.id, 999);
    Promocion esperada = p;
    esperada.id = creada.id;
    EXPECT_EQ(creada, esperada);
    // crear closes its own transaction and leaves nothing open for the caller.
    EXPECT_FALSE(ctx->en_transaccion());

    Promocion cambio = creada;
    cambio.nombre = "Cambiada";
    // Emptied lists have to remove their stored rows. If the update just added rows, the read from
    // the other context would bring the old families and days back.
    cambio.rubros_ids.clear();
    cambio.formas_pago_ids = {tarjeta};
    cambio.dias_semana.clear();
    EXPECT_EQ(motor.actualizar(cambio, admin), cambio);
    // A fresh context reads what was committed, not what the writing one still holds.
    auto otro = base.contexto();
    EXPECT_EQ(SqlPromocionRepository(*otro).obtener_por_id(*creada.id), cambio);

    cambio.id = 4242;
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { motor.actualizar(cambio, admin); }), "La promoción 4242 no existe");
}

TEST_F(MotorPromocionesTest, ActivarDesactivarYDuplicar) {
    // duplicar has to carry over what is set here; the expected copy below differs from the
    // original in the id, the name and the active state alone.
    Promocion p = redondeo(minimo(horario(acumulable(prioridad(incluidos(monto_fijo("Dos por uno", "500"), {*pan.id}),
                                                               7)),
                                          19, 0, 21, 0),
                                  "2"),
                           ModoRedondeo::ARRIBA, "5");
    p.descripcion = "Texto";
    p.rubros_ids = {*bebidas.id};
    p.productos_excluidos_ids = {*agua.id};
    p.clientes_ids = {cliente_b};
    p.formas_pago_ids = {efectivo};
    p.dias_semana = {5, 6};
    p = vigencia(p, fecha(2023, 1, 1), fecha(2023, 1, 31));  // expired: activating checks nothing
    p.activo = false;
    p = guardar(p);

    motor.activar(*p.id, admin);
    // Activating an active promotion is accepted and raises no error.
    motor.activar(*p.id, admin);
    EXPECT_TRUE(promociones.obtener_por_id(*p.id)->activo);
    motor.desactivar(*p.id, admin);
    EXPECT_FALSE(promociones.obtener_por_id(*p.id)->activo);
    // Active again before it is copied, so the inactive state of the copy cannot simply have been
    // taken over from the original.
    motor.activar(*p.id, admin);

    const Promocion copia = motor.duplicar(*p.id, admin);
    Promocion esperada = *promociones.obtener_por_id(*p.id);
    esperada.id = copia.id;
    esperada.nombre = "Dos por uno (copia)";
    esperada.activo = false;
    EXPECT_EQ(copia, esperada);
    // The suffix is appended without looking for an earlier one, so a copy of a copy carries it
    // twice.
    EXPECT_EQ(motor.duplicar(*copia.id, admin).nombre, "Dos por uno (copia) (copia)");
    EXPECT_FALSE(ctx->en_transaccion());

    for (const auto& operacion : std::vector<std::function<void()>>{[&] { motor.activar(777, admin); },
                                                                    [&] { motor.desactivar(777, admin); },
                                                                    [&] { motor.duplicar(777, admin); }}) {
        EXPECT_EQ(rechazo<DatosInvalidosError>(operacion), "La promoción 777 no existe");
    }
}

TEST_F(MotorPromocionesTest, EliminarSoloLaQueNingunaVentaNombra) {
    const Promocion aplicada = guardar(de_rubros(porcentaje("Aplicada", "10"), {*bebidas.id}));
    const Promocion excluida = guardar(porcentaje("Excluida", "10"));
    const Promocion libre = guardar(dias(incluidos(porcentaje("Libre", "10"), {*pan.id}), {1, 2}));
    Venta v;
    v.id = venta();
    // One promotion is recorded as applied and the other as removed from the same sale. Both kinds
    // of row count as use, so both block the deletions below.
    motor.registrar_aplicacion(v, PromocionCandidata{.promocion = aplicada}, admin,
                               {.excluidas = {{.promocion = excluida, .autorizante = admin, .motivo = "Quitada sin código"}}});

    const std::string usada =
        "Esta promoción ya fue aplicada en ventas — no se puede eliminar. Desactivala en su lugar para conservar el "
        "historial.";
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { motor.eliminar(*aplicada.id, admin); }), usada);
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { motor.eliminar(*excluida.id, admin); }), usada);

    motor.eliminar(*libre.id, admin);
    // An unknown id is accepted in silence here, unlike in activar, desactivar and duplicar.
    motor.eliminar(98765, admin);
    EXPECT_FALSE(ctx->en_transaccion());
    const std::string resto = confirmado();
    EXPECT_EQ(resto.find("Libre"), std::string::npos);
    // Libre had rows for one product and two days, and no remaining promotion has rows of either
    // kind, so those tables must vanish from the text. The family of Aplicada keeps its own table
    // there.
    EXPECT_EQ(resto.find("promocion_productos"), std::string::npos);
    EXPECT_EQ(resto.find("promocion_dias"), std::string::npos);
    EXPECT_NE(resto.find("promocion_rubros"), std::string::npos);
}

TEST_F(MotorPromocionesTest, ConfirmacionDeSupervisor) {
    EXPECT_EQ(motor.autorizar_supervisor("admin", "admin").id, admin.id);
    autorizador.elevador = [](const Usuario&, const std::string&) { return true; };  // never asked
    // A wrong password and an unknown user give the same text, so the message does not tell which
    // of the two was wrong.
    EXPECT_EQ(mensaje_de<CredencialesInvalidasError>([&] { motor.autorizar_supervisor("admin", "otra"); }),
              "Usuario o contraseña incorrectos");
    EXPECT_EQ(mensaje_de<CredencialesInvalidasError>([&] { motor.autorizar_supervisor("nadie-asi", "x"); }),
              "Usuario o contraseña incorrectos");
    // The elevator set above would say yes, so this denial shows that the user whose credentials
    // are entered must hold the permission in person.
    EXPECT_EQ(mensaje_de<PermisoDenegadoError>([&] { motor.autorizar_supervisor("caja", "caja"); }),
              "Tu usuario no tiene permiso para autorizar el cambio manual o la exclusión de una promoción durante "
              "una venta.");
}

// --- Record of use ---

TEST_F(MotorPromocionesTest, RegistroDeUnaAcumuladaConExclusiones) {
    // The descending priorities fix the order of the joined name and of the stored rows:
    // Principal, Segunda, Tercera.
    guardar(prioridad(acumulable(porcentaje("Principal", "10")), 9));
    guardar(acumulable(prioridad(incluidos(porcentaje("Segunda", "20"), {*pan.id}), 5)));
    guardar(acumulable(monto_fijo("Tercera", "1300")));
    // Non-combinable and behind Principal in priority, so its 30% stays out of the choice and it
    // can be recorded as removed.
    const Promocion quitada = guardar(porcentaje("Quitada", "30"));
    const auto candidatas =
        motor.evaluar({linea(gaseosa, "1", "1000"), linea(pan, "1", "500")}, std::nullopt, std::nullopt, VIERNES);
    const auto aplicada = MotorPromocionesService::seleccionar_mejor(candidatas);
    ASSERT_TRUE(aplicada);
    // 150 + 100 + 1300, capped at the cart's subtotal.
    EXPECT_EQ(texto(*aplicada), "Principal + Segunda + Tercera:1500.00[*]");
    Venta v;
    v.id = venta();
    const InstanteUtc momento = InstanteUtc{std::chrono::sys_days{std::chrono::year{2024} / 3 / 16}} +
                                std::chrono::hours{2} + std::chrono::minutes{30};
    // The rows take their date from the injected clock, so it can be compared exactly below.
    reloj.fijar(momento);

    // cajero makes the sale and admin authorises the change. The supervisor and the reason given
    // at the top go to the applied rows, while each removal brings its own authoriser and reason,
    // both of which may be absent.
    motor.registrar_aplicacion(
        v, aplicada, cajero,
        {.manual = true,
         .supervisor = admin,
         .motivo = "Elegida a mano",
         .excluidas = {{.promocion = quitada, .autorizante = admin, .motivo = "Quitada con código de supervisor"},
                       {.promocion = quitada, .autorizante = std::nullopt, .motivo = std::nullopt}}});
    EXPECT_FALSE(ctx->en_transaccion());

    std::vector<std::string> filas;
    for (const PromocionAplicacion& f : SqlPromocionAplicacionRepository(*base.contexto()).listar_por_venta(*v.id)) {
        EXPECT_EQ(f.venta_id, *v.id);
        EXPECT_EQ(f.usuario_id, *cajero.id);
        EXPECT_EQ(f.fecha, momento);
        // A supervisor other than admin would come out as "?", apart from the "-" of a row without
        // one.
        filas.push_back(f.nombre_promocion + "|" + to_string(f.tipo_descuento) + "|" + f.valor_descuento.to_string() +
                        "|" + f.monto_base.to_string() + "|" + f.monto_descuento.to_string() + "|" +
                        (f.aplicada_automaticamente ? "auto" : "-") + "|" + (f.cambiada_manualmente ? "manual" : "-") +
                        "|" + (f.excluida ? "excluida" : "-") + "|" +
                        (f.supervisor_usuario_id == admin.id ? "admin" : f.supervisor_usuario_id ? "?" : "-") + "|" +
                        f.motivo.value_or("-"));
    }
    // Each joined promotion keeps its own base and its uncapped amount: 10% of 1500, 20% of the
    // 500 of bread and the fixed 1300 add up to 1550, although 1500 was the discount applied.
    // Removed promotions get zeros and no manual flag, even inside a manual choice.
    EXPECT_EQ(filas, (std::vector<std::string>{
                         "Principal|porcentaje|10.00|1500.00|150.00|-|manual|-|admin|Elegida a mano",
                         "Segunda|porcentaje|20.00|500.00|100.00|-|manual|-|admin|Elegida a mano",
                         "Tercera|monto_fijo|1300.00|1500.00|1300.00|-|manual|-|admin|Elegida a mano",
                         "Quitada|porcentaje|30.00|0.00|0.00|-|-|excluida|admin|Quitada con código de supervisor",
                         "Quitada|porcentaje|30.00|0.00|0.00|-|-|excluida|-|-",
                     }));
}

TEST_F(MotorPromocionesTest, RegistroSinNadaYSoloExclusiones) {
    const Promocion a = guardar(porcentaje("A", "10"));
    const Promocion b = guardar(monto_fijo("B", "10"));
    Venta v;
    v.id = venta();
    const std::string antes = confirmado();
    // With neither an applied promotion nor a removal there is nothing to record: no row is
    // written and no transaction stays open.
    motor.registrar_aplicacion(v, std::nullopt, cajero);
    EXPECT_EQ(confirmado(), antes);
    EXPECT_FALSE(ctx->en_transaccion());

    motor.registrar_aplicacion(v, std::nullopt, cajero,
                               {.excluidas = {{.promocion = a, .autorizante = cajero, .motivo = "Quitada sin código"},
                                              {.promocion = b, .autorizante = cajero, .motivo = "Quitada sin código"}}});
    const auto filas = SqlPromocionAplicacionRepository(*base.contexto()).listar_por_venta(*v.id);
    ASSERT_EQ(filas.size(), 2u);
    for (const auto& f : filas) {
        EXPECT_TRUE(f.excluida);
        EXPECT_EQ(f.monto_base, Decimal(0));
        EXPECT_EQ(f.monto_descuento, Decimal(0));
        EXPECT_FALSE(f.aplicada_automaticamente);
        EXPECT_FALSE(f.cambiada_manualmente);
        // For a removal, the column of the supervisor holds the authoriser of that removal, here
        // the cashier.
        EXPECT_EQ(f.supervisor_usuario_id, cajero.id);
    }
    // The rows come back in the order in which the removals were given.
    EXPECT_EQ(filas[1].nombre_promocion, "B");
}

TEST_F(MotorPromocionesTest, RegistroFallidoNoDejaFilas) {
    const Promocion a = guardar(porcentaje("A", "10"));
    Venta v;
    v.id = venta();
    Promocion borrada = a;
    borrada.id = 5555;  // names no stored promotion: the second row breaks the foreign key
    const PromocionCandidata aplicada{.promocion = a, .monto_base = Dinero(100), .monto_descuento = Dinero(10)};
    Promocion sin_id = a;
    sin_id.id.reset();
    // Neither the sale nor the user has an id, and a missing id is what the checks look for.
    Venta sin_guardar;
    Usuario sin_usuario;

    struct Caso {
        std::string nombre;
        std::function<void()> registrar;
        std::string error;  // empty: a plain failure of the data base
    };
    // The first four cases are stopped by a check for a missing id, each with its own message. The
    // last one passes those checks and fails on the second insertion, when the row of the applied
    // promotion is already written, so it is the case that needs the rollback.
    const Caso casos[] = {
        {"venta sin guardar", [&] { motor.registrar_aplicacion(sin_guardar, aplicada, admin); },
         "La venta debe estar persistida para auditar promociones"},
        {"usuario sin guardar", [&] { motor.registrar_aplicacion(v, aplicada, sin_usuario); },
         "El usuario debe estar persistido para auditar promociones"},
        {"aplicada sin id",
         [&] { motor.registrar_aplicacion(v, PromocionCandidata{.promocion = sin_id}, admin); },
         "La promoción aplicada debe estar persistida"},
        {"excluida sin id",
         [&] { motor.registrar_aplicacion(v, aplicada, admin, {.excluidas = {{.promocion = sin_id}}}); },
         "La promoción excluida debe estar persistida"},
        {"la segunda fila falla", [&] { motor.registrar_aplicacion(v, aplicada, admin, {.excluidas = {{.promocion = borrada}}}); },
         ""},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Started anew in each case, so the last line read below belongs to this failure.
        LogCapturado log;
        const std::string antes = confirmado();
        if (caso.error.empty()) {
            // A failure of the data base has no fixed text to compare, so it is enough that an
            // error came out.
            EXPECT_NE(test::mensaje_de_error_llano(caso.registrar), "(sin error)");
        } else {
            EXPECT_EQ(mensaje_de<DatosInvalidosError>(caso.registrar), caso.error);
        }
        // The record is all or nothing: a row inserted before the failure must be gone as well.
        EXPECT_EQ(confirmado(), antes);
        EXPECT_FALSE(ctx->en_transaccion());
        const auto lineas = log.lineas();
        ASSERT_FALSE(lineas.empty());
        // rfind with a start of 0 can match at the beginning alone, so this tests a prefix and
        // leaves the rest of the line open. The failure is logged even though the caller also gets
        // the error.
        EXPECT_EQ(lineas.back().rfind("error No se pudo registrar la auditoría de promociones de la venta ", 0), 0u)
            << lineas.back();
    }
}

TEST_F(MotorPromocionesTest, LaFormaPreparadaQuedaEnLaTransaccionDelLlamador) {
    const Promocion a = guardar(porcentaje("A", "10"));
    Venta v;
    v.id = venta();
    // This form writes the rows but does not commit them, so a caller can confirm or undo them
    // together with its own work.
    const auto filas = motor.preparar_aplicacion(
        v, PromocionCandidata{.promocion = a, .monto_base = Dinero(200), .monto_descuento = Dinero(20)}, admin);
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_TRUE(filas[0].id);
    EXPECT_EQ(filas[0].monto_descuento, Decimal("20.00"));
    // Without options the use is recorded as automatic.
    EXPECT_TRUE(filas[0].aplicada_automaticamente);
    EXPECT_TRUE(ctx->en_transaccion());
    // The writing context sees its own row and a fresh one does not, which shows that the row is
    // written but not yet confirmed.
    EXPECT_EQ(aplicaciones.listar_por_venta(*v.id).size(), 1u);
    EXPECT_TRUE(SqlPromocionAplicacionRepository(*base.contexto()).listar_por_venta(*v.id).empty());
    // The rows belong to the caller's transaction, so its rollback has to take them along.
    uow.rollback();
    EXPECT_TRUE(aplicaciones.listar_por_venta(*v.id).empty());
}

}  // namespace
}  // namespace varnel
