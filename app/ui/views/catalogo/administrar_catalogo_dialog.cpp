/*
 * Manages one catalogue list through CatalogoService: rubros, or marcas for a different tipo. The
 * mode is fixed in the constructor and decides the columns, the buttons and which service calls
 * are made. Adding, changing the state and assigning a comandera run their service call inside
 * intentar() and, on success, call recargar(), so the table is rebuilt from the service and not
 * patched in place. The selected record is found through the id stored in the first cell of its
 * row.
 */
#include "ui/views/catalogo/administrar_catalogo_dialog.h"

#include <algorithm>
#include <map>

#include <QBrush>
#include <QColor>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "domain/exceptions/errores.h"
#include "services/catalogo_service.h"
#include "ui/mensajes.h"
#include "ui/views/catalogo/alta_rapida_catalogo_dialog.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

namespace {

// Serves both as the text of the first option and as the marker elegir_comandera() compares the
// answer with, so the two uses must share this constant.
const QString SIN_ASIGNAR = QStringLiteral("— (sin asignar) —");

// Common row for both kinds of record, so sorting and painting are written once. In marca mode
// comandera stays empty and gets no column.
struct Fila {
    int64_t id;
    QString codigo;
    QString nombre;
    QString comandera;
    bool activo;
};

// A missing code becomes an empty cell.
QString texto(const std::optional<std::string>& t) { return QString::fromStdString(t.value_or("")); }

}  // namespace

// Any tipo other than exactly "rubro" selects marcas. The user is copied, but the service is kept
// by reference and has to outlive the dialog.
AdministrarCatalogoDialog::AdministrarCatalogoDialog(const QString& tipo, CatalogoService& catalogo_service,
                                                     const Usuario& usuario, QWidget* parent)
    : QDialog(parent), catalogo_(catalogo_service), usuario_(usuario), es_rubro_(tipo == QStringLiteral("rubro")) {
    setModal(true);
    setWindowTitle(QStringLiteral("Administrar ") + (es_rubro_ ? QStringLiteral("rubros") : QStringLiteral("familias")));
    resize(720, 480);
    auto* disposicion = new QVBoxLayout(this);

    QStringList columnas{QStringLiteral("Código"), QStringLiteral("Descripción")};
    // Holds one width per column in the same order as columnas, so an entry must be added here
    // wherever a column is added there.
    std::vector<int> anchos{100, -1};
    if (es_rubro_) {
        columnas << QStringLiteral("Comandera");
        anchos.push_back(160);
    }
    columnas << QStringLiteral("Estado");
    anchos.push_back(100);
    tabla_ = tabla_de_gestion(columnas, 1, anchos, this);
    disposicion->addWidget(tabla_, 1);

    auto* barra = new QHBoxLayout();
    agregar_ = boton_con_icono(es_rubro_ ? QStringLiteral("Agregar rubro") : QStringLiteral("Agregar familia"), "add",
                               QStringLiteral("#ffffff"), QStringLiteral("BotonPrimario"), this);
    barra->addWidget(agregar_);
    // comandera_ stays null in marca mode, so code that touches the button has to check es_rubro_
    // first.
    if (es_rubro_) {
        comandera_ = new QPushButton(QStringLiteral("Comandera predeterminada"), this);
        barra->addWidget(comandera_);
        connect(comandera_, &QPushButton::clicked, this, &AdministrarCatalogoDialog::elegir_comandera);
    }
    baja_ = boton_con_icono(QStringLiteral("Dar de baja"), "close", QStringLiteral("#dc2626"),
                            QStringLiteral("BotonPeligro"), this);
    reactivar_ = boton_con_icono(QStringLiteral("Reactivar"), "play_arrow", QStringLiteral("#16a34a"), QString(), this);
    barra->addWidget(baja_);
    barra->addWidget(reactivar_);
    barra->addStretch(1);
    auto* cerrar = new QDialogButtonBox(QDialogButtonBox::Close, this);
    barra->addWidget(cerrar);
    disposicion->addLayout(barra);

    connect(agregar_, &QPushButton::clicked, this, &AdministrarCatalogoDialog::agregar);
    connect(baja_, &QPushButton::clicked, this, [this] { cambiar_estado(false); });
    connect(reactivar_, &QPushButton::clicked, this, [this] { cambiar_estado(true); });
    connect(cerrar, &QDialogButtonBox::rejected, this, &AdministrarCatalogoDialog::reject);
    // Comes last because it fills tabla_, which has no value before the lines above.
    recargar();
}

// Only the four error types listed are turned into a warning; any other exception passes through
// to the caller. All four bind to DomainError, which lets one lambda show them. On false the
// callers skip the reload, as the action did not complete.
template <class Accion>
bool AdministrarCatalogoDialog::intentar(const QString& titulo, const QString& prefijo, Accion&& accion) {
    auto mostrar = [&](const DomainError& e) {
        mensajes().advertencia(this, titulo, prefijo + QString::fromStdString(e.mensaje()));
    };
    try {
        accion();
        return true;
    } catch (const DatosInvalidosError& e) {
        mostrar(e);
    } catch (const PermisoDenegadoError& e) {
        mostrar(e);
    } catch (const RegistroDuplicadoError& e) {
        mostrar(e);
    } catch (const RegistroNoEncontradoError& e) {
        mostrar(e);
    }
    return false;
}

void AdministrarCatalogoDialog::recargar() {
    std::vector<Fila> filas;
    if (es_rubro_) {
        // Maps id to name for the active comanderas only. A rubro that points to an inactive one
        // finds no entry and shows a blank cell: with ids 1 and 2 active, a comandera_id of 7
        // gives no name.
        std::map<int64_t, QString> comanderas;
        for (const auto& c : catalogo_.listar_comanderas_activas())
            comanderas.emplace(*c.id, QString::fromStdString(c.nombre));
        for (const auto& r : catalogo_.listar_todos_rubros()) {
            // No comandera and an unknown one both end up as end(), so a single test below covers
            // the two cases.
            const auto c = r.comandera_id ? comanderas.find(*r.comandera_id) : comanderas.end();
            filas.push_back({*r.id, texto(r.codigo), QString::fromStdString(r.nombre),
                             c == comanderas.end() ? QString() : c->second, r.activo});
        }
    } else {
        for (const auto& m : catalogo_.listar_todos_marcas())
            filas.push_back({*m.id, texto(m.codigo), QString::fromStdString(m.nombre), QString(), m.activo});
    }
    // The comparison ignores case, so "Bebidas" and "BEBIDAS" count as equal, and the stable sort
    // keeps them in the order the service gave.
    std::stable_sort(filas.begin(), filas.end(), [](const Fila& a, const Fila& b) {
        return QString::compare(a.nombre, b.nombre, Qt::CaseInsensitive) < 0;
    });

    tabla_->clearContents();
    tabla_->setRowCount(static_cast<int>(filas.size()));
    const QBrush gris(QColor(QStringLiteral("#94a3b8")));
    for (int i = 0; i < static_cast<int>(filas.size()); ++i) {
        const Fila& f = filas[static_cast<size_t>(i)];
        QStringList celdas{f.codigo, f.nombre};
        if (es_rubro_) celdas << f.comandera;
        celdas << (f.activo ? QStringLiteral("Activo") : QStringLiteral("Inactivo"));
        // Columns are numbered by position in the list, which puts the state at 3 for rubros and
        // at 2 for marcas. The id goes into column 0, where id_seleccionado() can get it back from
        // the selected row.
        for (int c = 0; c < celdas.size(); ++c) {
            QTableWidgetItem* item = c == 0 ? celda_con_id(celdas[c], f.id) : new QTableWidgetItem(celdas[c]);
            if (!f.activo) item->setForeground(gris);
            tabla_->setItem(i, c, item);
        }
    }
}

void AdministrarCatalogoDialog::agregar() {
    QString sugerido;
    // The suggested code is only a convenience: if the service cannot give one, the form still
    // opens with that text empty.
    try {
        sugerido = QString::fromStdString(es_rubro_ ? catalogo_.proximo_codigo_rubro() : catalogo_.proximo_codigo_marca());
    } catch (const DomainError&) {
    }
    AltaRapidaCatalogoDialog alta(agregar_->text(), sugerido, this);
    if (alta.exec() != QDialog::Accepted) return;
    // Capturing alta by reference works because intentar() runs the action before it returns,
    // while the form is still in scope.
    const bool hecho = intentar(QStringLiteral("No se pudo agregar"),
                                es_rubro_ ? QStringLiteral("No se pudo agregar el rubro: ")
                                          : QStringLiteral("No se pudo agregar la familia: "),
                                [&] {
                                    if (es_rubro_)
                                        catalogo_.crear_rubro(usuario_, alta.descripcion(), std::nullopt, alta.codigo(),
                                                              alta.activo(), std::nullopt);
                                    else
                                        catalogo_.crear_marca(usuario_, alta.descripcion(), alta.codigo(), alta.activo());
                                });
    if (hecho) recargar();
}

// Serves both buttons, true to reactivate and false to deactivate. With no row selected it does
// nothing.
void AdministrarCatalogoDialog::cambiar_estado(bool activo) {
    const auto id = id_seleccionado(tabla_);
    if (!id) return;
    const bool hecho = intentar(activo ? QStringLiteral("No se pudo reactivar") : QStringLiteral("No se pudo dar de baja"),
                                QString(), [&] {
                                    // The order matters: the second branch tests only es_rubro_
                                    // because the first has already taken the reactivation case,
                                    // and the last two are reached only for marcas.
                                    if (es_rubro_ && activo) catalogo_.reactivar_rubro(usuario_, *id);
                                    else if (es_rubro_) catalogo_.dar_de_baja_rubro(usuario_, *id);
                                    else if (activo) catalogo_.reactivar_marca(usuario_, *id);
                                    else catalogo_.dar_de_baja_marca(usuario_, *id);
                                });
    if (hecho) recargar();
}

// Reads the rubro and the active comanderas, offers the names with the current one preselected,
// and saves the choice.
void AdministrarCatalogoDialog::elegir_comandera() {
    const auto id = id_seleccionado(tabla_);
    if (!id) return;
    std::optional<Rubro> rubro;
    std::vector<Comandera> activas;
    // Both lists are read again from the service, so the choice rests on current data and not on
    // what the table last loaded. An error here ends the method before any option is shown.
    if (!intentar(QStringLiteral("No se pudo asignar"), QString(), [&] {
            for (auto& r : catalogo_.listar_todos_rubros())
                if (r.id == id) rubro = std::move(r);
            activas = catalogo_.listar_comanderas_activas();
        }))
        return;
    // The rubro may have gone since the table was filled; then there is nothing to assign.
    if (!rubro) return;
    QStringList opciones{SIN_ASIGNAR};
    // Index 0 is the unassigned option, so a comandera at position i in activas is option i + 1:
    // the second one, i = 1, becomes option 2. If the rubro's comandera is not active, the
    // preselection stays at 0.
    int actual = 0;
    for (size_t i = 0; i < activas.size(); ++i) {
        opciones << QString::fromStdString(activas[i].nombre);
        if (rubro->comandera_id && activas[i].id == rubro->comandera_id) actual = static_cast<int>(i) + 1;
    }
    const auto elegida = mensajes().elegir_opcion(this, QStringLiteral("Comandera predeterminada"),
                                                  QStringLiteral("Familia: ") + QString::fromStdString(rubro->nombre),
                                                  opciones, actual);
    // Cancelling gives no value, which is different from choosing the unassigned option, and
    // leaves the rubro as it was.
    if (!elegida) return;
    std::optional<int64_t> comandera_id;
    const auto it = std::find_if(activas.begin(), activas.end(),
                                 [&](const Comandera& c) { return QString::fromStdString(c.nombre) == *elegida; });
    // The answer comes back as text, so it is mapped to an id by name. For the unassigned option
    // comandera_id stays empty and is passed to the service that way.
    if (*elegida != SIN_ASIGNAR && it != activas.end()) comandera_id = it->id;
    if (intentar(QStringLiteral("No se pudo asignar"), QString(),
                 [&] { catalogo_.fijar_comandera_rubro(usuario_, *id, comandera_id); }))
        recargar();
}

}  // namespace varnel
