// The edition pairs of the hub's edition buttons and the edition label. The
// older panel build has its own table and replaces this file.
#include "printer_test.h"

#include "settings_app.h"
#include "ui_printer_test.h"

void printer_test::update_vendor()
{
    // Only VENDOR is shown; VENDORFUNCTION picks variants inside an edition.
    QString text;
    switch (g_AppConfig.m_iVendor) {
    case 0: text = QStringLiteral("Tavolin"); break;
    case 1: text = QStringLiteral("Tavolin Quillo Tablet"); break;
    case 2: text = QStringLiteral("Tavolin <Orvenda>"); break;
    case 4: text = QStringLiteral("Tavolin <Pellix>"); break;
    case 5: text = QStringLiteral("Tavolin <Qalvera vote>"); break;
    case 6: text = QStringLiteral("Tavolin <qumara>"); break;
    default: text = QStringLiteral("Unknown"); break;
    }
    ui->lbl_current_vendor->setText(text);
}

void printer_test::SetVendor(int vendor, int vendorFunction)
{
    // The new edition takes effect at the next start of the panel and of the
    // print server; nothing else changes now.
    g_AppConfig.Settings_update([vendor, vendorFunction](settings_app& store) {
        store.m_iVendor = vendor;
        store.m_iVendorFunction = vendorFunction;
    });
    update_vendor();
}

void printer_test::on_btnVendor_Tavolin_clicked()
{
    SetVendor(0, 0);
}

void printer_test::on_btnVendor_Quillo_clicked()
{
    SetVendor(0, 3);
}

void printer_test::on_btnVendor_QUMARA_clicked()
{
    SetVendor(0, 1);
}

void printer_test::on_btnVendor_BRIS_clicked()
{
    SetVendor(0, 2);
}

void printer_test::on_btnVendor_ORVN_clicked()
{
    SetVendor(2, 0);
}

void printer_test::on_btnVendor_PELLIX_clicked()
{
    SetVendor(4, 0);
}

void printer_test::on_btnVendor_QALVOTE_clicked()
{
    SetVendor(5, 0);
}
