#pragma once

#include <string>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include "infrastructure/repositories/sql_proveedor_repository.h"
#include "services/proveedor_service.h"
#include "ui/widgets/filtro_multiple_boton.h"
// The catalogue services fixture of the service tests (tests/services).
#include "services/servicios_catalogo_fixture.h"
#include "support/mensajes_guionados.h"

namespace varnel::pruebas {

// The catalogue screens over the real services on a real data base, with the supplier service
// and the scripted message layer; "sinpermiso" holds no permission at all.
class CatalogoUiTest : public ServiciosCatalogoTest {
protected:
    CatalogoUiTest() { sin_permiso = agregar_usuario("sinpermiso", agregar_rol("Nadie", {}).id); }

    Proveedor proveedor(const std::string& razon_social, bool activo = true) {
        Proveedor p;
        p.razon_social = razon_social;
        p.activo = activo;
        Proveedor guardado = proveedores.guardar(p);
        ctx->commit();
        return guardado;
    }

    static QPushButton* boton(const QWidget& w, const QString& texto) {
        for (auto* b : w.findChildren<QPushButton*>())
            if (b->text() == texto) return b;
        return nullptr;
    }

    // Ticks the options of a filter by their labels, as clicks in its menu do.
    static void tildar(FiltroMultipleBoton* filtro, const QStringList& etiquetas) {
        for (QAction* a : filtro->menu_opciones()->actions())
            if (etiquetas.contains(a->text())) a->trigger();
    }

    // The labels of a filter's options (and of its management entry), in menu order.
    static QStringList etiquetas(FiltroMultipleBoton* filtro) {
        QStringList t;
        for (QAction* a : filtro->menu_opciones()->actions())
            if (!a->isSeparator()) t << a->text();
        return t;
    }

    MensajesGuionadosInstalados mensajes_de_prueba;
    MensajesGuionados& guion = mensajes_de_prueba.guion;
    SqlProveedorRepository proveedores{*ctx};
    ProveedorService proveedor_service{proveedores, autorizador, uow};
    Usuario sin_permiso;
};

}  // namespace varnel::pruebas
