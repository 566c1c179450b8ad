#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QString>

#include "domain/entities/usuario.h"

class QPushButton;
class QTableWidget;

namespace varnel {

class CatalogoService;

// Lists, adds, deactivates and reactivates the rubros ("rubro") or the brands ("familia") and,
// for rubros, sets their default kitchen printer. Small enough to act on the service itself.
class AdministrarCatalogoDialog : public QDialog {
    Q_OBJECT

public:
    AdministrarCatalogoDialog(const QString& tipo, CatalogoService& catalogo_service, const Usuario& usuario,
                              QWidget* parent = nullptr);

    void recargar();

private:
    bool es_rubro() const { return es_rubro_; }
    void agregar();
    // Deactivates or reactivates the selected record.
    void cambiar_estado(bool activo);
    void elegir_comandera();
    // Runs `accion`; a business error shows `titulo` with `prefijo` and the message. True on success.
    template <class Accion>
    bool intentar(const QString& titulo, const QString& prefijo, Accion&& accion);

    CatalogoService& catalogo_;
    Usuario usuario_;
    bool es_rubro_;
    QTableWidget* tabla_;
    QPushButton* agregar_;
    QPushButton* comandera_ = nullptr;
    QPushButton* baja_;
    QPushButton* reactivar_;
};

}  // namespace varnel
