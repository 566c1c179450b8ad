/*
 * Turns the signals of the promotions page into calls on the promotions service, made as the user
 * given at construction, and redraws the list after each change that succeeded. Promotions travel
 * from the service through `filas`, which turns them into text, to the view. Creating and editing
 * pass through a modal form that hands back a whole promotion, while the other actions need only
 * the id the view sends. No list is kept between calls, so an edit or a reload starts from what
 * the service returns at that moment.
 */
#include "ui/controllers/promociones/promocion_controller.h"

#include <algorithm>
#include <optional>

#include <QDate>

#include "domain/exceptions/errores.h"
#include "services/catalogo_service.h"
#include "services/motor_promociones_service.h"
#include "ui/mensajes.h"
#include "ui/textos_fecha.h"
#include "ui/views/promociones/promocion_form_dialog.h"
#include "ui/views/promociones/promociones_view.h"

namespace varnel {

namespace {

// Both parts are padded to two digits, so 5 March gives "05/03". The year is dropped, so equal
// days of different years read the same.
QString dia_mes(std::chrono::year_month_day d) {
    return QStringLiteral("%1/%2")
        .arg(static_cast<unsigned>(d.day()), 2, 10, QLatin1Char('0'))
        .arg(static_cast<unsigned>(d.month()), 2, 10, QLatin1Char('0'));
}

// There is no default case: a value outside the three states falls through to the empty mark.
QString marca_estado(EstadoPromocion estado) {
    switch (estado) {
        case EstadoPromocion::ACTIVA: return QStringLiteral("🟢");
        case EstadoPromocion::INACTIVA: return QStringLiteral("🔴");
        case EstadoPromocion::VENCIDA: return QStringLiteral("⚪");
    }
    return {};
}

// Reads the clock on each call, so a page left open past midnight judges its promotions by the new
// date at the next reload.
std::chrono::year_month_day hoy_local() { return a_fecha(QDate::currentDate()); }

}  // namespace

// The view, service and repositories are held by reference and must outlive the controller. The
// body ends with a first load that already calls `hoy`, so a replacement set after construction
// affects only later reloads.
PromocionController::PromocionController(PromocionesView& view, MotorPromocionesService& motor,
                                         CatalogoService& catalogo, IProductoRepository& producto_repo,
                                         IClienteRepository& cliente_repo, IFormaPagoRepository& forma_pago_repo,
                                         Usuario usuario, QObject* parent)
    : QObject(parent),
      ejecutar_formulario([](PromocionFormDialog& d) { return d.exec() == QDialog::Accepted; }),
      hoy(&hoy_local),
      view_(view),
      motor_(motor),
      catalogo_(catalogo),
      productos_(producto_repo),
      clientes_(cliente_repo),
      formas_pago_(forma_pago_repo),
      usuario_(std::move(usuario)) {
    connect(&view_, &PromocionesView::solicitar_nueva, this, &PromocionController::nueva);
    connect(&view_, &PromocionesView::solicitar_editar, this, [this](qint64 id) { editar(id); });
    connect(&view_, &PromocionesView::solicitar_activar, this, [this](qint64 id) {
        // The list is reloaded only after the service accepted the change; after a refusal the
        // rows shown stay as they were. The inner lambda captures by reference, which holds
        // because `intentar` runs it before the slot returns.
        if (intentar(QStringLiteral("No se pudo activar"), [&] { motor_.activar(id, usuario_); })) recargar();
    });
    connect(&view_, &PromocionesView::solicitar_desactivar, this, [this](qint64 id) {
        if (intentar(QStringLiteral("No se pudo desactivar"), [&] { motor_.desactivar(id, usuario_); })) recargar();
    });
    connect(&view_, &PromocionesView::solicitar_duplicar, this, [this](qint64 id) {
        if (intentar(QStringLiteral("No se pudo duplicar"), [&] { motor_.duplicar(id, usuario_); })) recargar();
    });
    connect(&view_, &PromocionesView::solicitar_eliminar, this, [this](qint64 id) { eliminar(id); });
    refrescar(false);
}

void PromocionController::recargar() { refrescar(true); }

// `avisar` separates a load the user asked for from the one made during construction. A refused
// permission returns before the view is touched, so earlier rows stay on screen.
void PromocionController::refrescar(bool avisar) {
    std::vector<Promocion> promociones;
    try {
        promociones = motor_.listar_todas(usuario_);
    } catch (const PermisoDenegadoError& e) {
        if (avisar) mensajes().advertencia(&view_, QStringLiteral("Sin permiso"), QString::fromStdString(e.mensaje()));
        return;
    }
    // The date is taken once for the whole list, so all rows are judged against the same day even
    // if midnight passes meanwhile.
    view_.refrescar(filas(promociones, hoy()));
}

// Depends only on its arguments, so states can be computed for any date without a controller. The
// result keeps the order and number of the promotions given.
std::vector<FilaPromocion> PromocionController::filas(const std::vector<Promocion>& promociones,
                                                      std::chrono::year_month_day hoy) {
    std::vector<FilaPromocion> filas;
    for (const Promocion& p : promociones) {
        // Any type other than PORCENTAJE is shown as money. A value of 15 becomes "15.00%" in one
        // case and "$ 15.00" in the other.
        const bool porcentaje = p.tipo_descuento == TipoDescuentoPromocion::PORCENTAJE;
        const QString valor = QString::fromStdString(p.valor_descuento.cuantizar(2).to_string());
        // A promotion not yet stored has no id and its row carries 0.
        filas.push_back({.id = p.id.value_or(0),
                         .estado = marca_estado(p.estado(hoy)),
                         .nombre = QString::fromStdString(p.nombre),
                         .vigencia = dia_mes(p.fecha_desde) + QStringLiteral(" - ") + dia_mes(p.fecha_hasta),
                         .tipo = porcentaje ? QStringLiteral("%") : QStringLiteral("$"),
                         .beneficio = porcentaje ? valor + QStringLiteral("%") : QStringLiteral("$ ") + valor,
                         .prioridad = QString::number(p.prioridad)});
    }
    return filas;
}

// The result tells the caller whether the operation went through, and callers use it to decide
// whether to reload or go on.
bool PromocionController::intentar(const QString& titulo, const std::function<void()>& operacion) {
    return avisar_si_falla(&view_, titulo, operacion);
}

// The choices offered by the form are read again at each opening, so products or customers added
// since the last one appear. The form is a local object, so its promotion has to be taken before
// returning. A cancelled form gives no value.
std::optional<Promocion> PromocionController::formulario(const std::optional<Promocion>& promocion) {
    PromocionFormDialog form(catalogo_.listar_rubros(), productos_.listar_activos(), clientes_.listar_activos(),
                             formas_pago_.listar(), &view_, promocion);
    if (!ejecutar_formulario(form)) return std::nullopt;
    return form.promocion();
}

void PromocionController::nueva() {
    const std::optional<Promocion> p = formulario(std::nullopt);
    // A cancelled form leaves `p` empty, and the short circuit then skips both the service call
    // and the reload.
    if (p && intentar(QStringLiteral("No se pudo crear la promoción"), [&] { motor_.crear(*p, usuario_); })) {
        recargar();
    }
}

// The view sends only an id, so the promotion is looked up in a fresh listing. This also means a
// refused listing ends the edit before the form opens.
void PromocionController::editar(int64_t promocion_id) {
    const QString titulo = QStringLiteral("No se pudo actualizar la promoción");
    std::vector<Promocion> todas;
    if (!intentar(titulo, [&] { todas = motor_.listar_todas(usuario_); })) return;
    // Compares an optional id with a number: a promotion without an id never matches.
    const auto it = std::find_if(todas.begin(), todas.end(), [&](const Promocion& p) { return p.id == promocion_id; });
    if (it == todas.end()) {
        mensajes().advertencia(&view_, QStringLiteral("No encontrada"),
                               QStringLiteral("La promoción %1 no existe").arg(promocion_id));
        // The row on screen no longer matches a stored promotion, so the list is reloaded to drop
        // it.
        return recargar();
    }
    const std::optional<Promocion> p = formulario(*it);
    if (p && intentar(titulo, [&] { motor_.actualizar(*p, usuario_); })) recargar();
}

// Nothing reaches the service unless the question is answered affirmatively.
void PromocionController::eliminar(int64_t promocion_id) {
    if (!mensajes().pregunta(&view_, QStringLiteral("Eliminar promoción"),
                             QStringLiteral("¿Está seguro que desea eliminar esta promoción?"), false)) {
        return;
    }
    if (intentar(QStringLiteral("No se pudo eliminar"), [&] { motor_.eliminar(promocion_id, usuario_); })) recargar();
}

}  // namespace varnel
