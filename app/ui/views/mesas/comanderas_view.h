#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QWidget>

class QPushButton;
class QTableWidget;

namespace varnel {

// One row of the kitchen printers list.
struct FilaComandera {
    int64_t id = 0;
    QString nombre;
    QString codigo;
    QString impresora;
    bool es_general = false;
    bool activo = true;
};

// The kitchen printers card: title, description, "Nueva comandera" and the list with per-row
// actions (edit, test print, deactivate or reactivate). Renders and emits requests only.
class ComanderasView : public QWidget {
    Q_OBJECT
public:
    explicit ComanderasView(QWidget* parent = nullptr);

    // Replaces every row.
    void refrescar(const std::vector<FilaComandera>& filas);

    QTableWidget* tabla() const { return tabla_; }
    QPushButton* boton_nueva() const { return nueva_; }
    // The row's "Editar", "Imprimir prueba" and "Dar de baja" or "Reactivar" buttons.
    QPushButton* boton_editar(int fila) const;
    QPushButton* boton_probar(int fila) const;
    QPushButton* boton_estado(int fila) const;

signals:
    void solicitar_nueva();
    void solicitar_editar(qint64 comandera_id);
    void solicitar_baja(qint64 comandera_id);
    void solicitar_reactivar(qint64 comandera_id);
    void solicitar_probar(qint64 comandera_id);

private:
    QTableWidget* tabla_;
    QPushButton* nueva_;
};

}  // namespace varnel
