#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

namespace varnel {

// Paths inside the embedded user-interface resources (":/" + relative path).
QString ruta_recurso(const QString& relativa);

// Registers the embedded files of the static library; every reader calls it first.
void asegurar_recursos();

inline constexpr const char* RECURSO_PLANTILLA_ESTILOS = "sorel_modernity.qss";
inline constexpr const char* RECURSO_LOGO_ALTO = "images/logo_alto.svg";
inline constexpr const char* RECURSO_LOGO_HORIZONTAL = "images/logo_horizontal.png";
inline constexpr const char* RECURSO_CARRITO_VACIO = "images/empty.webp";
inline constexpr const char* CARPETA_SONIDOS = "sounds";

// "images/logo_icono.ico" on Windows, "images/logo_icono.png" elsewhere, as a resource path.
QString ruta_icono_ventana();

// An embedded image read by the reader of its own suffix alone: a file read without a format
// has every image plugin asked about it first, which loads all of them (and their libraries).
QImage imagen_recurso(const QString& ruta);

// Font files loaded at start, in order: Hanken Grotesk, JetBrains Mono, Material Symbols Outlined.
const QStringList& fuentes_inicio();

struct FuenteCargada {
    QString ruta;
    QStringList familias;  // empty when the file did not load
};

// Adds every start-up font to the application's font data base, logging a warning for a font
// that does not load and a debug line for one that does. A file already added is not added
// again (its entry repeats what it got then). Never throws.
std::vector<FuenteCargada> cargar_fuentes();

// The same for the fonts of the screens before the main window (Hanken Grotesk and the icons);
// JetBrains Mono, used only behind the log-in, waits for cargar_fuentes().
std::vector<FuenteCargada> cargar_fuentes_primera_pantalla();

}  // namespace varnel
