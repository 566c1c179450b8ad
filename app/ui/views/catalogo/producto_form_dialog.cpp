/*
 * Builds the form for creating or editing a product, keeps price, margin and tax figures in step
 * while the user types, and turns the widgets into a DatosProducto. The constructor creates the
 * cards first and then runs each refresh method once, since the initial values are set before the
 * signals are connected. Having a stored product_ value or not separates editing from creating
 * throughout. On OK, _validar_y_aceptar checks the fields, then calls the optional save function,
 * and closes the form if that succeeds. Reading datos() before those checks gives fallback values
 * for numbers that cannot be parsed.
 */
#include "ui/views/catalogo/producto_form_dialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "domain/exceptions/errores.h"
#include "domain/value_objects/dinero.h"
#include "domain/value_objects/precision_numerica.h"
#include "services/catalogo_service.h"
#include "services/proveedor_service.h"
#include "ui/mensajes.h"
#include "ui/resources/sombra_modal.h"
#include "ui/resources/validadores.h"
#include "ui/views/catalogo/seleccion_productos_menu_dialog.h"
#include "ui/widgets/campo_monto.h"
#include "ui/widgets/lista_checkable.h"
#include "ui/widgets/secciones.h"

namespace varnel {

namespace {

// Equal to the role that QComboBox::addItem uses for its data argument, so the destination texts
// land here without a further call. The comandera id needs the separate role below.
constexpr int ROL_DESTINO = Qt::UserRole;
constexpr int ROL_COMANDERA = Qt::UserRole + 1;
const QString COLOR_TARJETA = QStringLiteral("#16a34a");

// Enter and Return in a barcode field move the focus on instead of confirming the form.
class EnterPasaAlSiguiente : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent*>(evento)->key();
            if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
                if (auto* w = qobject_cast<QWidget*>(objeto)) siguiente(w);
                // Returning true consumes the key, so it does not reach the dialog, where Enter
                // would press the default OK button.
                return true;
            }
        }
        return QObject::eventFilter(objeto, evento);
    }

private:
    // The next widget that Tab would reach.
    static void siguiente(QWidget* w) {
        // The focus chain is circular, so the walk ends when it comes back to the starting widget.
        // If nothing qualifies, the focus stays where it is.
        for (QWidget* n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain()) {
            // Visibility is tested relative to the window, which skips fields inside hidden blocks
            // such as the menu list. The policy test skips labels and frames that Tab would pass
            // over.
            if (n->isEnabled() && n->isVisibleTo(w->window()) && (n->focusPolicy() & Qt::TabFocus)) {
                n->setFocus(Qt::TabFocusReason);
                return;
            }
        }
    }
};

QString texto(const std::optional<std::string>& valor) {
    return valor ? QString::fromStdString(*valor) : QString();
}

// The reverse of texto(): blank or whitespace-only input becomes nullopt, so an optional column is
// left unset instead of holding an empty string.
std::optional<std::string> opcional(const QString& t) {
    const QString limpio = t.trimmed();
    if (limpio.isEmpty()) return std::nullopt;
    return limpio.toStdString();
}

std::optional<Decimal> leer(const QString& t) { return Decimal::try_parse(t.trimmed().toStdString()); }

// A blank field reads 0; none for a text that is not a number (a lone "." or "-").
std::optional<Decimal> leer_o_cero(const QString& t) {
    if (t.trimmed().isEmpty()) return Decimal(0);
    return leer(t);
}

QLineEdit* linea(QWidget* parent, const QString& placeholder = QString()) {
    auto* l = new QLineEdit(parent);
    l->setPlaceholderText(placeholder);
    return l;
}

// The first entry carries no data. id_elegido reads that as nullopt, and elegir_id falls back to
// it, so it has to stay at index 0.
QComboBox* lista(QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->addItem(ProductoFormDialog::_SIN_ASIGNAR);
    return c;
}

// Selects the entry carrying `id`, else the first.
void elegir_id(QComboBox* combo, const std::optional<int64_t>& id) {
    // findData gives -1 for an id that is not in the list; the max below turns that into the first
    // entry. The id is wrapped as qlonglong, the same type the entries were filled with.
    const int i = id ? combo->findData(QVariant::fromValue<qlonglong>(*id)) : -1;
    combo->setCurrentIndex(std::max(i, 0));
}

std::optional<int64_t> id_elegido(const QComboBox* combo) {
    const QVariant v = combo->currentData();
    if (!v.isValid()) return std::nullopt;
    return v.toLongLong();
}

QLabel* etiqueta(const QString& t, const char* objeto, QWidget* parent) {
    auto* l = new QLabel(t, parent);
    l->setObjectName(QString::fromLatin1(objeto));
    return l;
}

QFrame* caja_info(const QString& t, QWidget* parent) {
    auto* caja = new QFrame(parent);
    caja->setObjectName(QStringLiteral("CajaInfo"));
    auto* l = new QVBoxLayout(caja);
    l->setContentsMargins(10, 8, 10, 8);
    auto* texto_info = new QLabel(t, caja);
    texto_info->setWordWrap(true);
    l->addWidget(texto_info);
    return caja;
}

}  // namespace

// The product is moved into producto_ first, and `p` points into that member, not into the emptied
// parameter. Only extras.guardar is moved out in the initializer list, so the other extras can
// still be read in the body. The selection dialog is run through a stored function, whose default
// is a modal exec().
ProductoFormDialog::ProductoFormDialog(std::optional<Producto> producto, CatalogoService& catalogo_service,
                                       ProveedorService& proveedor_service, const Usuario& usuario, QWidget* parent,
                                       ExtrasProductoForm extras)
    : QDialog(parent),
      ejecutar_seleccion([](SeleccionProductosMenuDialog& d) { return d.exec() == QDialog::Accepted; }),
      producto_(std::move(producto)),
      guardar_(std::move(extras.guardar)) {
    // Full options win when given. The plain id and name pairs are the fallback, and their family
    // keeps the default, so two marked products would then be summarised as one family.
    if (extras.opciones_menu) {
        opciones_menu_ = std::move(*extras.opciones_menu);
    } else {
        for (const auto& [id, nombre] : extras.productos_menu) {
            OpcionProductoMenu o;
            o.id = id;
            o.nombre = nombre;
            opciones_menu_.push_back(std::move(o));
        }
    }
    const Producto* p = producto_ ? &*producto_ : nullptr;
    setModal(true);
    setWindowTitle(p ? QStringLiteral("Editar producto") : QStringLiteral("Nuevo producto"));
    aplicar_sombra_modal(this);

    auto* raiz = new QVBoxLayout(this);
    auto* desplazable = new QScrollArea(this);
    desplazable->setWidgetResizable(true);
    desplazable->setFrameShape(QFrame::NoFrame);
    auto* contenido = new QWidget(desplazable);
    auto* grilla = new QGridLayout(contenido);
    grilla->setSpacing(16);
    // Five equal columns: the top row splits them 2 + 2 + 1 and the second row 3 + 2.
    for (int c = 0; c < 5; ++c) grilla->setColumnStretch(c, 1);
    // Built in tab order: the basic data, the prices, the stock, then the classification.
    grilla->addWidget(construir_basica(p, extras.codigo_sugerido), 0, 0, 1, 2);
    grilla->addWidget(construir_precios(p), 0, 2, 1, 2);
    grilla->addWidget(construir_inventario(p), 0, 4, 1, 1);
    grilla->addWidget(construir_clasificacion(p, catalogo_service, proveedor_service, usuario), 1, 0, 1, 3);
    grilla->addWidget(construir_vista_previa(), 1, 3, 1, 2);
    // The empty third row takes the spare height, so the cards are not stretched.
    grilla->setRowStretch(2, 1);
    desplazable->setWidget(contenido);
    raiz->addWidget(desplazable, 1);

    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    botones->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(botones, &QDialogButtonBox::accepted, this, &ProductoFormDialog::_validar_y_aceptar);
    connect(botones, &QDialogButtonBox::rejected, this, &ProductoFormDialog::preguntar_cancelar);
    raiz->addWidget(botones);

    // The fields were filled before their signals were connected, so each derived value is
    // computed once here. This must come after all the cards exist, because the preview reads
    // widgets from several of them.
    _aplicar_precio_a_rentabilidad();
    _actualizar_resumen_precio();
    actualizar_vista_previa();
    actualizar_unidades_por_bulto();
    actualizar_resumen_menu();
    ajustar_tamano(parent);
    codigo_->setFocus();
}

// Takes the size from the parent's window when it is visible, else from the primary screen. An
// area of 1920 x 1040 gives 1804 x 1008; a width of 1024 would give 962 and is raised to 1000.
// With no usable area the layout's own size stays.
void ProductoFormDialog::ajustar_tamano(QWidget* parent) {
    QRect area;
    if (parent && parent->isVisible()) {
        area = parent->window()->geometry();
    } else if (const QScreen* pantalla = QGuiApplication::primaryScreen()) {
        area = pantalla->availableGeometry();
    }
    if (area.isEmpty()) return;
    setMinimumWidth(1000);
    resize(std::max(1000, area.width() * 94 / 100), area.height() * 97 / 100);
}

QWidget* ProductoFormDialog::construir_basica(const Producto* p, const std::optional<QString>& codigo_sugerido) {
    auto [tarjeta, caja] = seccion(COLOR_TARJETA, QStringLiteral("Información básica"), false, this);
    codigo_ = linea(tarjeta);
    codigo_->setValidator(validador_solo_digitos(codigo_));
    codigo_->setProperty("monto", true);
    // When editing, the stored code wins and the suggestion is ignored; a new product without a
    // suggestion starts blank.
    codigo_->setText(p ? QString::fromStdString(p->codigo_interno) : codigo_sugerido.value_or(QString()));
    nombre_ = linea(tarjeta);
    if (p) nombre_->setText(QString::fromStdString(p->nombre));
    descripcion_ = new QPlainTextEdit(tarjeta);
    descripcion_->setPlaceholderText(QStringLiteral("Descripción detallada del producto (opcional)"));
    // Without this, Tab would type a tab character and the user could not leave the description
    // with the keyboard.
    descripcion_->setTabChangesFocus(true);
    descripcion_->setFixedHeight(80);
    if (p) descripcion_->setPlainText(texto(p->descripcion));
    barras_ = linea(tarjeta);
    barras_2_ = linea(tarjeta);
    // One filter object serves both barcode fields and is owned by the dialog, so it lives as long
    // as they do.
    auto* enter = new EnterPasaAlSiguiente(this);
    for (QLineEdit* b : {barras_, barras_2_}) {
        b->setProperty("monto", true);
        b->installEventFilter(enter);
    }
    if (p) {
        barras_->setText(texto(p->codigo_barras));
        barras_2_->setText(texto(p->codigo_barras_2));
    }
    caja->addWidget(fila({campo(QStringLiteral("Código interno*"), codigo_, tarjeta),
                          campo(QStringLiteral("Nombre*"), nombre_, tarjeta)},
                         tarjeta));
    caja->addWidget(campo(QStringLiteral("Descripción"), descripcion_, tarjeta));
    caja->addWidget(fila({campo(QStringLiteral("Código de barras"), barras_, tarjeta),
                          campo(QStringLiteral("Código de barras 2"), barras_2_, tarjeta)},
                         tarjeta));
    caja->addStretch(1);
    connect(nombre_, &QLineEdit::textChanged, this, &ProductoFormDialog::actualizar_vista_previa);
    connect(descripcion_, &QPlainTextEdit::textChanged, this, &ProductoFormDialog::actualizar_vista_previa);
    return tarjeta;
}

QWidget* ProductoFormDialog::construir_precios(const Producto* p) {
    auto [tarjeta, caja] = seccion(COLOR_TARJETA, QStringLiteral("Precios"), false, this);
    // A new product starts with cost 0 but, below, with no sale price at all. The blank price is
    // what lets _validar_y_aceptar demand one.
    costo_ = new CampoMonto(p ? p->precio_costo.monto() : Decimal(0), Decimal(0), Decimal(99999999), 2, tarjeta);
    rentabilidad_ = linea(tarjeta, QStringLiteral("Ej: 40"));
    rentabilidad_->setValidator(validador_decimal(Decimal(0), Decimal(999), 2, rentabilidad_));
    alicuota_ = new QComboBox(tarjeta);
    for (const QString& a : _ALICUOTAS) alicuota_->addItem(a);
    QString alicuota = QStringLiteral("21.00");
    if (p) {
        // findText compares the whole text, so the stored rate is first brought to the form of the
        // list: 10.5 becomes "10.50", and zero becomes plain "0". If the list lacks it, 21.00
        // stays selected.
        const QString propia = p->alicuota_iva.es_cero()
                                   ? QStringLiteral("0")
                                   : QString::fromStdString(p->alicuota_iva.cuantizar(2).to_string());
        if (alicuota_->findText(propia) >= 0) alicuota = propia;
    }
    alicuota_->setCurrentText(alicuota);
    precio_ = new CampoMonto(p ? std::optional<Decimal>(p->precio_venta.monto()) : std::nullopt, Decimal(0),
                             Decimal(99999999), 2, tarjeta);
    tope_ = linea(tarjeta);
    tope_->setValidator(validador_decimal(Decimal(0), Decimal(100), 2, tope_));
    tope_->setProperty("monto", true);
    tope_->setText(QString::fromStdString((p ? p->tope_descuento : Decimal(0)).cuantizar(2).to_string()));
    linea_iva_ = new QLabel(tarjeta);
    linea_iva_->setObjectName(QStringLiteral("DescripcionModulo"));

    caja->addWidget(fila({campo(QStringLiteral("Precio de costo"), costo_, tarjeta),
                          campo(QStringLiteral("Rentabilidad (%)"), rentabilidad_, tarjeta)},
                         tarjeta));
    caja->addWidget(fila({campo(QStringLiteral("Alícuota IVA (%)"), alicuota_, tarjeta),
                          campo(QStringLiteral("Precio final (IVA incluido)*"), precio_, tarjeta)},
                         tarjeta));
    caja->addWidget(campo(QStringLiteral("Tope de descuento manual (%)"), tope_, tarjeta));
    caja->addWidget(caja_info(QStringLiteral("Tope máximo de descuento manual (F4 en Venta) para este producto — 0 = "
                                             "no admite descuento manual hasta configurarlo."),
                              tarjeta));
    caja->addWidget(linea_iva_);
    caja->addStretch(1);

    // textEdited fires for the user's typing and not for setText. That is what keeps margin and
    // price from recalculating each other in a loop: editing the margin or cost writes the price,
    // and editing the price writes the margin.
    connect(rentabilidad_, &QLineEdit::textEdited, this, &ProductoFormDialog::_aplicar_rentabilidad);
    connect(costo_, &QLineEdit::textEdited, this, &ProductoFormDialog::_aplicar_rentabilidad);
    connect(precio_, &QLineEdit::textEdited, this, &ProductoFormDialog::_aplicar_precio_a_rentabilidad);
    // textChanged is used here because the tax line must also follow a price written by the margin
    // calculation.
    connect(precio_, &QLineEdit::textChanged, this, &ProductoFormDialog::_actualizar_resumen_precio);
    connect(alicuota_, &QComboBox::currentIndexChanged, this, &ProductoFormDialog::_actualizar_resumen_precio);
    return tarjeta;
}

QWidget* ProductoFormDialog::construir_inventario(const Producto* p) {
    auto [tarjeta, caja] = seccion(COLOR_TARJETA, QStringLiteral("Inventario"), false, this);
    stock_ = linea(tarjeta);
    const Decimal tope(99999999);
    // An existing product may already have negative stock, so editing accepts values below zero; a
    // new one starts from 0 upwards.
    stock_->setValidator(validador_decimal(p ? -tope : Decimal(0), tope, 3, stock_));
    const QString stock_guardado = p ? QString::fromStdString(p->stock_actual.cuantizar(3).to_string()) : QString();
    stock_->setText(p ? stock_guardado : QStringLiteral("0"));
    stock_minimo_ = linea(tarjeta);
    stock_minimo_->setValidator(validador_decimal(Decimal(0), tope, 3, stock_minimo_));
    stock_minimo_->setText(p ? QString::fromStdString(p->stock_minimo.to_string()) : QStringLiteral("0"));
    // The label keeps the saved figure in view while the field is edited. The same field means the
    // new total when editing and the opening stock when creating.
    caja->addWidget(campo(p ? QStringLiteral("Stock actual (hoy: %1)").arg(stock_guardado) : QStringLiteral("Stock inicial"),
                          stock_, tarjeta));
    caja->addWidget(campo(QStringLiteral("Stock mínimo"), stock_minimo_, tarjeta));
    // The reason field exists only when editing; motivo_ajuste() checks the pointer and returns an
    // empty text without it.
    if (p) {
        motivo_ = linea(tarjeta, QStringLiteral("Motivo del ajuste (obligatorio si cambia)"));
        caja->addWidget(campo(QStringLiteral("Motivo del ajuste"), motivo_, tarjeta));
    }
    caja->addWidget(caja_info(QStringLiteral("El stock se gestiona según la unidad de medida seleccionada. Podrá "
                                             "modificar los valores luego desde la ficha del producto."),
                              tarjeta));
    caja->addStretch(1);
    return tarjeta;
}

QWidget* ProductoFormDialog::construir_clasificacion(const Producto* p, CatalogoService& catalogo,
                                                     ProveedorService& proveedores, const Usuario& usuario) {
    auto [tarjeta, caja] = seccion(COLOR_TARJETA, QStringLiteral("Clasificación"), false, this);
    rubro_ = lista(tarjeta);
    marca_ = lista(tarjeta);
    proveedor_ = lista(tarjeta);
    // The families and brands share one try block: if the second listing fails, the entries
    // already added from the first remain. Suppliers have their own block, so a refusal for this
    // user does not affect the other two lists.
    try {
        for (const Rubro& r : catalogo.listar_rubros())
            rubro_->addItem(QString::fromStdString(r.nombre), QVariant::fromValue<qlonglong>(*r.id));
        for (const Marca& m : catalogo.listar_marcas())
            marca_->addItem(QString::fromStdString(m.nombre), QVariant::fromValue<qlonglong>(*m.id));
    } catch (const DomainError&) {
        // The lists stay with what they hold; the form opens all the same.
    }
    try {
        for (const Proveedor& pr : proveedores.listar(usuario))
            proveedor_->addItem(QString::fromStdString(pr.razon_social), QVariant::fromValue<qlonglong>(*pr.id));
    } catch (const DomainError&) {
        // A refused listing leaves only "Sin asignar".
    }
    // The choice must follow the filling, as it searches the entries. A saved id that was not
    // listed shows the first entry.
    elegir_id(rubro_, p ? p->rubro_id : std::nullopt);
    elegir_id(marca_, p ? p->marca_id : std::nullopt);
    elegir_id(proveedor_, p ? p->proveedor_id : std::nullopt);
    disponible_mozos_ = new QCheckBox(QStringLiteral("Disponible para pedir desde la app de mozos"), tarjeta);
    disponible_mozos_->setChecked(p ? p->disponible_mozos : true);
    unidad_ = new QComboBox(tarjeta);
    // Being editable, the box accepts units outside the suggested list, and setCurrentText can
    // show a saved unit that the list lacks.
    unidad_->setEditable(true);
    for (const QString& u : _UNIDADES_MEDIDA) unidad_->addItem(u);
    unidad_->setCurrentText(p ? QString::fromStdString(p->unidad_medida) : QStringLiteral("unidad"));
    unidades_bulto_ = linea(tarjeta, QStringLiteral("Ej. 10"));
    unidades_bulto_->setValidator(validador_decimal(Decimal(0), Decimal(99999), 3, unidades_bulto_));
    // A saved zero is shown as blank, which the check on OK then treats as missing when the unit
    // is "bulto".
    if (p && p->unidades_por_bulto && !p->unidades_por_bulto->es_cero())
        unidades_bulto_->setText(QString::fromStdString(p->unidades_por_bulto->to_string()));
    destino_ = new QComboBox(tarjeta);
    _poblar_destino_comanda(catalogo, p);

    caja->addWidget(fila({campo(QStringLiteral("Rubro"), rubro_, tarjeta), campo(QStringLiteral("Familia"), marca_, tarjeta),
                          campo(QStringLiteral("Proveedor"), proveedor_, tarjeta)},
                         tarjeta));
    caja->addWidget(disponible_mozos_);
    caja->addWidget(fila({campo(QStringLiteral("Unidad de medida"), unidad_, tarjeta),
                          campo(QStringLiteral("Unidades por bulto"), unidades_bulto_, tarjeta),
                          campo(QStringLiteral("Destino de comanda"), destino_, tarjeta)},
                         tarjeta));

    // Each entry holds the address of a member pointer, so the loop below can create the check box
    // and store it in the right member. A new option needs one more entry here and its own line in
    // datos().
    struct Opcion {
        QCheckBox** check;
        const char* titulo;
        const char* descripcion;
        bool marcado;
    };
    const Opcion opciones[] = {
        {&pesable_, "Es fraccionado", "Permite cantidades con decimales (ej. peso en balanza)", p && p->es_pesable},
        {&favorito_, "Favorito", "Aparece primero en el panel rápido de Venta", p && p->es_favorito},
        {&combo_, "Es un combo", "Al agregarlo en Venta, muestra la Descripción en un popup", p && p->es_combo},
        {&menu_, "Menú por persona", "Precio fijo por persona: lo consumido en la mesa va sin cargo", p && p->es_menu},
        {&excluido_, "Excluir de promociones", "Ninguna promoción le aplica descuento, aunque incluya su familia",
         p && p->excluido_de_promociones},
    };
    auto* tarjetas = new QGridLayout();
    tarjetas->setSpacing(10);
    for (int i = 0; i < int(std::size(opciones)); ++i) {
        const Opcion& o = opciones[i];
        auto* marco = new QFrame(tarjeta);
        marco->setObjectName(QStringLiteral("TarjetaOpcion"));
        auto* l = new QVBoxLayout(marco);
        l->setContentsMargins(12, 10, 12, 10);
        auto* cabeza = new QHBoxLayout();
        *o.check = new QCheckBox(marco);
        (*o.check)->setAccessibleName(QString::fromUtf8(o.titulo));
        (*o.check)->setChecked(o.marcado);
        auto* titulo = etiqueta(QString::fromUtf8(o.titulo), "TituloOpcion", marco);
        titulo->setBuddy(*o.check);
        cabeza->addWidget(*o.check);
        cabeza->addWidget(titulo, 1);
        l->addLayout(cabeza);
        auto* descripcion = etiqueta(QString::fromUtf8(o.descripcion), "DescripcionOpcion", marco);
        descripcion->setWordWrap(true);
        l->addWidget(descripcion);
        // Three cards per row: index 3 goes to row 1, column 0.
        tarjetas->addWidget(marco, i / 3, i % 3);
    }
    caja->addLayout(tarjetas);
    // Has to follow the loop above, because construir_menu reads and connects menu_, which is
    // created there.
    caja->addWidget(construir_menu(p));
    caja->addStretch(1);

    // Connected after the lists are filled and the saved values chosen, so loading does not
    // refresh a preview whose labels are not built yet.
    connect(rubro_, &QComboBox::currentIndexChanged, this, &ProductoFormDialog::actualizar_vista_previa);
    connect(marca_, &QComboBox::currentIndexChanged, this, &ProductoFormDialog::actualizar_vista_previa);
    connect(proveedor_, &QComboBox::currentIndexChanged, this, &ProductoFormDialog::actualizar_vista_previa);
    // Follows the text and not the index, so a unit typed by hand also updates the chip and
    // enables or disables the units field.
    connect(unidad_, &QComboBox::currentTextChanged, this, [this] {
        actualizar_vista_previa();
        actualizar_unidades_por_bulto();
    });
    return tarjeta;
}

QWidget* ProductoFormDialog::construir_menu(const Producto* p) {
    bloque_menu_ = new QWidget(this);
    auto* l = new QVBoxLayout(bloque_menu_);
    l->setContentsMargins(0, 0, 0, 0);
    auto* ayuda = etiqueta(QStringLiteral("Productos incluidos en el menú (sin cargo). Sin ninguno marcado, se incluye "
                                          "todo lo que se cargue en la mesa."),
                           "Etiqueta", bloque_menu_);
    ayuda->setWordWrap(true);
    l->addWidget(ayuda);
    filtro_menu_ = linea(bloque_menu_, QStringLiteral("Buscar producto incluido..."));
    l->addWidget(filtro_menu_);
    std::vector<std::pair<int64_t, QString>> filas;
    // Uses opciones_menu_, which the constructor fills before building any card.
    for (const OpcionProductoMenu& o : opciones_menu_) filas.emplace_back(o.id, o.nombre);
    lista_menu_ = _lista_checkable(filas, bloque_menu_);
    // Saved ids are marked only if the product is a menu; otherwise the list starts unmarked even
    // if ids are present.
    if (p && p->es_menu) _marcar(lista_menu_, p->menu_productos_ids);
    l->addWidget(lista_menu_);
    auto* pie = new QHBoxLayout();
    resumen_menu_ = etiqueta(QString(), "DescripcionModulo", bloque_menu_);
    ampliar_ = new QPushButton(QStringLiteral("Ampliar selección…"), bloque_menu_);
    ampliar_->setToolTip(QStringLiteral("Abre una pantalla más grande con filtros por familia y un resumen"));
    // Push buttons in a dialog are auto-default, so with the focus here this one would take over
    // Enter from OK.
    ampliar_->setAutoDefault(false);
    pie->addWidget(resumen_menu_, 1);
    pie->addWidget(ampliar_);
    l->addLayout(pie);
    // Sets the starting state; the toggled connection below covers changes from then on.
    bloque_menu_->setVisible(menu_->isChecked());

    connect(menu_, &QCheckBox::toggled, bloque_menu_, &QWidget::setVisible);
    // Marks set from code involve no click, so ampliar_seleccion and the constructor refresh the
    // summary themselves.
    connect(lista_menu_, &QListWidget::itemClicked, this, &ProductoFormDialog::actualizar_resumen_menu);
    connect(filtro_menu_, &QLineEdit::textChanged, this, [this](const QString& t) { _filtrar_lista(lista_menu_, t); });
    connect(ampliar_, &QPushButton::clicked, this, &ProductoFormDialog::ampliar_seleccion);
    return bloque_menu_;
}

QWidget* ProductoFormDialog::construir_vista_previa() {
    auto [tarjeta, caja] = seccion(COLOR_TARJETA, QStringLiteral("Vista previa"), false, this);
    badge_ = etiqueta(producto_ ? QStringLiteral("EDITANDO") : QStringLiteral("NUEVO"), "BadgeEstadoPreview", tarjeta);
    auto* fila_badge = new QHBoxLayout();
    fila_badge->addWidget(badge_);
    fila_badge->addStretch(1);
    caja->addLayout(fila_badge);
    nombre_preview_ = etiqueta(QString(), "NombreVistaPrevia", tarjeta);
    descripcion_preview_ = etiqueta(QString(), "DescripcionVistaPrevia", tarjeta);
    for (QLabel* l : {nombre_preview_, descripcion_preview_}) {
        // The name and description are user text. Plain format shows characters such as "<b>"
        // literally, where a label would otherwise detect rich text and interpret it.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        caja->addWidget(l);
    }
    auto* fila_chips = new QHBoxLayout();
    // Iterates by reference to the pointer, so each new label is stored in chips_.
    // actualizar_vista_previa relies on the order: family, brand, supplier, unit.
    for (QLabel*& chip : chips_) {
        chip = etiqueta(QString(), "ChipVistaPrevia", tarjeta);
        chip->setTextFormat(Qt::PlainText);
        fila_chips->addWidget(chip);
    }
    fila_chips->addStretch(1);
    caja->addLayout(fila_chips);
    auto* monto = new QFrame(tarjeta);
    monto->setObjectName(QStringLiteral("CajaMontoFinalPreview"));
    auto* lm = new QVBoxLayout(monto);
    lm->addWidget(etiqueta(QStringLiteral("Precio de venta"), "EtiquetaMontoFinalPreview", monto));
    monto_preview_ = etiqueta(QString(), "MontoFinalPreview", monto);
    lm->addWidget(monto_preview_);
    caja->addWidget(monto);
    caja->addStretch(1);
    return tarjeta;
}

// Fills the two general choices and then one entry per comandera. The comandera entries share the
// value "especifica" and differ in the id under ROL_COMANDERA, so a saved choice has to be matched
// on both roles.
void ProductoFormDialog::_poblar_destino_comanda(CatalogoService& catalogo, const Producto* p) {
    destino_->addItem(QStringLiteral("Automático (según la familia)"), QStringLiteral("automatico"));
    destino_->addItem(QStringLiteral("No imprimir comanda"), QStringLiteral("no_imprimir"));
    std::vector<Comandera> comanderas;
    // If the listing fails, the vector stays empty and the two general choices are still offered.
    try {
        comanderas = catalogo.listar_comanderas_activas();
    } catch (const DomainError&) {
    }
    for (const Comandera& c : comanderas) {
        destino_->addItem(QStringLiteral("Comandera: ") + QString::fromStdString(c.nombre), QStringLiteral("especifica"));
        destino_->setItemData(destino_->count() - 1, QVariant::fromValue<qlonglong>(*c.id), ROL_COMANDERA);
    }
    // A new product keeps the first entry, the automatic one.
    if (!p) return;
    const QString destino = QString::fromStdString(to_string(p->comanda_destino));
    for (int i = 0; i < destino_->count(); ++i) {
        if (destino_->itemData(i, ROL_DESTINO).toString() != destino) continue;
        const QVariant comandera = destino_->itemData(i, ROL_COMANDERA);
        const std::optional<int64_t> id = comandera.isValid() ? std::optional<int64_t>(comandera.toLongLong()) : std::nullopt;
        // Two empty ids compare equal, so the general entries match a product without a comandera.
        // If no entry fits, the loop ends with the first one still selected.
        if (id != p->comandera_id) continue;
        destino_->setCurrentIndex(i);
        return;
    }
}

// Computes the price from cost and margin. A margin that cannot be parsed leaves the price as it
// was.
void ProductoFormDialog::_aplicar_rentabilidad() {
    const auto margen = leer(rentabilidad_->text());
    // Figures past a money column give no preview (OK refuses the price).
    if (!margen || !PRECISION_MONTO.admite(*margen) || !PRECISION_MONTO.admite(costo_->valor())) return;
    // Raising the scale by two divides by 100 exactly, without rounding. A margin of 40 becomes
    // 0.40 and the factor 1.40, so a cost of 100 gives a price of 140.
    const Decimal factor = Decimal(1) + Decimal::desde_coeficiente(margen->coeficiente(), margen->escala() + 2);
    precio_->establecer_valor(costo_->valor() * factor);
    _actualizar_resumen_precio();
}

// The reverse calculation, used when the price is typed and once on opening. The margin text is
// left alone when cost is not positive, since it is the divisor, or when there is no price.
void ProductoFormDialog::_aplicar_precio_a_rentabilidad() {
    const Decimal costo = costo_->valor();
    if (costo <= Decimal(0) || precio_->esta_vacio()) return;
    if (!PRECISION_MONTO.admite(costo) || !PRECISION_MONTO.admite(precio_->valor())) return;
    // Multiplying before dividing leaves a single rounding. Price 150 over cost 120 gives 15000 /
    // 120 = 125.00, less 100 is a margin of 25.00.
    const Decimal margen = (precio_->valor() * Decimal(100)).dividir(costo, 2, Redondeo::MitadPar) - Decimal(100);
    rentabilidad_->setText(QString::fromStdString(margen.to_string()));
}

void ProductoFormDialog::_actualizar_resumen_precio() {
    // Returning here keeps an amount beyond the column's limit away from Dinero and the division
    // below.
    if (!PRECISION_MONTO.admite(precio_->valor())) {
        linea_iva_->setText(QStringLiteral("El precio supera el máximo de ") + QString::fromStdString(texto_maximo_monto()));
        monto_preview_->setText(QStringLiteral("—"));
        return;
    }
    const Dinero final_(precio_->valor());
    // A rate that cannot be read counts as 0, which makes the divisor 1 and the net equal to the
    // price.
    const auto tasa = leer(alicuota_->currentText()).value_or(Decimal(0));
    const Decimal divisor = Decimal(1) + Decimal::desde_coeficiente(tasa.coeficiente(), tasa.escala() + 2);
    const Dinero neto(final_.monto().dividir(divisor, 2, Redondeo::MitadArriba));
    // The tax is the remainder and is not rounded on its own, so net and tax add up to the final
    // price. For 100 at 21%, the net is 100 / 1.21 = 82.64 and the tax 17.36.
    const Dinero iva = final_ - neto;
    linea_iva_->setText(QStringLiteral("Neto: %1 · IVA incluido: %2")
                            .arg(QString::fromStdString(neto.to_string()), QString::fromStdString(iva.to_string())));
    monto_preview_->setText(QString::fromStdString(final_.to_string()));
}

void ProductoFormDialog::actualizar_vista_previa() {
    // Expects the pointer to be null until construir_vista_previa has made the labels, so an early
    // signal does nothing.
    if (!nombre_preview_) return;
    const QString nombre = nombre_->text().trimmed();
    nombre_preview_->setText(nombre.isEmpty() ? QStringLiteral("Nombre del producto") : nombre);
    const QString descripcion = descripcion_->toPlainText().trimmed();
    descripcion_preview_->setText(descripcion.isEmpty() ? QStringLiteral("Descripción del producto aparecerá aquí...")
                                                        : descripcion);
    const std::pair<QComboBox*, const char*> listas[] = {
        {rubro_, "SIN RUBRO"}, {marca_, "SIN FAMILIA"}, {proveedor_, "SIN PROVEEDOR"}};
    for (int i = 0; i < 3; ++i) {
        const auto& [combo, vacio] = listas[i];
        // Index 0 is the unassigned entry and -1 means no selection; both show the fallback text.
        chips_[std::size_t(i)]->setText(combo->currentIndex() <= 0 ? QString::fromLatin1(vacio)
                                                                   : combo->currentText().toUpper());
    }
    const QString unidad = unidad_->currentText().trimmed();
    chips_[3]->setText(unidad.isEmpty() ? QStringLiteral("UNIDAD") : unidad.toUpper());
}

bool ProductoFormDialog::es_bulto() const {
    // The unit can be typed freely, so " Bulto " has to count the same as "bulto".
    return unidad_->currentText().trimmed().compare(QStringLiteral("bulto"), Qt::CaseInsensitive) == 0;
}

// Disabling the field keeps its text, so switching the unit away and back loses nothing. datos()
// ignores that text while the unit is not "bulto".
void ProductoFormDialog::actualizar_unidades_por_bulto() { unidades_bulto_->setEnabled(es_bulto()); }

void ProductoFormDialog::actualizar_resumen_menu() {
    resumen_menu_->setText(resumen_corto(opciones_menu_, _ids_marcados(lista_menu_)));
}

// The larger dialog starts from the current marks, name and price, with a blank price passed as
// nullopt. Cancelling leaves the list untouched; accepting hands its selection to _marcar.
void ProductoFormDialog::ampliar_seleccion() {
    SeleccionProductosMenuDialog dialogo(opciones_menu_, _ids_marcados(lista_menu_), nombre_->text().trimmed(),
                                         precio_->esta_vacio() ? std::nullopt : std::optional<Decimal>(precio_->valor()),
                                         this);
    if (!ejecutar_seleccion(dialogo)) return;
    _marcar(lista_menu_, dialogo.ids_seleccionados());
    actualizar_resumen_menu();
}

// Blank reads as 0 and "12,5" as 12.5. Text that is not a number, or a value outside 0 to 100,
// gives nullopt, which _validar_y_aceptar rejects.
std::optional<Decimal> ProductoFormDialog::_tope_descuento() const {
    QString t = tope_->text().trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const auto tope = leer_o_cero(t);
    if (!tope || *tope < Decimal(0) || *tope > Decimal(100)) return std::nullopt;
    return tope;
}

// Collects the fields as they stand, without reporting errors. Stock on hand is not included:
// callers get it from stock_inicial() or ajuste_stock().
DatosProducto ProductoFormDialog::datos() const {
    DatosProducto d;
    d.codigo_interno = codigo_->text().trimmed().toStdString();
    d.nombre = nombre_->text().trimmed().toStdString();
    d.descripcion = opcional(descripcion_->toPlainText());
    d.codigo_barras = opcional(barras_->text());
    d.codigo_barras_2 = opcional(barras_2_->text());
    // The form has no field for the third barcode, so the saved one is carried over; otherwise an
    // edit would erase it.
    d.codigo_barras_3 = producto_ ? producto_->codigo_barras_3 : std::nullopt;
    d.precio_costo = costo_->valor();
    d.precio_venta = precio_->valor();
    d.alicuota_iva = leer(alicuota_->currentText()).value_or(Decimal(21));
    d.tope_descuento = _tope_descuento().value_or(Decimal(0));
    d.rubro_id = id_elegido(rubro_);
    d.marca_id = id_elegido(marca_);
    d.proveedor_id = id_elegido(proveedor_);
    d.disponible_mozos = disponible_mozos_->isChecked();
    const QString unidad = unidad_->currentText().trimmed();
    d.unidad_medida = unidad.isEmpty() ? "unidad" : unidad.toStdString();
    // Left unset for any other unit, even if the disabled field still contains text.
    if (es_bulto() && !unidades_bulto_->text().trimmed().isEmpty()) d.unidades_por_bulto = leer(unidades_bulto_->text());
    d.comanda_destino = try_parse<ComandaDestino>(destino_->currentData(ROL_DESTINO).toString().toStdString())
                            .value_or(ComandaDestino::AUTOMATICO);
    const QVariant comandera = destino_->currentData(ROL_COMANDERA);
    // Only the comandera entries carry this role, so for the general choices the id stays unset.
    if (comandera.isValid()) d.comandera_id = comandera.toLongLong();
    d.es_pesable = pesable_->isChecked();
    d.es_favorito = favorito_->isChecked();
    d.es_combo = combo_->isChecked();
    d.es_menu = menu_->isChecked();
    // Marks left in the hidden list are not sent when the product is no longer a menu.
    if (d.es_menu) d.menu_productos_ids = _ids_marcados(lista_menu_);
    d.excluido_de_promociones = excluido_->isChecked();
    d.stock_minimo = leer_o_cero(stock_minimo_->text()).value_or(Decimal(0));
    return d;
}

Decimal ProductoFormDialog::stock_inicial() const { return leer_o_cero(stock_->text()).value_or(Decimal(0)); }

// The difference to apply, not the new total: with 10 saved and 7.5 typed it is -2.5. A blank
// field reads as 0 and so gives -10. New products and unreadable text give 0.
Decimal ProductoFormDialog::ajuste_stock() const {
    if (!producto_) return Decimal(0);
    const auto stock = leer_o_cero(stock_->text());
    if (!stock) return Decimal(0);
    // A stock the column cannot hold has no difference worth computing; OK refuses it.
    if (!PRECISION_CANTIDAD.admite(*stock)) return *stock;
    return *stock - producto_->stock_actual;
}

QString ProductoFormDialog::motivo_ajuste() const { return motivo_ ? motivo_->text().trimmed() : QString(); }

// Stops at the first failed check and shows one warning. The number checks come before the stock
// reason because ajuste_stock() returns 0 for unreadable text, which would pass as no change.
void ProductoFormDialog::_validar_y_aceptar() {
    const auto rechazar = [this](const QString& titulo, const QString& texto) {
        mensajes().advertencia(this, titulo, texto);
    };
    if (codigo_->text().trimmed().isEmpty() || nombre_->text().trimmed().isEmpty())
        return rechazar(QStringLiteral("Datos incompletos"), QStringLiteral("Código interno y nombre son obligatorios"));
    if (precio_->esta_vacio())
        return rechazar(QStringLiteral("Datos incompletos"), QStringLiteral("El precio de venta es obligatorio"));
    if (!_tope_descuento())
        return rechazar(QStringLiteral("Datos inválidos"), QStringLiteral("El tope de descuento debe estar entre 0 y 100"));
    // Must come before the number loop, where a blank field reads as 0 and would pass.
    if (es_bulto() && unidades_bulto_->text().trimmed().isEmpty())
        return rechazar(QStringLiteral("Datos incompletos"),
                        QStringLiteral("Indicá cuántas unidades trae cada bulto — el stock se descuenta en unidades "
                                       "sueltas al vender/comprar por bulto."));
    // A number still being typed ("." or "-") is never saved as something else.
    const std::pair<const QLineEdit*, QString> numericos[] = {
        {stock_, producto_ ? QStringLiteral("Stock actual") : QStringLiteral("Stock inicial")},
        {stock_minimo_, QStringLiteral("Stock mínimo")},
        {es_bulto() ? unidades_bulto_ : nullptr, QStringLiteral("Unidades por bulto")},
    };
    for (const auto& [campo_numero, nombre] : numericos) {
        // The units entry is null unless the unit is "bulto", so leftover text in the disabled
        // field cannot block saving.
        if (!campo_numero) continue;
        const auto valor = leer_o_cero(campo_numero->text());
        if (!valor)
            return rechazar(QStringLiteral("Datos inválidos"), QStringLiteral("«%1» no es un número válido").arg(nombre));
        if (!PRECISION_CANTIDAD.admite(*valor))
            return rechazar(QStringLiteral("Datos inválidos"),
                            QStringLiteral("«%1» supera el máximo de %2")
                                .arg(nombre, QString::fromStdString(PRECISION_CANTIDAD.maximo().to_string())));
    }
    const std::pair<const CampoMonto*, QString> montos[] = {{costo_, QStringLiteral("Precio de costo")},
                                                           {precio_, QStringLiteral("Precio final")}};
    for (const auto& [campo_monto, nombre] : montos) {
        if (!PRECISION_MONTO.admite(campo_monto->valor()))
            return rechazar(QStringLiteral("Datos inválidos"), QStringLiteral("«%1» supera el máximo de %2")
                                                                   .arg(nombre, QString::fromStdString(texto_maximo_monto())));
    }
    // Compares by difference, so retyping the same stock in another form, such as 5 for 5.000,
    // asks for no reason.
    if (producto_ && !ajuste_stock().es_cero() && motivo_ajuste().isEmpty())
        return rechazar(QStringLiteral("Falta el motivo"), QStringLiteral("Indicá el motivo del ajuste de stock"));
    // The save function receives the form itself and can read datos() from it. When it returns
    // false the dialog stays open with everything typed. Without such a function the form just
    // accepts, and the caller reads the data afterwards.
    if (guardar_ && !guardar_(*this)) return;
    accept();
}

void ProductoFormDialog::preguntar_cancelar() {
    // The form is rejected only on a yes; any other answer returns to it with the data intact.
    if (mensajes().pregunta(this, QStringLiteral("Cancelar"),
                            QStringLiteral("Se van a perder los datos cargados en el formulario. ¿Continuar?"), false))
        reject();
}

}  // namespace varnel
