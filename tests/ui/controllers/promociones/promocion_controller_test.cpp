/*
 * Drives the promotions screen through its buttons and checks the table, the stored promotions and
 * the recorded message boxes. The controller loads the list while it is being built, so promotions
 * are stored before that or followed by a reload. When an action opens the form, a replacement
 * runner shows it, lets the test's llenar fill it in and clicks save; with no llenar it counts as
 * cancelled. Row actions work on the current row, so tests select by name first, and answers to
 * questions are queued before the click that asks them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "infrastructure/repositories/sql_marca_repository.h"
#include "services/catalogo_service.h"
#include "support/base_promociones.h"
#include "support/mensajes_guionados.h"
#include "ui/controllers/promociones/promocion_controller.h"
#include "ui/views/promociones/promocion_form_dialog.h"
#include "ui/views/promociones/promociones_view.h"
#include "ui/widgets/combo_check_buscable.h"
#include "ui/widgets/combo_familias.h"

namespace varnel {
namespace {

using namespace pruebas;
using Tipo = MensajesGuionados::Tipo;
using std::chrono::year;

// Selects the old content and types over it, so the field's own input rules apply as for a user.
// An empty text sends no keys and leaves the old content in place; to blank a field, tests type a
// space.
void escribir(QWidget* campo, const QString& texto) {
    campo->setFocus();
    QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(campo, texto);
}

class PromocionControllerTest : public ::testing::Test, public BasePromociones {
protected:
    std::unique_ptr<PromocionController> controlador(const Usuario& usuario) {
        auto c = std::make_unique<PromocionController>(vista, motor, catalogo, productos, clientes, formas_pago,
                                                       usuario);
        // Fixes today at 15 March 2024 so that states do not depend on the day of the run. It
        // takes effect after the first load, which has already happened in the constructor.
        c->hoy = [] { return year{2024} / 3 / 15; };
        // Uses show instead of a blocking exec, so the test keeps control. The result tells
        // whether the form itself accepted the save; the service may still refuse the data
        // afterwards.
        c->ejecutar_formulario = [this](PromocionFormDialog& form) {
            // Counted before the cancel check, so cancelled openings count as well.
            ++formularios;
            form.show();
            if (!llenar) return false;
            llenar(form);
            QTest::mouseClick(form.boton_guardar(), Qt::LeftButton);
            return form.result() == QDialog::Accepted;
        };
        return c;
    }

    QStringList fila(int f) const {
        QStringList r;
        for (int c = 0; c < vista.tabla()->columnCount(); ++c) r << vista.tabla()->item(f, c)->text();
        return r;
    }
    void seleccionar(const QString& nombre) {
        for (int f = 0; f < vista.tabla()->rowCount(); ++f) {
            if (vista.tabla()->item(f, 1)->text() == nombre) {
                vista.tabla()->selectRow(f);
                return;
            }
        }
        // A missing row is reported as a failure, but the test goes on with whatever row was
        // current before.
        ADD_FAILURE() << "sin fila " << nombre.toStdString();
    }
    QStringList nombres() const {
        QStringList r;
        for (int f = 0; f < vista.tabla()->rowCount(); ++f) r << vista.tabla()->item(f, 1)->text();
        return r;
    }

    MensajesGuionadosInstalados m;
    // The base classes are built before these members, so ctx and the repositories already exist
    // here. The brand repository must stay above the catalogue service that receives it.
    SqlMarcaRepository marcas{*ctx};
    CatalogoService catalogo{rubros, marcas, autorizador, uow};
    PromocionesView vista;
    std::function<void(PromocionFormDialog&)> llenar;
    int formularios = 0;
};

TEST_F(PromocionControllerTest, LaListaMuestraEstadoVigenciaTipoYBeneficio) {
    Promocion proxima = porcentaje("Próximo mes", "10");
    // Starts after the fixed date, yet its row shows 🟢: a start still to come does not change the
    // icon.
    proxima.fecha_desde = year{2024} / 4 / 1;
    proxima.fecha_hasta = year{2024} / 4 / 30;
    proxima.prioridad = 7;
    guardar(proxima);
    Promocion vencida = monto_fijo("Vencida ayer", "500");
    vencida.fecha_desde = year{2024} / 1 / 5;
    // Ends on 14 March, one day before the fixed date, which is enough to show ⚪.
    vencida.fecha_hasta = year{2024} / 3 / 14;
    guardar(vencida);
    // The markup in the name must appear literally in the table. It also sorts first, since \"<\"
    // comes before letters.
    Promocion inactiva = porcentaje("<b>Inactiva</b>", "12.5");
    inactiva.activo = false;
    guardar(inactiva);

    auto c = controlador(admin);
    // Needed because the first load ran before the fixed date was set; this one works out the
    // states for 15 March.
    c->recargar();
    QStringList columnas;
    for (int i = 0; i < vista.tabla()->columnCount(); ++i) columnas << vista.tabla()->horizontalHeaderItem(i)->text();
    EXPECT_EQ(columnas, (QStringList{"Estado", "Promoción", "Vigencia", "Tipo", "Beneficio", "Prioridad"}));
    EXPECT_EQ(vista.tabla()->horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
    EXPECT_EQ(vista.tabla()->verticalHeader()->defaultSectionSize(), 32);
    EXPECT_EQ(vista.tabla()->editTriggers(), QAbstractItemView::NoEditTriggers);
    ASSERT_EQ(vista.tabla()->rowCount(), 3);
    // By name; names are plain text.
    EXPECT_EQ(fila(0), (QStringList{"🔴", "<b>Inactiva</b>", "01/01 - 31/12", "%", "12.50%", "0"}));
    EXPECT_EQ(fila(1), (QStringList{"🟢", "Próximo mes", "01/04 - 30/04", "%", "10.00%", "7"}));
    // An amount shows as \"$ 500.00\" and a percentage as \"10.00%\", both with two decimals. The
    // validity leaves out the year.
    EXPECT_EQ(fila(2), (QStringList{"⚪", "Vencida ayer", "05/01 - 14/03", "$", "$ 500.00", "0"}));
    EXPECT_TRUE(m.guion.mostrados.empty());
}

TEST_F(PromocionControllerTest, NuevaConElFormularioAlimentadoConLoActivo) {
    // One family, one product and one payment method are switched off, to see which of them the
    // form still offers.
    const Rubro baja = rubro("Almacén viejo");
    ctx->preparar("UPDATE rubros SET activo = 0 WHERE id = ?").vincular(1, *baja.id).ejecutar();
    ctx->preparar("UPDATE productos SET activo = 0 WHERE id = ?").vincular(1, *agua.id).ejecutar();
    ctx->preparar("UPDATE formas_pago SET activa = 0 WHERE id = ?").vincular(1, tarjeta).ejecutar();
    ctx->commit();
    auto c = controlador(admin);
    llenar = [&](PromocionFormDialog& f) {
        EXPECT_EQ(f.windowTitle(), "Nueva promoción");
        // Three entries: the \"all\" row, Bebidas and Cervezas, without the inactive family. A
        // failed ASSERT leaves just this lambda, and the runner would still click save.
        ASSERT_EQ(f.familias()->count(), 3);  // "Todas las familias", then by name
        EXPECT_EQ(f.familias()->itemText(1), "Bebidas");
        EXPECT_EQ(f.familias()->itemText(2), "Cervezas");
        QStringList productos_ofrecidos;
        for (int i = 0; i < f.incluidos_lista()->count(); ++i) productos_ofrecidos << f.incluidos_lista()->item(i)->text();
        EXPECT_FALSE(productos_ofrecidos.join("|").contains("Agua"));
        EXPECT_TRUE(productos_ofrecidos.join("|").contains("G1 — Gaseosa cola"));
        EXPECT_EQ(f.formas_pago()->lista()->count(), 2);  // the inactive one too
        // Picks the inactive method on purpose; the stored promotion must keep it.
        f.formas_pago()->marcar({tarjeta});
        escribir(f.nombre_input(), "Happy hour");
        escribir(f.valor_input(), "15");
        // Index 1 is Bebidas, because index 0 is the \"all\" row. That is why the saved promotion
        // holds this single family id.
        f.familias()->alternar(1);
    };
    QTest::mouseClick(vista.boton_nueva(), Qt::LeftButton);
    EXPECT_TRUE(m.guion.mostrados.empty());
    ASSERT_EQ(nombres(), (QStringList{"Happy hour"}));
    const Promocion creada = promociones.listar_todas().at(0);
    EXPECT_EQ(creada.valor_descuento, Decimal(15));
    EXPECT_EQ(creada.rubros_ids, (std::vector<int64_t>{*bebidas.id}));
    EXPECT_EQ(creada.formas_pago_ids, (std::vector<int64_t>{tarjeta}));
    // No day was touched, so a new promotion covers the whole week by default.
    EXPECT_EQ(creada.dias_semana.size(), 7u);
}

TEST_F(PromocionControllerTest, UnRechazoAvisaYNoReabreElFormulario) {
    auto c = controlador(admin);
    // A snapshot of the stored promotions; both refusals below must leave it unchanged.
    const std::string antes = promociones_confirmadas();
    // Leaves the name empty. The form accepts that and closes, and the refusal comes later as a
    // warning, so what was typed is not offered again.
    llenar = [](PromocionFormDialog& f) { escribir(f.valor_input(), "10"); };
    QTest::mouseClick(vista.boton_nueva(), Qt::LeftButton);
    EXPECT_EQ(formularios, 1);
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].tipo, Tipo::ADVERTENCIA);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "No se pudo crear la promoción");
    EXPECT_EQ(m.guion.mostrados[0].texto, "La promoción debe tener un nombre");
    EXPECT_EQ(promociones_confirmadas(), antes);

    // Without the permission to manage: the same warning title, the permission's message.
    c.reset();
    // The first controller was released beforehand because both use the same view, and one click
    // would otherwise be answered twice.
    auto cajero_c = controlador(cajero);
    llenar = [](PromocionFormDialog& f) {
        escribir(f.nombre_input(), "Otra");
        escribir(f.valor_input(), "10");
    };
    QTest::mouseClick(vista.boton_nueva(), Qt::LeftButton);
    ASSERT_GE(m.guion.mostrados.size(), 2u);
    EXPECT_EQ(m.guion.mostrados.back().titulo, "No se pudo crear la promoción");
    EXPECT_EQ(m.guion.mostrados.back().texto,
              "Tu usuario no tiene permiso para crear, editar, activar/desactivar y eliminar promociones.");
    EXPECT_EQ(promociones_confirmadas(), antes);
}

TEST_F(PromocionControllerTest, EditarLaFilaActualYLaQueYaNoEsta) {
    const Promocion p = guardar(porcentaje("Almuerzo", "10"));
    auto c = controlador(admin);
    // llenar is still empty here, but the opening would be counted even so; zero proves that the
    // form was not opened.
    QTest::mouseClick(vista.boton_editar(), Qt::LeftButton);  // no current row: nothing
    EXPECT_EQ(formularios, 0);

    seleccionar("Almuerzo");
    llenar = [](PromocionFormDialog& f) {
        EXPECT_EQ(f.windowTitle(), "Editar promoción");
        EXPECT_EQ(f.valor_input()->text(), "10.00");
        escribir(f.nombre_input(), "Almuerzo ejecutivo");
    };
    QTest::mouseClick(vista.boton_editar(), Qt::LeftButton);
    EXPECT_EQ(nombres(), (QStringList{"Almuerzo ejecutivo"}));
    EXPECT_EQ(promociones.obtener_por_id(*p.id)->nombre, "Almuerzo ejecutivo");

    // A single space counts as no name, so the edit is refused with the same text as a nameless
    // new promotion.
    llenar = [](PromocionFormDialog& f) { escribir(f.nombre_input(), " "); };
    seleccionar("Almuerzo ejecutivo");
    QTest::mouseClick(vista.boton_editar(), Qt::LeftButton);
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "No se pudo actualizar la promoción");
    EXPECT_EQ(m.guion.mostrados[0].texto, "La promoción debe tener un nombre");

    // Deleted elsewhere meanwhile.
    seleccionar("Almuerzo ejecutivo");
    // Deletes through the service behind the controller's back, so the table still shows the row
    // and the click acts on an id that is gone. The notice is followed by a reload, which empties
    // the table.
    motor.eliminar(*p.id, admin);
    QTest::mouseClick(vista.boton_editar(), Qt::LeftButton);
    ASSERT_EQ(m.guion.mostrados.size(), 2u);
    EXPECT_EQ(m.guion.mostrados[1].titulo, "No encontrada");
    EXPECT_EQ(m.guion.mostrados[1].texto, QStringLiteral("La promoción %1 no existe").arg(*p.id));
    EXPECT_EQ(vista.tabla()->rowCount(), 0);
}

TEST_F(PromocionControllerTest, ActivarDesactivarDuplicarYEliminar) {
    guardar(porcentaje("Combo", "10"));
    const Promocion usada = guardar(porcentaje("Usada", "10"));
    Venta v;
    v.id = insertar_venta(*ctx, *admin.id);
    ctx->commit();
    // Ties the promotion to a stored sale. This record is what later blocks its deletion, while
    // the unused copy can be deleted.
    motor.registrar_aplicacion(v, PromocionCandidata{.promocion = usada}, admin);
    auto c = controlador(admin);
    // Reads the icon by name because rows move as copies appear and go. A name not found gives
    // \"?\", which fails the comparison instead of touching a missing cell.
    const auto estado = [&](const QString& nombre) {
        for (int f = 0; f < vista.tabla()->rowCount(); ++f) {
            if (vista.tabla()->item(f, 1)->text() == nombre) return vista.tabla()->item(f, 0)->text();
        }
        return QString("?");
    };

    for (QPushButton* b : {vista.boton_activar(), vista.boton_desactivar(), vista.boton_duplicar(),
                           vista.boton_eliminar()}) {
        // The buttons stay enabled without a selection, so the actions themselves must cope with
        // having no row.
        EXPECT_TRUE(b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);  // no current row: nothing
    }
    EXPECT_TRUE(m.guion.mostrados.empty());

    seleccionar("Combo");
    QTest::mouseClick(vista.boton_desactivar(), Qt::LeftButton);
    EXPECT_EQ(estado("Combo"), "🔴");
    seleccionar("Combo");
    QTest::mouseClick(vista.boton_activar(), Qt::LeftButton);
    seleccionar("Combo");
    QTest::mouseClick(vista.boton_activar(), Qt::LeftButton);  // already active: silent
    EXPECT_EQ(estado("Combo"), "🟢");
    seleccionar("Combo");
    QTest::mouseClick(vista.boton_duplicar(), Qt::LeftButton);
    // The copy gets the suffix \" (copia)\" and starts inactive, so duplicating does not put a
    // second discount into effect.
    EXPECT_EQ(nombres(), (QStringList{"Combo", "Combo (copia)", "Usada"}));
    EXPECT_EQ(estado("Combo (copia)"), "🔴");
    EXPECT_TRUE(m.guion.mostrados.empty());

    seleccionar("Combo (copia)");
    // Answering no leaves all three rows; the same request answered yes further down removes the
    // copy.
    m.guion.responder_pregunta(false);
    QTest::mouseClick(vista.boton_eliminar(), Qt::LeftButton);
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].tipo, Tipo::PREGUNTA);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Eliminar promoción");
    EXPECT_EQ(m.guion.mostrados[0].texto, "¿Está seguro que desea eliminar esta promoción?");
    EXPECT_EQ(vista.tabla()->rowCount(), 3);
    seleccionar("Combo (copia)");
    m.guion.responder_pregunta(true);
    QTest::mouseClick(vista.boton_eliminar(), Qt::LeftButton);
    EXPECT_EQ(nombres(), (QStringList{"Combo", "Usada"}));

    seleccionar("Usada");
    m.guion.responder_pregunta(true);
    QTest::mouseClick(vista.boton_eliminar(), Qt::LeftButton);
    // Four boxes so far: the question answered no, the one answered yes, the question for the used
    // promotion and then its refusal. The refusal is therefore at index 3.
    ASSERT_EQ(m.guion.mostrados.size(), 4u);
    EXPECT_EQ(m.guion.mostrados[3].titulo, "No se pudo eliminar");
    EXPECT_EQ(m.guion.mostrados[3].texto,
              "Esta promoción ya fue aplicada en ventas — no se puede eliminar. Desactivala en su lugar para "
              "conservar el historial.");
    EXPECT_EQ(nombres(), (QStringList{"Combo", "Usada"}));

    // Errors of the other actions carry their own titles.
    c.reset();
    // The cashier may see the list but not manage it, so the rows can still be selected and each
    // action is refused by the service.
    auto sin_gestion = controlador(cajero);
    for (const auto& [boton, titulo] : std::vector<std::pair<QPushButton*, QString>>{
             {vista.boton_activar(), "No se pudo activar"},
             {vista.boton_desactivar(), "No se pudo desactivar"},
             {vista.boton_duplicar(), "No se pudo duplicar"}}) {
        seleccionar("Combo");
        QTest::mouseClick(boton, Qt::LeftButton);
        // Notices pile up over the whole test, so the last one belongs to the click just made.
        EXPECT_EQ(m.guion.mostrados.back().titulo, titulo);
    }
    // Confirms that the three queued answers were used; one left over would mean that a question
    // was never asked.
    EXPECT_TRUE(m.guion.guion_agotado());
}

TEST_F(PromocionControllerTest, SinPermisoLaPrimeraCargaCallaYLaRecargaAvisa) {
    guardar(porcentaje("Oculta", "10"));
    // This user may not even see the list. The load during construction stays silent, while an
    // explicit reload says why the table is empty.
    auto c = controlador(nadie);
    EXPECT_EQ(vista.tabla()->rowCount(), 0);
    EXPECT_TRUE(m.guion.mostrados.empty());
    c->recargar();
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Sin permiso");
    EXPECT_EQ(m.guion.mostrados[0].texto, "Tu usuario no tiene permiso para ver el listado de promociones.");
}

}  // namespace
}  // namespace varnel
