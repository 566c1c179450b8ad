#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QWidget>

class QPushButton;
class QTableWidget;

namespace varnel {

// One row of the waiters list. The code itself is never handed to the view.
struct FilaMozo {
    int64_t id = 0;
    QString nombre;
    bool tiene_codigo = true;
    bool activo = true;
};

// The waiters card: heading, description, "Nuevo mozo" and the list with per-row actions; every
// code shows masked. Renders and emits requests only.
class MozosView : public QWidget {
    Q_OBJECT
public:
    explicit MozosView(QWidget* parent = nullptr);

    // Rebuilds the table.
    void refrescar(const std::vector<FilaMozo>& filas);

    QTableWidget* tabla() const { return tabla_; }
    QPushButton* boton_nuevo() const { return nuevo_; }
    // The row's "Editar" button, and its "Dar de baja" or "Reactivar" one.
    QPushButton* boton_editar(int fila) const;
    QPushButton* boton_estado(int fila) const;

signals:
    void solicitar_nuevo();
    void solicitar_editar(qint64 mozo_id);
    void solicitar_baja(qint64 mozo_id);
    void solicitar_reactivar(qint64 mozo_id);

private:
    QTableWidget* tabla_;
    QPushButton* nuevo_;
};

}  // namespace varnel
