/*
 * Shows the backup settings, the backup action buttons and the history table, and leaves the real
 * work to whoever listens to its signals. `cargar` puts stored values into the fields and `datos`
 * reads them back as a `BackupsConfig`, which travels with `guardar_backups` when the save button
 * is clicked. The other actions are forwarded as signals without data. The folder chooser is the
 * one action handled here, and it changes just the text field, so a chosen folder counts once the
 * user saves.
 */
#include "ui/views/configuracion/pestana_backups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTime>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "ui/backup_scheduler.h"
#include "ui/mensajes.h"
#include "ui/views/configuracion/piezas_configuracion.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

namespace {

// Pairs the text shown in the combo box with the word kept in the configuration.
struct Frecuencia {
    const char* etiqueta;
    const char* valor;
};
// The first entry doubles as the fallback: `cargar` selects index 0 for an unknown value, so
// reordering changes that default.
constexpr std::array<Frecuencia, 2> FRECUENCIAS{{{"Diaria", "diaria"}, {"Deshabilitada", "deshabilitado"}}};

// Must match the number of headers given to `tabla_de_gestion`; `refrescar_historial` uses it as
// its column limit.
constexpr int COLUMNAS_HISTORIAL = 4;

}  // namespace

PestanaBackups::PestanaBackups(QWidget* parent) : QWidget(parent) {
    auto [tarjeta, caja] = tarjeta_de_pestana(this, 20, 12);

    auto* form = formulario_configuracion();
    frecuencia_ = new QComboBox(tarjeta);
    // The stored word goes in as item data, which `cargar` searches and `datos` reads, so the
    // labels can change without touching saved values.
    for (const auto& f : FRECUENCIAS) frecuencia_->addItem(texto_utf8(f.etiqueta), texto_utf8(f.valor));
    form->addRow(QStringLiteral("Frecuencia"), frecuencia_);
    hora_ = new QTimeEdit(tarjeta);
    hora_->setDisplayFormat(QStringLiteral("HH:mm"));
    // This time remains in place when `cargar` gets an hour it cannot read.
    hora_->setTime(QTime(23, 30));
    form->addRow(QStringLiteral("Hora"), hora_);
    destino_ = new QLineEdit(tarjeta);
    // The placeholder shows the folder that `datos` returns while the field is empty.
    destino_->setPlaceholderText(texto_utf8(CARPETA_POR_DEFECTO));
    elegir_carpeta_ = new QPushButton(QStringLiteral("Elegir carpeta…"), tarjeta);
    auto* fila_destino = new QWidget(tarjeta);
    auto* caja_destino = new QHBoxLayout(fila_destino);
    caja_destino->setContentsMargins(0, 0, 0, 0);
    caja_destino->addWidget(destino_, 1);
    caja_destino->addWidget(elegir_carpeta_);
    form->addRow(QStringLiteral("Destino local"), fila_destino);
    nube_ = new QCheckBox(QStringLiteral("Subir también al portal"), tarjeta);
    form->addRow(QStringLiteral("Backup en la nube"), nube_);
    auto* aviso = new QLabel(QStringLiteral("Guardá la clave de recuperación fuera de esta computadora. Es necesaria "
                                            "para abrir los backups descargados del portal."),
                             tarjeta);
    aviso->setWordWrap(true);
    form->addRow(aviso);
    caja->addLayout(form);

    guardar_ = boton_guardar_cambios(tarjeta);
    respaldar_ = new QPushButton(QStringLiteral("Respaldar ahora"), tarjeta);
    exportar_ = boton_con_icono(QStringLiteral("Exportar clave de recuperación"), "save", QStringLiteral("#475569"),
                                QString(), tarjeta);
    descifrar_ = new QPushButton(QStringLiteral("Descifrar backup descargado"), tarjeta);
    // White on the red of the danger style: a red glyph would not show on it.
    restaurar_ = boton_con_icono(QStringLiteral("Restaurar y usar este backup"), "history", QStringLiteral("#ffffff"),
                                 QStringLiteral("BotonPeligro"), tarjeta);
    // The form's save under the form, the actions in a row of their own: one row of all five is
    // wider than the page on a 1366-pixel screen.
    caja->addWidget(guardar_, 0, Qt::AlignLeft);
    auto* acciones = new QHBoxLayout();
    acciones->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : {respaldar_, exportar_, descifrar_, restaurar_}) acciones->addWidget(b);
    acciones->addStretch(1);
    caja->addLayout(acciones);

    historial_ = tabla_de_gestion({QStringLiteral("Fecha"), QStringLiteral("Archivo"), QStringLiteral("Tamaño"),
                                   QStringLiteral("Estado")},
                                  1, {}, tarjeta);
    for (int c : {0, 2, 3}) historial_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    historial_->setMinimumHeight(240);
    caja->addWidget(historial_, 1);

    connect(elegir_carpeta_, &QPushButton::clicked, this, &PestanaBackups::elegir_carpeta);
    // The fields are read at the moment of the click, so the signal carries unsaved edits too.
    connect(guardar_, &QPushButton::clicked, this, [this] { emit guardar_backups(datos()); });
    connect(respaldar_, &QPushButton::clicked, this, &PestanaBackups::respaldar_ahora);
    connect(exportar_, &QPushButton::clicked, this, &PestanaBackups::exportar_clave_backup);
    connect(descifrar_, &QPushButton::clicked, this, &PestanaBackups::recuperar_backup_nube);
    connect(restaurar_, &QPushButton::clicked, this, &PestanaBackups::restaurar_backup_solicitado);
}

void PestanaBackups::cargar(const QString& frecuencia, const QString& hora, const QString& destino, bool nube) {
    // `findData` gives -1 for a word that is not in the list. Passing that on would leave the
    // combo box with no selection, and `datos` would then return an empty frequency.
    const int indice = frecuencia_->findData(frecuencia);
    frecuencia_->setCurrentIndex(indice >= 0 ? indice : 0);
    if (const auto hm = BackupScheduler::leer_hora(hora.toStdString())) hora_->setTime(QTime(hm->first, hm->second));
    destino_->setText(destino);
    nube_->setChecked(nube);
}

void PestanaBackups::refrescar_historial(const QList<QStringList>& filas) {
    // Dropping to zero rows deletes the old items first. Otherwise a new row with fewer texts than
    // columns would keep the old text in its last cells.
    historial_->setRowCount(0);
    historial_->setRowCount(static_cast<int>(filas.size()));
    for (int f = 0; f < filas.size(); ++f) {
        // Both limits matter: extra texts in a row are ignored, and a short row leaves its
        // remaining cells without an item.
        for (int c = 0; c < COLUMNAS_HISTORIAL && c < filas[f].size(); ++c) {
            historial_->setItem(f, c, new QTableWidgetItem(filas[f][c]));
        }
    }
}

BackupsConfig PestanaBackups::datos() const {
    BackupsConfig d;
    d.frecuencia = frecuencia_->currentData().toString().toStdString();
    d.hora = hora_->time().toString(QStringLiteral("HH:mm")).toStdString();
    const QString carpeta = destino_->text().trimmed();
    // A field holding only spaces counts as empty and is saved as the default folder. A typed "~"
    // is stored unexpanded.
    d.destino_local = carpeta.isEmpty() ? CARPETA_POR_DEFECTO : carpeta.toStdString();
    // When the box is unchecked, `destino_externo` keeps the value that `BackupsConfig` gives it
    // by default.
    if (nube_->isChecked()) d.destino_externo = "nube";
    return d;
}

QString PestanaBackups::carpeta_inicial() const {
    QString carpeta = destino_->text().trimmed();
    if (carpeta.isEmpty()) carpeta = texto_utf8(CARPETA_POR_DEFECTO);
    // Only the user's own home is expanded: with the home at "/home/u", "~/copias" becomes
    // "/home/u/copias", while "~otro/copias" stays as typed. Qt does not expand "~" itself, so the
    // directory test below would fail without this step.
    if (carpeta == QStringLiteral("~") || carpeta.startsWith(QStringLiteral("~/")))
        carpeta = QDir::homePath() + carpeta.mid(1);
    // A relative path such as the default one is tested against the working directory of the
    // process.
    return QFileInfo(carpeta).isDir() ? carpeta : QDir::homePath();
}

void PestanaBackups::elegir_carpeta() {
    const auto elegida =
        mensajes().elegir_carpeta(this, QStringLiteral("Elegir carpeta para los backups"), carpeta_inicial());
    // Cancelling the chooser leaves the typed folder as it was.
    if (elegida && !elegida->isEmpty()) destino_->setText(*elegida);
}

}  // namespace varnel
