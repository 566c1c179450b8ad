/*
 * Shows message boxes, inputs and file choosers through one replaceable layer. mensajes() answers
 * the object installed by fijar_mensajes, or a built-in MensajesQt while none is installed, and
 * avisar_si_falla reports through it too, so a replacement also receives those warnings. The
 * MensajesQt methods block until the user answers and turn a cancelled input or chooser into an
 * empty optional.
 */
#include "ui/mensajes.h"

#include <atomic>

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "domain/exceptions/errores.h"
#include "ui/dialogo_abrir_archivo.h"
#include "ui/dialogs.h"

namespace varnel {

namespace {

// Null stands for the default layer. The static is created on first use, so callers don't depend
// on the initialisation order of other source files. The atomic protects the pointer alone, not
// the lifetime of the object behind it.
std::atomic<IMensajes*>& actual() {
    static std::atomic<IMensajes*> m{nullptr};
    return m;
}

MensajesQt& predeterminados() {
    static MensajesQt m;
    return m;
}

// A modal box whose text is always plain: messages carry server and device texts, which must
// never be read as markup.
int caja(QWidget* parent, QMessageBox::Icon icono, const QString& titulo, const QString& texto,
         QMessageBox::StandardButtons botones, QMessageBox::StandardButton por_defecto) {
    QMessageBox box(icono, titulo, texto, botones, parent);
    // By default Qt guesses from the content whether a text is rich, so the format has to be set
    // before exec shows the box.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(por_defecto);
    return box.exec();
}

}  // namespace

void MensajesQt::informacion(QWidget* parent, const QString& titulo, const QString& texto) {
    caja(parent, QMessageBox::Information, titulo, texto, QMessageBox::Ok, QMessageBox::Ok);
}

void MensajesQt::advertencia(QWidget* parent, const QString& titulo, const QString& texto) {
    caja(parent, QMessageBox::Warning, titulo, texto, QMessageBox::Ok, QMessageBox::Ok);
}

void MensajesQt::critico(QWidget* parent, const QString& titulo, const QString& texto) {
    caja(parent, QMessageBox::Critical, titulo, texto, QMessageBox::Ok, QMessageBox::Ok);
}

bool MensajesQt::pregunta(QWidget* parent, const QString& titulo, const QString& texto, bool si_por_defecto) {
    // Closing the box or pressing Escape answers No, whichever button is the default.
    return caja(parent, QMessageBox::Question, titulo, texto, QMessageBox::Yes | QMessageBox::No,
                si_por_defecto ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> MensajesQt::pedir_texto(QWidget* parent, const QString& titulo, const QString& etiqueta,
                                               const QString& inicial, bool oculto) {
    bool aceptado = false;
    const QString texto = QInputDialog::getText(parent, titulo, etiqueta,
                                                oculto ? QLineEdit::Password : QLineEdit::Normal, inicial,
                                                &aceptado);
    // The flag is what tells a cancelled input from an empty text that was accepted; the latter is
    // returned as an empty string.
    if (!aceptado) {
        return std::nullopt;
    }
    return texto;
}

std::optional<QString> MensajesQt::elegir_opcion(QWidget* parent, const QString& titulo, const QString& etiqueta,
                                                 const QStringList& opciones, int actual) {
    bool aceptado = false;
    // The false argument makes the list non-editable, so an accepted answer is one of opciones.
    // The returned text alone doesn't reveal a cancellation, which is why the flag is checked.
    const QString elegida = QInputDialog::getItem(parent, titulo, etiqueta, opciones, actual, false, &aceptado);
    if (!aceptado) return std::nullopt;
    return elegida;
}

std::pair<QString, bool> MensajesQt::pedir_motivo(QWidget* parent, const QString& titulo,
                                                  const QString& etiqueta) {
    MotivoDialog dialogo(parent, titulo, etiqueta);
    const bool aceptado = dialogo.exec() == QDialog::Accepted;
    // The text is returned even when the dialog was rejected, so callers must look at the bool
    // before using it.
    return {dialogo.texto(), aceptado};
}

bool MensajesQt::pedir_confirmacion_escrita(QWidget* parent, const QString& titulo, const QString& etiqueta,
                                            const QString& frase_requerida) {
    ConfirmacionEscritaDialog dialogo(parent, titulo, etiqueta, frase_requerida);
    // The phrase is not compared here: the result depends entirely on whether the dialog ends as
    // accepted.
    return dialogo.exec() == QDialog::Accepted;
}

std::optional<QString> MensajesQt::elegir_archivo_abrir(QWidget* parent, const QString& titulo,
                                                        const QString& filtro) {
    const QString ruta = DialogoAbrirArchivo::elegir(parent, titulo, filtro);
    if (ruta.isEmpty()) return std::nullopt;
    return ruta;
}

std::optional<QString> MensajesQt::elegir_archivo_guardar(QWidget* parent, const QString& titulo,
                                                          const QString& propuesto, const QString& filtro) {
    const QString ruta = QFileDialog::getSaveFileName(parent, titulo, propuesto, filtro);
    // A cancelled chooser gives an empty path, which becomes none so that callers don't take it
    // for a file name.
    if (ruta.isEmpty()) return std::nullopt;
    return ruta;
}

// Not pure, so an implementation that doesn't override it still compiles and behaves as if the
// user had cancelled.
std::optional<QString> IMensajes::elegir_carpeta(QWidget*, const QString&, const QString&) { return std::nullopt; }

std::optional<QString> MensajesQt::elegir_carpeta(QWidget* parent, const QString& titulo, const QString& inicial) {
    const QString ruta = QFileDialog::getExistingDirectory(parent, titulo, inicial);
    if (ruta.isEmpty()) return std::nullopt;
    return ruta;
}

IMensajes& mensajes() {
    // The pointer is loaded once, so the null test and the dereference see the same value even if
    // another thread replaces the layer in between.
    IMensajes* m = actual().load();
    return m ? *m : predeterminados();
}

IMensajes* fijar_mensajes(IMensajes* nuevos) {
    IMensajes* anterior = actual().exchange(nuevos);
    // The answer is never null, so a caller can hand it back later to restore the earlier layer.
    // Handing back the default's address has the same effect as nullptr.
    return anterior ? anterior : &predeterminados();
}

bool avisar_si_falla(QWidget* parent, const QString& titulo, const std::function<void()>& operacion) {
    try {
        operacion();
        return true;
    } catch (const DomainError& e) {
        mensajes().advertencia(parent, titulo, QString::fromStdString(e.mensaje()));
        return false;
    }
}

}  // namespace varnel
