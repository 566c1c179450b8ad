#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>

#include "domain/config/app_config.h"
#include "domain/entities/producto.h"
#include "domain/entities/usuario.h"
#include "domain/repositories/producto_repository.h"
#include "ui/views/catalogo/opcion_producto_menu.h"

class QDialog;
class QWidget;

namespace varnel {

class CatalogoService;
class ImportadorProductosService;
class ProductoFormDialog;
class ProductoService;
class ProductosView;
class ProveedorService;

struct DependenciasProductos {
    ProductoService& producto_service;
    IProductoRepository& producto_repo;  // one product by id
    CatalogoService& catalogo_service;
    ProveedorService& proveedor_service;
    ImportadorProductosService& importador;  // the product spreadsheet
    std::shared_ptr<AppConfig> config;   // mesas and the stock bands, read at every refresh
};

// Drives the "Productos" page for the signed-in user: lists, filters and colours the catalogue,
// and runs new, edit, deactivate, reactivate, availability, the catalogue dialogs and the
// spreadsheet's template, export and import through the services, reporting refusals in warning
// boxes.
class ProductoController : public QObject {
    Q_OBJECT
public:
    // Connects the view, fills the filter options and lists silently (a refusal leaves it empty).
    ProductoController(ProductosView& view, DependenciasProductos deps, Usuario usuario, QObject* parent = nullptr);

    // F5: the filter options again, then the list with the current search.
    void recargar();
    // Leaving the page: search and filters cleared, listed once with no text.
    void restablecer();
    // Esc: a non-empty search is cleared and listed again; filters stay.
    void limpiar_busqueda();
    void enfocar_busqueda();
    // Opens the form for one product over `parent` and saves it; true when saved.
    bool editar_producto(int64_t producto_id, QWidget* parent);

    // The products listed last, after search and filters (what the export writes), every one
    // of them read now.
    const std::vector<Producto>& productos_mostrados();

    // Show the form and the catalogue dialogs modally; replaceable for tests.
    std::function<bool(ProductoFormDialog&)> ejecutar_formulario;
    std::function<void(QDialog&)> ejecutar_dialogo;

private:
    void cargar_opciones_filtros();
    void refrescar(const QString& texto, bool avisar);
    QString texto_busqueda() const;
    void nuevo();
    void editar_desde_pagina(int64_t producto_id);
    void cambiar_estado(int64_t producto_id, bool activo);
    void cambiar_disponibilidad(int64_t producto_id, bool disponible);
    void administrar(const QString& tipo);
    void descargar_plantilla(const QString& ruta);
    void exportar(const QString& ruta);
    void importar(const QString& ruta);
    // Active non-menu products by name, but `excluido`; empty on a refusal.
    std::vector<OpcionProductoMenu> opciones_menu(std::optional<int64_t> excluido);

    ProductosView& view_;
    DependenciasProductos deps_;
    Usuario usuario_;
    std::vector<Producto> mostrados_;
};

}  // namespace varnel
