#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QDialog>
#include <QString>

#include "domain/entities/producto.h"
#include "domain/entities/usuario.h"
#include "domain/value_objects/decimal.h"
#include "services/producto_service.h"
#include "ui/views/catalogo/opcion_producto_menu.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace varnel {

class CampoMonto;
class CatalogoService;
class ProveedorService;
class ProductoFormDialog;
class SeleccionProductosMenuDialog;

// What the caller may add to a product form besides the product and the services.
struct ExtrasProductoForm {
    std::optional<QString> codigo_sugerido{};              // a new product's proposed code
    std::vector<std::pair<int64_t, QString>> productos_menu{};  // used when `opciones_menu` is absent
    std::optional<std::vector<OpcionProductoMenu>> opciones_menu{};
    // Save step: true when saved; false when it failed and the user was told why.
    std::function<bool(ProductoFormDialog&)> guardar{};
};

// The one modal form that creates ("Nuevo producto") or edits ("Editar producto") a product.
// Saves nothing itself: OK runs the checks and then the save step, and stays open with everything
// typed when either refuses.
class ProductoFormDialog : public QDialog {
    Q_OBJECT
public:
    static inline const std::array<QString, 6> _ALICUOTAS = {
        QStringLiteral("0"), QStringLiteral("2.50"), QStringLiteral("5.00"),
        QStringLiteral("10.50"), QStringLiteral("21.00"), QStringLiteral("27.00")};
    static inline const std::array<QString, 5> _UNIDADES_MEDIDA = {
        QStringLiteral("unidad"), QStringLiteral("bulto"), QStringLiteral("display"), QStringLiteral("kg"),
        QStringLiteral("docena")};
    static inline const QString _SIN_ASIGNAR = QStringLiteral("— Sin asignar —");

    ProductoFormDialog(std::optional<Producto> producto, CatalogoService& catalogo_service,
                       ProveedorService& proveedor_service, const Usuario& usuario, QWidget* parent = nullptr,
                       ExtrasProductoForm extras = {});

    DatosProducto datos() const;
    // The stock field as a decimal, 0 when blank.
    Decimal stock_inicial() const;
    // Editing: the stock field (blank reads 0) minus the stock seen at opening; 0 when new or
    // when the text is not a number.
    Decimal ajuste_stock() const;
    QString motivo_ajuste() const;

    // Runs the large menu picker; true when applied. Replaceable for tests.
    std::function<bool(SeleccionProductosMenuDialog&)> ejecutar_seleccion;

    // The fields, for the caller's tests.
    QLineEdit* campo_codigo() const { return codigo_; }
    QLineEdit* campo_nombre() const { return nombre_; }
    QPlainTextEdit* campo_descripcion() const { return descripcion_; }
    QLineEdit* campo_codigo_barras() const { return barras_; }
    QLineEdit* campo_codigo_barras_2() const { return barras_2_; }
    CampoMonto* campo_costo() const { return costo_; }
    QLineEdit* campo_rentabilidad() const { return rentabilidad_; }
    QComboBox* campo_alicuota() const { return alicuota_; }
    CampoMonto* campo_precio() const { return precio_; }
    QLineEdit* campo_tope() const { return tope_; }
    QLabel* linea_iva() const { return linea_iva_; }
    QLineEdit* campo_stock() const { return stock_; }
    QLineEdit* campo_stock_minimo() const { return stock_minimo_; }
    QLineEdit* campo_motivo() const { return motivo_; }
    QComboBox* campo_rubro() const { return rubro_; }
    QComboBox* campo_marca() const { return marca_; }
    QComboBox* campo_proveedor() const { return proveedor_; }
    QComboBox* campo_unidad() const { return unidad_; }
    QLineEdit* campo_unidades_por_bulto() const { return unidades_bulto_; }
    QComboBox* campo_destino() const { return destino_; }
    QCheckBox* check_disponible_mozos() const { return disponible_mozos_; }
    QCheckBox* check_pesable() const { return pesable_; }
    QCheckBox* check_favorito() const { return favorito_; }
    QCheckBox* check_combo() const { return combo_; }
    QCheckBox* check_menu() const { return menu_; }
    QCheckBox* check_excluido() const { return excluido_; }
    QWidget* bloque_menu() const { return bloque_menu_; }
    QListWidget* lista_menu() const { return lista_menu_; }
    QLineEdit* filtro_menu() const { return filtro_menu_; }
    QLabel* resumen_menu() const { return resumen_menu_; }
    QPushButton* boton_ampliar() const { return ampliar_; }
    QLabel* badge() const { return badge_; }
    QLabel* nombre_preview() const { return nombre_preview_; }
    QLabel* descripcion_preview() const { return descripcion_preview_; }
    const std::array<QLabel*, 4>& chips() const { return chips_; }
    QLabel* monto_preview() const { return monto_preview_; }

private:
    QWidget* construir_basica(const Producto* p, const std::optional<QString>& codigo_sugerido);
    QWidget* construir_precios(const Producto* p);
    QWidget* construir_inventario(const Producto* p);
    QWidget* construir_clasificacion(const Producto* p, CatalogoService& catalogo, ProveedorService& proveedores,
                                     const Usuario& usuario);
    QWidget* construir_menu(const Producto* p);
    QWidget* construir_vista_previa();
    void ajustar_tamano(QWidget* parent);

    void _poblar_destino_comanda(CatalogoService& catalogo, const Producto* p);
    void _aplicar_rentabilidad();
    void _aplicar_precio_a_rentabilidad();
    void _actualizar_resumen_precio();
    void actualizar_vista_previa();
    void actualizar_unidades_por_bulto();
    void actualizar_resumen_menu();
    void ampliar_seleccion();
    // The cap as typed (comma as decimal point; blank is 0); none when invalid.
    std::optional<Decimal> _tope_descuento() const;
    bool es_bulto() const;
    void _validar_y_aceptar();
    void preguntar_cancelar();

    std::optional<Producto> producto_;
    std::vector<OpcionProductoMenu> opciones_menu_;
    std::function<bool(ProductoFormDialog&)> guardar_;

    QLineEdit* codigo_ = nullptr;
    QLineEdit* nombre_ = nullptr;
    QPlainTextEdit* descripcion_ = nullptr;
    QLineEdit* barras_ = nullptr;
    QLineEdit* barras_2_ = nullptr;
    CampoMonto* costo_ = nullptr;
    QLineEdit* rentabilidad_ = nullptr;
    QComboBox* alicuota_ = nullptr;
    CampoMonto* precio_ = nullptr;
    QLineEdit* tope_ = nullptr;
    QLabel* linea_iva_ = nullptr;
    QLineEdit* stock_ = nullptr;
    QLineEdit* stock_minimo_ = nullptr;
    QLineEdit* motivo_ = nullptr;
    QComboBox* rubro_ = nullptr;
    QComboBox* marca_ = nullptr;
    QCheckBox* disponible_mozos_ = nullptr;
    QComboBox* proveedor_ = nullptr;
    QComboBox* unidad_ = nullptr;
    QLineEdit* unidades_bulto_ = nullptr;
    QComboBox* destino_ = nullptr;
    QCheckBox* pesable_ = nullptr;
    QCheckBox* favorito_ = nullptr;
    QCheckBox* combo_ = nullptr;
    QCheckBox* menu_ = nullptr;
    QCheckBox* excluido_ = nullptr;
    QWidget* bloque_menu_ = nullptr;
    QLineEdit* filtro_menu_ = nullptr;
    QListWidget* lista_menu_ = nullptr;
    QLabel* resumen_menu_ = nullptr;
    QPushButton* ampliar_ = nullptr;
    QLabel* badge_ = nullptr;
    QLabel* nombre_preview_ = nullptr;
    QLabel* descripcion_preview_ = nullptr;
    std::array<QLabel*, 4> chips_{};
    QLabel* monto_preview_ = nullptr;
};

}  // namespace varnel
