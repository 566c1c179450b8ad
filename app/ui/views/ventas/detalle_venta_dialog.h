#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QString>

#include "domain/arca/resumen_ajustes.h"
#include "domain/entities/enums.h"
#include "domain/entities/forma_pago.h"
#include "domain/entities/venta.h"
#include "domain/repositories/cliente_repository.h"
#include "domain/repositories/factura_repository.h"
#include "domain/repositories/forma_pago_repository.h"
#include "domain/repositories/venta_repository.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace varnel {

// "00002-00000015": the point of sale with 5 digits and the number with 8.
QString numero_comprobante(int64_t punto_venta, int64_t numero);
// The type's abbreviation (the raw type word without one), a blank and numero_comprobante.
QString identificador_comprobante(TipoComprobante tipo, int64_t punto_venta, int64_t numero);

// The payments of a sale as one line: each method's name ("?" when unknown) and amount, with its
// instalments, card charge and reference, joined with " + "; "—" without payments.
QString texto_pagos(const Venta& venta, const std::vector<FormaPago>& formas_pago);

// The sale as an HTML document, every taken text escaped.
QString html_detalle_venta(const Venta& venta, const QString& nombre_cliente, const QString& identificador_venta,
                           const std::vector<FormaPago>& formas_pago);
// The identifier with every run of other characters than letters, digits, "_", "." and "-" made
// one "_", trimmed of "_" ("venta" when nothing is left), and ".pdf".
QString nombre_archivo_pdf(const QString& identificador_venta);
// Lays the HTML out and writes it as a PDF on A4 portrait with 15 mm margins. Throws
// std::runtime_error with the file system's text when the file cannot be written.
void exportar_html_a_pdf(const QString& contenido_html, const QString& ruta);

// One stored sale with its payments, lines, taxes and total; for an invoice opened with notes on,
// its fiscal notes. Never calls a service: the opener connects the signals and closes it.
class DetalleVentaDialog : public QDialog {
    Q_OBJECT
public:
    DetalleVentaDialog(const Venta& venta, const QString& nombre_cliente, const QString& identificador_venta,
                       const std::vector<FormaPago>& formas_pago, QWidget* parent = nullptr,
                       bool permitir_anular = true, bool permitir_notas = false);

    // Fills the fiscal part from the summary, or shows `error` without one.
    void cargar_fiscal(const std::optional<ResumenAjustes>& resumen, const QString& error = QString());

    bool muestra_fiscal() const { return fiscal_; }
    QLabel* estado_fiscal() const { return estado_fiscal_; }
    QLabel* texto_pagos_label() const { return pagos_; }
    QTableWidget* tabla_lineas() const { return lineas_; }
    QTableWidget* tabla_notas() const { return notas_; }
    QPushButton* boton_nota_credito() const { return nota_credito_; }
    QPushButton* boton_nota_debito() const { return nota_debito_; }
    QPushButton* boton_reimprimir() const { return reimprimir_; }
    QPushButton* boton_exportar() const { return exportar_; }
    QPushButton* boton_anular() const { return anular_; }  // null when not offered
    QPushButton* boton_cerrar() const { return cerrar_; }

signals:
    void solicitar_anular();
    void solicitar_reimprimir();
    void solicitar_nota(const QString& clase);
    void solicitar_documento_fiscal(const QString& clave);

private:
    void exportar_pdf();

    bool fiscal_ = false;
    QString html_;
    QString nombre_pdf_;
    std::vector<std::string> claves_notas_;
    QLabel* pagos_ = nullptr;
    QLabel* estado_fiscal_ = nullptr;
    QTableWidget* lineas_ = nullptr;
    QTableWidget* notas_ = nullptr;
    QPushButton* nota_credito_ = nullptr;
    QPushButton* nota_debito_ = nullptr;
    QPushButton* reimprimir_ = nullptr;
    QPushButton* exportar_ = nullptr;
    QPushButton* anular_ = nullptr;
    QPushButton* cerrar_ = nullptr;
};

// Reads the sale, its customer, its invoice and every payment method and shows the dialog
// modally without annulment, notes or reprint; a missing sale warns "No encontrada". `ejecutar`
// replaces the modal run (tests).
void abrir_detalle_venta_solo_lectura(int64_t venta_id, IVentaRepository& venta_repo, IClienteRepository& cliente_repo,
                                      IFacturaRepository& factura_repo, IFormaPagoRepository& forma_pago_repo,
                                      QWidget* parent,
                                      const std::function<void(DetalleVentaDialog&)>& ejecutar = {});

}  // namespace varnel
