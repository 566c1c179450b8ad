#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QList>
#include <QString>
#include <QWidget>

#include "domain/repositories/producto_repository.h"
#include "ui/widgets/filtro_multiple_boton.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace varnel {

class ModeloListaPerezosa;

// One grid row of the price list, already formatted.
struct FilaPrecio {
    int64_t producto_id = 0;
    QString codigo;
    QString nombre;
    QString costo;
    QString venta;
    QString margen;
    std::optional<QString> color_margen;
    QString ultima_actualizacion;
    std::optional<int64_t> rubro_id;
    std::optional<int64_t> marca_id;
    std::optional<int64_t> proveedor_id;
};

// The "Precios" page: the active products with cost, sale price and margin, narrowed by a
// search and three filters. The controller answers each narrowing and sort with the ids in the
// grid's order; rows are built only when shown.
class PreciosMasivosView : public QWidget {
    Q_OBJECT
public:
    using SiguientesIds = std::function<std::vector<int64_t>(std::size_t maximo)>;
    using FilasDeIds = std::function<std::vector<FilaPrecio>(const std::vector<int64_t>& ids)>;

    explicit PreciosMasivosView(QWidget* parent = nullptr);

    // Each filter gets "Sin asignar" first, then the pairs; ticks of options still there stay.
    void establecer_opciones_filtros(const QList<FiltroMultipleBoton::Opcion>& familias,
                                     const QList<FiltroMultipleBoton::Opcion>& marcas,
                                     const QList<FiltroMultipleBoton::Opcion>& proveedores);
    // Replaces every row: the ids in display order, a slice at a time, and the rows of given ids
    // (one per id, in their order). No row is current afterwards.
    void mostrar(SiguientesIds siguientes, FilasDeIds filas);
    void actualizar_contador(const QString& texto);
    // Product ids of the rows shown, in display order (the whole answer).
    std::vector<int64_t> ids_visibles() const;
    // Search, ticks and selection cleared.
    void restablecer();

    // What the grid shows: the search trimmed and lower-cased, the ticks of each filter (none for
    // "Sin asignar"), and the sort keys, the latest header first.
    QString consulta() const;
    std::vector<std::optional<int64_t>> tildados_familia() const;
    std::vector<std::optional<int64_t>> tildados_marca() const;
    std::vector<std::optional<int64_t>> tildados_proveedor() const;
    const std::vector<ConsultaListaPrecios::Orden>& orden() const { return orden_; }
    // A refill sorts again from the products' own order: only the header shown keeps counting.
    // True when that dropped an earlier key.
    bool olvidar_ordenes_previos();
    // The rows shown are built again when next shown, the current one cleared.
    void refrescar_filas();

    QTableView* grilla() const { return grilla_; }
    ModeloListaPerezosa* modelo() const { return modelo_; }
    QLineEdit* busqueda() const { return busqueda_; }
    FiltroMultipleBoton* filtro_familia() const { return filtro_familia_; }
    FiltroMultipleBoton* filtro_marca() const { return filtro_marca_; }
    FiltroMultipleBoton* filtro_proveedor() const { return filtro_proveedor_; }
    QLabel* contador() const { return contador_; }
    QLabel* ultima_actualizacion() const { return ultima_; }
    QPushButton* boton_editar() const { return editar_; }

signals:
    void solicitar_editar_precio(qint64 producto_id);
    void solicitar_exportar();
    void solicitar_cambio_masivo();
    void solicitar_imprimir_etiquetas();
    // The search, a filter or the sort changed: the grid needs a new answer.
    void consulta_cambiada();

private:
    void ordenar_por(int columna, Qt::SortOrder sentido);
    void refrescar_pie();
    void sin_fila_actual();
    std::optional<int64_t> id_de_fila(int fila) const;

    FiltroMultipleBoton* filtro_familia_;
    FiltroMultipleBoton* filtro_marca_;
    FiltroMultipleBoton* filtro_proveedor_;
    QLabel* contador_;
    QLineEdit* busqueda_;
    ModeloListaPerezosa* modelo_;
    QTableView* grilla_;
    QPushButton* editar_;
    QLabel* ultima_;
    FilasDeIds filas_;
    std::vector<ConsultaListaPrecios::Orden> orden_;
    bool reiniciando_ = false;
};

}  // namespace varnel
