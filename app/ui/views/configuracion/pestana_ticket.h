#pragma once

#include <QString>
#include <QWidget>

#include "domain/config/secciones.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace varnel {

// The paper width entry nearest to `ancho_caracteres` characters; the first on a tie.
int _indice_ancho_ticket(int ancho_caracteres);

// The settings tab "Ticket": print mode, paper width, feed before the cut, logo, header and footer.
class PestanaTicket : public QWidget {
    Q_OBJECT
public:
    explicit PestanaTicket(QWidget* parent = nullptr);

    void cargar(const TicketConfig& datos);
    // Remembers `ruta` as the ticket logo and previews it ("Sin logo" when it is no readable image).
    void mostrar_logo_ticket(const QString& ruta);
    // The section as the fields show it.
    TicketConfig datos() const;

    QComboBox* modo_impresion() const { return modo_; }
    QComboBox* ancho() const { return ancho_; }
    QSpinBox* lineas_avance() const { return lineas_; }
    QCheckBox* imprimir_logo() const { return imprimir_logo_; }
    QLabel* vista_logo() const { return vista_logo_; }
    QPlainTextEdit* encabezado() const { return encabezado_; }
    QPlainTextEdit* pie() const { return pie_; }
    QPushButton* boton_cargar_logo() const { return cargar_logo_; }
    QPushButton* boton_guardar() const { return guardar_; }
    QString ruta_logo_ticket() const { return ruta_logo_; }

signals:
    void guardar_ticket(const varnel::TicketConfig& datos);
    void cargar_logo_ticket(const QString& ruta);

private:
    QComboBox* modo_;
    QComboBox* ancho_;
    QSpinBox* lineas_;
    QCheckBox* imprimir_logo_;
    QPushButton* cargar_logo_;
    QLabel* vista_logo_;
    QPlainTextEdit* encabezado_;
    QPlainTextEdit* pie_;
    QPushButton* guardar_;
    QString ruta_logo_;
};

}  // namespace varnel
