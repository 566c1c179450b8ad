#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QMainWindow>
#include <QPointer>

#include "domain/entities/usuario.h"
#include "ui/main_window/main_window_dependencias.h"
#include "ui/resources/tema.h"

class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace varnel {

class SenalClima;
class SenalConexion;

// The application shell built for the signed-in user: sidebar of modules, header, page stack
// and footer. One per login.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(DependenciasVentana dependencias, Usuario usuario, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Called by the start-up shortly after the window is shown: raises it and focuses the
    // sale page's search box when it is enabled.
    void enfocar_al_abrir();

    // Cash-register broadcast: sale and tables pages, footer status line.
    void on_caja_cambiada(const std::optional<Caja>& caja);
    // The signed-in user's record was edited (a new name): the avatar, the footer and the cash
    // page's later summaries and receipts take it.
    void on_usuario_actualizado(const Usuario& usuario);
    // Hand-offs to the sale page (unknown ids do nothing).
    void cargar_producto_en_venta(int64_t producto_id);
    void cargar_cliente_en_venta(int64_t cliente_id);
    void editar_producto_desde_venta(const Producto& producto);
    // Page changes asked by the price pages; the sidebar row stays on "Precios".
    void mostrar_cambio_masivo();
    void mostrar_precios();
    // The settings page's tab changed (also run when the page opens).
    void on_pestana_configuracion_cambiada(int indice = -1);
    // The appearance section was saved: the header's mode button and the sale page's quick panel
    // follow it.
    void on_apariencia_guardada();
    // The footer's sync line: time of the last success and outcome of the last attempt.
    void mostrar_estado_sync(std::optional<InstanteUtc> ultima_exitosa, std::optional<bool> ultimo_exito);
    // A new version was announced; ignored while the notice opened earlier is visible.
    void on_actualizacion_disponible(const CrearAvisoActualizacion& crear_aviso);

    // Page index of a module, -1 when the window has no such page.
    int indice_de(Modulo modulo) const;
    std::optional<Modulo> modulo_mostrado() const;
    const Usuario& usuario() const { return usuario_; }
    FechaHoraLocal sesion_iniciada() const { return sesion_iniciada_; }
    const std::set<std::string>& permisos_con_codigo() const { return permisos_con_codigo_; }
    const std::set<int>& indices_con_codigo() const { return indices_con_codigo_; }

    QListWidget* sidebar_nav() const { return nav_; }
    QStackedWidget* paginas() const { return stack_; }
    QToolButton* boton_configuracion() const { return boton_configuracion_; }
    QToolButton* boton_modo_oscuro() const { return boton_modo_oscuro_; }
    QPushButton* boton_colapsar() const { return boton_colapsar_; }
    QMenu* menu_usuario() const { return menu_usuario_; }
    bool sidebar_colapsado() const { return colapsado_; }

signals:
    // The user confirmed the log-out.
    void cerrar_sesion_solicitado();

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    void construir_sidebar();
    QWidget* construir_marca_titulo();
    QWidget* construir_top_header();
    QWidget* construir_pie_atajos();
    void construir_menu_usuario();
    void agregar_modulos();
    void aplicar_visibilidad_por_permisos();
    void configurar_atajos();

    void alternar_sidebar();
    void actualizar_reloj();
    void actualizar_clima();
    void on_clima_recibido(const std::optional<ClimaActual>& clima);
    void verificar_conexion();
    void on_conexion_verificada(bool hay_conexion);
    void actualizar_boton_tema();
    void alternar_modo_oscuro();
    void abrir_acerca();
    void abrir_ayuda();
    void cerrar_sesion();
    void salir_aplicacion();

    void on_fila_sidebar_cambiada(int fila);
    void on_pantalla_cambiada(int indice);
    bool puede_salir_de_caja();
    void alternar_configuracion(bool presionado);
    void recargar_modulo(int indice);
    bool recargar_con_aviso(int indice);
    void refrescar_pantalla_activa();
    void enfocar_busqueda_activa();
    void navegar_modulo(int paso);
    void despachar_atajo(std::string_view tecla);
    void ejecutar(Modulo modulo, std::string_view accion);
    void mostrar_pagina_venta();
    void lanzar(std::function<void()> trabajo);
    FechaHoraLocal ahora() const;

    DependenciasVentana deps_;
    Usuario usuario_;
    FechaHoraLocal sesion_iniciada_;
    Tema tema_;
    std::vector<Modulo> modulos_;
    PaginasVentana paginas_;

    std::set<int> indices_con_codigo_;
    std::set<std::string> permisos_con_codigo_;
    int fila_antes_de_configuracion_ = 0;
    int indice_anterior_ = 0;
    bool colapsado_ = false;
    bool cierre_confirmado_ = false;

    QFrame* sidebar_ = nullptr;
    QFrame* marca_ = nullptr;
    QListWidget* nav_ = nullptr;
    QPushButton* boton_colapsar_ = nullptr;
    QLabel* icono_conexion_ = nullptr;
    QLabel* texto_conexion_ = nullptr;
    QStackedWidget* stack_ = nullptr;

    QLabel* reloj_hora_ = nullptr;
    QLabel* reloj_dia_ = nullptr;
    QLabel* reloj_fecha_ = nullptr;
    QWidget* bloque_clima_ = nullptr;
    QLabel* clima_emoji_ = nullptr;
    QLabel* clima_temperatura_ = nullptr;
    QLabel* clima_ciudad_ = nullptr;
    QToolButton* boton_modo_oscuro_ = nullptr;
    QToolButton* boton_configuracion_ = nullptr;
    QPushButton* avatar_ = nullptr;
    QMenu* menu_usuario_ = nullptr;
    QAction* accion_envio_soporte_ = nullptr;

    QLabel* linea_sync_ = nullptr;
    QLabel* linea_estado_ = nullptr;

    QTimer* timer_reloj_ = nullptr;
    QTimer* timer_clima_ = nullptr;
    QTimer* timer_conexion_ = nullptr;
    SenalClima* senal_clima_ = nullptr;
    SenalConexion* senal_conexion_ = nullptr;
    std::shared_ptr<RelevoHilo> relevo_;
    QPointer<QWidget> aviso_actualizacion_;
};

}  // namespace varnel
