#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace varnel {

// What the list screens of records that are deactivated and reactivated share (suppliers,
// users, customers): the search field, "Nuevo ...", the table and the buttons "Editar", "Dar de
// baja" and "Reactivar", which ask for the selected row's record. Renders and emits requests
// only; each screen fills its own rows.
class VistaListaGestion : public QWidget {
    Q_OBJECT
public:
    QLineEdit* busqueda_input = nullptr;
    QTableWidget* tabla() const { return tabla_; }
    QPushButton* boton_nuevo() const { return nuevo_; }
    QPushButton* boton_editar() const { return editar_; }
    QPushButton* boton_baja() const { return baja_; }
    QPushButton* boton_reactivar() const { return reactivar_; }

signals:
    void buscar(const QString& texto);
    void solicitar_nuevo();
    void solicitar_editar(qint64 id);
    void solicitar_baja(qint64 id);
    void solicitar_reactivar(qint64 id);

protected:
    // When `buscar` is emitted: at every edit of the text, or on Enter; always trimmed.
    enum class Busqueda { AL_ESCRIBIR, CON_ENTER };

    // The screen of the most common shape, laid out as one card: "Nuevo" (primary, "add" icon)
    // after the search field, the table (column `estirada` stretching, `anchos` as for
    // `tabla_de_gestion`), then the three buttons alone in their row.
    struct Forma {
        QString nuevo;
        QString placeholder;
        QStringList columnas;
        int estirada = 1;
        std::vector<int> anchos;
        Busqueda busqueda = Busqueda::AL_ESCRIBIR;
    };
    VistaListaGestion(const Forma& forma, QWidget* parent);
    // A screen that lays out its parts itself and then calls `conectar`.
    explicit VistaListaGestion(QWidget* parent);

    // The search field clears on Esc and moves the table with the arrow keys; the buttons
    // emit their requests.
    void conectar(Busqueda busqueda);
    // `senal` with the selected row's id when `boton` is clicked; nothing without a selection.
    template <class Vista>
    void pedir_con_seleccion(QPushButton* boton, void (Vista::*senal)(qint64));

    QTableWidget* tabla_ = nullptr;
    QPushButton* nuevo_ = nullptr;
    QPushButton* editar_ = nullptr;
    QPushButton* baja_ = nullptr;
    QPushButton* reactivar_ = nullptr;

private:
    void conectar_seleccion(QPushButton* boton, std::function<void(qint64)> emitir);
};

template <class Vista>
void VistaListaGestion::pedir_con_seleccion(QPushButton* boton, void (Vista::*senal)(qint64)) {
    auto* vista = static_cast<Vista*>(this);
    conectar_seleccion(boton, [vista, senal](qint64 id) { emit(vista->*senal)(id); });
}

}  // namespace varnel
