// printer_test.h - the factory and service hub.
//
// Opened modally by the main screens (developer button or the hidden corner
// after the developer code) and by the image print screen. From here the
// production staff open the check screens, choose the edition, keep a
// factory copy of the settings, reset the ink bookkeeping, run the open-loop
// endurance tests of the mechanism, send test prints and write a new boot
// loader. Every request goes to the print server through g_PtrCtrl and no
// reply is waited for.
//
// Sources, one concern each, so that the older panel build can replace one of
// them alone:
//   printer_test.cpp            construction, editions, sub-screens,
//                               factory copy, ink reset, label editor
//   printer_test_edition.cpp    what the older panel build does otherwise: the
//                               form's controls it lacks, the pair of the
//                               Quillo button, the alignment dialog, the
//                               quality print
//   printer_test_endurance.cpp  the endurance tests and their test print
//   printer_test_prints.cpp     head cleaning, PreHeat, ballot and nozzle prints
//   printer_test_boot.cpp       the boot loader search and upgrade
//   printer_test.ui             the form, which both builds share
//
// Every wait of the tests (timer steps, the carriage step's block, the feed
// waits, the ballot print's wait) takes its length from CPanelTime. Pending
// steps are single-shot timers addressed to the hub: closing the hub ends a
// running test without its end branch.
#ifndef TAVOLIN_PRINTER_TEST_H
#define TAVOLIN_PRINTER_TEST_H

#include <QDateTime>
#include <QDialog>
#include <QImage>
#include <QString>

namespace Ui {
class printer_test;
}

// Test picture of the carriage and feed tests.
extern const char* const kCutTestImage;

class printer_test : public QDialog
{
    Q_OBJECT

public:
    explicit printer_test(QWidget* parent = nullptr);
    ~printer_test() override;

    void update_vendor();
    void setTestMenuDisable(bool lock);

    // 1 and `path` set: a boot loader file was found; 0: a stick was mounted
    // but held none; -1: "/etc/mtab" cannot be read or lists no stick.
    int FindBootloaderFile(QString& path);

    // The test print of the carriage and feed tests, drawn with the test's
    // name, `count` and `when`; the tests send it with the current time.
    QImage MakeTestPrint(int count, const QDateTime& when) const;

    int m_iTestCount = 0;      // step counter of the running endurance test
    QString m_strTestName;     // "Svc Test", "Cut Test", "Pru Test", "Fhu Test"

public slots:
    void run_keyboard_lineEdit();
    void run_keyboard_lineEdit2();

    void on_btnVendor_Tavolin_clicked();
    void on_btnVendor_ORVN_clicked();
    void on_btnVendor_Quillo_clicked();
    void on_btnVendor_PELLIX_clicked();
    void on_btnVendor_QUMARA_clicked();
    void on_btnVendor_BRIS_clicked();
    void on_btnVendor_QALVOTE_clicked();

    void on_btBasicCheck_clicked();
    void on_btDisplay_clicked();
    void on_btInterface_clicked();
    void on_btSensor_clicked();
    void on_btQa_clicked();
    void on_btSetSn_clicked();
    void on_btTestAppStart_clicked();
    void on_btn_Alignment_clicked();
    void on_btSaveFactory_clicked();
    void on_btnInkDropDataInit_clicked();
    void on_btn_TestEditorStart_clicked();
    void on_btDisable_clicked();
    void on_pushButton_clicked();

    // Endurance tests.
    void on_btServiceTest_clicked();
    void on_ServiceTimer();
    void on_btCutTest_clicked();
    void on_CutTimer();
    void on_CutWaitTimer();
    void on_btPruTest_clicked();
    void on_PruTimer();
    void on_btFhuTest_clicked();
    void on_FhuTimer();
    void on_FhuSwathTimer();
    void on_btStop_clicked();
    void on_btnFHUTEST_clicked();
    void on_btn_FeedTest_clicked();

    // Test prints and the boot loader.
    void on_btnHeadCleaning_clicked();
    void on_btnStartDoc_clicked();
    void on_btnPrint_clicked();
    void on_btnNozzleTest_clicked();
    void on_btn_QualityPrint_clicked();
    void on_btBootUpgrade_clicked();

private:
    // What the build changes in the shared form, right after it is set up.
    void AdaptFormToBuild();
    // Writes the edition pair through the store's reload-change-save, so that
    // keys another program wrote since the panel started stay as written.
    void SetVendor(int vendor, int vendorFunction);
    // The target count typed into the count entry; not a number counts as 0.
    int TargetCount() const;
    void ShowProgress(int count);
    void EndTest();
    // Sends MakeTestPrint(count, now) as one page.
    void SendTestPrint(int count);
    // Next step of a test after `ms` (shortened by the time seam); a timer
    // addressed to the hub, so that closing the hub cancels it.
    void NextStep(int ms, void (printer_test::*step)());

    Ui::printer_test* ui;
};

#endif  // TAVOLIN_PRINTER_TEST_H
