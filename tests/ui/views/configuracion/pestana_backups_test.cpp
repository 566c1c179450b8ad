/*
 * Checks the backups tab by itself and then inside the settings view. The first two tests build
 * the tab alone: one reads its fixed look and refills its history table, the other loads settings
 * with cargar() and reads them back with datos(). The last test loads through the view, clicks the
 * tab's buttons and counts the signals that the view emits in answer.
 */
#include "ui/views/configuracion/pestana_backups.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimeEdit>

#include "ui/views/configuracion/configuracion_view.h"

namespace varnel {
namespace {

TEST(PestanaBackupsTest, BotonesYTablaComoSeDescriben) {
    PestanaBackups tab;
    EXPECT_EQ(tab.frecuencia()->count(), 2);
    EXPECT_EQ(tab.frecuencia()->itemText(0), QStringLiteral("Diaria"));
    EXPECT_EQ(tab.frecuencia()->itemText(1), QStringLiteral("Deshabilitada"));
    EXPECT_EQ(tab.hora()->displayFormat(), QStringLiteral("HH:mm"));
    EXPECT_EQ(tab.nube()->text(), QStringLiteral("Subir también al portal"));
    EXPECT_EQ(tab.boton_elegir_carpeta()->text(), QStringLiteral("Elegir carpeta…"));
    EXPECT_EQ(tab.boton_guardar()->objectName(), QStringLiteral("BotonPrimario"));
    EXPECT_EQ(tab.boton_restaurar()->objectName(), QStringLiteral("BotonPeligro"));
    EXPECT_EQ(tab.boton_restaurar()->text(), QStringLiteral("Restaurar y usar este backup"));
    EXPECT_FALSE(tab.boton_exportar_clave()->icon().isNull());

    QTableWidget* t = tab.historial();
    // Fatal on purpose: horizontalHeaderItem() returns null for a column that does not exist, and
    // the loop below dereferences it.
    ASSERT_EQ(t->columnCount(), 4);
    const QString columnas[] = {"Fecha", "Archivo", "Tamaño", "Estado"};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(t->horizontalHeaderItem(c)->text(), columnas[c]);
    EXPECT_EQ(t->horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
    EXPECT_FALSE(t->verticalHeader()->isVisible());
    EXPECT_EQ(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(t->alternatingRowColors());
    EXPECT_EQ(t->verticalHeader()->defaultSectionSize(), 32);

    tab.refrescar_historial({{"15/03/2024 09:00", "/copias/a.db", "12.5 KB", "Solo local"}});
    ASSERT_EQ(t->rowCount(), 1);
    EXPECT_EQ(t->item(0, 3)->text(), QStringLiteral("Solo local"));
    // A refresh replaces the table's content instead of adding to it, so an empty list must remove
    // the row loaded above.
    tab.refrescar_historial({});
    EXPECT_EQ(t->rowCount(), 0);
}

TEST(PestanaBackupsTest, CargarToleraValoresRarosYDatosDaLaSeccionEntera) {
    PestanaBackups tab;
    // An hour without leading zeros is accepted: "7:5" is read as 07:05.
    tab.cargar(QStringLiteral("semanal"), QStringLiteral("7:5"), QStringLiteral("/datos"), true);
    EXPECT_EQ(tab.frecuencia()->currentIndex(), 0) << "an unknown frequency shows the first";
    EXPECT_EQ(tab.hora()->time(), QTime(7, 5));
    // Hour out of range, missing minutes, extra seconds and letters. After each one the field must
    // still show the 07:05 set by the load before the loop, so that load has to come first.
    for (const char* invalida : {"24:00", "12", "12:30:00", "ab:cd"}) {
        tab.cargar(QStringLiteral("deshabilitado"), QString::fromUtf8(invalida), QStringLiteral("/datos"), false);
        EXPECT_EQ(tab.hora()->time(), QTime(7, 5)) << invalida;
    }
    // The other fields come from the loop's last load. The time is written back with two digits
    // each, and an unticked cloud box gives no value instead of an empty text.
    EXPECT_EQ(tab.datos(), (BackupsConfig{"deshabilitado", "07:05", "/datos", std::nullopt}));
    // A destination of blanks alone counts as missing, and datos() answers "./backups" in its
    // place.
    tab.destino()->setText(QStringLiteral("   "));
    tab.nube()->setChecked(true);
    EXPECT_EQ(tab.datos(), (BackupsConfig{"deshabilitado", "07:05", "./backups", "nube"}));
}

TEST(PestanaBackupsTest, LaVistaDeConfiguracionEmiteLasSenalesDeLaPestana) {
    ConfiguracionView vista;
    PestanaBackups& tab = *vista.pestana_backups();
    EXPECT_EQ(vista.pestanas()->tabText(vista.pestanas()->count() - 1), QStringLiteral("Backups"));
    // A spy records only what is emitted after it is built, so all five are created before any
    // button is clicked.
    QSignalSpy respaldar(&vista, &ConfiguracionView::respaldar_ahora);
    QSignalSpy guardar(&vista, &ConfiguracionView::guardar_backups);
    QSignalSpy exportar(&vista, &ConfiguracionView::exportar_clave_backup);
    QSignalSpy recuperar(&vista, &ConfiguracionView::recuperar_backup_nube);
    QSignalSpy restaurar(&vista, &ConfiguracionView::restaurar_backup_solicitado);
    vista.cargar_info_backups(QStringLiteral("diaria"), QStringLiteral("23:30"), QStringLiteral("./backups"), false);
    for (QPushButton* b : {tab.boton_respaldar(), tab.boton_guardar(), tab.boton_exportar_clave(),
                           tab.boton_descifrar(), tab.boton_restaurar()})
        b->click();
    EXPECT_EQ(respaldar.count(), 1);
    ASSERT_EQ(guardar.count(), 1);
    // The save signal carries the whole section in its first argument, so a receiver need not read
    // the widgets.
    EXPECT_EQ(guardar[0][0].value<BackupsConfig>(), (BackupsConfig{"diaria", "23:30", "./backups", std::nullopt}));
    EXPECT_EQ(exportar.count(), 1);
    EXPECT_EQ(recuperar.count(), 1);
    EXPECT_EQ(restaurar.count(), 1);
}

}  // namespace
}  // namespace varnel
