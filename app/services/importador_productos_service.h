#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/entities/fila_producto_excel.h"
#include "domain/entities/producto.h"
#include "domain/entities/usuario.h"
#include "domain/repositories/marca_repository.h"
#include "domain/repositories/producto_repository.h"
#include "domain/repositories/productos_excel_reader.h"
#include "domain/repositories/productos_excel_writer.h"
#include "domain/repositories/proveedor_repository.h"
#include "domain/repositories/rubro_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "services/autorizacion.h"

namespace varnel {

// One refused row of an import.
struct ErrorImportacionFila {
    int numero_fila = 0;
    std::string codigo;
    std::string mensaje;

    friend bool operator==(const ErrorImportacionFila&, const ErrorImportacionFila&) = default;
};

struct ResultadoImportacionProductos {
    int creados = 0;
    int actualizados = 0;
    std::vector<ErrorImportacionFila> errores;  // in row order
};

// The import's working catalogue, built once per import.
class _CatalogoEnMemoria;

// The product spreadsheet: template, export and import, all under "productos.importar". The
// import works on the repositories directly, in transactions of up to FILAS_POR_TRANSACCION
// stored rows with a savepoint per row: a bad row is undone alone, reported and skipped. A
// failure of a transaction itself (say, the disk is full at commit) ends the import with a
// DomainError; the rows of earlier transactions stay saved.
class ImportadorProductosService {
  public:
    // (position from 1, number of rows), after every row.
    using Progreso = std::function<void(int, int)>;

    // Every commit is synced to disk, so rows are committed in groups.
    static constexpr int FILAS_POR_TRANSACCION = 500;

    ImportadorProductosService(IProductoRepository& producto_repo, IRubroRepository& rubro_repo,
                               IMarcaRepository& marca_repo, IProveedorRepository& proveedor_repo,
                               IProductosExcelReader& excel_reader,
                               IProductosExcelWriter& excel_writer, Autorizador& autorizador,
                               IUnitOfWork& unit_of_work);

    void descargar_plantilla(const std::string& ruta, const Usuario& usuario);
    // The products in the given order, named with every rubro, brand and supplier (active or not).
    void exportar_a_excel(const std::string& ruta, const std::vector<Producto>& productos,
                          const Usuario& usuario);
    ResultadoImportacionProductos importar_desde_excel(const std::string& ruta,
                                                       const Usuario& usuario,
                                                       const Progreso& on_progreso = {});

  private:
    struct Nombres;
    static std::pair<std::string, std::string> _familia_y_rubro(const Producto& producto,
                                                                const Nombres& nombres);
    static FilaExcel _fila_exportacion(const Producto& producto, const Nombres& nombres);
    // Whether the row created a product (else it updated one).
    bool _importar_fila(const FilaProductoExcel& fila, _CatalogoEnMemoria& catalogo);

    IProductoRepository& productos_;
    IRubroRepository& rubros_;
    IMarcaRepository& marcas_;
    IProveedorRepository& proveedores_;
    IProductosExcelReader& reader_;
    IProductosExcelWriter& writer_;
    Autorizador& autorizador_;
    IUnitOfWork& uow_;
};

}  // namespace varnel
