#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <QDialog>
#include <QString>

#include "domain/entities/usuario.h"
#include "domain/repositories/usuario_repository.h"

class QLabel;
class QListWidget;
class QTableWidget;

namespace varnel {

class PrecioMasivoService;

// The past batches of mass price changes and the rows of the chosen one. Only shows data; a
// refused read is reported in a warning and leaves the dialog empty.
class HistorialCambiosMasivosDialog : public QDialog {
    Q_OBJECT
public:
    HistorialCambiosMasivosDialog(PrecioMasivoService& service, const Usuario& usuario, IUsuarioRepository& usuario_repo,
                                  QWidget* parent = nullptr);

    QListWidget* lotes() const { return lotes_; }
    QLabel* titulo_detalle() const { return titulo_; }
    QTableWidget* detalle() const { return detalle_; }

private:
    void cargar_lotes();
    void on_lote_elegido();

    PrecioMasivoService& service_;
    Usuario usuario_;
    std::map<int64_t, std::string> nombres_;
    QListWidget* lotes_;
    QLabel* titulo_;
    QTableWidget* detalle_;
};

}  // namespace varnel
