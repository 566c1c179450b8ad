#pragma once

#include <optional>
#include <vector>

#include <QLabel>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "domain/entities/producto.h"
#include "ui/views/ventas/carrito_modelo.h"

class QBoxLayout;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpacerItem;
class QTabBar;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

namespace varnel {

class DelegadoEditoresCarrito;
class TablaCarrito;
class _BotonProductoRapido;

// The counter-sale page "Venta": tabs, customer, product search with its suggestions, cart,
// quick products, totals and payment buttons. It only shows what its controller hands it and
// turns the cashier's actions into signals; signals about a cart line carry the line's index in
// the sale (0 = first added), while the grid shows the newest line on top.
class VentaView : public QWidget {
    Q_OBJECT
public:
    // Products listed as suggestions at most: the controller asks the product search for this
    // many rows (the search's row limit, once it takes one).
    static constexpr int MAX_SUGERENCIAS = 8;
    static constexpr int FILAS_SUGERENCIAS_VISIBLES = 6;
    static constexpr int MAX_PRODUCTOS_RAPIDOS = 20;

    // Cart grid columns.
    enum Columna {
        COL_CODIGO = CarritoModelo::COL_CODIGO,
        COL_PRODUCTO = CarritoModelo::COL_PRODUCTO,
        COL_CANTIDAD = CarritoModelo::COL_CANTIDAD,
        COL_PRECIO = CarritoModelo::COL_PRECIO,
        COL_IMPUESTOS = CarritoModelo::COL_IMPUESTOS,
        COL_SUBTOTAL = CarritoModelo::COL_SUBTOTAL,
        COL_ELIMINAR = CarritoModelo::COL_ELIMINAR
    };

    static constexpr const char* AVISO_SIN_CAJA = "Abrí la caja (módulo Caja) para poder vender.";

    explicit VentaView(QWidget* parent = nullptr);
    ~VentaView() override;

    // Used directly by the controller.
    QLineEdit* busqueda_input;
    TablaCarrito* carrito_tabla;

    // ---- display operations ----
    void set_habilitada(bool habilitada);
    void establecer_permisos_edicion(bool cantidad, bool precio);
    void permitir_editar_productos(bool permitir);
    void establecer_impuestos_por_linea(bool mostrar);
    void refrescar_pestanas(const QStringList& etiquetas, int indice_activo);
    void mostrar_cliente(const QString& nombre, const std::optional<QString>& documento);
    void establecer_promociones(int cantidad_aplicables, const std::optional<QString>& texto_aplicada);
    void limpiar_busqueda();

    // Cart (items in sale order; `promos` one list of promotion names per line, may be shorter).
    void refrescar_carrito(const std::vector<LineaCarritoVista>& items, const QString& total,
                           const QString& total_kg = QStringLiteral("0"),
                           const QString& total_unidades = QStringLiteral("0"),
                           const std::vector<QStringList>& promos = {});
    void mostrar_resumen_impuestos(const QString& resumen);
    void mostrar_impuestos_linea(int indice, const QString& neto, const QString& iva);
    // Fits to their contents the heights of the cart rows changed since the last fit.
    void ajustar_filas_carrito();
    // The line index of the current row, -1 without one.
    int indice_item_seleccionado() const;
    CarritoModelo* modelo_carrito() const { return carrito_; }

    // Suggestions and quick panel.
    void mostrar_sugerencias(const std::vector<Producto>& candidatos);
    void ocultar_sugerencias();
    void establecer_productos_rapidos(const std::vector<Producto>& productos);
    void set_panel_rapido_visible(bool visible);

    // ---- for tests and the controller's reads ----
    bool habilitada() const { return habilitada_; }
    bool cantidad_editable() const { return editar_cantidad_; }
    bool precio_editable() const { return editar_precio_; }
    QLabel* etiqueta_cliente() const { return cliente_; }
    QLabel* etiqueta_documento() const { return documento_; }
    QLabel* etiqueta_aviso() const { return aviso_; }
    QLabel* etiqueta_total() const { return total_; }
    QLabel* etiqueta_items() const { return items_; }
    QLabel* etiqueta_kg() const { return kg_; }
    QLabel* etiqueta_unidades() const { return unidades_; }
    QLabel* etiqueta_promo_aplicada() const { return promo_aplicada_; }
    QLabel* etiqueta_resumen_impuestos() const { return resumen_impuestos_; }
    QTabBar* barra_pestanas() const { return pestanas_; }
    QPushButton* boton_nueva_pestana() const { return nueva_pestana_; }
    QPushButton* boton_editar_cliente() const { return editar_cliente_; }
    QToolButton* boton_editar_producto() const { return editar_producto_; }
    QPushButton* boton_promociones() const { return promociones_; }
    QPushButton* boton_descuento() const { return descuento_; }
    QPushButton* boton_descuento_linea() const { return descuento_linea_; }
    QPushButton* boton_efectivo() const { return efectivo_; }
    QPushButton* boton_tarjeta() const { return tarjeta_; }
    QPushButton* boton_transferencia() const { return transferencia_; }
    QPushButton* boton_cobrar() const { return cobrar_; }
    QTableWidget* lista_sugerencias() const { return sugerencias_; }
    const std::vector<Producto>& sugeridos() const { return sugeridos_; }
    QScrollArea* panel_rapido() const { return panel_rapido_; }
    std::vector<_BotonProductoRapido*> botones_rapidos() const;
    QWidget* tarjeta_totales() const { return tarjeta_totales_; }
    QWidget* columna_derecha() const { return columna_derecha_; }
    // The caps of the capped columns.
    static constexpr int TOPE_CODIGO = 110;
    static constexpr int TOPE_PRECIO = 170;
    static constexpr int TOPE_SUBTOTAL = 190;
    static constexpr int ANCHO_PRECIO_EDITABLE = 110;

signals:
    void buscar_producto(const QString& texto);
    void texto_busqueda_cambiado(const QString& texto);
    void producto_confirmado(const QString& texto, const varnel::Producto& producto);
    void cantidad_editada(int indice, const QString& texto);
    void precio_editado(int indice, const QString& texto);
    void solicitar_editar_subtotal(int indice);
    void solicitar_eliminar_item(int indice);
    void solicitar_cobro(const QString& forma_pago);
    void solicitar_cambiar_cliente();
    void pestana_seleccionada(int indice);
    void solicitar_nueva_pestana();
    void solicitar_cerrar_pestana(int indice);
    void producto_rapido_seleccionado(const varnel::Producto& producto);
    void solicitar_ver_promociones();
    void solicitar_descuento();
    void solicitar_descuento_linea();
    void solicitar_editar_producto(const varnel::Producto& producto);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QWidget* construir_columna_izquierda();
    QWidget* construir_columna_derecha();
    void construir_sugerencias();
    void ajustar_columnas();
    void ubicar_sugerencias();
    // A key or focus change of the search field that reads or changes the suggestion list.
    bool actua_sobre_sugerencias(QEvent* evento) const;
    bool filtrar_tecla_busqueda(QKeyEvent* tecla, bool es_override);
    void confirmar_sugerencia(int fila);
    void editar_sugerencia();
    void al_doble_clic(const QModelIndex& indice);
    void al_insertar_filas(int primera, int ultima);
    void abrir_editores(int fila);
    void aplicar_permisos_celdas();
    void marcar_filas(int primera, int ultima);

    bool habilitada_ = false;
    bool editar_cantidad_ = true;
    bool editar_precio_ = false;
    bool mostrar_impuestos_ = false;
    std::vector<Producto> sugeridos_;
    CarritoModelo* carrito_;
    DelegadoEditoresCarrito* editores_;
    bool precio_editable_en_celdas_ = false;
    // Rows whose height waits for the next fit.
    std::vector<QPersistentModelIndex> filas_por_ajustar_;

    QLabel* cliente_;
    QLabel* documento_;
    QPushButton* editar_cliente_;
    QTabBar* pestanas_;
    QPushButton* nueva_pestana_;
    QLabel* aviso_;
    QToolButton* editar_producto_;
    QLabel* items_;
    QLabel* kg_;
    QLabel* unidades_;
    QWidget* columna_derecha_;
    QVBoxLayout* capa_derecha_;
    QScrollArea* panel_rapido_;
    QWidget* contenido_rapido_;
    QGridLayout* grilla_rapida_;
    QWidget* tarjeta_totales_;
    QPushButton* promociones_;
    QPushButton* descuento_;
    QPushButton* descuento_linea_;
    QLabel* promo_aplicada_;
    QLabel* resumen_impuestos_;
    QLabel* total_;
    QPushButton* efectivo_;
    QPushButton* tarjeta_;
    QPushButton* transferencia_;
    QPushButton* cobrar_;
    QSpacerItem* espaciador_;
    QTableWidget* sugerencias_;
};

// "$ 1.234" with ",56" raised, escaped for rich text; a text without "," as it comes.
QString total_con_centavos_elevados(const QString& total);

// The tax summary as rich text: "label: $ amount" lines as two cells, any other line spanning
// both; empty for an empty summary.
QString html_resumen_impuestos(const QString& resumen);

}  // namespace varnel
