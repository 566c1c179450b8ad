#pragma once

#include <memory>

#include <QDialog>
#include <QString>

#include "domain/arca/documento_fiscal.h"

class QComboBox;
class QPagedPaintDevice;
class QTextDocument;
class QTextEdit;

namespace varnel {

// The rich text of the document's representation, with its QR link registered as the PNG image
// resource "fiscal:qr". Raises ComprobanteInvalidoError when the document is not valid.
std::unique_ptr<QTextDocument> crear_documento(const DocumentoFiscal& documento);

// Sets the page of a printer or PDF writer for `formato`: "A4", or a roll ("80 mm", "58 mm") as
// wide as its name and as high as `documento` laid out at its printable width plus 8 mm, kept
// between 50 and 297 mm. Portrait, 3 mm margins.
void configurar_papel(QPagedPaintDevice& impresora, const QString& formato, const QTextDocument& documento);

// Prints `documento` on a printer or PDF writer already set up by configurar_papel, in pages of
// its printable area.
void imprimir_documento(const QTextDocument& documento, QPagedPaintDevice& destino);

// Preview of a historical fiscal document, printed or saved as a PDF on A4 or a roll.
class DocumentoFiscalDialog : public QDialog {
    Q_OBJECT
public:
    // Raises ComprobanteInvalidoError before any window exists when `documento` is not valid.
    explicit DocumentoFiscalDialog(const DocumentoFiscal& documento, QWidget* parent = nullptr);
    ~DocumentoFiscalDialog() override;

    QComboBox* combo_formato() const { return formato_; }
    QTextEdit* vista_previa() const { return vista_; }
    QTextDocument& documento() const { return *documento_; }

public slots:
    // "Imprimir…": the system print dialog on a high-resolution printer set up for the format.
    void imprimir();
    // "Guardar PDF…": asks for a name and writes the PDF with the same page set-up.
    void guardar_pdf();

private:
    std::unique_ptr<QTextDocument> documento_;
    QComboBox* formato_;
    QTextEdit* vista_;
};

}  // namespace varnel
