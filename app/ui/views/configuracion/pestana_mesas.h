#pragma once

#include <QWidget>

namespace varnel {

class ComanderasView;
class MozosView;

// The tab "Mesas": its cards 16 px apart, each collapsible under its title, free space below:
// the waiters list and the kitchen printers list, whose controllers the main window builds.
class PestanaMesas : public QWidget {
    Q_OBJECT
public:
    explicit PestanaMesas(QWidget* parent = nullptr);

    MozosView* mozos_view() const { return mozos_; }
    ComanderasView* comanderas_view() const { return comanderas_; }

private:
    MozosView* mozos_;
    ComanderasView* comanderas_;
};

}  // namespace varnel
