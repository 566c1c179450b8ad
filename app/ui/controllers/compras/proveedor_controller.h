#pragma once

#include <cstdint>
#include <functional>

#include <QObject>
#include <QString>

#include "domain/entities/usuario.h"
#include "domain/repositories/proveedor_repository.h"
#include "services/proveedor_service.h"

namespace varnel {

class ProveedoresView;
class ProveedorFormDialog;

// Drives the suppliers page through ProveedorService. A refused save shows its warning and
// opens the same form again with everything typed.
class ProveedorController : public QObject {
    Q_OBJECT
public:
    // Connects the view and loads the list at once, without warning.
    ProveedorController(ProveedoresView& view, ProveedorService& proveedor_service,
                        IProveedorRepository& proveedor_repo, Usuario usuario, QObject* parent = nullptr);

    // Reloads with the trimmed text of the search field.
    void recargar();
    void enfocar_busqueda();

    // Shows the form modally; true when accepted. Replaceable for tests.
    std::function<bool(ProveedorFormDialog&)> ejecutar_formulario;

private:
    void cargar(const QString& texto, bool avisar);
    void nuevo();
    void editar(int64_t proveedor_id);
    // Runs the form until a save succeeds or it is cancelled.
    void guardar_en_bucle(ProveedorFormDialog& form, const std::function<void(const DatosProveedor&)>& guardar);
    void cambiar_estado(int64_t proveedor_id, bool activo);

    ProveedoresView& view_;
    ProveedorService& servicio_;
    IProveedorRepository& proveedores_;
    Usuario usuario_;
};

}  // namespace varnel
