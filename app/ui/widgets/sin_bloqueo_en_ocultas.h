#pragma once

#include <QObject>

namespace varnel {

// Installed on the pages of a stack. A modal window that opens or closes tells every widget of
// the windows under it, one by one, that they are blocked or unblocked; the widgets of a hidden
// page take no input and do nothing with it, so only the pages on screen hear it.
class SinBloqueoEnOcultas final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
};

}  // namespace varnel
