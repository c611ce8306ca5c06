// appUkt's program data: the older link's reply widths, its status texts,
// and its one idle watcher.
#include "panel_program.h"

#include "listener.h"

namespace {

// The print server's replies as the older link copies them: media info and
// job status three words, the firmware version 36 bytes (its build number in
// bytes 32..35); pen temperature and position replies are not known to it.
// Its media-info request carries three words.
CTavoLinkProfile OlderLinkProfile()
{
    CTavoLinkProfile profile;
    profile.MediaInfoBytes = 12;
    profile.JobStatusBytes = 12;
    profile.FwVersionBytes = 36;
    profile.PenTempAndPositionReplies = false;
    profile.MediaInfoRequestWords = 3;
    return profile;
}

// appUkt has one main screen and one watcher, whatever the edition.
CIdleListener* TheListener()
{
    return g_listener;
}

}  // namespace

const CPanelProgram& PanelProgram()
{
    static const CPanelProgram program = {
        OlderLinkProfile(),
        "인쇄 대기 (과열 방지)",
        " 헤드 청소 중",
        nullptr,
        TheListener,
        true,
    };
    return program;
}
