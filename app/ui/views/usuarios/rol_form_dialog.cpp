/*
 * Lets the user name a role and decide, permission by permission, whether it is granted, merely
 * visible or hidden. The constructor sorts the permission catalogue, groups it by area and creates
 * two linked check boxes per code, which it stores in casillas_. That map is the shared state: the
 * result getters read the boxes live from it, so there is no separate copy of the choices to keep
 * in step. Saving passes through aceptar(), which closes the dialog only when a name is present;
 * the caller then reads the getters.
 */
#include "ui/views/usuarios/rol_form_dialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "domain/permisos/permisos.h"
#include "ui/mensajes.h"
#include "ui/resources/sombra_modal.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

RolFormDialog::RolFormDialog(const std::vector<PermisoInfo>& catalogo_permisos, const std::optional<Rol>& rol,
                             const std::set<std::string>& permisos_actuales,
                             const std::set<std::string>& permisos_ocultos, QWidget* parent)
    : QDialog(parent) {
    setModal(true);
    setWindowTitle(rol ? QStringLiteral("Editar rol") : QStringLiteral("Nuevo rol"));
    setMinimumSize(720, 560);
    aplicar_sombra_modal(this);

    auto* disposicion = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    nombre_ = new QLineEdit(this);
    descripcion_ = new QLineEdit(this);
    // Without a role both fields stay empty; a role that has no description shows an empty one.
    if (rol) {
        nombre_->setText(QString::fromStdString(rol->nombre));
        descripcion_->setText(QString::fromStdString(rol->descripcion.value_or("")));
    }
    form->addRow(QStringLiteral("Nombre*"), nombre_);
    form->addRow(QStringLiteral("Descripción"), descripcion_);
    disposicion->addLayout(form);

    auto* ayuda = new QLabel(
        QStringLiteral("Tildá los permisos que tiene el rol. <b>Visible</b>: lo que el rol no tiene igual lo ve y "
                       "lo puede usar con el código de supervisor; sin tildar, queda oculto y bloqueado."),
        this);
    ayuda->setObjectName(QStringLiteral("DescripcionModulo"));
    ayuda->setWordWrap(true);
    ayuda->setTextFormat(Qt::RichText);
    disposicion->addWidget(ayuda);

    auto* area = new QScrollArea(this);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    auto* contenido = new QWidget(area);
    auto* grupos = new QVBoxLayout(contenido);
    // QScrollArea needs the widget's layout in place before setWidget, so grupos is created first.
    // The groups can still be added to it afterwards.
    area->setWidget(contenido);
    disposicion->addWidget(area, 1);

    // Groups in the order of their first code; codes ordered within each group.
    std::vector<PermisoInfo> ordenado = catalogo_permisos;
    std::stable_sort(ordenado.begin(), ordenado.end(),
                     [](const PermisoInfo& a, const PermisoInfo& b) { return a.codigo < b.codigo; });
    std::vector<std::string> areas;
    // The pointers refer to elements of ordenado, so that vector must not be resized or re-sorted
    // once this map is being filled.
    std::map<std::string, std::vector<const PermisoInfo*>> por_area;
    for (const auto& info : ordenado) {
        const std::string area_codigo(permisos::area_de(info.codigo));
        // The test has to come before por_area[...] below, because operator[] creates the key and
        // the area would then never enter areas. The map alone would give the areas in
        // alphabetical order of their codes, not by first appearance.
        if (!por_area.contains(area_codigo)) areas.push_back(area_codigo);
        por_area[area_codigo].push_back(&info);
    }
    const QString ayuda_visible = QStringLiteral(
        "Si el rol no tiene este permiso: tildado, lo ve y lo usa con el código de supervisor; sin tildar, queda "
        "oculto y bloqueado.");
    for (const std::string& area_codigo : areas) {
        auto* grupo = new QGroupBox(QString::fromStdString(permisos::titulo_area(area_codigo)), contenido);
        auto* lineas = new QVBoxLayout(grupo);
        for (const PermisoInfo* info : por_area[area_codigo]) {
            // A missing description and an empty one are treated alike: the code itself becomes
            // the label.
            const bool sin_texto = !info->descripcion || info->descripcion->empty();
            const QString texto = QString::fromStdString(sin_texto ? info->codigo : *info->descripcion);
            auto* linea = new QHBoxLayout();
            auto* permiso = new QCheckBox(texto, grupo);
            permiso->setToolTip(texto);
            // With the Ignored policy a long text does not force the row wider than the area,
            // whose horizontal scroll bar is off. The text may be cut, which is why the tooltip
            // repeats it.
            permiso->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            auto* visible = new QCheckBox(QStringLiteral("Visible"), grupo);
            visible->setToolTip(ayuda_visible);
            linea->addWidget(permiso, 1);
            linea->addWidget(visible);
            lineas->addLayout(linea);

            const bool otorgado = permisos_actuales.contains(info->codigo);
            permiso->setChecked(otorgado);
            // The starting state is set by hand because the connection below does not exist yet.
            // Granted: Visible is ticked and locked. Not granted but listed in permisos_ocultos:
            // unticked and free. In neither set: ticked and free. A code in both sets counts as
            // granted.
            visible->setChecked(otorgado || !permisos_ocultos.contains(info->codigo));
            visible->setEnabled(!otorgado);
            // Granting forces Visible on and locks it. Taking the grant away unlocks it but leaves
            // it ticked, so the permission becomes visible rather than hidden until the user
            // unticks that box too.
            connect(permiso, &QCheckBox::toggled, visible, [visible](bool tildado) {
                if (tildado) visible->setChecked(true);
                visible->setEnabled(!tildado);
            });
            // Codes must be unique in the catalogue: a repeated one would replace the earlier pair
            // here, and the getters would no longer read it.
            casillas_[info->codigo] = {permiso, visible};
        }
        grupos->addWidget(grupo);
    }
    // Takes up the spare height, so that a few groups stay together at the top.
    grupos->addStretch(1);

    botones_ = botones_guardar_cancelar(this);
    disposicion->addWidget(botones_);
    connect(botones_, &QDialogButtonBox::accepted, this, &RolFormDialog::aceptar);
    connect(botones_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString RolFormDialog::nombre() const { return nombre_->text().trimmed(); }
QString RolFormDialog::descripcion() const { return descripcion_->text().trimmed(); }

// Reports on codes from the catalogue only; a code passed in permisos_actuales without a catalogue
// entry has no box and does not come back.
std::set<std::string> RolFormDialog::permisos_seleccionados() const {
    std::set<std::string> r;
    for (const auto& [codigo, c] : casillas_) {
        if (c.permiso->isChecked()) r.insert(codigo);
    }
    return r;
}

// A granted code is left out whatever its Visible box says, so this set and
// permisos_seleccionados() never overlap.
std::set<std::string> RolFormDialog::permisos_ocultos() const {
    std::set<std::string> r;
    for (const auto& [codigo, c] : casillas_) {
        if (!c.permiso->isChecked() && !c.visible->isChecked()) r.insert(codigo);
    }
    return r;
}

// Uses find because operator[] would add an entry; an unknown code gives null, which callers must
// check.
QCheckBox* RolFormDialog::casilla_permiso(const std::string& codigo) const {
    auto it = casillas_.find(codigo);
    return it == casillas_.end() ? nullptr : it->second.permiso;
}

QCheckBox* RolFormDialog::casilla_visible(const std::string& codigo) const {
    auto it = casillas_.find(codigo);
    return it == casillas_.end() ? nullptr : it->second.visible;
}

QPushButton* RolFormDialog::boton_ok() const { return botones_->button(QDialogButtonBox::Ok); }

// The trimmed name is tested, so a name of blanks is refused too. The early return keeps the
// dialog open with everything typed; the description may stay empty.
void RolFormDialog::aceptar() {
    if (nombre().isEmpty()) {
        mensajes().advertencia(this, QStringLiteral("Datos incompletos"), QStringLiteral("El nombre del rol es obligatorio"));
        return;
    }
    accept();
}

}  // namespace varnel
