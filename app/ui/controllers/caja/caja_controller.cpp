/*
 * Runs the cash register page: it opens, closes and approves registers, records movements, and
 * feeds the summary, history, reports and payment breakdown. View signals enter the flow methods,
 * which ask the services to act and then hand the resulting register to refrescar or look it up
 * again through recargar. refrescar replaces caja_, redraws the view and emits caja_cambiada. Two
 * caches support the later clicks: ventas_por_bucket_, filled while the summary is built, and
 * historial_, filled with the history list. Service refusals become warnings and leave caja_ as it
 * was.
 */
#include "ui/controllers/caja/caja_controller.h"

#include <algorithm>
#include <array>
#include <utility>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "domain/exceptions/errores.h"
#include "domain/value_objects/precision_numerica.h"
#include "domain/value_objects/texto_enum.h"
#include "infrastructure/fecha/fecha.h"
#include "services/cierre_caja.h"
#include "ui/mensajes.h"
#include "ui/resources/etiquetas.h"
#include "ui/textos_fecha.h"
#include "ui/views/caja/movimiento_caja_dialog.h"
#include "ui/views/ventas/detalle_venta_dialog.h"

namespace varnel {

namespace {

QString texto(const Dinero& d) { return QString::fromStdString(d.to_string()); }
QString texto(const std::string& s) { return QString::fromStdString(s); }

// A missing moment becomes a dash, so callers can pass optional dates without checking them.
QString fecha_o_guion(const std::optional<InstanteUtc>& momento, bool con_anio = true) {
    return momento ? fecha_hora_texto(a_local(*momento), con_anio) : QStringLiteral("—");
}

void avisar(QWidget* padre, const QString& titulo, const DomainError& e) {
    mensajes().advertencia(padre, titulo, texto(e.mensaje()));
}

// The difference question: "Corregir" (Esc) or "Aceptar" (default).
bool preguntar_diferencia(QWidget* padre, const QString& texto_pregunta, const QString& informativo) {
    QMessageBox caja(QMessageBox::Warning, QStringLiteral("Diferencia en el arqueo"), texto_pregunta,
                     QMessageBox::NoButton, padre);
    caja.setInformativeText(informativo);
    QPushButton* corregir = caja.addButton(QStringLiteral("Corregir"), QMessageBox::RejectRole);
    QPushButton* aceptar = caja.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole);
    caja.setEscapeButton(corregir);
    caja.setDefaultButton(aceptar);
    caja.exec();
    // With custom buttons the value returned by exec is opaque, so the clicked button itself is
    // compared. Escape counts as Corregir and yields false.
    return caja.clickedButton() == aceptar;
}

}  // namespace

// Maps a payment type to the id used for grouping. These ids must match those in MEDIOS_PAGO,
// because construir_resumen looks the amounts up by them. An unknown type goes to "otros", so its
// money still appears in the groups.
std::string bucket_por_tipo(const std::string& tipo) {
    if (tipo == tipo_forma_pago::EFECTIVO) return "efectivo";
    if (tipo == tipo_forma_pago::TARJETA || tipo == tipo_forma_pago::DEBITO || tipo == tipo_forma_pago::CREDITO)
        return "tarjetas";
    if (tipo == tipo_forma_pago::TRANSFERENCIA) return "transferencias";
    return "otros";
}

QString texto_pildora_fecha(std::chrono::local_days dia, std::chrono::local_days hoy) {
    const std::chrono::weekday semana{dia};
    // iso_encoding runs from 1 for Monday to 7 for Sunday; subtracting 1 gives index 0 to 6, so
    // DIAS_SEMANA has to begin with Monday. A Sunday reads index 6.
    const QString inicio = dia == hoy ? QStringLiteral("Hoy") : QString::fromUtf8(DIAS_SEMANA[semana.iso_encoding() - 1]);
    return inicio + QStringLiteral(", ") + fecha_larga(std::chrono::year_month_day{dia});
}

// The dialog steps are callable members whose defaults run the real modal windows, and the flows
// go through them instead of calling exec directly. The view is held beyond this call, so it must
// outlive the controller.
CajaController::CajaController(CajaView& view, DependenciasCaja dependencias, Usuario usuario, int punto_venta,
                               QObject* parent)
    : QObject(parent),
      ejecutar_movimiento([](MovimientoCajaDialog& d) { return d.exec() == QDialog::Accepted; }),
      confirmar_diferencia([&view](const QString& t, const QString& i) { return preguntar_diferencia(&view, t, i); }),
      ejecutar_detalle_medio_pago([](DetalleMedioPagoDialog& d) { d.exec(); }),
      ejecutar_detalle_venta([](DetalleVentaDialog& d) { d.exec(); }),
      view_(view),
      deps_(std::move(dependencias)),
      usuario_(std::move(usuario)),
      punto_venta_(punto_venta) {
    view_.poblar_denominaciones(deps_.arqueo_service.listar_billetes_activos());
    std::vector<std::pair<QString, QString>> informes;
    // Text is built from pointer and length, so the report ids and titles need not end in a null
    // character.
    for (const InformeCierre& i : INFORMES_CIERRE)
        informes.emplace_back(QString::fromUtf8(i.id.data(), qsizetype(i.id.size())),
                              QString::fromUtf8(i.titulo.data(), qsizetype(i.titulo.size())));
    view_.poblar_informes_cierre(informes);
    connect(&view_, &CajaView::solicitar_abrir, this, &CajaController::abrir);
    connect(&view_, &CajaView::solicitar_cerrar, this, &CajaController::cerrar);
    connect(&view_, &CajaView::solicitar_aprobar_cierre, this, &CajaController::aprobar);
    connect(&view_, &CajaView::solicitar_nuevo_movimiento, this, &CajaController::nuevo_movimiento);
    connect(&view_, &CajaView::solicitar_anular_movimiento, this, [this](qint64 id) { anular_movimiento(id); });
    connect(&view_, &CajaView::historial_caja_seleccionada, this, [this](qint64 id) { mostrar_detalle_historial(id); });
    connect(&view_, &CajaView::solicitar_reimprimir_cierre, this, [this](qint64 id) { reimprimir(id); });
    connect(&view_, &CajaView::solicitar_informe_cierre, this, &CajaController::mostrar_informe);
    connect(&view_, &CajaView::solicitar_imprimir_informe_cierre, this, &CajaController::imprimir_informe);
    connect(&view_, &CajaView::solicitar_detalle_medio_pago, this, &CajaController::abrir_detalle_medio_pago);
    // Comes last, once the lists are filled and the signals connected. Nobody outside can be
    // connected to caja_cambiada yet, so a listener added after construction has to fetch the
    // first state by itself.
    recargar();
}

FechaHoraLocal CajaController::ahora_local() const {
    return a_local((deps_.reloj ? *deps_.reloj : reloj_sistema_).ahora_utc());
}

// ---- refresh ----

void CajaController::establecer_usuario(Usuario usuario) {
    usuario_ = std::move(usuario);
    // Redraws with the register already held, because the summary shows the operator's name. The
    // argument is a copy, so refrescar does not move caja_ into itself.
    refrescar(caja_);
}

// An open register takes precedence; without one, the first register pending approval in the
// service's order is used. If neither exists, the empty optional leads to the closed view.
void CajaController::recargar() {
    std::optional<Caja> caja = deps_.caja_service.obtener_caja_abierta();
    if (!caja) {
        // A close left waiting for approval stays on screen until it is approved.
        for (Caja& reciente : deps_.caja_service.listar_cajas_recientes()) {
            if (reciente.estado() == EstadoCaja::PENDIENTE_APROBACION) {
                caja = std::move(reciente);
                break;
            }
        }
    }
    refrescar(std::move(caja));
}

// Takes the register by value so callers can hand over a service result. The bucket cache is
// cleared first because construir_resumen appends to it; skipping that would list the previous
// sales again. The signal is emitted last, when view and history already match the new state.
void CajaController::refrescar(std::optional<Caja> caja) {
    caja_ = std::move(caja);
    ventas_por_bucket_.clear();
    if (!caja_) {
        view_.mostrar_cerrada();
    } else if (caja_->estado() == EstadoCaja::PENDIENTE_APROBACION) {
        view_.mostrar_pendiente_aprobacion(texto(caja_->monto_final_declarado().value_or(Dinero())),
                                           texto(caja_->monto_final_sistema().value_or(Dinero())),
                                           texto(caja_->diferencia().value_or(Dinero())));
    } else {
        view_.mostrar_abierta(construir_resumen(*caja_));
    }
    cargar_historial();
    emit caja_cambiada(caja_);
}

// Builds the texts of the open view and, as a side effect, fills ventas_por_bucket_ for the
// breakdown dialog. It expects that cache to be empty on entry.
ResumenCaja CajaController::construir_resumen(const Caja& caja) {
    std::vector<Venta> ventas = caja.id() ? deps_.venta_repo.listar_por_caja(*caja.id()) : std::vector<Venta>{};
    // Only confirmed sales count in the totals, the percentages and the bucket cache; annulled
    // ones are added separately by filas_y_total_medio_pago.
    std::erase_if(ventas, [](const Venta& v) { return v.estado != EstadoVenta::CONFIRMADA; });
    std::map<int64_t, FormaPago> formas;
    for (FormaPago& f : deps_.forma_pago_repo.listar()) {
        if (f.id) formas.emplace(*f.id, std::move(f));
    }

    ResumenCaja r;
    Dinero total_ventas;
    std::map<std::string, Dinero> montos;
    for (const Venta& v : ventas) {
        total_ventas = total_ventas + v.calcular_total();
        std::set<std::string> buckets_de_venta;
        for (const Pago& p : v.pagos) {
            const auto forma = formas.find(p.forma_pago_id);
            // A payment whose method is not in the list enters no bucket, although its sale
            // already counted in total_ventas.
            if (forma == formas.end()) continue;
            const std::string bucket = bucket_por_tipo(forma->second.tipo);
            montos[bucket] = montos[bucket] + p.monto;
            // The amount is added for every payment, but the sale is listed once per bucket. A
            // sale of 100 paid with 60 debit and 40 credit gives "tarjetas" 100 and one sale; with
            // 60 in cash and 40 in credit it is listed once in each of two buckets.
            if (buckets_de_venta.insert(bucket).second) ventas_por_bucket_[bucket].push_back(v);
        }
    }
    r.venta_total_texto = texto(total_ventas);
    r.cantidad_ventas_texto = QString::number(ventas.size());
    // A total of zero is replaced by 1 to avoid dividing by zero, so a register without sales
    // shows zero percent: 0 * 100 / 1.
    const Decimal divisor = total_ventas.monto().signo() > 0 ? total_ventas.monto() : Decimal(1);
    for (const MedioPagoCaja& medio : MEDIOS_PAGO) {
        const std::string id(medio.id);
        const Dinero monto = montos.count(id) ? montos[id] : Dinero();
        // The multiplication precedes the division so that rounding happens on the percentage
        // itself: 25 out of 80 is 2500 / 80 = 31.25, shown with a decimal comma as 31,25%.
        const Decimal porcentaje = (monto.monto() * Decimal(100)).dividir(divisor, 2, Redondeo::MitadPar);
        const auto ventas_bucket = ventas_por_bucket_.find(id);
        r.medios_pago[id] = ResumenMedioPago{
            texto(monto), QString::fromStdString(porcentaje.cuantizar(2, Redondeo::MitadPar).to_string()).replace('.', ',') + "%",
            ventas_bucket == ventas_por_bucket_.end() ? 0 : int(ventas_bucket->second.size())};
    }

    Dinero ingresos;
    Dinero egresos;
    const auto& movimientos = caja.movimientos();
    // Walks backwards so the last stored movement heads the list. Sale movements are left out of
    // both the rows and the two sums.
    for (auto it = movimientos.rbegin(); it != movimientos.rend(); ++it) {
        if (it->tipo == TipoMovimientoCaja::VENTA) continue;
        r.movimientos.push_back({it->id.value_or(0), fecha_o_guion(it->fecha, false), texto(to_string(it->tipo)),
                                 texto(it->concepto), texto(it->monto)});
        // Whatever is neither VENTA nor INGRESO is summed as an expense, so a new movement type
        // would land here unless it gets its own case.
        if (it->tipo == TipoMovimientoCaja::INGRESO) ingresos = ingresos + it->monto;
        else egresos = egresos + it->monto;
    }
    r.total_ingresos_texto = texto(ingresos);
    r.total_egresos_texto = texto(egresos);

    r.operador = texto(usuario_.nombre_completo);
    r.punto_venta = QString::number(punto_venta_);
    r.fecha_apertura_texto = fecha_o_guion(caja.fecha_apertura());
    const auto hoy = std::chrono::floor<std::chrono::days>(ahora_local());
    // Converting to local time before cutting to the day keeps an opening at 23:30 on its local
    // date even where UTC is already on the next one. Without an opening date the pill shows
    // today.
    const auto dia = caja.fecha_apertura() ? std::chrono::floor<std::chrono::days>(a_local(*caja.fecha_apertura())) : hoy;
    r.fecha_pill_texto = texto_pildora_fecha(dia, hoy);
    r.monto_inicial_texto = texto(caja.monto_inicial());
    for (const Caja& otra : deps_.caja_service.listar_cajas_recientes()) {
        // Skips the register being shown and those not closed yet. The first match is taken as the
        // previous close, so this relies on the service listing the newest first.
        if (otra.id() == caja.id() || !otra.fecha_cierre()) continue;
        r.cierre_anterior_texto = QStringLiteral("Cierre anterior: ") + fecha_o_guion(otra.fecha_cierre());
        break;
    }
    r.monto_esperado = caja.calcular_monto_esperado();
    r.total_teorico_texto = texto(r.monto_esperado);
    return r;
}

// Rebuilds the list and its lookup map together, so a row in the view has its register in
// historial_. Registers without an id are skipped because they could not be selected. The id is
// copied before the register is moved into the map.
void CajaController::cargar_historial() {
    historial_.clear();
    std::vector<std::pair<int64_t, QString>> filas;
    for (Caja& c : deps_.caja_service.listar_cajas_recientes(50)) {
        if (!c.id()) continue;
        const int64_t id = *c.id();
        filas.emplace_back(id, QStringLiteral("Caja #%1 — %2 — %3")
                                   .arg(id)
                                   .arg(fecha_o_guion(c.fecha_apertura()),
                                        texto(ETIQUETAS_ESTADO_CAJA.etiqueta(to_string(c.estado())))));
        historial_.emplace(id, std::move(c));
    }
    view_.cargar_historial(filas);
}

// Reads from the map filled by cargar_historial, without a new query; an id outside it is ignored.
// Closing amounts appear only when set, so a register still open shows just its initial amount and
// its movements.
void CajaController::mostrar_detalle_historial(int64_t caja_id) {
    const auto it = historial_.find(caja_id);
    if (it == historial_.end()) return;
    const Caja& c = it->second;
    QStringList partes{QStringLiteral("Monto inicial: ") + texto(c.monto_inicial())};
    if (c.monto_final_declarado()) partes << QStringLiteral("Monto final declarado: ") + texto(*c.monto_final_declarado());
    if (c.monto_final_sistema()) partes << QStringLiteral("Monto final sistema: ") + texto(*c.monto_final_sistema());
    if (c.diferencia()) partes << QStringLiteral("Diferencia: ") + texto(*c.diferencia());
    std::vector<std::array<QString, 3>> movimientos;
    for (auto m = c.movimientos().rbegin(); m != c.movimientos().rend(); ++m) {
        movimientos.push_back({texto(to_string(m->tipo)), texto(m->concepto), texto(m->monto)});
    }
    view_.mostrar_detalle_historial(partes.join(QStringLiteral("  |  ")), movimientos);
}

// ---- input ----

std::optional<Dinero> CajaController::parsear_monto(const QString& entrada) {
    // Blank input means zero, not an error. An empty result means the user has already been
    // warned, so callers simply stop.
    if (entrada.trimmed().isEmpty()) return Dinero();
    // The form and the column's bound; the sign is the service's to judge.
    try {
        return leer_monto(entrada.toStdString(), "El monto", SignoPermitido::CUALQUIERA);
    } catch (const DatosInvalidosError& e) {
        avisar(&view_, QStringLiteral("Monto inválido"), e);
        return std::nullopt;
    }
}

QString CajaController::resumen_mesas_abiertas(const std::vector<Venta>& comandas) const {
    std::vector<const Venta*> ordenadas;
    Dinero total;
    for (const Venta& v : comandas) {
        ordenadas.push_back(&v);
        total = total + v.calcular_total();
    }
    // Orders pointers to avoid copying the sales. A missing table number counts as 0, the counter,
    // which therefore comes first; the stable sort keeps the received order among sales with the
    // same number.
    std::stable_sort(ordenadas.begin(), ordenadas.end(), [](const Venta* a, const Venta* b) {
        return a->mesa_numero.value_or(0) < b->mesa_numero.value_or(0);
    });
    const std::size_t n = comandas.size();
    const QString plural = n == 1 ? QString() : QStringLiteral("s");
    // The second placeholder appears twice and receives the plural ending both times: one sale
    // gives "1 mesa abierta", three give "3 mesas abiertas".
    QString encabezado = QStringLiteral("Hay %1 mesa%2 abierta%2 por %3:").arg(n).arg(plural, texto(total));
    QStringList lineas;
    for (const Venta* v : ordenadas) {
        const int numero = v->mesa_numero.value_or(0);
        QString estado = QStringLiteral("ocupada");
        if (v->estado == EstadoVenta::PARCIALMENTE_PAGADA) estado = QStringLiteral("en pago, falta ") + texto(v->saldo_pendiente());
        else if (v->estado == EstadoVenta::A_PAGAR) estado = QStringLiteral("a pagar");
        lineas << QStringLiteral("• ") + (numero == 0 ? QStringLiteral("Mostrador") : QStringLiteral("Mesa %1").arg(numero)) +
                      QStringLiteral(" — ") + estado + QStringLiteral(" — ") + texto(v->calcular_total());
    }
    return encabezado + QStringLiteral("\n\n") + lineas.join(QLatin1Char('\n')) + QStringLiteral("\n\n");
}

// ---- page operations ----

void CajaController::avisar_mesas_abiertas_al_entrar() {
    // Warns in advance only under the setting that makes cerrar refuse; with it off, cerrar asks a
    // question instead, so there is nothing to announce here.
    if (!deps_.config->copia(&AppConfig::mesas).bloquear_cierre_caja_con_mesas_abiertas) return;
    if (!caja_ || caja_->estado() != EstadoCaja::ABIERTA) return;
    const auto comandas = deps_.venta_repo.listar_comandas_abiertas();
    if (comandas.empty()) return;
    mensajes().advertencia(&view_, QStringLiteral("Mesas abiertas"),
                           resumen_mesas_abiertas(comandas) +
                               QStringLiteral("No vas a poder cerrar la caja hasta cobrarlas o anularlas."));
}

void CajaController::atajo_abrir_caja() {
    // A register pending approval is also held in caja_, so the shortcut does nothing in that
    // state either.
    if (caja_) return;
    const QString t = view_.monto_inicial_input->text();
    abrir(t.trimmed().isEmpty() ? QStringLiteral("0") : t);
}

void CajaController::atajo_cerrar_caja() {
    if (caja_) cerrar(view_.conteo_arqueo());
}

// ---- flows ----

void CajaController::abrir(const QString& texto_monto) {
    const auto monto = parsear_monto(texto_monto);
    if (!monto) return;
    std::optional<Caja> nueva;
    // These three refusals turn into a warning and leave the page as it is; other exceptions pass
    // through to the caller. The page is refreshed only with the register returned by a successful
    // opening.
    try {
        nueva = deps_.caja_service.abrir_caja(*monto, usuario_);
    } catch (const CajaCerradaError& e) {
        return avisar(&view_, QStringLiteral("No se pudo abrir la caja"), e);
    } catch (const PermisoDenegadoError& e) {
        return avisar(&view_, QStringLiteral("No se pudo abrir la caja"), e);
    } catch (const DatosInvalidosError& e) {
        return avisar(&view_, QStringLiteral("No se pudo abrir la caja"), e);
    }
    refrescar(std::move(nueva));
}

// Closes the register in a fixed order: total the count, check the open tables, confirm a
// difference, call the service, print, and open the next register. The returns before the service
// call leave the register open and the typed count in place, so the user can correct it and try
// again.
void CajaController::cerrar(const ConteoArqueo& pares) {
    if (!caja_) return;
    std::vector<ConteoDenominacion> conteo;
    for (const auto& [denominacion_id, cantidad] : pares) conteo.push_back({denominacion_id, cantidad});

    Dinero declarado;
    try {
        declarado = deps_.arqueo_service.calcular_total(conteo);
    } catch (const DatosInvalidosError& e) {
        return avisar(&view_, QStringLiteral("Arqueo inválido"), e);
    }

    const auto comandas = deps_.venta_repo.listar_comandas_abiertas();
    if (!comandas.empty()) {
        const QString resumen = resumen_mesas_abiertas(comandas);
        // With the setting on, open tables stop the close. With it off the user decides, after
        // being told that those payments will fall into the next register.
        if (deps_.config->copia(&AppConfig::mesas).bloquear_cierre_caja_con_mesas_abiertas) {
            mensajes().advertencia(&view_, QStringLiteral("Mesas abiertas"),
                                   resumen + QStringLiteral("Cobralas o anulalas antes de cerrar la caja."));
            return;
        }
        if (!mensajes().pregunta(&view_, QStringLiteral("Mesas abiertas"),
                                 resumen + QStringLiteral("Esos cobros van a caer en la próxima caja. ¿Cerrar igual?"),
                                 false)) {
            return;
        }
    }

    // Declared minus expected: 9800 counted against 10000 gives -200, asked as a difference "en
    // contra" of 200. This value only serves the question; the messages after the close use the
    // difference stored in the returned register.
    const Dinero previa = declarado - caja_->calcular_monto_esperado();
    if (!previa.monto().es_cero()) {
        const QString pregunta = QStringLiteral("Vas a cerrar la caja con una diferencia ") +
                                 (previa.monto().signo() > 0 ? QStringLiteral("a favor") : QStringLiteral("en contra")) +
                                 QStringLiteral(" de ") + texto(Dinero(previa.monto().abs())) + QStringLiteral(".");
        if (!confirmar_diferencia(pregunta, QStringLiteral("¿Confirmás el cierre o preferís corregir el conteo?"))) return;
    }

    // The count is stored inside the close: a count that cannot be stored refuses the close.
    const auto guardar_conteo = [&](const Caja& c) {
        // An empty count is not stored. The lambda captures local variables by reference, so it is
        // valid only while this method runs.
        if (!conteo.empty()) deps_.arqueo_service.preparar_arqueo(c, conteo);
    };
    // The service works on a copy, so a refused close leaves caja_ exactly as the page shows it.
    Caja trabajo = *caja_;
    std::optional<Caja> cerrada;
    std::optional<MovimientoCaja> retiro;
    try {
        // Both branches receive the same callback, so the count is stored with either kind of
        // close. retiro stays empty unless the automatic withdrawal produced a movement.
        if (deps_.config->copia(&AppConfig::apariencia).retiro_automatico_cierre_caja) {
            CierreConRetiro r = deps_.caja_service.cerrar_caja_con_retiro_automatico(trabajo, declarado, usuario_,
                                                                                    guardar_conteo);
            cerrada = std::move(r.caja);
            retiro = std::move(r.retiro);
        } else {
            cerrada = deps_.caja_service.cerrar_caja(trabajo, declarado, usuario_, guardar_conteo);
        }
    } catch (const CajaCerradaError& e) {
        return avisar(&view_, QStringLiteral("No se pudo cerrar la caja"), e);
    } catch (const PermisoDenegadoError& e) {
        return avisar(&view_, QStringLiteral("No se pudo cerrar la caja"), e);
    } catch (const DatosInvalidosError& e) {
        return avisar(&view_, QStringLiteral("No se pudo cerrar la caja"), e);
    }

    // Printing waits until the close has succeeded and happens before the state is examined, so a
    // close pending approval gets its receipts too. The withdrawal slip, if there is one, comes
    // before the closing receipt.
    if (retiro) deps_.impresora.imprimir_movimiento_caja(*cerrada, *retiro, usuario_.nombre_completo);
    imprimir_cierre(*cerrada, conteo, retiro ? std::optional<Dinero>(retiro->monto) : std::nullopt);

    const Dinero diferencia = cerrada->diferencia().value_or(Dinero());
    // A pending close stays on screen for approval: the count is not cleared and no new register
    // opens. That happens later, in aprobar.
    if (cerrada->estado() == EstadoCaja::PENDIENTE_APROBACION) {
        mensajes().informacion(&view_, QStringLiteral("Diferencia detectada"),
                               QStringLiteral("El cierre quedó pendiente de aprobación. Diferencia: ") + texto(diferencia));
        refrescar(std::move(cerrada));
        return;
    }

    view_.limpiar_arqueo();
    // The next register starts with the declared amount, not with the one calculated by the
    // system.
    const Dinero saldo = cerrada->monto_final_declarado().value_or(Dinero());
    AperturaAutomatica apertura = abrir_siguiente(saldo);
    // The new register is announced only once it opened.
    const QString aviso_apertura = apertura.caja ? QStringLiteral("\n\nSe abrió una caja nueva con saldo inicial ") +
                                                       texto(saldo) + QStringLiteral(".")
                                                 : QString();
    if (diferencia.monto().es_cero()) {
        mensajes().informacion(&view_, QStringLiteral("Caja cerrada con éxito"),
                               QStringLiteral("La caja se cerró correctamente, sin diferencias en el arqueo.") +
                                   aviso_apertura);
    } else {
        mensajes().informacion(&view_, QStringLiteral("Caja cerrada"),
                               QStringLiteral("Diferencia: ") + texto(diferencia) + aviso_apertura);
    }
    // Runs after the closing message, so a failed opening is reported second and the page changes
    // once the user has read both.
    terminar_apertura(std::move(apertura));
}

// Returns either the new register or the text of the refusal and shows nothing itself. The
// previous close already stands, so the callers can report it first and pass this result to
// terminar_apertura.
CajaController::AperturaAutomatica CajaController::abrir_siguiente(const Dinero& monto) {
    try {
        return {deps_.caja_service.abrir_caja(monto, usuario_), QString()};
    } catch (const CajaCerradaError& e) {
        return {std::nullopt, texto(e.mensaje())};
    } catch (const PermisoDenegadoError& e) {
        return {std::nullopt, texto(e.mensaje())};
    } catch (const DatosInvalidosError& e) {
        return {std::nullopt, texto(e.mensaje())};
    }
}

// On failure caja_ still holds the register that has just been closed, so recargar looks up the
// real state. On success the new register is displayed directly.
void CajaController::terminar_apertura(AperturaAutomatica apertura) {
    if (apertura.caja) return refrescar(std::move(apertura.caja));
    mensajes().advertencia(&view_, QStringLiteral("No se pudo abrir la caja automáticamente"),
                           apertura.rechazo + QStringLiteral("\n\nAbrila manualmente desde esta pantalla."));
    recargar();
}

// Approves a close that was waiting because of its difference, then continues as cerrar does after
// a normal close: the next register opens with the declared amount. The approval works on a copy,
// so a refusal leaves the pending view untouched.
void CajaController::aprobar() {
    if (!caja_) return;
    Caja trabajo = *caja_;
    std::optional<Caja> aprobada;
    try {
        aprobada = deps_.caja_service.aprobar_cierre_con_diferencia(trabajo, usuario_);
    } catch (const CajaCerradaError& e) {
        return avisar(&view_, QStringLiteral("No se pudo aprobar el cierre"), e);
    } catch (const PermisoDenegadoError& e) {
        return avisar(&view_, QStringLiteral("No se pudo aprobar el cierre"), e);
    }
    const QString cerrada = QStringLiteral("La caja quedó cerrada.");
    // A register opened meanwhile stays the current one; no other is opened.
    if (auto abierta = deps_.caja_service.obtener_caja_abierta()) {
        mensajes().informacion(&view_, QStringLiteral("Cierre aprobado"), cerrada);
        return refrescar(std::move(abierta));
    }
    const Dinero saldo = aprobada->monto_final_declarado().value_or(Dinero());
    AperturaAutomatica apertura = abrir_siguiente(saldo);
    mensajes().informacion(&view_, QStringLiteral("Cierre aprobado"),
                           apertura.caja ? cerrada + QStringLiteral(" Se abrió una caja nueva con saldo inicial ") +
                                               texto(saldo) + QStringLiteral(".")
                                         : cerrada);
    terminar_apertura(std::move(apertura));
}

void CajaController::nuevo_movimiento() {
    if (!caja_) return;
    MovimientoCajaDialog dialogo(&view_);
    if (!ejecutar_movimiento(dialogo)) return;
    const DatosMovimientoCaja datos = dialogo.datos();
    // The dialog delivers raw text. parsear_monto has already warned about a malformed amount, so
    // the flow just stops; a blank one goes on to the service as zero.
    const auto monto = parsear_monto(datos.monto);
    if (!monto) return;
    const auto tipo = try_parse<TipoMovimientoCaja>(datos.tipo.toStdString());
    if (!tipo) return;
    Caja trabajo = *caja_;
    try {
        Caja guardada =
            deps_.caja_service.registrar_movimiento_manual(trabajo, *tipo, *monto, datos.motivo.toStdString(), usuario_);
        refrescar(std::move(guardada));
    } catch (const CajaCerradaError& e) {
        avisar(&view_, QStringLiteral("No se pudo registrar el movimiento"), e);
    } catch (const PermisoDenegadoError& e) {
        avisar(&view_, QStringLiteral("No se pudo registrar el movimiento"), e);
    } catch (const DatosInvalidosError& e) {
        avisar(&view_, QStringLiteral("No se pudo registrar el movimiento"), e);
    }
}

void CajaController::anular_movimiento(int64_t movimiento_id) {
    if (!caja_) return;
    const auto [motivo, aceptado] =
        mensajes().pedir_motivo(&view_, QStringLiteral("Anular movimiento"), QStringLiteral("Motivo de la anulación:"));
    // Cancelling and giving a blank reason end alike, without a message; the service receives the
    // reason trimmed.
    if (!aceptado || motivo.trimmed().isEmpty()) return;
    Caja trabajo = *caja_;
    try {
        Caja guardada =
            deps_.caja_service.anular_movimiento(trabajo, movimiento_id, motivo.trimmed().toStdString(), usuario_);
        mensajes().informacion(&view_, QStringLiteral("Movimiento anulado"), QStringLiteral("Se registró el asiento de reversión."));
        // The refresh uses the register returned by the service, so the reversal entry shows in
        // the list and in the totals.
        refrescar(std::move(guardada));
    } catch (const CajaCerradaError& e) {
        avisar(&view_, QStringLiteral("No se pudo anular el movimiento"), e);
    } catch (const DatosInvalidosError& e) {
        avisar(&view_, QStringLiteral("No se pudo anular el movimiento"), e);
    } catch (const PermisoDenegadoError& e) {
        avisar(&view_, QStringLiteral("No se pudo anular el movimiento"), e);
    }
}

void CajaController::reimprimir(int64_t caja_id) {
    reimprimir_cierre_de_caja(caja_id, deps_.caja_service, deps_.venta_repo, deps_.forma_pago_repo, deps_.arqueo_service,
                              deps_.usuario_repo, deps_.impresora, deps_.auditoria_repo, deps_.reloj);
}

void CajaController::imprimir_cierre(const Caja& caja, const std::vector<ConteoDenominacion>& conteo,
                                     const std::optional<Dinero>& retiro) {
    const FuentesCierreCaja fuentes{.venta_repo = deps_.venta_repo,
                                    .forma_pago_repo = deps_.forma_pago_repo,
                                    .arqueo_service = deps_.arqueo_service,
                                    .impresora = deps_.impresora,
                                    .auditoria_repo = deps_.auditoria_repo,
                                    .reloj = deps_.reloj};
    // The qualification is needed: inside the class the plain name finds this member function, not
    // the free function that prints.
    varnel::imprimir_cierre(caja, conteo, retiro, usuario_.nombre_completo, fuentes);
}

// ---- closing reports ----

FuentesInformesCierre CajaController::fuentes_informes() const {
    return FuentesInformesCierre{.venta_repo = deps_.venta_repo,
                                 .forma_pago_repo = deps_.forma_pago_repo,
                                 .rubro_repo = deps_.rubro_repo,
                                 .zona = deps_.zona,
                                 .auditoria_repo = deps_.auditoria_repo,
                                 .promocion_aplicacion_repo = deps_.promocion_aplicacion_repo,
                                 .promocion_repo = deps_.promocion_repo,
                                 .reloj = deps_.reloj};
}

// Picks the register for the reports: the current one if the view has no selection, otherwise the
// selected id. The current register is preferred over its copy in historial_, and an id found in
// neither place gives an empty result.
std::optional<Caja> CajaController::caja_de_informes() const {
    const std::optional<int64_t> id = view_.caja_informe_actual();
    if (!id) return caja_;
    if (caja_ && caja_->id() == id) return caja_;
    const auto it = historial_.find(*id);
    if (it == historial_.end()) return std::nullopt;
    return it->second;
}

void CajaController::mostrar_informe(const QString& informe) {
    // An empty register is passed on as it is, leaving filas_informe_cierre to produce the rows;
    // imprimir_informe, in contrast, stops without one because the printer call needs a register.
    const InformeArmado armado = filas_informe_cierre(informe.toStdString(), caja_de_informes(), fuentes_informes());
    std::vector<std::array<QString, 3>> filas;
    for (const FilaInforme& f : armado.filas) filas.push_back({texto(f.nombre), texto(f.cantidad), texto(f.total)});
    view_.mostrar_tabla_informe(filas);
}

void CajaController::imprimir_informe(const QString& informe) {
    const std::optional<Caja> caja = caja_de_informes();
    if (!caja) return;
    const InformeArmado armado = filas_informe_cierre(informe.toStdString(), caja, fuentes_informes());
    deps_.impresora.imprimir_informe_cierre(*caja, armado.titulo, armado.filas, usuario_.nombre_completo);
}

// ---- payment breakdown and sale detail ----

std::pair<std::vector<FilaDetalleMedioPago>, Dinero> CajaController::filas_y_total_medio_pago(const std::string& bucket) {
    // Lists the payments of one bucket from two sources: the confirmed sales cached by
    // construir_resumen and the annulled sales of the current register, read from the repository.
    std::map<int64_t, std::string> bucket_de_forma;
    for (const FormaPago& f : deps_.forma_pago_repo.listar())
        if (f.id) bucket_de_forma.emplace(*f.id, bucket_por_tipo(f.tipo));
    std::map<int64_t, std::optional<Cliente>> clientes;
    const auto cliente_de = [&](const Venta& v) -> std::optional<Cliente> {
        if (!v.cliente_id || !deps_.cliente_repo) return std::nullopt;
        auto it = clientes.find(*v.cliente_id);
        // Failed lookups are remembered as well, so a client id is queried at most once per call
        // even when it does not exist.
        if (it == clientes.end()) it = clientes.emplace(*v.cliente_id, deps_.cliente_repo->obtener_por_id(*v.cliente_id)).first;
        return it->second;
    };

    std::vector<FilaDetalleMedioPago> filas;
    Dinero total;
    const auto agregar = [&](const Venta& v, bool anulada) {
        const QString hora = v.fecha ? hora_minutos(a_local(*v.fecha)) : QStringLiteral("—");
        const QString venta_texto = texto(prefijo_comprobante(v, cliente_de(v)));
        for (const Pago& p : v.pagos) {
            const auto forma = bucket_de_forma.find(p.forma_pago_id);
            if (forma == bucket_de_forma.end() || forma->second != bucket) continue;
            // A sale gives one row for each of its payments in this bucket. Annulled rows are
            // shown but left out of the total: 500 confirmed and 300 annulled give two rows and a
            // total of 500.
            filas.push_back({hora, v.id.value_or(0), venta_texto, v.numero, p.monto, anulada});
            if (!anulada) total = total + p.monto;
        }
    };
    // The cache must hold a sale just once per bucket, because agregar walks all its payments; a
    // repeated sale with two card payments would give four rows instead of two.
    if (const auto it = ventas_por_bucket_.find(bucket); it != ventas_por_bucket_.end())
        for (const Venta& v : it->second) agregar(v, false);
    if (caja_ && caja_->id()) {
        for (const Venta& v : deps_.venta_repo.listar_por_caja(*caja_->id()))
            if (v.estado == EstadoVenta::ANULADA) agregar(v, true);
    }
    // Times are compared as text, and the dash used for a missing date sorts after the digits.
    // With equal times the stable sort keeps confirmed sales ahead of annulled ones.
    std::stable_sort(filas.begin(), filas.end(),
                     [](const FilaDetalleMedioPago& a, const FilaDetalleMedioPago& b) { return a.hora < b.hora; });
    return {std::move(filas), total};
}

void CajaController::abrir_detalle_medio_pago(const QString& bucket) {
    // The bucket id serves as the title when MEDIOS_PAGO has no label for it.
    QString titulo = bucket;
    for (const MedioPagoCaja& medio : MEDIOS_PAGO)
        if (medio.id == bucket.toStdString()) titulo = QString::fromUtf8(medio.etiqueta.data(), qsizetype(medio.etiqueta.size()));
    auto [filas, total] = filas_y_total_medio_pago(bucket.toStdString());
    DetalleMedioPagoDialog dialogo(titulo, filas, total, &view_);
    connect(&dialogo, &DetalleMedioPagoDialog::solicitar_detalle_venta, this, [this](qint64 id) { ver_detalle(id); });
    // Lets anular_venta refresh this dialog while it is open. The dialog lives on the stack, and
    // the guard declared after it is destroyed first, so the pointer is cleared before the dialog
    // goes away.
    detalle_abierto_ = &dialogo;
    bucket_abierto_ = bucket.toStdString();
    // Forgotten however the dialog ends, an exception included.
    struct Olvidar {
        CajaController& c;
        ~Olvidar() {
            c.detalle_abierto_ = nullptr;
            c.bucket_abierto_.clear();
        }
    } olvidar{*this};
    ejecutar_detalle_medio_pago(dialogo);
}

void CajaController::ver_detalle(int64_t venta_id) {
    // Reads the sale from the repository instead of the cache, so the detail shows its stored
    // state.
    const std::optional<Venta> venta = deps_.venta_repo.obtener_por_id(venta_id);
    if (!venta) {
        mensajes().advertencia(&view_, QStringLiteral("No encontrada"), QStringLiteral("La venta %1 no existe").arg(venta_id));
        return;
    }
    std::optional<Cliente> cliente;
    if (venta->cliente_id && deps_.cliente_repo) cliente = deps_.cliente_repo->obtener_por_id(*venta->cliente_id);
    const QString nombre = cliente ? texto(cliente->razon_social) : QStringLiteral("Consumidor Final");
    const QString identificador = texto(prefijo_comprobante(*venta, cliente));
    DetalleVentaDialog dialogo(*venta, nombre, identificador, deps_.forma_pago_repo.listar(), &view_);
    // The lambdas refer to local objects, which works because the dialog runs inside this method.
    // The sale is declared before the dialog and so outlives it, and the connections end with the
    // dialog.
    connect(&dialogo, &DetalleVentaDialog::solicitar_anular, this,
            [this, &dialogo, &venta, identificador] { anular_venta(dialogo, *venta, identificador); });
    connect(&dialogo, &DetalleVentaDialog::solicitar_reimprimir, this, [this, &venta] { reimprimir_venta(*venta); });
    ejecutar_detalle_venta(dialogo);
}

void CajaController::reimprimir_venta(const Venta& venta) {
    // The service is optional; without it the reprint request does nothing.
    if (!deps_.facturacion_service) return;
    try {
        deps_.facturacion_service->reimprimir(usuario_, venta);
    } catch (const DomainError& e) {
        avisar(&view_, QStringLiteral("Sin permiso"), e);
    }
}

void CajaController::anular_venta(DetalleVentaDialog& detalle, const Venta& venta, const QString& identificador) {
    // Annulling also depends on an optional service, checked before the user is asked for a
    // reason.
    if (!deps_.venta_service) return;
    const auto [motivo, aceptado] = mensajes().pedir_motivo(
        &view_, QStringLiteral("Anular venta"), QStringLiteral("Motivo de anulación de la venta ") + identificador + ":");
    if (!aceptado || motivo.trimmed().isEmpty()) return;
    try {
        deps_.venta_service->anular_venta(venta, motivo.trimmed().toStdString(), usuario_, caja_);
    } catch (const DomainError& e) {
        return avisar(&view_, QStringLiteral("No se pudo anular la venta"), e);
    }
    // Reached only after a successful annulment. The detail is closed because it shows the sale as
    // it was before.
    detalle.accept();
    mensajes().informacion(&view_, QStringLiteral("Venta anulada"), QStringLiteral("Venta ") + identificador + " anulada.");
    // Has to precede the breakdown refresh: it rebuilds ventas_por_bucket_ without the annulled
    // sale. With the old cache that sale would be listed both as confirmed and as annulled, and
    // its payments would still count in the total.
    recargar();
    // The pointer is null when the detail was not opened from the breakdown dialog; then reloading
    // the page is enough.
    if (detalle_abierto_) {
        auto [filas, total] = filas_y_total_medio_pago(bucket_abierto_);
        detalle_abierto_->refrescar(filas, total);
    }
}

}  // namespace varnel
