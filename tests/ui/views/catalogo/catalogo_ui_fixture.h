#pragma once

#include <string>

#include <QPushButton>
#include <QWidget>

#include "infrastructure/repositories/sql_proveedor_repository.h"
#include "services/proveedor_service.h"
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

    MensajesGuionadosInstalados mensajes_de_prueba;
    MensajesGuionados& guion = mensajes_de_prueba.guion;
    SqlProveedorRepository proveedores{*ctx};
    ProveedorService proveedor_service{proveedores, autorizador, uow};
    Usuario sin_permiso;
};

}  // namespace varnel::pruebas
