// A Qt generic plugin that checks the screens of a program it is loaded
// into (screen_check.h), for scripts/screenshot-panel.sh and
// scripts/screenshot-statuspanel.sh: with
//   QT_PLUGIN_PATH=<build>/tests/support/plugins
//   QT_QPA_GENERIC_PLUGINS=tavolinscreencheck:<when>:<report>
// it waits until the file <when> exists (the moment the screenshot is
// taken), checks every visible window and writes the faults, one a line,
// into <report> ("" when there are none). The program itself is not changed.
#include <QFile>
#include <QGenericPlugin>
#include <QTimer>

#include "screen_check.h"

namespace {

class CScreenCheckWatch : public QObject
{
public:
    CScreenCheckWatch(const QString& when, const QString& report) : m_strWhen(when), m_strReport(report)
    {
        m_Poll.setInterval(50);
        connect(&m_Poll, &QTimer::timeout, this, [this] {
            if (!QFile::exists(m_strWhen))
                return;
            m_Poll.stop();
            const QStringList faults = ScreenFaults();
            QFile out(m_strReport + QStringLiteral(".part"));
            if (out.open(QIODevice::WriteOnly)) {
                for (const QString& f : faults)
                    out.write((f + QLatin1Char('\n')).toUtf8());
                out.close();
                QFile::remove(m_strReport);
                out.rename(m_strReport);
            }
        });
        m_Poll.start();
    }

private:
    QString m_strWhen;
    QString m_strReport;
    QTimer m_Poll;
};

}  // namespace

class CScreenCheckPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "screen_check_plugin.json")

public:
    QObject* create(const QString& key, const QString& spec) override
    {
        const int colon = spec.indexOf(QLatin1Char(':'));
        if (key != QLatin1String("tavolinscreencheck") || colon < 0)
            return nullptr;
        return new CScreenCheckWatch(spec.left(colon), spec.mid(colon + 1));
    }
};

#include "screen_check_plugin.moc"
