/*
 * Declares the order page of an open table and the three-block menu strip shown on it. The page is
 * told what to display through its public methods, and each user request leaves it as a signal, so
 * no order logic is reachable from this interface. Signals that concern one line carry its
 * position as an int, and those positions only make sense against the lines last given to
 * refrescar_carrito. Search results, the lock flag and the time of the last empty Enter are the
 * state kept between events. The getters expose the inner widgets and change nothing.
 */
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include <QFrame>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "domain/entities/producto.h"
#include "ui/views/mesas/mesa_vista.h"
#include "ui/views/mesas/parpadeo.h"

// Forward declarations are enough here because these widgets appear only as pointers; code that
// calls into one of them must include its own header.
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace varnel {

// Also used only through pointers, so users of this header are not rebuilt when the cart model or
// the suggestion list changes.
class CarritoComandaModelo;
class SugerenciasProductos;

inline constexpr int _MAX_RESULTADOS = 8;
// Two empty Enters at most this far apart send the order and go back to the map.
inline constexpr std::chrono::milliseconds VENTANA_DOBLE_ENTER{700};

using RelojMonotonico = std::function<std::chrono::steady_clock::time_point()>;

// The per-person menu strip: menus sold and what they charge, the consumption included in them
// and the difference (green when the menus cover it, red otherwise).
class _FranjaResumenMenu : public QWidget {
    Q_OBJECT
public:
    explicit _FranjaResumenMenu(QWidget* parent = nullptr);

    void mostrar(const ResumenMenuMesa& resumen);

    // The value labels of the three blocks and the difference block.
    QLabel* valor(int bloque) const { return valores_[static_cast<std::size_t>(bloque)]; }
    // The index must be 0, 1 or 2, as for valor(). std::array's operator[] does no range check,
    // and the cast turns a negative int into a huge index.
    QFrame* bloque(int bloque) const { return bloques_[static_cast<std::size_t>(bloque)]; }

private:
    // The colours are plain C strings, so the pointers must stay valid for the whole call; string
    // literals always do.
    void pintar_bloque(int bloque, const char* fondo, const char* texto);

    // Both arrays start filled with null pointers and share one index, so entry n of valores_
    // belongs with entry n of bloques_.
    std::array<QFrame*, 3> bloques_{};
    std::array<QLabel*, 3> valores_{};
};

// The editor of the open table's order. Every request leaves as a signal; the controller tells
// the page what to show. Line positions are counted in the order the lines were added.
class _PaginaComanda : public QWidget {
    Q_OBJECT
public:
    // The clock is a parameter so that a test can move time by hand instead of sleeping. The
    // default is the steady clock, which never goes backwards, so a change of the system time
    // cannot stretch or shorten the gap between two Enters.
    explicit _PaginaComanda(QWidget* parent = nullptr, RelojMonotonico reloj = &std::chrono::steady_clock::now,
                            int periodo_parpadeo_ms = _PARPADEO_MS);

    void mostrar_resultados(const std::vector<Producto>& productos);
    void ocultar_resultados();
    void limpiar_busqueda();
    bool buscador_tiene_contenido() const;
    QString texto_busqueda() const;
    void enfocar_busqueda();

    void quitar_item_seleccionado();
    void editar_nota_seleccionada();
    void descuento_linea_seleccionada();
    // Position of the selected line, or -1.
    int linea_seleccionada() const;

    // The last two lists default to empty, so a caller with no promotions or menu marks can pass
    // just the lines and the total.
    void refrescar_carrito(const std::vector<LineaComandaVista>& lineas, const QString& total,
                           const std::vector<QStringList>& promociones = {}, const std::vector<QString>& marcas_menu = {});
    // The count and the applied name are separate inputs: promotions may be applicable while none
    // is applied, which is the empty optional.
    void establecer_promociones(int cantidad_aplicables, const std::optional<QString>& aplicada);
    void establecer_resumen_menu(const std::optional<ResumenMenuMesa>& resumen);
    void establecer_titulo(const QString& titulo);
    void mostrar_nota_mesa(const std::optional<QString>& nota);
    void al_abrir_mesa();
    void detener_parpadeo();
    void establecer_contador_items(const QString& texto);
    void mostrar_cliente(const QString& nombre, const std::optional<QString>& detalle);
    void mostrar_error_comanda(const QStringList& comanderas);
    void actualizar_pendientes_comanda(int pendientes);
    // "" (no lock), "cerrada" or "parcial" with the pending balance.
    void set_bloqueo(const QString& modo, const QString& saldo_texto = {});

    // For the screen and its tests.
    QLineEdit* campo_busqueda() const { return busqueda_; }
    // Like the other getters here, this returns the live object and not a copy, so whatever a
    // caller changes through it shows on the page at once.
    SugerenciasProductos* lista_sugerencias() const { return sugerencias_; }
    QTableView* tabla() const { return tabla_; }
    CarritoComandaModelo* modelo() const { return modelo_; }
    _FranjaResumenMenu* franja_menu() const { return franja_; }
    QLabel* etiqueta_titulo() const { return titulo_; }
    QLabel* aviso_bloqueo() const { return aviso_bloqueo_; }
    QLabel* aviso_error_comanda() const { return error_comanda_; }
    QLabel* etiqueta_cliente() const { return cliente_; }
    QLabel* etiqueta_detalle_cliente() const { return detalle_cliente_; }
    QLabel* etiqueta_pendientes() const { return pendientes_; }
    _Parpadeo* parpadeo_pendientes() const { return parpadeo_; }
    QLabel* contador_items() const { return contador_items_; }
    QLabel* etiqueta_total() const { return total_; }
    QLabel* etiqueta_promocion_aplicada() const { return promo_aplicada_; }
    QPlainTextEdit* editor_nota() const { return nota_; }
    QPushButton* boton_volver() const { return volver_; }
    QPushButton* boton_anular() const { return anular_; }
    QPushButton* boton_reabrir() const { return reabrir_; }
    QPushButton* boton_reintentar() const { return reintentar_; }
    QPushButton* boton_cambiar_cliente() const { return cambiar_cliente_; }
    QPushButton* boton_cambiar_mozo() const { return cambiar_mozo_; }
    QPushButton* boton_guardar_nota() const { return guardar_nota_; }
    QPushButton* boton_promociones() const { return promociones_; }
    QPushButton* boton_descuento() const { return descuento_; }
    QPushButton* boton_descuento_linea() const { return descuento_linea_; }
    QPushButton* boton_incluido() const { return incluido_; }
    QPushButton* boton_enviar() const { return enviar_; }
    QPushButton* boton_reimprimir() const { return reimprimir_; }
    QPushButton* boton_trasladar() const { return trasladar_; }
    QPushButton* boton_cerrar() const { return cerrar_; }
    QPushButton* boton_cobrar() const { return cobrar_; }
    QPushButton* boton_dividir() const { return dividir_; }
    bool bloqueada() const { return bloqueada_; }

signals:
    void volver();
    // Fires with text, as does buscar_producto; the results come back later through
    // mostrar_resultados, so the page does not wait for an answer.
    void texto_busqueda_cambiado(const QString& texto);
    void buscar_producto(const QString& texto);
    // The product travels by reference. With a direct connection it is valid only during the
    // emission, so a receiver that needs it later must copy it.
    void producto_elegido(const Producto& producto);
    // The quantity goes out as the text typed, not as a number, so the receiver has to parse it
    // and decide what to do with bad input.
    void cantidad_editada(int posicion, const QString& texto);
    void solicitar_quitar_item(int posicion);
    void solicitar_editar_nota(int posicion);
    void solicitar_guardar_nota_mesa(const QString& texto);
    void solicitar_cobrar();
    void solicitar_dividir();
    void solicitar_anular();
    void solicitar_cerrar_mesa();
    void solicitar_reabrir_mesa();
    void solicitar_ver_promociones();
    void solicitar_descuento();
    void solicitar_descuento_linea(int posicion);
    void solicitar_alternar_incluido(int posicion);
    void solicitar_enviar_comanda();
    void solicitar_enviar_y_volver();
    void solicitar_reintentar_comandas();
    void solicitar_reimprimir_comandas();
    void solicitar_cambiar_cliente();
    void solicitar_cambiar_mozo();
    void solicitar_trasladar_mesa();
    void solicitar_trasladar_item(int posicion);

protected:
    // Returning true from here stops the watched widget from getting the event; anything not
    // handled has to be passed on to the base class.
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void hideEvent(QHideEvent* evento) override;

private:
    QWidget* construir_tarjeta_izquierda();
    QWidget* construir_columna_derecha();
    void enter_busqueda();
    void enter_vacio();
    void ajustar_alturas();
    void actualizar_boton_incluido();

    // Held by value, so a lambda passed in lives as long as the page. It must not be empty:
    // calling an empty std::function throws.
    RelojMonotonico reloj_;
    std::vector<Producto> resultados_;
    // Optional because no time point can stand for "none": the steady clock's starting point is
    // unspecified, so even a zero value could be a real reading.
    std::optional<std::chrono::steady_clock::time_point> ultimo_enter_vacio_;
    bool tiene_menus_ = false;
    bool bloqueada_ = false;
    int pendientes_mostrados_ = 0;
    // Unlike the members around it this one has no default value, so the constructor must set it
    // before anything reads it.
    int periodo_parpadeo_ms_;

    // These pointers are null until the constructor builds the widgets. The class declares no
    // destructor and they are raw pointers, so freeing them depends on Qt's parent and child
    // ownership.
    _FranjaResumenMenu* franja_ = nullptr;
    QLabel* contador_items_ = nullptr;
    QLabel* aviso_bloqueo_ = nullptr;
    QPushButton* reabrir_ = nullptr;
    QLabel* error_comanda_ = nullptr;
    QPushButton* reintentar_ = nullptr;
    QLabel* cliente_ = nullptr;
    QLabel* detalle_cliente_ = nullptr;
    QPushButton* cambiar_cliente_ = nullptr;
    QLineEdit* busqueda_ = nullptr;
    SugerenciasProductos* sugerencias_ = nullptr;
    QTableView* tabla_ = nullptr;
    CarritoComandaModelo* modelo_ = nullptr;
    QPushButton* volver_ = nullptr;
    QPushButton* anular_ = nullptr;

    QLabel* titulo_ = nullptr;
    QPushButton* cambiar_mozo_ = nullptr;
    QPlainTextEdit* nota_ = nullptr;
    QPushButton* guardar_nota_ = nullptr;
    QPushButton* promociones_ = nullptr;
    QPushButton* descuento_ = nullptr;
    QPushButton* descuento_linea_ = nullptr;
    QPushButton* incluido_ = nullptr;
    QLabel* promo_aplicada_ = nullptr;
    QLabel* total_ = nullptr;
    QPushButton* enviar_ = nullptr;
    QLabel* pendientes_ = nullptr;
    _Parpadeo* parpadeo_ = nullptr;
    QPushButton* reimprimir_ = nullptr;
    QPushButton* trasladar_ = nullptr;
    QPushButton* cerrar_ = nullptr;
    QPushButton* cobrar_ = nullptr;
    QPushButton* dividir_ = nullptr;
};

}  // namespace varnel
