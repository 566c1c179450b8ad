#pragma once

#include <functional>
#include <memory>

#include <QDialog>

#include "ui/relevo_hilo.h"

namespace varnel {

// A modal dialog that runs one worker at a time and cannot be closed while it runs: Esc, the
// window's close button and any rejection or acceptance are ignored meanwhile, so the worker
// never outlives the dialog. Workers hand their results back through `relevo()`.
class DialogoConTrabajador : public QDialog {
    Q_OBJECT
public:
    explicit DialogoConTrabajador(QWidget* parent = nullptr);
    ~DialogoConTrabajador() override;

    // Starts a worker; the default runs it on a detached thread.
    LanzarEnHilo lanzar_en_hilo;

    bool trabajando() const { return trabajando_; }

public slots:
    void reject() override;
    void done(int resultado) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    // Marks the dialog busy and starts `trabajo` on a worker.
    void lanzar(std::function<void()> trabajo);
    // Called on the user-interface thread when the worker has ended.
    void terminar() { trabajando_ = false; }
    const std::shared_ptr<RelevoHilo>& relevo() const { return relevo_; }

private:
    bool trabajando_ = false;
    std::shared_ptr<RelevoHilo> relevo_;
};

}  // namespace varnel
