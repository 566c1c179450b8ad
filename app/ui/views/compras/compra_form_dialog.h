/*
 * Collects one purchase, with its supplier, voucher, date, lines and amounts, and hands it over as
 * a DatosCompra. The header amounts and texts live in the input widgets, while the lines live in
 * lineas_, apart from the table that shows them. Products are looked up through a repository held
 * by reference. The getters expose the widgets themselves, so code outside can read or drive the
 * form.
 */
#pragma once

#include <optional>
#include <vector>

#include <QDialog>
#include <QString>

#include "domain/entities/compra.h"
#include "domain/entities/producto.h"
#include "domain/entities/proveedor.h"
#include "domain/repositories/producto_repository.h"
#include "services/compra_service.h"
#include "ui/widgets/sugerencias_productos.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace varnel {

// The purchase typed in, new or as an edit of a draft. Stores nothing: once accepted, the caller
// reads datos(). Enter moves from field to field and never saves; F10 saves after a question.
class CompraFormDialog : public QDialog {
    Q_OBJECT
public:
    // producto_repo is not copied, so it has to outlive the dialog; proveedores comes by value,
    // and later changes to the caller's list do not reach the form. An empty compra means a new
    // purchase.
    CompraFormDialog(std::vector<Proveedor> proveedores, IProductoRepository& producto_repo,
                     QWidget* parent = nullptr, const std::optional<Compra>& compra = std::nullopt);

    DatosCompra datos() const;

    QComboBox* proveedor_combo() const { return proveedor_; }
    QComboBox* tipo_combo() const { return tipo_; }
    QLineEdit* nro_input() const { return nro_; }
    QDateEdit* fecha_input() const { return fecha_; }
    QLabel* info_proveedor() const { return info_; }
    QCheckBox* afectar_stock() const { return afectar_stock_; }
    QLineEdit* producto_input() const { return producto_input_; }
    QLineEdit* cantidad_input() const { return cantidad_; }
    QLineEdit* precio_input() const { return precio_; }
    QPushButton* boton_agregar() const { return agregar_; }
    QLabel* encontrado() const { return encontrado_; }
    QTableWidget* tabla() const { return tabla_; }
    QPushButton* boton_quitar() const { return quitar_; }
    QLabel* subtotal() const { return subtotal_; }
    QLineEdit* descuento_input() const { return descuento_; }
    QLineEdit* iva_input() const { return iva_; }
    QLabel* total() const { return total_; }
    QPushButton* boton_grabar() const { return grabar_; }
    // The return converts to the base class, which needs the full definition of
    // SugerenciasProductos; a forward declaration would not compile here.
    QTableWidget* sugerencias() const { return sugerencias_; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    // QDialog routes both accept() and reject() through done(), so an override here sees every
    // ending of that kind, whichever key or button started it.
    void done(int resultado) override;

private:
    struct Linea {
        ItemCompra item;
        std::optional<Producto> producto;  // only for its name
    };

    const Proveedor* proveedor_actual() const;
    void proveedor_elegido(int indice, bool preguntar, bool conservar_tipo);
    void buscar_sugerencias(const QString& texto);
    void ocultar_sugerencias();
    void buscar_producto();
    void tomar_producto(const Producto& producto);
    void agregar_linea();
    void quitar_linea();
    void refrescar_tabla();
    void iva_automatico();
    void recalcular_totales();
    Dinero subtotal_lineas() const;
    void grabar();

    std::vector<Proveedor> proveedores_;
    IProductoRepository& productos_;
    std::vector<Linea> lineas_;
    std::optional<Producto> encontrado_producto_;
    bool iva_manual_ = false;
    bool modo_servicios_ = false;
    // -1 is the index QComboBox itself uses for no selection.
    int indice_anterior_ = -1;

    // These pointers have no initial value, so the constructor must create each widget before a
    // getter or an event filter touches it.
    QComboBox* proveedor_;
    QComboBox* tipo_;
    QLineEdit* nro_;
    QDateEdit* fecha_;
    QLabel* info_;
    QCheckBox* afectar_stock_;
    QLineEdit* producto_input_;
    QLineEdit* cantidad_;
    QLineEdit* precio_;
    QPushButton* agregar_;
    QLabel* encontrado_;
    QTableWidget* tabla_;
    QPushButton* quitar_;
    QLabel* subtotal_;
    QLineEdit* descuento_;
    QLineEdit* iva_;
    QLabel* total_;
    QPushButton* grabar_;
    QPushButton* cancelar_;
    SugerenciasProductos* sugerencias_;
};

}  // namespace varnel
