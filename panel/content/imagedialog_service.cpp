// The image print screen's operator buttons: stop and the maintenance group.
// Each sends its request at once, whatever the printer's state; the print
// server decides what it can do.
#include "ctavoprinter.h"
#include "imagedialog.h"

namespace {

// "Forward": 200 steps of the feed, no cut.
constexpr int FORWARD_AMOUNT = 200;
constexpr int FORWARD_FLAG = 0;
constexpr int CARTRIDGE_UNCAP = 0;
constexpr int CARTRIDGE_CAP = 1;

}  // namespace

void ImageDialog::on_btStop_clicked()
{
    g_PtrCtrl->StopPrinting();
}

void ImageDialog::on_BtnPaperForward_clicked()
{
    g_PtrCtrl->FeedPaper(FORWARD_AMOUNT, FORWARD_FLAG);
}

void ImageDialog::on_BtnEject_clicked()
{
    g_PtrCtrl->EjectPaper();
}

void ImageDialog::on_BtnCutPaper_clicked()
{
    g_PtrCtrl->CutPaper();
}

void ImageDialog::on_BtnDecap_clicked()
{
    g_PtrCtrl->CartridgeChange(CARTRIDGE_UNCAP);
}

void ImageDialog::on_BtnCap_clicked()
{
    g_PtrCtrl->CartridgeChange(CARTRIDGE_CAP);
}

void ImageDialog::on_BtnServicing_clicked()
{
    g_PtrCtrl->HeadCleaning();
}
