// main() of the panel test programs: a QApplication on the offscreen platform
// and a temporary root for every path and stand-in command of the panel, so
// that nothing a test runs reaches the machine. Its exit status is
// test_status.h's, as every test program's.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "test_status.h"

// Under the thread sanitizer: Qt is not instrumented, so the sanitizer cannot
// see the locks of its event queue, and an event allocated by one thread and
// freed by the GUI thread after delivery looks like a race. Only the accesses
// made by our own (instrumented) code are checked.
extern "C" const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir root;
    if (!root.isValid())
        return 2;
    qputenv("TAVOLIN_ROOT", QFile::encodeName(root.path()));
    // Single-instance segments and other temporary files stay in the root too.
    qputenv("TMPDIR", QFile::encodeName(root.path()));
    const QString runtime = root.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return TestProgramStatus(RUN_ALL_TESTS());
}
