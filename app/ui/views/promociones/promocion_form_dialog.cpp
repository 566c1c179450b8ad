/*
 * Edits a promotion in a form of five sections and gives it back as a Promocion. The constructor
 * builds the widgets, connects those that enable others, loads an existing promotion through
 * llenar() and only then connects the date handlers. promocion() reads the widgets back and is the
 * counterpart of llenar(): a field added to one has to be added to the other. Some meaning lies in
 * positions, such as the rows of the discount type and the order of the weekday boxes, so
 * reordering those widgets changes what is saved.
 */
#include "ui/views/promociones/promocion_form_dialog.h"

#include <algorithm>
#include <chrono>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "ui/resources/sombra_modal.h"
#include "ui/resources/validadores.h"
#include "ui/widgets/combo_check_buscable.h"
#include "ui/widgets/combo_familias.h"
#include "ui/widgets/lista_checkable.h"
#include "ui/widgets/secciones.h"

namespace varnel {

namespace {

const QString TOOLTIP_REDONDEO =
    QStringLiteral("Redondea el precio final a cobrar de los ítems en promoción (subtotal − descuento), no el "
                   "descuento en sí.");
const QString COLOR_GRUPO = QStringLiteral("#16a34a");

// The chrono month and day convert explicitly to unsigned, and QDate takes int, hence the two
// casts.
QDate a_qdate(std::chrono::year_month_day d) {
    return QDate(static_cast<int>(d.year()), static_cast<int>(static_cast<unsigned>(d.month())),
                 static_cast<int>(static_cast<unsigned>(d.day())));
}

std::chrono::year_month_day a_fecha(const QDate& d) {
    return std::chrono::year{d.year()} / std::chrono::month{static_cast<unsigned>(d.month())} /
           std::chrono::day{static_cast<unsigned>(d.day())};
}

// For 19:30, 70,200,000,000 microseconds become 70,200,000 ms; a whole day is 86,400,000 ms, which
// still fits an int. Parts of a millisecond are cut, and a full 24 hours would wrap round to
// 00:00.
QTime a_qtime(std::chrono::microseconds desde_medianoche) {
    return QTime(0, 0).addMSecs(static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(desde_medianoche).count()));
}

// Takes hours and minutes only, as the editors show no seconds: 21:30 gives 77,400,000,000
// microseconds. Seconds in a loaded time are therefore dropped on the way back.
std::chrono::microseconds a_hora(const QTime& t) {
    return std::chrono::hours{t.hour()} + std::chrono::minutes{t.minute()};
}

QString texto(const std::string& s) { return QString::fromStdString(s); }

QCheckBox* tildado(const QString& texto_, bool marcado, QWidget* parent) {
    auto* c = new QCheckBox(texto_, parent);
    c->setChecked(marcado);
    return c;
}

// The products as (id, "code — name").
std::vector<std::pair<int64_t, QString>> filas_productos(const std::vector<Producto>& productos) {
    // A product without an id is left out, because the id is what a ticked row gives back through
    // _ids_marcados().
    std::vector<std::pair<int64_t, QString>> filas;
    for (const Producto& p : productos) {
        if (p.id) filas.emplace_back(*p.id, texto(p.codigo_interno) + QStringLiteral(" — ") + texto(p.nombre));
    }
    return filas;
}

}  // namespace

PromocionFormDialog::PromocionFormDialog(const std::vector<Rubro>& rubros, const std::vector<Producto>& productos,
                                         const std::vector<Cliente>& clientes,
                                         const std::vector<FormaPago>& formas_pago, QWidget* parent,
                                         std::optional<Promocion> promocion)
    : QDialog(parent) {
    const bool nueva = !promocion.has_value();
    const QString titulo = nueva ? QStringLiteral("Nueva promoción") : QStringLiteral("Editar promoción");
    setModal(true);
    setWindowTitle(titulo);
    aplicar_sombra_modal(this);

    auto* disposicion = new QVBoxLayout(this);
    auto* encabezado = new QLabel(titulo, this);
    encabezado->setObjectName(QStringLiteral("TituloModulo"));
    auto* subtitulo = new QLabel(QStringLiteral("Completá los datos de la promoción."), this);
    subtitulo->setObjectName(QStringLiteral("DescripcionModulo"));
    disposicion->addWidget(encabezado);
    disposicion->addWidget(subtitulo);

    // Everything scrolls, so that no field is out of reach on a small screen.
    auto* area = new QScrollArea(this);
    area->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the window; without it the columns would keep their own
    // size and not stretch.
    area->setWidgetResizable(true);
    auto* contenido = new QWidget(area);
    auto* columnas = new QHBoxLayout(contenido);
    columnas->setContentsMargins(0, 0, 0, 0);
    columnas->setSpacing(12);
    auto* izquierda = new QVBoxLayout();
    auto* centro = new QVBoxLayout();
    auto* derecha = new QVBoxLayout();
    // The columns share the width 2:3:2 as far as their minimum sizes allow: 700 pixels split into
    // about 200, 300 and 200. The middle one is wider for the product lists.
    columnas->addLayout(izquierda, 2);
    columnas->addLayout(centro, 3);
    columnas->addLayout(derecha, 2);
    area->setWidget(contenido);
    disposicion->addWidget(area, 1);

    // 1. Datos principales
    auto [grupo1, caja1] = seccion(COLOR_GRUPO, QStringLiteral("1. Datos principales"), false, contenido);
    nombre_ = new QLineEdit(grupo1);
    descripcion_ = new QPlainTextEdit(grupo1);
    descripcion_->setFixedHeight(36);
    // Tab moves on to the next field instead of writing a tab into the text.
    descripcion_->setTabChangesFocus(true);
    descripcion_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // no room for one at this height
    activa_ = tildado(QStringLiteral("Activa"), true, grupo1);
    caja1->addWidget(campo(QStringLiteral("Nombre"), nombre_, grupo1));
    caja1->addWidget(campo(QStringLiteral("Descripción"), descripcion_, grupo1));
    caja1->addWidget(campo(QStringLiteral("Estado"), activa_, grupo1));

    // 2. Vigencia y beneficio
    auto [grupo2, caja2] = seccion(COLOR_GRUPO, QStringLiteral("2. Vigencia y beneficio"), false, contenido);
    const auto fecha_edit = [&] {
        auto* d = new QDateEdit(grupo2);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
        return d;
    };
    desde_ = fecha_edit();
    hasta_ = fecha_edit();
    const QDate hoy = QDate::currentDate();
    desde_->setDate(hoy);
    // One year by default. When the start is 29 February and the next year has no such day,
    // addYears() gives 28 February.
    hasta_->setDate(hoy.addYears(1));
    tipo_ = new QComboBox(grupo2);
    // llenar() and promocion() go by row number, 0 for the percentage and 1 for the fixed amount,
    // so these two rows must keep their order.
    tipo_->addItem(QStringLiteral("Porcentaje"), QStringLiteral("porcentaje"));
    tipo_->addItem(QStringLiteral("Monto fijo"), QStringLiteral("monto_fijo"));
    valor_ = new QLineEdit(grupo2);
    valor_->setValidator(new ValidadorDecimalExacto(Decimal(0), Decimal(99999999), 2, valor_));
    redondeo_ = new QComboBox(grupo2);
    // This row carries no data, so its currentData() reads as an empty string and promocion() sets
    // no rounding mode. The other rows carry the text that llenar() searches for and promocion()
    // parses.
    redondeo_->addItem(QStringLiteral("Sin redondeo"));
    redondeo_->addItem(QStringLiteral("Hacia arriba"), QStringLiteral("arriba"));
    redondeo_->addItem(QStringLiteral("Hacia abajo"), QStringLiteral("abajo"));
    redondeo_->addItem(QStringLiteral("Al más cercano"), QStringLiteral("mas_cercano"));
    paso_ = new QComboBox(grupo2);
    paso_->setEditable(true);
    // A step typed by hand, such as 25, is used without being added to the list.
    paso_->setInsertPolicy(QComboBox::NoInsert);
    paso_->addItems({QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("50"),
                     QStringLiteral("100")});
    // The lower bound is 0.01 and not 0 because the step is the unit that prices are rounded to.
    paso_->lineEdit()->setValidator(
        new ValidadorDecimalExacto(Decimal("0.01"), Decimal(99999999), 2, paso_->lineEdit()));
    paso_->setCurrentText(QStringLiteral("1"));
    // Agrees with the initial "Sin redondeo" row; the handler connected further down runs only
    // when the row changes.
    paso_->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(redondeo_), static_cast<QWidget*>(paso_)}) {
        w->setToolTip(TOOLTIP_REDONDEO);
    }
    caja2->addWidget(fila({campo(QStringLiteral("Vigente desde"), desde_, grupo2),
                           campo(QStringLiteral("Vigente hasta"), hasta_, grupo2)},
                          grupo2));
    caja2->addWidget(fila({campo(QStringLiteral("Tipo de descuento"), tipo_, grupo2),
                           campo(QStringLiteral("Valor"), valor_, grupo2)},
                          grupo2));
    caja2->addWidget(fila({campo(QStringLiteral("Redondeo del precio"), redondeo_, grupo2),
                           campo(QStringLiteral("Redondear a $"), paso_, grupo2)},
                          grupo2));

    // 3. Productos y familias
    auto [grupo3, caja3] =
        seccion(COLOR_GRUPO, QStringLiteral("3. Productos y familias (opcional — se combina con Y)"), false, contenido);
    std::vector<std::pair<int64_t, QString>> familias;
    for (const Rubro& r : rubros) {
        if (r.id) familias.emplace_back(*r.id, texto(r.nombre));
    }
    familias_ = new ComboFamilias(familias, grupo3);
    caja3->addWidget(campo(QStringLiteral("Familias (rubros)"), familias_, grupo3));
    // Builds one search box with its checkable list and stores both through the reference
    // parameters, so the included and excluded products get separate widgets and separate ticks
    // over the same products.
    const auto lista_productos = [&](const QString& etiqueta, QLineEdit*& busqueda, QListWidget*& lista) {
        busqueda = new QLineEdit(grupo3);
        busqueda->setPlaceholderText(QStringLiteral("Buscar producto..."));
        busqueda->setClearButtonEnabled(true);
        lista = _lista_checkable(filas_productos(productos), grupo3);
        auto* bloque = new QWidget(grupo3);
        auto* caja = new QVBoxLayout(bloque);
        caja->setContentsMargins(0, 0, 0, 0);
        caja->setSpacing(4);
        caja->addWidget(busqueda);
        caja->addWidget(lista);
        // A plain copy of the pointer, so the handler depends on nothing local to this call. The
        // list is also the context of the connection, which therefore ends with it.
        QListWidget* filtrada = lista;
        connect(busqueda, &QLineEdit::textChanged, lista, [filtrada](const QString& t) { _filtrar_lista(filtrada, t); });
        caja3->addWidget(campo(etiqueta, bloque, grupo3));
    };
    lista_productos(QStringLiteral("Productos incluidos (explícitos o adicionales a la familia)"), busqueda_incluidos_,
                    incluidos_);
    lista_productos(QStringLiteral("Productos excluidos (excepciones dentro de una familia)"), busqueda_excluidos_,
                    excluidos_);
    caja3->addStretch(1);

    // 4. Condiciones adicionales
    auto [grupo4, caja4] =
        seccion(COLOR_GRUPO, QStringLiteral("4. Condiciones adicionales (opcional — se combina con Y)"), false,
                contenido);
    con_minimo_ = tildado(QStringLiteral("Requiere cantidad mínima"), false, grupo4);
    minimo_ = new QLineEdit(grupo4);
    minimo_->setValidator(new ValidadorDecimalExacto(Decimal(0), Decimal(999999), 3, minimo_));
    // Enabled by its box. Text left in the field after the box is unticked stays visible but is
    // not saved, as promocion() asks the box first.
    minimo_->setEnabled(false);
    auto* fila_minimo = new QHBoxLayout();
    fila_minimo->addWidget(con_minimo_);
    fila_minimo->addWidget(minimo_, 1);
    caja4->addLayout(fila_minimo);

    con_horario_ = tildado(QStringLiteral("Requiere horario"), false, grupo4);
    // 19:00 to 21:00 is just a starting suggestion; it has no effect while the box is unticked.
    hora_desde_ = new QTimeEdit(QTime(19, 0), grupo4);
    hora_hasta_ = new QTimeEdit(QTime(21, 0), grupo4);
    auto* fila_horario = new QHBoxLayout();
    fila_horario->addWidget(con_horario_);
    fila_horario->addWidget(hora_desde_, 1);
    fila_horario->addWidget(new QLabel(QStringLiteral("a"), grupo4));
    fila_horario->addWidget(hora_hasta_, 1);
    for (QTimeEdit* t : {hora_desde_, hora_hasta_}) {
        t->setDisplayFormat(QStringLiteral("HH:mm"));
        t->setEnabled(false);
    }
    caja4->addLayout(fila_horario);

    // The position is the day number kept in dias_semana: 0 is Monday and 6 is Sunday. Both tables
    // must keep this order and hold an entry for each element of dias_.
    static const char* const CORTOS[] = {"Lun", "Mar", "Mié", "Jue", "Vie", "Sáb", "Dom"};
    static const char* const LARGOS[] = {"Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado", "Domingo"};
    auto* semana = new QWidget(grupo4);
    auto* fila_dias = new QHBoxLayout(semana);
    fila_dias->setContentsMargins(0, 0, 0, 0);
    for (std::size_t d = 0; d < dias_.size(); ++d) {
        // Ticked from the start, so a new promotion applies to the whole week until the user
        // removes days.
        dias_[d] = tildado(QString::fromUtf8(CORTOS[d]), true, semana);
        dias_[d]->setToolTip(QString::fromUtf8(LARGOS[d]));
        fila_dias->addWidget(dias_[d]);
    }
    fila_dias->addStretch(1);
    caja4->addWidget(campo(QStringLiteral("Día de la semana"), semana, grupo4));

    std::vector<std::pair<int64_t, QString>> filas_clientes;
    for (const Cliente& c : clientes) {
        // As with products, entries without an id cannot be given back as a choice and are
        // skipped.
        if (c.id) filas_clientes.emplace_back(*c.id, texto(c.razon_social));
    }
    clientes_ = new ComboCheckBuscable(filas_clientes, QStringLiteral("Todos los clientes"),
                                       QStringLiteral("Todos los clientes"), QStringLiteral("Buscar cliente..."),
                                       grupo4);
    std::vector<std::pair<int64_t, QString>> filas_formas;
    for (const FormaPago& f : formas_pago) {
        if (f.id) filas_formas.emplace_back(*f.id, texto(f.nombre));
    }
    formas_pago_ = new ComboCheckBuscable(filas_formas, QStringLiteral("Todas las formas de pago"),
                                          QStringLiteral("Todas las formas de pago"),
                                          QStringLiteral("Buscar forma de pago..."), grupo4);
    caja4->addWidget(campo(QStringLiteral("Clientes"), clientes_, grupo4));
    caja4->addWidget(campo(QStringLiteral("Forma de pago"), formas_pago_, grupo4));
    caja4->addStretch(1);

    // 5. Reglas
    auto [grupo5, caja5] = seccion(COLOR_GRUPO, QStringLiteral("5. Reglas"), false, contenido);
    no_acumulable_ = tildado(QStringLiteral("No acumulable con otras promociones"), true, grupo5);
    no_acumulable_->setToolTip(QStringLiteral(
        "Tildada: si esta promoción es la que gana, se aplica sola. Destildada: se suma con las demás promociones "
        "acumulables que cumplan condiciones en el mismo comprobante."));
    prioridad_ = new QSpinBox(grupo5);
    // The spin box also limits values set by code: a loaded priority of 150 would become 100.
    prioridad_->setRange(0, 100);
    prioridad_->setToolTip(QStringLiteral(
        "De 0 (mínima) a 100 (máxima). Si un comprobante cumple las condiciones de varias promociones, gana la de "
        "mayor prioridad; si empatan, la de mayor descuento. Si la que gana es acumulable, se le suman las demás "
        "acumulables."));
    caja5->addWidget(no_acumulable_);
    caja5->addWidget(campo(QStringLiteral("Prioridad (0 a 100)"), prioridad_, grupo5));

    // The rules go under the first two sections on the left, which leaves a full column each to
    // the product lists and to the conditions.
    izquierda->addWidget(grupo1);
    izquierda->addWidget(grupo2);
    izquierda->addWidget(grupo5);
    izquierda->addStretch(1);
    centro->addWidget(grupo3, 1);
    derecha->addWidget(grupo4, 1);

    botones_ = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    // boton_guardar() and boton_cancelar() look the buttons up in botones_, so they can be used
    // only from here on.
    boton_guardar()->setText(QStringLiteral("Guardar"));
    boton_cancelar()->setText(QStringLiteral("Cancelar"));
    boton_guardar()->setObjectName(QStringLiteral("BotonPrimario"));
    boton_guardar()->setDefault(true);
    disposicion->addWidget(botones_);
    connect(botones_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Connected before llenar(), so that loading a promotion enables the dependent fields as a
    // click would. Row 0, no rounding, disables the step.
    connect(redondeo_, &QComboBox::currentIndexChanged, paso_, [this](int i) { paso_->setEnabled(i > 0); });
    connect(con_minimo_, &QCheckBox::toggled, minimo_, &QWidget::setEnabled);
    connect(con_horario_, &QCheckBox::toggled, hora_desde_, &QWidget::setEnabled);
    connect(con_horario_, &QCheckBox::toggled, hora_hasta_, &QWidget::setEnabled);

    // Has to come before the date connections: llenar() sets both dates, and the handlers would
    // take the second change for an edit of the end by the user.
    if (promocion) llenar(*promocion);

    // Until the user edits the end, it follows the start at a distance of one year. setDate()
    // emits dateChanged before it returns, so moviendo_fin_ marks that change as the form's own;
    // without it the handler below would set fin_editado_ and the end would stop following after
    // the first move.
    connect(desde_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (fin_editado_) return;
        moviendo_fin_ = true;
        hasta_->setDate(d.addYears(1));
        moviendo_fin_ = false;
    });
    // Nothing here clears the flag again: after one edit by hand, later changes of the start leave
    // the end alone.
    connect(hasta_, &QDateEdit::dateChanged, this, [this] {
        if (!moviendo_fin_) fin_editado_ = true;
    });

    // By creation order "Activa" would come between the description and the dates; these calls
    // bring both dates forward, and it follows them.
    setTabOrder(descripcion_, desde_);
    setTabOrder(desde_, hasta_);
    ajustar_tamano();
}

void PromocionFormDialog::ajustar_tamano() {
    // With no screen at all, an area of 1280 by 800 is assumed.
    const QScreen* pantalla = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect disponible = pantalla ? pantalla->availableGeometry() : QRect(0, 0, 1280, 800);
    // An available area of 1366 by 768 gives 1180 by 675, with a minimum of 950 by 600. One of 900
    // by 600 gives 855 by 528, and the minimum shrinks to the same size, so it cannot force the
    // dialog beyond the screen.
    const int ancho = std::min(1180, disponible.width() * 95 / 100);
    const int alto = std::min(680, disponible.height() * 88 / 100);
    setMinimumSize(std::min(950, ancho), std::min(600, alto));
    resize(ancho, alto);
}

void PromocionFormDialog::llenar(const Promocion& p) {
    // The id has no widget; it is kept here so that promocion() returns the edited promotion under
    // the same id.
    id_ = p.id;
    nombre_->setText(texto(p.nombre));
    descripcion_->setPlainText(texto(p.descripcion.value_or("")));
    activa_->setChecked(p.activo);
    desde_->setDate(a_qdate(p.fecha_desde));
    hasta_->setDate(a_qdate(p.fecha_hasta));
    tipo_->setCurrentIndex(p.tipo_descuento == TipoDescuentoPromocion::MONTO_FIJO ? 1 : 0);
    // Brought to the two decimals that the field's validator is set up for.
    valor_->setText(texto(p.valor_descuento.cuantizar(2).to_string()));
    // Without a mode the row is 0. A mode whose text the combo lacks makes findData() return -1,
    // which the next line also turns into row 0, "Sin redondeo".
    const int modo = p.redondeo_modo ? redondeo_->findData(texto(to_string(*p.redondeo_modo))) : 0;
    redondeo_->setCurrentIndex(std::max(modo, 0));
    // In an editable combo this writes the text itself, so a step that is not in the list, such as
    // 25, shows as well.
    paso_->setCurrentText(texto(p.redondeo_a.normalizado().to_string()));
    familias_->marcar(p.rubros_ids);
    _marcar(incluidos_, p.productos_incluidos_ids);
    _marcar(excluidos_, p.productos_excluidos_ids);
    clientes_->marcar(p.clientes_ids);
    formas_pago_->marcar(p.formas_pago_ids);
    // Goes through all the boxes, not just the listed days, because the constructor left them
    // ticked and the other days have to be cleared.
    for (std::size_t d = 0; d < dias_.size(); ++d) {
        dias_[d]->setChecked(std::find(p.dias_semana.begin(), p.dias_semana.end(), static_cast<int>(d)) !=
                             p.dias_semana.end());
    }
    con_minimo_->setChecked(p.cantidad_minima.has_value());
    if (p.cantidad_minima) minimo_->setText(texto(p.cantidad_minima->to_string()));
    con_horario_->setChecked(p.tiene_horario());
    // The optional hours are read only under this test; otherwise the disabled editors keep the
    // constructor's hours.
    if (p.tiene_horario()) {
        hora_desde_->setTime(a_qtime(*p.hora_desde));
        hora_hasta_->setTime(a_qtime(*p.hora_hasta));
    }
    no_acumulable_->setChecked(p.no_acumulable);
    prioridad_->setValue(p.prioridad);
}

// Each call builds a new Promocion from what the widgets show at that moment and leaves the form
// as it is, so it can be called repeatedly.
Promocion PromocionFormDialog::promocion() const {
    Promocion p;
    p.id = id_;
    p.nombre = nombre_->text().trimmed().toStdString();
    const QString descripcion = descripcion_->toPlainText().trimmed();
    // A description of blanks alone counts as none and is not set, instead of being stored as an
    // empty text.
    if (!descripcion.isEmpty()) p.descripcion = descripcion.toStdString();
    p.fecha_desde = a_fecha(desde_->date());
    p.fecha_hasta = a_fecha(hasta_->date());
    p.activo = activa_->isChecked();
    p.tipo_descuento = tipo_->currentIndex() == 1 ? TipoDescuentoPromocion::MONTO_FIJO
                                                  : TipoDescuentoPromocion::PORCENTAJE;
    p.no_acumulable = no_acumulable_->isChecked();
    p.prioridad = prioridad_->value();
    // An amount that leer() cannot read becomes 0, the same as a typed 0, so the caller receives a
    // number in either case.
    p.valor_descuento = ValidadorDecimalExacto::leer(valor_->text()).value_or(Decimal(0));
    if (con_minimo_->isChecked()) {
        // Ticked with a blank field gives a minimum of 0, which is still a set value, unlike the
        // unticked case. Any other text gives what leer() makes of it, which can be no value.
        p.cantidad_minima = minimo_->text().trimmed().isEmpty() ? std::optional<Decimal>(Decimal(0))
                                                                : ValidadorDecimalExacto::leer(minimo_->text());
    }
    if (con_horario_->isChecked()) {
        p.hora_desde = a_hora(hora_desde_->time());
        p.hora_hasta = a_hora(hora_hasta_->time());
    }
    const QString modo = redondeo_->currentData().toString();
    if (!modo.isEmpty()) p.redondeo_modo = parse<ModoRedondeo>(modo.toStdString());
    // The step is saved even when no rounding is chosen. An unreadable step, zero or a negative
    // one falls back to 1: "0" gives 1 and "5" gives 5.
    const std::optional<Decimal> paso = ValidadorDecimalExacto::leer(paso_->currentText());
    p.redondeo_a = paso && paso->signo() > 0 ? *paso : Decimal(1);
    p.rubros_ids = familias_->ids_marcados();
    p.productos_incluidos_ids = _ids_marcados(incluidos_);
    p.productos_excluidos_ids = _ids_marcados(excluidos_);
    p.clientes_ids = clientes_->ids_marcados();
    p.formas_pago_ids = formas_pago_->ids_marcados();
    // Days are added in ascending order whatever order they were ticked in: Monday, Wednesday and
    // Sunday add 0, 2 and 6.
    for (std::size_t d = 0; d < dias_.size(); ++d) {
        if (dias_[d]->isChecked()) p.dias_semana.push_back(static_cast<int>(d));
    }
    return p;
}

QPushButton* PromocionFormDialog::boton_guardar() const { return botones_->button(QDialogButtonBox::Save); }
QPushButton* PromocionFormDialog::boton_cancelar() const { return botones_->button(QDialogButtonBox::Cancel); }

}  // namespace varnel
