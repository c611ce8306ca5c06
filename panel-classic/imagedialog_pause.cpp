// The older image print screen has no pause button: its form leaves it out,
// so nothing calls the pause slot and the screen never asks for a pause. The
// shared class still declares both members, which do nothing here.
#include "imagedialog.h"

void ImageDialog::ShowPauseCaption()
{
}

void ImageDialog::on_btnPause_clicked()
{
}
