#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace varnel::pruebas {

// Counts the paint events a widget receives while it lives (it is the widget's child).
class ContadorPinturas : public QObject {
public:
    explicit ContadorPinturas(QWidget* w) : QObject(w) { w->installEventFilter(this); }
    int pinturas = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++pinturas;
        return false;
    }
};

}  // namespace varnel::pruebas
