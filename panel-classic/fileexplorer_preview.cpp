// The older explorer shows no preview: its form has neither the preview
// switch nor the picture, and a tapped file only shows its name. The shared
// class declares the preview members; here nothing is connected and they draw
// nothing.
#include "fileexplorer.h"

void fileexplorer::ConnectPreviewSwitch()
{
}

void fileexplorer::PreviewSwitched(int state)
{
    Q_UNUSED(state);
}

void fileexplorer::display_thumbnail(QString filename)
{
    Q_UNUSED(filename);
}
