/*
 * Checks a list model that receives its ids in batches and builds row contents only when they are
 * read. Its source is a pair of functions, one handing out further ids and one building the rows
 * for given ids. reiniciar loads the first batch, fetchMore another, and turns of the event loop
 * the rest, after which completada is emitted once. If the source throws, the list ends with the
 * ids it already has.
 */
#include "ui/widgets/lista_perezosa.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <numeric>
#include <stdexcept>
#include <vector>

namespace varnel {
namespace {

// A source of `total` ids (10, 20, ...), each row's one cell reading "fila <id>"; it counts the
// rows built and may fail from a given call on.
struct Fuente {
    int total = 0;
    // At -1 it does not fail; at 1 the first call succeeds and the second throws.
    int falla_desde_llamada = -1;
    // Advances only when a failure is configured, because the test before it short-circuits.
    int llamadas = 0;
    int dados = 0;
    int filas_construidas = 0;
    bool filas_fallan = false;

    ModeloListaPerezosa::Fuente fuente() {
        // Both functions capture this object, so it must outlive their use; flags changed later by
        // a test take effect at once.
        return {[this](std::size_t maximo) {
                    if (falla_desde_llamada >= 0 && llamadas++ >= falla_desde_llamada)
                        throw std::runtime_error("disk I/O error");
                    std::vector<int64_t> r;
                    while (r.size() < maximo && dados < total) r.push_back(10 * ++dados);
                    return r;
                },
                [this](const std::vector<int64_t>& ids) {
                    if (filas_fallan) throw std::runtime_error("disk I/O error");
                    std::vector<ModeloListaPerezosa::Fila> filas;
                    for (int64_t id : ids) filas.push_back({{.texto = QString("fila %1").arg(id)}});
                    filas_construidas += static_cast<int>(ids.size());
                    return filas;
                }};
    }
};

TEST(ModeloListaPerezosa, LosIdsLleganPorTramosYLasFilasSoloCuandoSeMuestran) {
    Fuente f{.total = 20000};
    ModeloListaPerezosa m({"Nombre"});
    QSignalSpy completa(&m, &ModeloListaPerezosa::completada);
    m.reiniciar(f.fuente());
    EXPECT_EQ(m.rowCount(), int(ModeloListaPerezosa::PRIMER_TRAMO));
    EXPECT_FALSE(m.completa());
    // Loading ids alone must not build a single row.
    EXPECT_EQ(f.filas_construidas, 0);
    EXPECT_TRUE(m.canFetchMore({}));
    m.fetchMore({});
    EXPECT_EQ(m.rowCount(), int(ModeloListaPerezosa::PRIMER_TRAMO + ModeloListaPerezosa::TRAMO));
    // The rest on idle turns of the event loop.
    for (int i = 0; i < 10 && !m.completa(); ++i) QCoreApplication::processEvents();
    // The loop above gives up after ten turns, so a model that never finishes fails here instead
    // of hanging.
    ASSERT_TRUE(m.completa());
    EXPECT_EQ(completa.size(), 1);
    EXPECT_EQ(m.rowCount(), 20000);
    // Rows read far apart and again, past the pages kept: always the row of their id.
    for (int fila : {19999, 0, 12345, 64, 63, 19999, 7000, 0}) {
        EXPECT_EQ(m.index(fila, 0).data().toString(), QString("fila %1").arg(10 * (fila + 1)));
        EXPECT_EQ(m.id_en(fila), 10 * (fila + 1));
    }
    // Eight reads may build at most nine pages of rows, far fewer than the 20000 listed.
    EXPECT_LE(f.filas_construidas, 9 * ModeloListaPerezosa::FILAS_POR_PAGINA);
    // Ids start at 10, so 123450 is at row 123450 / 10 - 1 = 12344, and 5 belongs to no row.
    EXPECT_EQ(m.fila_de(123450), 12344);
    EXPECT_FALSE(m.fila_de(5));
}

TEST(ModeloListaPerezosa, UnaFuenteQueFallaTerminaLaListaSinQueElErrorLlegueAlBucle) {
    Fuente f{.total = 1000, .falla_desde_llamada = 1};
    ModeloListaPerezosa m({"Nombre"});
    QSignalSpy completa(&m, &ModeloListaPerezosa::completada);
    // Uses up the one call that succeeds; the next one, made from the event loop, throws.
    m.reiniciar(f.fuente());
    QCoreApplication::processEvents();
    EXPECT_TRUE(m.completa());
    EXPECT_EQ(completa.size(), 1);
    EXPECT_EQ(m.rowCount(), int(ModeloListaPerezosa::PRIMER_TRAMO));
    f.filas_fallan = true;
    // A failed build shows as an invalid value, not as an exception, and is not remembered.
    EXPECT_FALSE(m.index(3, 0).data().isValid());
    f.filas_fallan = false;
    EXPECT_EQ(m.index(3, 0).data().toString(), "fila 40");  // built when next shown
}

}  // namespace
}  // namespace varnel
