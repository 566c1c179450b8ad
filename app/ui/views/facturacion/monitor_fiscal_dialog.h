#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QDialog>
#include <QString>

#include "domain/arca/capacidades_arca.h"
#include "domain/arca/documento_fiscal.h"
#include "domain/arca/resultado_autorizacion.h"
#include "ui/views/facturacion/ajuste_fiscal_dialog.h"
#include "ui/views/facturacion/dialogo_con_trabajador.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace varnel {

// "Factura B 2-123": the label of the agency code ("Operación" outside the table), the point of
// sale and the number without leading zeros.
QString nombre_operacion_fiscal(int tipo, int punto_venta, int64_t numero);

// What the monitor works with. `listar` and `recuperar` are required; a button of the other
// functions appears only when the function is given. The preparations check their permission on
// the user-interface thread and raise a DomainError; what they return runs on a worker thread.
using ConsultaMonitorFiscal = std::function<ResultadoAutorizacion(const std::string& clave)>;
using ResolucionMonitorFiscal = std::function<std::string(const std::string& clave)>;
struct AccionesMonitorFiscal {
    std::function<std::vector<FilaOperacionFiscal>()> listar;
    ConsultaMonitorFiscal recuperar;
    std::function<EmitirAjusteFiscal(const std::string& clase)> preparar_ajuste;
    std::function<DocumentoFiscal(const std::string& clave)> obtener_documento;
    std::function<ResolucionMonitorFiscal()> preparar_resolucion;
};

// The fiscal monitor: the register's latest operations, the query of one at the agency, the
// release of a stuck series, notes on an authorised invoice and the historical document. One
// worker at a time; the dialog cannot be closed while it runs.
class MonitorFiscalDialog : public DialogoConTrabajador {
    Q_OBJECT
public:
    MonitorFiscalDialog(AccionesMonitorFiscal acciones, const QString& contexto, QWidget* parent = nullptr);
    // Opens the note dialog, modal; a test replaces it. The default runs exec().
    std::function<void(AjusteFiscalDialog&)> abrir_ajuste;
    // Opens the document dialog, modal; a test replaces it.
    std::function<void(QDialog&)> abrir_documento;

    QTableWidget* tabla() const { return tabla_; }
    QLabel* etiqueta_estado() const { return estado_; }
    QPushButton* boton_consultar() const { return consultar_; }
    // The button of a text, or null when the dialog has none.
    QPushButton* boton(const QString& texto) const;

public slots:
    void recargar();
    void consultar();
    void liberar();
    void nota_credito() { ajuste("credito"); }
    void nota_debito() { ajuste("debito"); }
    void ver_documento();

signals:
    // A worker's one text, delivered on the user-interface thread.
    void informado(const QString& texto);
    // The worker has ended.
    void terminado();

private:
    const FilaOperacionFiscal* seleccionada() const;
    void ajuste(const std::string& clase);
    // Runs `trabajo` (which answers the status text) on a worker; reloads when it ends.
    void trabajar(const QString& estado, std::function<QString()> trabajo);
    void on_terminado();

    AccionesMonitorFiscal acciones_;
    std::vector<FilaOperacionFiscal> filas_;
    QTableWidget* tabla_;
    QLabel* estado_;
    QPushButton* consultar_;
};

}  // namespace varnel
