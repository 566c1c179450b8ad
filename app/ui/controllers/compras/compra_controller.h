#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QList>
#include <QObject>
#include <QString>

#include "domain/entities/compra.h"
#include "domain/entities/usuario.h"
#include "domain/repositories/producto_repository.h"
#include "domain/repositories/proveedor_repository.h"
#include "services/compra_service.h"
#include "ui/widgets/filtro_multiple_boton.h"

namespace varnel {

class ComprasView;
class CompraFormDialog;
class CompraResumenDialog;

// Drives the purchases page: filters and search in memory over the newest purchases, the
// new/edit/confirm/delete/annul flows through CompraService, the summary and the export.
class CompraController : public QObject {
    Q_OBJECT
public:
    // How many of the newest purchases each reload reads.
    static constexpr int LIMITE_LISTA = 2000;

    // Connects the view and loads the list at once, without warning.
    CompraController(ComprasView& view, CompraService& compra_service, IProveedorRepository& proveedor_repo,
                     IProductoRepository& producto_repo, Usuario usuario, QObject* parent = nullptr);

    // Reloads with the text of the search field.
    void recargar();
    void enfocar_busqueda();

    // What the export writes: the listed purchases with their supplier names.
    const std::vector<std::pair<Compra, std::string>>& visibles() const { return visibles_; }

    // Replaceable for tests: the modal form (true when accepted), the summary, and the path of
    // the export's save dialog (empty when cancelled).
    std::function<bool(CompraFormDialog&)> ejecutar_formulario;
    std::function<void(CompraResumenDialog&)> ejecutar_resumen;
    std::function<QString()> elegir_archivo_exportacion;

private:
    void cargar(const QString& texto, bool avisar);
    QString nombre_proveedor(int64_t proveedor_id);
    // The purchase, or none after the warnings "Sin permiso" / "No encontrada" (and a reload).
    std::optional<Compra> leer(int64_t compra_id);
    void nueva();
    void editar(int64_t compra_id);
    void confirmar(int64_t compra_id);
    void eliminar(int64_t compra_id);
    void anular(int64_t compra_id);
    void ver(int64_t compra_id);
    void exportar();
    // Runs a service call; a DomainError is shown under `titulo`. True when it succeeded.
    bool intentar(const QString& titulo, const std::function<void()>& operacion);
    void recargar_sin_texto();

    ComprasView& view_;
    CompraService& servicio_;
    IProveedorRepository& proveedores_;
    IProductoRepository& productos_;
    Usuario usuario_;
    std::map<int64_t, std::string> nombres_;
    QList<FiltroMultipleBoton::Opcion> opciones_proveedor_;
    std::vector<std::pair<Compra, std::string>> visibles_;
};

}  // namespace varnel
