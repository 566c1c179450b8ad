/*
 * Lets the user enter or edit a purchase: supplier and voucher data, lines added one at a time,
 * then discount, tax and total. The lines live in lineas_, and the table and totals are redrawn
 * from it after each change. The supplier's type switches the dialog between product lines, found
 * through the repository, and service lines with a free concept. Table changes run through
 * refrescar_tabla, iva_automatico and recalcular_totales in that order. Saving only validates,
 * asks and accepts; the entered values are then read with datos, and nothing is stored here.
 */
#include "ui/views/compras/compra_form_dialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "domain/exceptions/errores.h"
#include "domain/value_objects/precision_numerica.h"
#include "ui/mensajes.h"
#include "ui/resources/sombra_modal.h"
#include "ui/resources/validadores.h"
#include "ui/textos_fecha.h"
#include "ui/widgets/sugerencias_productos.h"

namespace varnel {

namespace {

// Limits both the pop-up and the search that feeds it.
constexpr std::size_t MAXIMO_SUGERENCIAS = 5;

QString q(const std::string& s) { return QString::fromStdString(s); }

// The decimal typed in a field: blank is 0, unreadable is none.
std::optional<Decimal> decimal_de(const QLineEdit* campo) {
    const QString texto = campo->text().trimmed();
    if (texto.isEmpty()) return Decimal(0);
    return Decimal::try_parse(texto.toStdString());
}

// An amount typed in a field for the running totals: 0 when blank, unreadable or past what a
// money column keeps (saving refuses those with their message).
Decimal monto_para_totales(const QLineEdit* campo) {
    const std::optional<Decimal> valor = decimal_de(campo);
    // A half-typed figure therefore counts as 0 in the totals and raises no message while the user
    // is still typing.
    return valor && PRECISION_MONTO.admite(*valor) ? *valor : Decimal(0);
}

// The refusal of a figure its column cannot hold, or none.
std::optional<QString> fuera_de_columna(const Decimal& valor, const PrecisionNumerica& precision, const char* campo) {
    // Turns the exception into a value, so that callers can check several figures in a loop and
    // show the first refusal. Any sign is accepted here; agregar_linea checks for positive figures
    // itself.
    try {
        exigir_decimal(valor, precision, campo, SignoPermitido::CUALQUIERA);
    } catch (const DatosInvalidosError& e) {
        return QString::fromStdString(e.mensaje());
    }
    return std::nullopt;
}

bool es_enter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

QTableWidgetItem* a_la_derecha(const QString& texto) {
    auto* celda = new QTableWidgetItem(texto);
    celda->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return celda;
}

// The validator limits what can be typed, but a line edit still lets through incomplete text, so
// the values are parsed and checked again when they are used. The validator belongs to the field
// and is destroyed with it.
QLineEdit* campo_numerico(const QString& placeholder, const Decimal& maximo, int decimales, QWidget* parent) {
    auto* campo = new QLineEdit(parent);
    campo->setPlaceholderText(placeholder);
    campo->setProperty("monto", "true");
    campo->setValidator(validador_decimal(Decimal(0), maximo, decimales, campo));
    return campo;
}

}  // namespace

CompraFormDialog::CompraFormDialog(std::vector<Proveedor> proveedores, IProductoRepository& producto_repo,
                                   QWidget* parent, const std::optional<Compra>& compra)
    : QDialog(parent), proveedores_(std::move(proveedores)), productos_(producto_repo) {
    setModal(true);
    setWindowTitle(compra ? QStringLiteral("Editar compra") : QStringLiteral("Nueva compra"));
    setMinimumSize(700, 620);
    aplicar_sombra_modal(this);

    auto* disposicion = new QVBoxLayout(this);

    auto* cabecera = new QGridLayout();
    cabecera->setColumnStretch(1, 1);
    cabecera->setColumnStretch(3, 1);
    proveedor_ = new QComboBox(this);
    // Combo entries follow the order of proveedores_, because proveedor_actual uses the combo
    // index as a position in that vector. Each supplier must have an id, which is read here
    // without a check.
    for (const Proveedor& p : proveedores_) proveedor_->addItem(q(p.razon_social), QVariant::fromValue<qint64>(*p.id));
    tipo_ = new QComboBox(this);
    tipo_->setEditable(true);
    // The user may type a voucher type that is not listed; it is used as typed and Enter does not
    // add it to the list.
    tipo_->setInsertPolicy(QComboBox::NoInsert);
    nro_ = new QLineEdit(this);
    nro_->setPlaceholderText(QStringLiteral("0001-00001234"));
    fecha_ = new QDateEdit(QDate::currentDate(), this);
    fecha_->setCalendarPopup(true);
    fecha_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    info_ = new QLabel(this);
    info_->setObjectName(QStringLiteral("DescripcionModulo"));
    afectar_stock_ = new QCheckBox(QStringLiteral("Afectar stock"), this);
    afectar_stock_->setChecked(true);
    cabecera->addWidget(new QLabel(QStringLiteral("Proveedor*"), this), 0, 0);
    cabecera->addWidget(proveedor_, 0, 1);
    cabecera->addWidget(new QLabel(QStringLiteral("Tipo de comprobante"), this), 0, 2);
    cabecera->addWidget(tipo_, 0, 3);
    cabecera->addWidget(new QLabel(QStringLiteral("Nro. comprobante*"), this), 1, 0);
    cabecera->addWidget(nro_, 1, 1);
    cabecera->addWidget(new QLabel(QStringLiteral("Fecha"), this), 1, 2);
    cabecera->addWidget(fecha_, 1, 3);
    cabecera->addWidget(info_, 2, 1);
    cabecera->addWidget(afectar_stock_, 2, 3);
    disposicion->addLayout(cabecera);

    auto* entrada = new QHBoxLayout();
    producto_input_ = new QLineEdit(this);
    cantidad_ = campo_numerico(QStringLiteral("Cantidad"), Decimal(99999), 3, this);
    precio_ = campo_numerico(QStringLiteral("Precio unitario"), Decimal(99999999), 2, this);
    agregar_ = new QPushButton(QStringLiteral("+"), this);
    agregar_->setToolTip(QStringLiteral("Agregar línea"));
    entrada->addWidget(producto_input_, 1);
    entrada->addWidget(cantidad_);
    entrada->addWidget(precio_);
    entrada->addWidget(agregar_);
    disposicion->addLayout(entrada);

    encontrado_ = new QLabel(this);
    encontrado_->setObjectName(QStringLiteral("DescripcionModulo"));
    disposicion->addWidget(encontrado_);

    tabla_ = new QTableWidget(0, 4, this);
    tabla_->setHorizontalHeaderLabels({QStringLiteral("Cantidad"), QStringLiteral("Producto"), QStringLiteral("P. Unit."),
                                       QStringLiteral("Subtotal")});
    tabla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabla_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabla_->setSelectionMode(QAbstractItemView::SingleSelection);
    tabla_->setAlternatingRowColors(true);
    tabla_->verticalHeader()->setVisible(false);
    tabla_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tabla_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    tabla_->setMinimumHeight(180);
    disposicion->addWidget(tabla_, 1);

    quitar_ = new QPushButton(QStringLiteral("Quitar línea"), this);
    disposicion->addWidget(quitar_, 0, Qt::AlignRight);

    auto* totales = new QHBoxLayout();
    subtotal_ = new QLabel(this);
    descuento_ = campo_numerico(QString(), Decimal(99999999), 2, this);
    // This text and the tax below are set before the signals are connected, so no total is
    // computed while the dialog is half built.
    descuento_->setText(QStringLiteral("0"));
    iva_ = campo_numerico(QString(), Decimal(99999999), 2, this);
    iva_->setText(QStringLiteral("0"));
    iva_->setToolTip(QStringLiteral("Se calcula solo según el comprobante (Factura A: 21% del neto). Podés editarlo."));
    totales->addWidget(new QLabel(QStringLiteral("Subtotal"), this));
    totales->addWidget(subtotal_);
    totales->addStretch(1);
    totales->addWidget(new QLabel(QStringLiteral("Descuentos"), this));
    totales->addWidget(descuento_);
    totales->addWidget(new QLabel(QStringLiteral("Impuestos (IVA)"), this));
    totales->addWidget(iva_);
    disposicion->addLayout(totales);

    auto* fila_total = new QHBoxLayout();
    auto* etiqueta_total = new QLabel(QStringLiteral("Total"), this);
    etiqueta_total->setObjectName(QStringLiteral("Etiqueta"));
    total_ = new QLabel(this);
    total_->setObjectName(QStringLiteral("MontoTotal"));
    fila_total->addWidget(etiqueta_total);
    fila_total->addStretch(1);
    fila_total->addWidget(total_);
    disposicion->addLayout(fila_total);

    auto* botones = new QDialogButtonBox(this);
    grabar_ = botones->addButton(QStringLiteral("Grabar (F10)"), QDialogButtonBox::AcceptRole);
    cancelar_ = botones->addButton(QDialogButtonBox::Cancel);
    disposicion->addWidget(botones);
    // Push buttons in a dialog are auto-default, so Enter in a field could press one of them. This
    // runs after the buttons have been created, so that those of the button box are covered too.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // Suggestions: a pop-up under the product field that never takes the focus.
    sugerencias_ = new SugerenciasProductos(producto_input_, MAXIMO_SUGERENCIAS);

    // An editable combo receives its typing in an inner line edit, so both objects are watched.
    // That line edit exists only because tipo_ was made editable above.
    for (QObject* o : {static_cast<QObject*>(proveedor_), static_cast<QObject*>(tipo_),
                       static_cast<QObject*>(tipo_->lineEdit()),
                       static_cast<QObject*>(nro_), static_cast<QObject*>(producto_input_),
                       static_cast<QObject*>(cantidad_), static_cast<QObject*>(precio_)})
        o->installEventFilter(this);

    // Connected after the combo was filled, so adding the suppliers does not run the handler. A
    // change by the user may ask for confirmation and keeps the voucher type if the new supplier
    // also has it.
    connect(proveedor_, &QComboBox::currentIndexChanged, this, [this](int i) { proveedor_elegido(i, true, true); });
    connect(tipo_, &QComboBox::currentTextChanged, this, [this] { iva_automatico(); });
    // Typing drops the product found earlier, so a line can't be added with a product that no
    // longer matches the text. textEdited does not fire for setText, which is why tomar_producto
    // can write the name without losing its own choice.
    connect(producto_input_, &QLineEdit::textEdited, this, [this](const QString& t) {
        encontrado_producto_.reset();
        encontrado_->clear();
        buscar_sugerencias(t);
    });
    connect(sugerencias_, &SugerenciasProductos::elegido, this,
            [this](const Producto& producto) { tomar_producto(Producto(producto)); });
    connect(agregar_, &QPushButton::clicked, this, &CompraFormDialog::agregar_linea);
    connect(quitar_, &QPushButton::clicked, this, &CompraFormDialog::quitar_linea);
    // A new discount changes the net amount, so the tax is worked out again before the total,
    // unless it was set by hand.
    connect(descuento_, &QLineEdit::textChanged, this, [this] { iva_automatico(); });
    // Only typing by the user fires textEdited, so the tax written by iva_automatico does not mark
    // itself as manual. From then on the dialog leaves the figure alone.
    connect(iva_, &QLineEdit::textEdited, this, [this] { iva_manual_ = true; });
    connect(iva_, &QLineEdit::textChanged, this, [this] { recalcular_totales(); });
    connect(grabar_, &QPushButton::clicked, this, &CompraFormDialog::grabar);
    connect(cancelar_, &QPushButton::clicked, this, &QDialog::reject);
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    f10->setContext(Qt::WindowShortcut);
    connect(f10, &QShortcut::activated, this, &CompraFormDialog::grabar);

    // Fills the voucher types, labels and stock box for the supplier the combo starts on, and
    // records its index and mode. There are no lines yet, so nothing is asked.
    proveedor_elegido(proveedor_->currentIndex(), false, false);
    if (compra) {
        const int indice = proveedor_->findData(QVariant::fromValue<qint64>(compra->proveedor_id));
        if (indice >= 0) {
            // The signal is blocked so that the handler does not run with its user settings; the
            // next call applies the supplier without asking.
            const QSignalBlocker bloqueo(proveedor_);
            proveedor_->setCurrentIndex(indice);
        }
        proveedor_elegido(proveedor_->currentIndex(), false, false);
        tipo_->setEditText(q(compra->tipo_comprobante));
        nro_->setText(q(compra->nro_comprobante));
        fecha_->setDate(a_qdate(compra->fecha));
        // For a services supplier the box stays unticked and disabled, whatever the purchase says.
        if (!modo_servicios_) afectar_stock_->setChecked(compra->afecta_stock);
        for (const CompraDetalle& d : compra->items) {
            Linea l;
            // A line without a product keeps no product id and is shown by its concept.
            l.item.producto_id = d.producto ? d.producto->id : std::nullopt;
            l.item.cantidad = d.cantidad;
            l.item.precio_unitario = d.precio_unitario.monto();
            l.item.concepto = d.concepto;
            l.producto = d.producto;
            lineas_.push_back(std::move(l));
        }
        // Must come before the discount is set: that text change runs iva_automatico, and the flag
        // makes it leave the tax alone. The purchase being edited thus keeps its own tax even if
        // lines change later.
        iva_manual_ = true;
        descuento_->setText(q(compra->descuento.monto().cuantizar(2).to_string()));
        iva_->setText(q(compra->impuestos.monto().cuantizar(2).to_string()));
        refrescar_tabla();
        producto_input_->setFocus();
    } else {
        refrescar_tabla();
        proveedor_->setFocus();
    }
}

const Proveedor* CompraFormDialog::proveedor_actual() const {
    const int i = proveedor_->currentIndex();
    // The index is -1 when there are no suppliers, which gives null. The pointer refers to an
    // element of proveedores_, so it holds only while that vector is unchanged.
    if (i < 0 || i >= static_cast<int>(proveedores_.size())) return nullptr;
    return &proveedores_[static_cast<std::size_t>(i)];
}

// Applies the supplier now shown in the combo; indice is only remembered, to go back to it if a
// later change is refused. The question appears only when lines exist and the type differs, since
// product lines and service lines do not mix.
void CompraFormDialog::proveedor_elegido(int indice, bool preguntar, bool conservar_tipo) {
    const Proveedor* p = proveedor_actual();
    const bool servicios = p && p->tipo == "servicios";
    if (preguntar && !lineas_.empty() && servicios != modo_servicios_) {
        const bool si = mensajes().pregunta(
            this, QStringLiteral("Cambiar de proveedor"),
            QStringLiteral("Este proveedor es de otro tipo (productos/servicios): se quitan las líneas ya "
                           "cargadas.\n\n¿Continuar?"),
            false);
        if (!si) {
            // The combo already shows the new supplier, so it is put back with signals blocked;
            // otherwise this method would run again. The mode, voucher types and lines have not
            // been touched yet.
            const QSignalBlocker bloqueo(proveedor_);
            proveedor_->setCurrentIndex(indice_anterior_);
            return;
        }
        lineas_.clear();
    }
    indice_anterior_ = indice;
    modo_servicios_ = servicios;
    ocultar_sugerencias();

    // Read before the list is cleared, because clearing loses the text.
    const QString tipo_previo = tipo_->currentText();
    {
        // Clearing and refilling would fire currentTextChanged along the way and compute the tax
        // for passing values. The refrescar_tabla call at the end does it once with the final
        // type.
        const QSignalBlocker bloqueo(tipo_);
        tipo_->clear();
        for (const std::string& t : p ? tipos_comprobante(p->condicion_iva, p->tipo)
                                      : tipos_comprobante(CondicionIva::RESPONSABLE_INSCRIPTO, "productos"))
            tipo_->addItem(q(t));
        // Keeps the previous type if the new list has it; otherwise the first one is chosen.
        const int previo = conservar_tipo ? tipo_->findText(tipo_previo) : -1;
        tipo_->setCurrentIndex(previo >= 0 ? previo : 0);
    }

    QString info = servicios ? QStringLiteral("Servicios") : QStringLiteral("Productos");
    info += QStringLiteral(" · ");
    info += p && p->cuit ? QStringLiteral("CUIT ") + q(*p->cuit) : QStringLiteral("sin CUIT");
    info_->setText(info);
    // Services never move stock, so the box is unticked and locked. Returning to a products
    // supplier ticks it again, even if the user had cleared it before.
    afectar_stock_->setChecked(!servicios);
    afectar_stock_->setEnabled(!servicios);
    tabla_->horizontalHeaderItem(1)->setText(servicios ? QStringLiteral("Concepto") : QStringLiteral("Producto"));
    producto_input_->setPlaceholderText(servicios ? QStringLiteral("Concepto o descripción (Enter)")
                                                  : QStringLiteral("Código o nombre de producto (Enter)"));
    refrescar_tabla();
}

bool CompraFormDialog::eventFilter(QObject* objeto, QEvent* evento) {
    // Hides the pop-up when the field loses focus, but lets the event go on so that the field
    // handles it as usual.
    if (evento->type() == QEvent::FocusOut && objeto == producto_input_) ocultar_sugerencias();
    if (evento->type() != QEvent::KeyPress) return QDialog::eventFilter(objeto, evento);
    auto* tecla = static_cast<QKeyEvent*>(evento);
    // While the pop-up shows, these keys act on it although the focus stays in the field.
    // Returning true consumes them, so Escape closes the suggestions and not the dialog.
    if (objeto == producto_input_ && sugerencias_->isVisible()) {
        switch (tecla->key()) {
            case Qt::Key_Down: sugerencias_->mover(1); return true;
            case Qt::Key_Up: sugerencias_->mover(-1); return true;
            case Qt::Key_Escape: ocultar_sugerencias(); return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (const Producto* elegido = sugerencias_->actual()) {
                    tomar_producto(Producto(*elegido));
                    return true;
                }
                // With no suggestion highlighted, Enter goes on to the normal search below.
                break;
            default: break;
        }
    }
    if (!es_enter(tecla)) return QDialog::eventFilter(objeto, evento);
    // Enter moves through the fields in entry order: supplier, type, number, product, quantity,
    // price. On the price it adds the line, and focus then returns to the product for the next
    // one.
    if (objeto == proveedor_) {
        tipo_->setFocus();
    } else if (objeto == tipo_ || objeto == tipo_->lineEdit()) {
        nro_->setFocus();
    } else if (objeto == nro_) {
        producto_input_->setFocus();
    } else if (objeto == producto_input_) {
        buscar_producto();
    } else if (objeto == cantidad_) {
        precio_->setFocus();
        precio_->selectAll();
    } else if (objeto == precio_) {
        agregar_linea();
    }
    return true;
}

void CompraFormDialog::keyPressEvent(QKeyEvent* evento) {
    if (es_enter(evento)) return;  // Enter never accepts the dialog
    if (evento->key() == Qt::Key_F10) return grabar();  // when the window shortcut did not take it
    QDialog::keyPressEvent(evento);
}

// Both accepting and rejecting end here, so the pop-up is hidden whichever way the dialog closes.
void CompraFormDialog::done(int resultado) {
    ocultar_sugerencias();
    QDialog::done(resultado);
}

void CompraFormDialog::buscar_sugerencias(const QString& texto) {
    const QString limpio = texto.trimmed();
    // A service concept is free text, so it gets no product suggestions.
    if (modo_servicios_ || limpio.isEmpty()) return ocultar_sugerencias();
    sugerencias_->mostrar(productos_.buscar_para_venta(limpio.toStdString(), MAXIMO_SUGERENCIAS));
}

void CompraFormDialog::ocultar_sugerencias() {
    if (sugerencias_) sugerencias_->hide();
}

void CompraFormDialog::buscar_producto() {
    const QString texto = producto_input_->text().trimmed();
    if (texto.isEmpty()) return;
    if (modo_servicios_) {
        cantidad_->setFocus();
        cantidad_->selectAll();
        return;
    }
    // A product already taken is used as it is; searching its name again could return a different
    // one.
    if (encontrado_producto_) return tomar_producto(*encontrado_producto_);
    const std::string t = texto.toStdString();
    // Goes from exact to loose: barcode, then internal code, then the first hit of the general
    // search. A text that is one product's barcode and part of another's name therefore gives the
    // first product.
    std::optional<Producto> p = productos_.buscar_por_codigo_barras(t);
    if (!p) p = productos_.obtener_por_codigo_interno(t);
    if (!p) {
        const std::vector<Producto> hallados = productos_.buscar_para_venta(t, 1);
        if (!hallados.empty()) p = hallados.front();
    }
    if (!p) {
        mensajes().advertencia(this, QStringLiteral("No encontrado"),
                               QStringLiteral("No se encontró un producto para '%1'").arg(texto));
        return;
    }
    tomar_producto(*p);
}

void CompraFormDialog::tomar_producto(const Producto& producto) {
    ocultar_sugerencias();
    encontrado_producto_ = producto;
    producto_input_->setText(q(producto.nombre));
    encontrado_->setText(QStringLiteral("Encontrado: ") + q(producto.nombre));
    // The cost price is only a proposal for an empty field; a price already there is kept.
    if (precio_->text().trimmed().isEmpty())
        precio_->setText(q(producto.precio_costo.monto().cuantizar(2).to_string()));
    cantidad_->setFocus();
    cantidad_->selectAll();
}

// Checks everything before touching lineas_, so a refused line leaves the list and the typed
// fields as they were for correction.
void CompraFormDialog::agregar_linea() {
    Linea l;
    if (modo_servicios_) {
        const QString concepto = producto_input_->text().trimmed();
        if (concepto.isEmpty()) {
            mensajes().advertencia(this, QStringLiteral("Datos incompletos"),
                                   QStringLiteral("Ingresá el concepto del servicio"));
            return;
        }
        l.item.concepto = concepto.toStdString();
    } else {
        // Lets the user press the button right after typing a code. A successful search fills
        // encontrado_producto_ and, if the price was blank, the price too, which is why both
        // figures are read only after this. When nothing is found, buscar_producto has already
        // warned.
        if (!encontrado_producto_) buscar_producto();
        if (!encontrado_producto_) return;
        l.item.producto_id = encontrado_producto_->id;
        l.producto = encontrado_producto_;
    }
    const std::optional<Decimal> cantidad = decimal_de(cantidad_);
    const std::optional<Decimal> precio = decimal_de(precio_);
    if (!cantidad || !precio) {
        mensajes().advertencia(this, QStringLiteral("Datos inválidos"), QStringLiteral("Cantidad y precio deben ser numéricos"));
        return;
    }
    // Blank fields are read as 0, so they are refused here and not by the numeric check above.
    if (cantidad->signo() <= 0 || precio->signo() <= 0) {
        mensajes().advertencia(this, QStringLiteral("Datos inválidos"),
                               QStringLiteral("Cantidad y precio deben ser mayores a cero"));
        return;
    }
    for (const auto& rechazo : {fuera_de_columna(*cantidad, PRECISION_CANTIDAD, "La cantidad"),
                                fuera_de_columna(*precio, PRECISION_MONTO, "El precio")}) {
        if (rechazo) {
            mensajes().advertencia(this, QStringLiteral("Datos inválidos"), *rechazo);
            return;
        }
    }
    l.item.cantidad = *cantidad;
    l.item.precio_unitario = *precio;
    lineas_.push_back(std::move(l));
    refrescar_tabla();
    producto_input_->clear();
    cantidad_->clear();
    precio_->clear();
    // clear() does not fire textEdited, so the found product and its label must be reset by hand,
    // or the next line could reuse this product.
    encontrado_producto_.reset();
    encontrado_->clear();
    producto_input_->setFocus();
}

void CompraFormDialog::quitar_linea() {
    const int fila = tabla_->currentRow();
    // Row numbers match positions in lineas_ because refrescar_tabla draws them in that order. A
    // current row can remain without being selected, so the selection is checked too and nothing
    // is removed unseen.
    if (fila < 0 || fila >= static_cast<int>(lineas_.size()) || tabla_->selectedItems().isEmpty()) return;
    lineas_.erase(lineas_.begin() + fila);
    refrescar_tabla();
}

void CompraFormDialog::refrescar_tabla() {
    // Drawn again in full from lineas_; setItem deletes the cell it replaces, so old items do not
    // pile up.
    tabla_->setRowCount(static_cast<int>(lineas_.size()));
    for (int r = 0; r < static_cast<int>(lineas_.size()); ++r) {
        const Linea& l = lineas_[static_cast<std::size_t>(r)];
        const Dinero precio(l.item.precio_unitario);
        const QString nombre = l.producto ? q(l.producto->nombre) : q(l.item.concepto.value_or(""));
        tabla_->setItem(r, 0, a_la_derecha(q(l.item.cantidad.to_string())));
        tabla_->setItem(r, 1, new QTableWidgetItem(nombre));
        tabla_->setItem(r, 2, a_la_derecha(q(precio.to_string())));
        tabla_->setItem(r, 3, a_la_derecha(q(Dinero(precio.monto() * l.item.cantidad).to_string())));
    }
    iva_automatico();
}

Dinero CompraFormDialog::subtotal_lineas() const {
    Dinero suma;
    // Each line is multiplied in the same way as the table's subtotal column, so the sum agrees
    // with the rows on screen: 2 at 10.50 and 1 at 5.00 give 26.00.
    for (const Linea& l : lineas_) suma = suma + Dinero(Dinero(l.item.precio_unitario).monto() * l.item.cantidad);
    return suma;
}

void CompraFormDialog::iva_automatico() {
    if (!iva_manual_) {
        Decimal neto = subtotal_lineas().monto() - monto_para_totales(descuento_);
        // A discount above the subtotal would give a negative net: 300 less 500 is -200, which is
        // taken as 0 for the tax.
        if (neto.es_negativo()) neto = Decimal(0);
        const Decimal iva = iva_sugerido(tipo_->currentText().trimmed().toStdString(), neto);
        // Without the block, setText would run recalcular_totales through textChanged and the call
        // below would run it a second time.
        const QSignalBlocker bloqueo(iva_);
        iva_->setText(iva.es_cero() ? QStringLiteral("0") : q(iva.cuantizar(2).to_string()));
    }
    recalcular_totales();
}

void CompraFormDialog::recalcular_totales() {
    const Dinero subtotal = subtotal_lineas();
    subtotal_->setText(q(subtotal.to_string()));
    // Tax is added after the discount: a subtotal of 1000 with 100 off and 189 of tax gives 1089.
    const Dinero total = subtotal - Dinero(monto_para_totales(descuento_)) + Dinero(monto_para_totales(iva_));
    total_->setText(q(total.to_string()));
}

// Runs from the button and from F10. Each failed check warns and returns with the dialog still
// open, so only the first problem found is reported.
void CompraFormDialog::grabar() {
    if (!proveedor_actual()) {
        mensajes().advertencia(this, QStringLiteral("Datos incompletos"), QStringLiteral("Elegí un proveedor"));
        return;
    }
    if (nro_->text().trimmed().isEmpty()) {
        mensajes().advertencia(this, QStringLiteral("Datos incompletos"),
                               QStringLiteral("El número de comprobante es obligatorio"));
        return;
    }
    if (lineas_.empty()) {
        mensajes().advertencia(this, QStringLiteral("Sin ítems"), QStringLiteral("Agregá al menos una línea"));
        return;
    }
    for (const auto& rechazo : {fuera_de_columna(decimal_de(descuento_).value_or(Decimal(0)), PRECISION_MONTO, "El descuento"),
                                fuera_de_columna(decimal_de(iva_).value_or(Decimal(0)), PRECISION_MONTO, "El IVA")}) {
        if (rechazo) {
            mensajes().advertencia(this, QStringLiteral("Datos inválidos"), *rechazo);
            return;
        }
    }
    // A discount equal to the subtotal is allowed and leaves only the tax to pay.
    if (Dinero(decimal_de(descuento_).value_or(Decimal(0))) > subtotal_lineas()) {
        mensajes().advertencia(this, QStringLiteral("Datos inválidos"),
                               QStringLiteral("El descuento no puede superar el subtotal"));
        return;
    }
    if (!mensajes().pregunta(this, QStringLiteral("Grabar compra"),
                             QStringLiteral("Se graba la compra por %1 como borrador (el stock se actualiza al "
                                            "confirmarla).\n\n¿Grabar?")
                                 .arg(total_->text()),
                             true))
        return;
    accept();
}

// Reads the fields as they stand and checks nothing, so it is meant to be called after the dialog
// was accepted through grabar. Without a supplier, proveedor_id keeps its default.
DatosCompra CompraFormDialog::datos() const {
    DatosCompra d;
    if (const Proveedor* p = proveedor_actual()) d.proveedor_id = *p->id;
    d.nro_comprobante = nro_->text().trimmed().toStdString();
    d.tipo_comprobante = tipo_->currentText().trimmed().toStdString();
    d.fecha = a_fecha(fecha_->date());
    for (const Linea& l : lineas_) d.items.push_back(l.item);
    d.afecta_stock = afectar_stock_->isChecked() && !modo_servicios_;
    d.descuento = decimal_de(descuento_).value_or(Decimal(0));
    d.impuestos = decimal_de(iva_).value_or(Decimal(0));
    return d;
}

}  // namespace varnel
