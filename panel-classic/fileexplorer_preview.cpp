// The older explorer shows no preview: its form has neither the preview
// switch nor the picture, and a tapped file only shows its name. The shared
// class declares the two preview members; here they draw nothing (the switch
// that would call them does not exist).
#include "fileexplorer.h"

void fileexplorer::on_chkPreview_stateChanged(int state)
{
    Q_UNUSED(state);
}

void fileexplorer::display_thumbnail(QString filename)
{
    Q_UNUSED(filename);
}
