#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "domain/actualizaciones/manifiesto_version.h"

namespace varnel {

class Container;
class LoginController;
class MainWindow;
struct DependenciasReinicio;
struct DependenciasVentana;
class PrimerIngresoController;
struct Usuario;
struct ResultadoRecuperacionFiscal;

// The windows of the running process: the first screen (first run or login), and the switch to
// the main window after a sign-in and back to a new login after a log-out. Each switch shows the
// new window before it closes the old one.
class Pantallas : public QObject {
    Q_OBJECT
public:
    Pantallas(Container& container);
    ~Pantallas() override;

    // Shows the first-run screen when no active local user exists, else the login screen.
    void mostrar_primera_pantalla();

    QWidget* pantalla_actual() const { return pantalla_; }
    QWidget* ventana_principal() const;

    // The fiscal status rule: a pass that confirmed or left pending anything (an unknown count
    // included) sets the status text, logs it and shows it in the open main window; the text is
    // kept and shown again in every main window built later.
    void aplicar_recuperacion_fiscal(const ResultadoRecuperacionFiscal& resultado);
    const QString& estado_fiscal() const { return estado_fiscal_; }

    // A new version was announced: the open main window shows its notice; with none open, the
    // next main window shows it once it is built.
    void on_actualizacion_disponible(const ManifiestoVersion& manifiesto);

    // Seam for tests: adjusts the installation reset's dependencies (its dialogs) before it runs.
    std::function<void(DependenciasReinicio&)> ajustar_reinicio;
    // Seam for tests: adjusts a main window's dependencies (its network probes) before it is built.
    std::function<void(DependenciasVentana&)> ajustar_ventana;

signals:
    void primera_pantalla_mostrada();

private:
    void mostrar_login();
    void mostrar_primer_ingreso(bool recuperacion);
    void al_autenticar(const Usuario& usuario);
    void al_cerrar_sesion();
    void al_pedir_reinicio(QWidget* vista);
    void reemplazar_pantalla(QWidget* nueva);

    Container& container_;
    QPointer<QWidget> pantalla_;
    QPointer<MainWindow> ventana_;
    QString estado_fiscal_;
    std::optional<ManifiestoVersion> actualizacion_pendiente_;
};

}  // namespace varnel
