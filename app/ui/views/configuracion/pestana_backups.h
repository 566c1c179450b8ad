#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "domain/config/secciones.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimeEdit;

namespace varnel {

// The settings tab "Backups": the daily copy and the cloud option, the buttons of the copy, the
// recovery key, the decryption and the restore, and the recent copies.
class PestanaBackups : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* CARPETA_POR_DEFECTO = "./backups";

    explicit PestanaBackups(QWidget* parent = nullptr);

    // Selects the frequency whose value matches (else "Diaria"); sets the time from "HH:MM" when
    // it reads as one (else the field keeps its time), the folder and the check box.
    void cargar(const QString& frecuencia, const QString& hora, const QString& destino, bool nube);
    // Replaces the history's rows; each row holds the texts of the four columns.
    void refrescar_historial(const QList<QStringList>& filas);
    // The whole section as the fields show it.
    BackupsConfig datos() const;

    // Where the folder chooser starts: the typed folder (or "./backups", "~" expanded) when it
    // exists, else the home folder.
    QString carpeta_inicial() const;

    QComboBox* frecuencia() const { return frecuencia_; }
    QTimeEdit* hora() const { return hora_; }
    QLineEdit* destino() const { return destino_; }
    QCheckBox* nube() const { return nube_; }
    QTableWidget* historial() const { return historial_; }
    QPushButton* boton_elegir_carpeta() const { return elegir_carpeta_; }
    QPushButton* boton_guardar() const { return guardar_; }
    QPushButton* boton_respaldar() const { return respaldar_; }
    QPushButton* boton_exportar_clave() const { return exportar_; }
    QPushButton* boton_descifrar() const { return descifrar_; }
    QPushButton* boton_restaurar() const { return restaurar_; }

signals:
    void respaldar_ahora();
    void guardar_backups(const varnel::BackupsConfig& datos);
    void exportar_clave_backup();
    void recuperar_backup_nube();
    void restaurar_backup_solicitado();

private:
    void elegir_carpeta();

    QComboBox* frecuencia_;
    QTimeEdit* hora_;
    QLineEdit* destino_;
    QPushButton* elegir_carpeta_;
    QCheckBox* nube_;
    QPushButton* guardar_;
    QPushButton* respaldar_;
    QPushButton* exportar_;
    QPushButton* descifrar_;
    QPushButton* restaurar_;
    QTableWidget* historial_;
};

}  // namespace varnel
