#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QObject>

#include "ui/main_window/main_window_modulos.h"

class QAbstractItemView;
class QLineEdit;

namespace varnel {

// Esc in a search field that holds text clears it and searches again; an empty field lets Esc
// through to the window. Owned by the field.
class FiltroEscapeLimpia : public QObject {
    Q_OBJECT
public:
    explicit FiltroEscapeLimpia(QLineEdit* campo);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    QLineEdit* campo_;
};

// The arrow, page and Home/End keys typed in a search field move the current row of its result
// view; the focus stays in the field. Owned by the view.
class FiltroNavegarLista : public QObject {
    Q_OBJECT
public:
    FiltroNavegarLista(QLineEdit* campo, QAbstractItemView* vista);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    QLineEdit* campo_;
    QAbstractItemView* vista_;
};

void limpiar_con_escape(QLineEdit* campo);
void navegar_lista_con_flechas(QLineEdit* campo, QAbstractItemView* vista);

// Actions of the window itself (the other actions are operations of a page's controller).
inline constexpr std::string_view ACCION_AYUDA = "ayuda";
inline constexpr std::string_view ACCION_REFRESCAR = "refrescar";
inline constexpr std::string_view ACCION_ENFOCAR_BUSQUEDA_ACTIVA = "enfocar_busqueda_activa";
inline constexpr std::string_view ACCION_MODULO_ANTERIOR = "modulo_anterior";
inline constexpr std::string_view ACCION_MODULO_SIGUIENTE = "modulo_siguiente";

struct AtajoVentana {
    std::string_view tecla;         // QKeySequence portable text
    std::optional<Modulo> pagina;   // none: any page
    std::string_view accion;
};

// The window-wide shortcuts in order of registration.
inline constexpr std::array<AtajoVentana, 32> ATAJOS_VENTANA{{
    {"F1", std::nullopt, ACCION_AYUDA},
    {"F2", Modulo::VENTA, "enfocar_busqueda"},
    {"F2", Modulo::MESAS, "enfocar_busqueda"},
    {"F3", Modulo::VENTA, "cambiar_cliente"},
    {"F3", Modulo::MESAS, "enviar_comanda"},
    {"F4", Modulo::VENTA, "aplicar_descuento_general"},
    {"F4", Modulo::MESAS, "quitar_item_seleccionado"},
    {"F5", std::nullopt, ACCION_REFRESCAR},
    {"F6", Modulo::VENTA, "nueva_pestana"},
    {"F6", Modulo::MESAS, "editar_nota_seleccionada"},
    {"F7", Modulo::VENTA, "reimprimir_ultimo_ticket"},
    {"F7", Modulo::MESAS, "dividir_cuenta"},
    {"F8", Modulo::VENTA, "cancelar_venta_actual"},
    {"F8", Modulo::MESAS, "volver_al_salon"},
    {"F9", Modulo::VENTA, "quitar_item_seleccionado"},
    {"F9", Modulo::CAJA, "atajo_abrir_caja"},
    {"F9", Modulo::MESAS, "anular_mesa"},
    {"F10", Modulo::MESAS, "cerrar_mesa"},
    {"F12", Modulo::VENTA, "confirmar_cobro"},
    {"F12", Modulo::CAJA, "atajo_cerrar_caja"},
    {"F12", Modulo::MESAS, "confirmar_cobro"},
    {"Ctrl+Z", Modulo::CAJA, "atajo_cerrar_caja"},
    {"Ctrl+F", std::nullopt, ACCION_ENFOCAR_BUSQUEDA_ACTIVA},
    {"Ctrl+D", Modulo::MESAS, "aplicar_descuento_manual"},
    {"Ctrl+L", Modulo::VENTA, "aplicar_descuento_linea"},
    {"Ctrl+L", Modulo::MESAS, "descuento_linea_seleccionada"},
    {"Ctrl+E", Modulo::MESAS, "cambiar_cliente"},
    {"Esc", Modulo::VENTA, "cancelar_venta_actual"},
    {"Esc", Modulo::MESAS, "volver_al_salon"},
    {"Esc", Modulo::PRODUCTOS, "limpiar_busqueda"},
    {"Alt+Left", std::nullopt, ACCION_MODULO_ANTERIOR},
    {"Alt+Right", std::nullopt, ACCION_MODULO_SIGUIENTE},
}};

}  // namespace varnel
