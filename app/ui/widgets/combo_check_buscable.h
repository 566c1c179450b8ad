#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <QString>
#include <QWidget>

class QFrame;
class QLineEdit;
class QListWidget;

namespace varnel {

// Searchable multi-choice: closed, one read-only line with the summary; a click opens a panel
// below it with a search field and a checkable list (the rows of _lista_checkable).
class ComboCheckBuscable : public QWidget {
    Q_OBJECT
public:
    ComboCheckBuscable(const std::vector<std::pair<int64_t, QString>>& items, QString resumen_ninguno,
                       QString resumen_todos, const QString& placeholder, QWidget* parent = nullptr);

    // The ticked ids in list order, rows hidden by a search included.
    std::vector<int64_t> ids_marcados() const;
    void marcar(const std::vector<int64_t>& ids);
    QString resumen() const;

    // Shows the panel just below the line, the search field focused with its text selected.
    void abrir();

    QLineEdit* linea() const { return linea_; }
    QFrame* panel() const { return panel_; }
    QLineEdit* busqueda() const { return busqueda_; }
    QListWidget* lista() const { return lista_; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void actualizar_resumen();

    std::vector<std::pair<int64_t, QString>> items_;
    QString resumen_ninguno_;
    QString resumen_todos_;
    QLineEdit* linea_;
    QFrame* panel_;
    QLineEdit* busqueda_;
    QListWidget* lista_;
};

}  // namespace varnel
