// printcored_segment.h - printcored's single-instance segment under a test's
// own TMPDIR (test_segment.h).
#pragma once

#include "main_window.h"
#include "test_segment.h"

class CPrintcoredSegment : public CTestSegment
{
public:
    explicit CPrintcoredSegment(QString tmpDir)
        : CTestSegment(std::move(tmpDir), QStringLiteral(PRINTCORED_INSTANCE_KEY),
                       PRINTCORED_INSTANCE_SIZE)
    {
    }
};
