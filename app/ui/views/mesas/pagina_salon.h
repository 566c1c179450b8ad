#pragma once

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <QLabel>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "ui/views/mesas/mesa_vista.h"
#include "ui/views/mesas/parpadeo.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QScrollArea;

namespace varnel {

class _TarjetaMesa;

inline constexpr int _COLUMNAS_MAPA = 5;
inline constexpr int ESPACIO_GRILLA_MAPA = 16;
inline constexpr const char* COLOR_PRIMARIO_INICIAL = "#22c55e";

// One counter of the map: the count over its word, in the colours of its state. It asks for the
// same size whatever its text, so the three come out equally wide.
class _ChipTotal : public QLabel {
    Q_OBJECT
public:
    _ChipTotal(const QString& palabra, const char* fondo, const char* texto, QWidget* parent = nullptr);

    void establecer(int cantidad);
    int cantidad() const { return cantidad_; }

    QSize sizeHint() const override { return {104, 56}; }
    QSize minimumSizeHint() const override { return {60, 56}; }

private:
    QString palabra_;
    int cantidad_ = 0;
};

// The row of key and action texts under a screen, in a scroll area that scrolls sideways only.
QWidget* _barra_atajos(const std::vector<std::pair<QString, QString>>& pares, QWidget* parent);

// Columns and card width of the map for a viewport width.
struct ReflujoMapa {
    int columnas;
    int ancho_tarjeta;
    friend bool operator==(const ReflujoMapa&, const ReflujoMapa&) = default;
};
ReflujoMapa calcular_reflujo(int ancho_viewport);

// The salon map: one card per table, the counters, the filters and the table and product
// searches. It only shows the records it is given and reports the table the user chose.
class _PaginaSalon : public QWidget {
    Q_OBJECT
public:
    explicit _PaginaSalon(QWidget* parent = nullptr, int periodo_parpadeo_ms = _PARPADEO_MS);

    // The new list (counter first) and primary colour: keeps only the unsent tables in the
    // blink memory, rebuilds the waiter filter and the counters and repaints.
    void establecer(const std::vector<MesaVista>& mesas, const QString& color_primario);
    void enfocar_buscador();
    void limpiar_buscador();

    // The table's products that match a product search, in the table's order.
    static std::vector<ProductoMesaVista> coincidencias_producto(const MesaVista& mesa, const QString& consulta);
    // Target of a focus move from card `actual` among `cantidad` cards in `columnas` columns.
    static std::optional<int> _indice_destino(int actual, const QString& direccion, int cantidad, int columnas);

    // For the screen and its tests.
    QLineEdit* campo_numero() const { return numero_; }
    QLineEdit* campo_producto() const { return producto_; }
    QCheckBox* solo_ocupadas() const { return solo_ocupadas_; }
    QCheckBox* solo_a_cobrar() const { return solo_a_cobrar_; }
    QComboBox* filtro_mozo() const { return mozo_; }
    QLabel* sin_coincidencias() const { return sin_coincidencias_; }
    _ChipTotal* chip_ocupadas() const { return chip_ocupadas_; }
    _ChipTotal* chip_a_cobrar() const { return chip_a_cobrar_; }
    _ChipTotal* chip_libres() const { return chip_libres_; }
    QScrollArea* area_mapa() const { return area_; }
    const std::vector<_TarjetaMesa*>& tarjetas_visibles() const { return visibles_; }
    _TarjetaMesa* tarjeta(int numero) const;
    int columnas() const { return columnas_; }
    const std::set<int>& memoria_parpadeo() const { return parpadeadas_; }

signals:
    void mesa_elegida(int numero);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    struct EnCache {
        MesaVista mesa;
        QString color;
        _TarjetaMesa* tarjeta;
    };

    void repintar();
    void reflujo();
    _TarjetaMesa* tarjeta_para(const MesaVista& mesa);
    void descartar(_TarjetaMesa* tarjeta);
    void mover_foco(const QString& direccion);
    void reconstruir_filtro_mozo();
    void actualizar_contadores();
    void enter_numero();
    void enter_producto();

    std::vector<MesaVista> mesas_;
    QString primario_ = QString::fromLatin1(COLOR_PRIMARIO_INICIAL);
    std::map<int, EnCache> cache_;
    std::vector<_TarjetaMesa*> visibles_;
    int columnas_ = _COLUMNAS_MAPA;
    std::set<int> parpadeadas_;
    int periodo_parpadeo_ms_;

    QLineEdit* numero_;
    QCheckBox* solo_ocupadas_;
    QCheckBox* solo_a_cobrar_;
    QComboBox* mozo_;
    _ChipTotal* chip_ocupadas_;
    _ChipTotal* chip_a_cobrar_;
    _ChipTotal* chip_libres_;
    QLineEdit* producto_;
    QLabel* sin_coincidencias_;
    QScrollArea* area_;
    QWidget* contenido_;
    QGridLayout* grilla_;
    QTimer timer_reflujo_;
};

}  // namespace varnel
