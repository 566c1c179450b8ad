#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <QComboBox>
#include <QString>

class QStandardItemModel;

namespace varnel {

// Family multi-choice: closed, one read-only line with the summary; its pop-up holds
// "Todas las familias" and one checkable row per family. A click on a row toggles it and leaves
// the pop-up open; the "all" row sets every family and follows them.
class ComboFamilias : public QComboBox {
    Q_OBJECT
public:
    explicit ComboFamilias(const std::vector<std::pair<int64_t, QString>>& familias, QWidget* parent = nullptr);

    // The ticked families in list order ("Todas las familias" never counts).
    std::vector<int64_t> ids_marcados() const;
    // Ticks exactly the given families.
    void marcar(const std::vector<int64_t>& ids);
    QString resumen() const;
    // What a click on pop-up row `fila` does (0 = "Todas las familias").
    void alternar(int fila);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void derivar();

    QStandardItemModel* modelo_;
};

}  // namespace varnel
