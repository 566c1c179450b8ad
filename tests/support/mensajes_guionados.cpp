/*
 * Stands in for the dialogs of the user interface: a call shows nothing, appends what it was asked
 * to `mostrados` and returns at once. Calls that need an answer then take the front of the queue
 * for their kind through `siguiente`. Each queue keeps its own order, so a script does not fix how
 * a question and a text input follow one another; `mostrados` does show that order.
 */
#include "support/mensajes_guionados.h"

#include <gtest/gtest.h>

namespace varnel {

namespace {

// Takes the next answer off `cola`. The outer optional tells "nothing scripted" from a scripted
// value, which may itself be an empty optional: a scripted cancel comes back as a filled outer
// holding an empty inner, and adds no failure. Callers flatten both to the same cancelled result
// with `value_or`.
template <class T>
std::optional<T> siguiente(std::deque<T>& cola, const char* que, const QString& titulo) {
    if (cola.empty()) {
        // ADD_FAILURE marks the test as failed but does not stop it, so the caller still needs a
        // value to go on with.
        ADD_FAILURE() << "Sin respuesta guionada para " << que << " '" << titulo.toStdString() << "'";
        return std::nullopt;
    }
    T valor = std::move(cola.front());
    cola.pop_front();
    return valor;
}

}  // namespace

// Looks only at unused answers, so a false result after the action under test means fewer prompts
// appeared than were scripted.
bool MensajesGuionados::guion_agotado() const {
    return preguntas_.empty() && textos_.empty() && motivos_.empty() && confirmaciones_.empty() && opciones_.empty() &&
           archivos_.empty();
}

void MensajesGuionados::informacion(QWidget* parent, const QString& titulo, const QString& texto) {
    mostrados.push_back({Tipo::INFORMACION, titulo, texto, {}, parent});
}

void MensajesGuionados::advertencia(QWidget* parent, const QString& titulo, const QString& texto) {
    mostrados.push_back({Tipo::ADVERTENCIA, titulo, texto, {}, parent});
}

void MensajesGuionados::critico(QWidget* parent, const QString& titulo, const QString& texto) {
    mostrados.push_back({Tipo::CRITICO, titulo, texto, {}, parent});
}

bool MensajesGuionados::pregunta(QWidget* parent, const QString& titulo, const QString& texto,
                                 bool si_por_defecto) {
    // Recorded before the answer is sought, so even an unscripted prompt can be found in
    // `mostrados`. The default button is kept as "si" or "no", but does not decide the answer:
    // without a script it is false.
    mostrados.push_back({Tipo::PREGUNTA, titulo, texto, si_por_defecto ? "si" : "no", parent});
    return siguiente(preguntas_, "la pregunta", titulo).value_or(false);
}

// The last flag, whether the input is hidden, is ignored and not recorded.
std::optional<QString> MensajesGuionados::pedir_texto(QWidget* parent, const QString& titulo,
                                                      const QString& etiqueta, const QString& inicial, bool) {
    mostrados.push_back({Tipo::TEXTO, titulo, etiqueta, inicial, parent});
    return siguiente(textos_, "el texto", titulo).value_or(std::nullopt);
}

std::pair<QString, bool> MensajesGuionados::pedir_motivo(QWidget* parent, const QString& titulo,
                                                         const QString& etiqueta) {
    mostrados.push_back({Tipo::MOTIVO, titulo, etiqueta, {}, parent});
    return siguiente(motivos_, "el motivo", titulo).value_or(std::pair<QString, bool>{QString(), false});
}

bool MensajesGuionados::pedir_confirmacion_escrita(QWidget* parent, const QString& titulo,
                                                   const QString& etiqueta, const QString& frase_requerida) {
    mostrados.push_back({Tipo::CONFIRMACION_ESCRITA, titulo, etiqueta, frase_requerida, parent});
    return siguiente(confirmaciones_, "la confirmación", titulo).value_or(false);
}

std::optional<QString> MensajesGuionados::elegir_opcion(QWidget* parent, const QString& titulo,
                                                        const QString& etiqueta, const QStringList& opciones,
                                                        int actual) {
    // QStringList::value gives an empty string for an index out of range: with options A and B,
    // `actual` 1 records "B" and -1 records "".
    mostrados.push_back({Tipo::OPCION, titulo, etiqueta, opciones.value(actual), parent, opciones});
    return siguiente(opciones_, "la opción", titulo).value_or(std::nullopt);
}

// Shares `archivos_` with the save and folder choosers, so their answers must be scripted in the
// order in which the three are called.
std::optional<QString> MensajesGuionados::elegir_archivo_abrir(QWidget* parent, const QString& titulo,
                                                               const QString& filtro) {
    mostrados.push_back({Tipo::ARCHIVO_ABRIR, titulo, filtro, {}, parent});
    return siguiente(archivos_, "el archivo", titulo).value_or(std::nullopt);
}

std::optional<QString> MensajesGuionados::elegir_archivo_guardar(QWidget* parent, const QString& titulo,
                                                                 const QString& propuesto, const QString& filtro) {
    mostrados.push_back({Tipo::ARCHIVO_GUARDAR, titulo, filtro, propuesto, parent});
    return siguiente(archivos_, "el archivo", titulo).value_or(std::nullopt);
}

std::optional<QString> MensajesGuionados::elegir_carpeta(QWidget* parent, const QString& titulo,
                                                        const QString& inicial) {
    mostrados.push_back({Tipo::CARPETA, titulo, inicial, {}, parent});
    return siguiente(archivos_, "la carpeta", titulo).value_or(std::nullopt);
}

}  // namespace varnel
