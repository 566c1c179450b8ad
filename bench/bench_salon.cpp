// The salon screen with sample tables: how long a new list of 60 tables and a reflow take, and,
// on request, pictures of both pages in the light and dark look.
//
//   VARNEL_SALON_CAPTURA=<folder>  saves salon_{claro,oscuro}_{1366,1920}.png and
//                                  comanda_{claro,oscuro}_{1366,1920}.png there first
//   VARNEL_SALON_INTERACTIVO=1     shows the screen (1366 x 768) and runs until it is closed,
//                                  instead of measuring; VARNEL_SALON_OSCURO=1 in the dark look
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include "domain/entities/producto.h"
#include "ui/apariencia.h"
#include "ui/resources/recursos.h"
#include "ui/views/mesas/mesas_view.h"
#include "ui/views/mesas/pagina_salon.h"

namespace {

using namespace varnel;

// Feeds the real tables screen with made-up tables and a made-up order, so it can be timed,
// photographed or used by hand without a database or services. main sets up Qt, the resources and
// the fonts, then either runs the screen interactively or saves the requested pictures and runs
// the benchmarks. All these paths share salon_de_muestra for the list of tables, and the pictures
// and the interactive mode also share llenar_comanda for the order page. Wherever a result is
// grabbed or timed, procesar has to run first, because Qt leaves layout and painting to its event
// loop.
constexpr int MESAS = 59;  // and the counter: 60 cards
const QString COLOR = QStringLiteral("verde");

// The data depends only on n and variante, so runs are comparable. Entry n is table n and entry 0
// is the counter, which lets callers index by table number. variante only shifts the minutes shown
// on occupied tables.
std::vector<MesaVista> salon_de_muestra(int variante = 0) {
    const QStringList mozos{QStringLiteral("Ana"), QStringLiteral("Beto"), QStringLiteral("Carla")};
    std::vector<MesaVista> r;
    for (int n = 0; n <= MESAS; ++n) {
        MesaVista m;
        m.numero = n;
        m.etiqueta = n == 0 ? QStringLiteral("Mostrador") : QStringLiteral("Mesa %1").arg(n);
        m.total_texto = QStringLiteral("$ 0,00");
        m.items_texto = QStringLiteral("0 ítems");
        // Occupies the counter and tables 1, 4, 7 up to 58: 21 of the 60 cards. The rest keep the
        // zero texts set above.
        if (n % 3 == 1 || n == 0) {
            m.ocupada = true;
            const int lineas = 1 + n % 7;
            // The second part stays between 100 and 999, so the thousands group has three digits.
            // Table 7 gives 8 and 100 + 259, shown as $ 8.359,00.
            m.total_texto = QStringLiteral("$ %1.%2,00").arg(1 + n % 9).arg(100 + (n * 37) % 900);
            m.items_texto = QStringLiteral("%1 %2").arg(lineas).arg(lineas == 1 ? "ítem" : "ítems");
            m.hace_texto = n % 4 == 0 ? QStringLiteral("recién") : QStringLiteral("hace %1 min").arg(5 + n + variante);
            m.alerta = n % 5 == 0;
            m.a_pagar = n % 11 == 0;
            // Among occupied cards this picks the counter and tables 13 and 52, and marks them as
            // awaiting payment even where the rule of 11 did not.
            if (n % 13 == 0) {
                m.pagado_texto = QStringLiteral("$ 1.000,00");
                m.a_pagar = true;
            }
            m.tiene_items_sin_enviar = n % 2 == 0;
            if (n != 0) m.mozo = mozos[n % 3];
            m.productos = {{QStringLiteral("Milanesa Napolitana"), QStringLiteral("2"), {QStringLiteral("MIL")}},
                           {QStringLiteral("Agua sin gas"), QStringLiteral("1"), {QStringLiteral("7790001")}}};
        }
        r.push_back(m);
    }
    return r;
}

// Handling one event can post others, such as a layout request followed by a repaint, so a single
// pass could leave work pending.
void procesar() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void llenar_comanda(MesasView& v) {
    v.abrir_comanda(QStringLiteral("Mesa 7 · Ana"));
    // The figures agree with each other: 19.000 + 12.000 + 0 + 2.700 make the 33.700 total, and 2
    // + 1 + 1 + 1.5 make the 5.5 items. The third line adds nothing because the menu includes it.
    // Change them together.
    std::vector<LineaComandaVista> lineas{
        {QStringLiteral("2"), QStringLiteral("Milanesa Napolitana"), QString(), QStringLiteral("$ 9.500,00"),
         QStringLiteral("$ 19.000,00"), QStringLiteral("21:02"), QString()},
        {QStringLiteral("1"), QStringLiteral("Menú ejecutivo"), QString(), QStringLiteral("$ 12.000,00"),
         QStringLiteral("$ 12.000,00"), QStringLiteral("21:04"), QString()},
        {QStringLiteral("1"), QStringLiteral("Flan con dulce  (-10%)"), QStringLiteral("sin crema"),
         QStringLiteral("$ 4.000,00"), QStringLiteral("$ 0,00"), QStringLiteral("21:10"), QStringLiteral("Mesa 4")},
        {QStringLiteral("1.5"), QStringLiteral("Agua sin gas"), QString(), QStringLiteral("$ 1.800,00"),
         QStringLiteral("$ 2.700,00"), QStringLiteral("21:15"), QString()},
    };
    v.refrescar_carrito(lineas, QStringLiteral("$ 33.700,00"), {{}, {}, {QStringLiteral("Postre de la casa")}},
                        {QString(), QStringLiteral("Menú por persona"),
                         QStringLiteral("Incluido en menú · valor $ 4.000,00")});
    // 12.000 less the 4.000 included leaves 8.000.
    v.establecer_resumen_menu(ResumenMenuMesa{QStringLiteral("1"), QStringLiteral("$ 12.000,00"),
                                              QStringLiteral("$ 4.000,00"), QStringLiteral("$ 8.000,00"), false});
    v.establecer_promociones(2, QStringLiteral("🏷 Postre de la casa: − $ 400,00"));
    v.actualizar_pendientes_comanda(2);
    v.establecer_contador_items(QStringLiteral("5.5"));
    v.mostrar_cliente(QStringLiteral("Consumidor Final"), QStringLiteral("Ticket (no fiscal)"));
    v.mostrar_nota_mesa(QStringLiteral("Cumpleaños"));
    v.mostrar_error_comanda({QStringLiteral("Cocina")});
    Producto p;
    p.codigo_interno = "MIL";
    p.nombre = "Milanesa Napolitana";
    p.precio_venta = Dinero(9500);
    Producto q = p;
    q.codigo_interno = "MILC";
    q.nombre = "Milanesa a caballo";
    v.mostrar_resultados({p, q});
}

// Does nothing when the variable is unset or empty. The folder must already exist, since saving a
// pixmap does not create it. Two looks, two sizes and two pages give eight files, each view being
// built after its look is applied.
void capturar() {
    const char* carpeta = std::getenv("VARNEL_SALON_CAPTURA");
    if (!carpeta || !*carpeta) return;
    const QString destino = QString::fromUtf8(carpeta);
    for (const bool oscuro : {false, true}) {
        aplicar_apariencia(COLOR, oscuro);
        const QString modo = oscuro ? QStringLiteral("oscuro") : QStringLiteral("claro");
        for (const QSize tam : {QSize(1366, 768), QSize(1920, 1080)}) {
            MesasView v(COLOR);
            v.resize(tam);
            v.show();
            v.mostrar_salon(salon_de_muestra());
            procesar();
            v.grab().save(destino + QStringLiteral("/salon_%1_%2.png").arg(modo).arg(tam.width()));
            llenar_comanda(v);
            procesar();
            v.grab().save(destino + QStringLiteral("/comanda_%1_%2.png").arg(modo).arg(tam.width()));
        }
    }
    aplicar_apariencia(COLOR, false);
}

// A new list of 60 tables: every card rebuilt (a new colour), or one table changed.
void BM_NuevaListaDelSalon(benchmark::State& state) {
    const bool todas = state.range(0) == 0;
    MesasView v(COLOR);
    v.resize(1366, 768);
    v.show();
    const auto a = salon_de_muestra(0);
    auto b = a;
    // Table 7 is occupied and reads "hace 12 min" in a, so this text is the only difference
    // between the lists.
    b[7].hace_texto = QStringLiteral("hace 99 min");
    v.mostrar_salon(a);
    procesar();
    bool par = false;
    for (auto _ : state) {
        // Flips before use, so each pass brings something other than what is on screen: the first
        // shows b over a, or changes to the first colour.
        par = !par;
        if (todas) {
            v.pagina_salon()->establecer(a, par ? QStringLiteral("#2563eb") : QStringLiteral("#16a34a"));
        } else {
            v.mostrar_salon(par ? b : a);
        }
        // Inside the timed loop, so the layout and painting that the change sets off are counted
        // too.
        procesar();
    }
    state.counters["tarjetas"] = static_cast<double>(v.pagina_salon()->tarjetas_visibles().size());
    state.SetLabel(todas ? "todas las tarjetas nuevas" : "una tarjeta nueva");
}
BENCHMARK(BM_NuevaListaDelSalon)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A resize of the window between the width given and 200 px less: one reflow of 60 cards.
void BM_ReflujoDelSalon(benchmark::State& state) {
    const int ancho = static_cast<int>(state.range(0));
    MesasView v(COLOR);
    v.resize(ancho, 900);
    v.show();
    v.mostrar_salon(salon_de_muestra());
    procesar();
    bool angosta = false;
    for (auto _ : state) {
        // The first pass narrows, from 1366 to 1166 for example, and each later one reverses the
        // last, so no resize repeats the current width.
        angosta = !angosta;
        v.resize(angosta ? ancho - 200 : ancho, 900);
        procesar();
    }
    // Read at the width the last pass left: the narrow one after an odd number of passes, the full
    // one after an even number.
    state.counters["columnas"] = v.pagina_salon()->columnas();
}
BENCHMARK(BM_ReflujoDelSalon)->Arg(1366)->Arg(1920)->Unit(benchmark::kMillisecond);

int interactivo() {
    // Only the presence of the variable counts, so even an empty value selects the dark look.
    aplicar_apariencia(COLOR, std::getenv("VARNEL_SALON_OSCURO") != nullptr);
    MesasView v(COLOR);
    v.setWindowTitle(QStringLiteral("Mesas"));
    v.resize(1366, 768);
    const auto mesas = salon_de_muestra();
    // These connections stand in for the application's logic: opening any table shows the same
    // sample order, and both ways back restore the same list, of which each lambda holds its own
    // copy.
    QObject::connect(&v, &MesasView::mesa_abierta, &v, [&v](int) { llenar_comanda(v); });
    QObject::connect(&v, &MesasView::solicitar_volver_al_salon, &v, [&v, mesas] { v.mostrar_salon(mesas); });
    QObject::connect(&v, &MesasView::solicitar_enviar_y_volver, &v, [&v, mesas] { v.mostrar_salon(mesas); });
    QObject::connect(&v, &MesasView::producto_elegido, &v, [&v](const Producto&) { v.limpiar_busqueda(); });
    v.show();
    v.mostrar_salon(mesas);
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform on construction. A value already set is
    // kept, which is how the interactive mode gets a window on a real display.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    asegurar_recursos();
    cargar_fuentes();
    if (std::getenv("VARNEL_SALON_INTERACTIVO")) return interactivo();
    capturar();
    aplicar_apariencia(COLOR, false);
    benchmark::Initialize(&argc, argv);
    // QApplication and Initialize have each removed the arguments they know, so whatever remains
    // is a mistake and ends the run before measuring.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
