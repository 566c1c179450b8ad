#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "domain/entities/producto.h"
#include "ui/views/mesas/mesa_vista.h"
#include "ui/views/mesas/pagina_comanda.h"

class QStackedWidget;

namespace varnel {

class _PaginaSalon;

// Clocks of the salon screen, replaceable by tests.
struct TiemposMesas {
    RelojMonotonico reloj = &std::chrono::steady_clock::now;
    int periodo_parpadeo_ms = _PARPADEO_MS;
};

// The salon screen: the map of the tables and the editor of one table's order, one at a time.
// It passes on the requests of both pages and forwards the controller's calls; it holds no
// business data.
class MesasView : public QWidget {
    Q_OBJECT
public:
    explicit MesasView(const QString& color = QStringLiteral("verde"), QWidget* parent = nullptr,
                       TiemposMesas tiempos = {});

    void mostrar_salon(const std::vector<MesaVista>& mesas);
    bool esta_en_salon() const;
    void abrir_comanda(const QString& titulo);
    void establecer_titulo_comanda(const QString& titulo);

    void refrescar_carrito(const std::vector<LineaComandaVista>& lineas, const QString& total,
                           const std::vector<QStringList>& promociones = {}, const std::vector<QString>& marcas_menu = {});
    void establecer_resumen_menu(const std::optional<ResumenMenuMesa>& resumen);
    void establecer_promociones(int cantidad_aplicables, const std::optional<QString>& aplicada);
    void set_bloqueo(const QString& modo, const QString& saldo_texto = {});
    void mostrar_resultados(const std::vector<Producto>& productos);
    void limpiar_busqueda();
    void actualizar_pendientes_comanda(int pendientes);
    void establecer_contador_items(const QString& texto);
    void mostrar_cliente(const QString& nombre, const std::optional<QString>& detalle);
    void mostrar_nota_mesa(const std::optional<QString>& nota);
    void mostrar_error_comanda(const QStringList& comanderas);

    // F2: the table-number field on the map, the product search on the order page.
    void enfocar_busqueda();
    // Only while the order page is shown.
    void quitar_item_seleccionado();
    void editar_nota_seleccionada();
    void descuento_linea_seleccionada();

    QString texto_busqueda_comanda() const;
    // False on the map; else whether the product search holds text or shows suggestions.
    bool buscador_comanda_tiene_contenido() const;

    const QString& color_primario() const { return primario_; }
    _PaginaSalon* pagina_salon() const { return salon_; }
    _PaginaComanda* pagina_comanda() const { return comanda_; }

signals:
    void mesa_abierta(int numero);
    void solicitar_volver_al_salon();
    void texto_busqueda_cambiado(const QString& texto);
    void buscar_producto(const QString& texto);
    void producto_elegido(const Producto& producto);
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
    void showEvent(QShowEvent* evento) override;

private:
    void enfocar_pagina_actual();

    QString primario_;
    QStackedWidget* pila_;
    _PaginaSalon* salon_;
    _PaginaComanda* comanda_;
};

}  // namespace varnel
