#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include <QObject>

#include "domain/entities/rubro.h"
#include "domain/entities/usuario.h"
#include "domain/repositories/producto_repository.h"
#include "domain/repositories/usuario_repository.h"

namespace varnel {

class CajaService;
class CambioPrecioMasivoView;
class CatalogoService;
class EditarPrecioProductoDialog;
class HistorialCambiosMasivosDialog;
class PrecioMasivoService;
class PreciosMasivosPreviewDialog;
class ProductoService;
class ProveedorService;

// Drives the mass price change page: recomputes the preview at every change of the criteria,
// applies the batch (with the optional confirmation table), opens the batch history and the
// quick price edit.
class CambioPrecioMasivoController : public QObject {
    Q_OBJECT
public:
    // Connects the view; nothing is read until the page's first entry (`restablecer`) or F5.
    CambioPrecioMasivoController(CambioPrecioMasivoView& view, PrecioMasivoService& precio_masivo_service,
                                 CatalogoService& catalogo_service, ProveedorService& proveedor_service,
                                 CajaService& caja_service, IUsuarioRepository& usuario_repo,
                                 ProductoService& producto_service, IProductoRepository& producto_repo,
                                 Usuario usuario, int punto_venta, QObject* parent = nullptr);

    // Options, cash context, then a recomputation.
    void recargar();
    // Criteria back to their defaults, then a recomputation; the first entry reads the options
    // and the cash context first.
    void restablecer();

    // Modal runs of the dialogs; replaceable for tests.
    std::function<bool(PreciosMasivosPreviewDialog&)> ejecutar_preview;
    std::function<void(HistorialCambiosMasivosDialog&)> ejecutar_historial;
    std::function<bool(EditarPrecioProductoDialog&)> ejecutar_editar;

private:
    // The criteria's options and the cash context.
    void cargar_opciones();
    void recalcular();
    void mostrar_vacio();
    void aplicar();
    void abrir_historial();
    void editar_producto(int64_t producto_id);

    CambioPrecioMasivoView& view_;
    PrecioMasivoService& precio_masivo_;
    CatalogoService& catalogo_;
    ProveedorService& proveedores_;
    CajaService& caja_;
    IUsuarioRepository& usuario_repo_;
    ProductoService& producto_service_;
    IProductoRepository& producto_repo_;
    Usuario usuario_;
    int punto_venta_;
    std::map<int64_t, Rubro> rubros_;
    bool cargado_ = false;
};

}  // namespace varnel
