// dialog_loading.h - the "Configuring..." dialog of a slow network job.
//
// The opener constructs it, chooses the job with setJobID and runs exec().
// The job runs on LoadingJogThread; the dialog counts the seconds and closes
// at the first step after the worker has set g_iLoadingJobStatus back to -1.
//
// Threads: the GUI thread writes the job before the worker starts and polls
// it once a second; the worker reads it once and writes -1 once, at its end.
#ifndef TAVOLIN_DIALOG_LOADING_H
#define TAVOLIN_DIALOG_LOADING_H

#include <QDialog>
#include <QThread>

#include <atomic>

namespace Ui {
class dialog_loading;
}

// Jobs of the worker.
constexpr int LOADINGJOB_NONE = -1;                      // none pending or running
constexpr int LOADINGJOB_NETWORK_SETTING_CHANGED = 1;    // restart the network
constexpr int LOADINGJOB_WIFI_AP_RESTART = 2;            // reload the dongle, restart the access point

extern std::atomic<int> g_iLoadingJobStatus;

class LoadingJogThread : public QThread
{
    Q_OBJECT

protected:
    void run() override;
};

class dialog_loading : public QDialog
{
    Q_OBJECT

public:
    explicit dialog_loading(QWidget* parent = nullptr);
    // Waits for the worker: it may still be inside its last command.
    ~dialog_loading() override;

    // Chooses the job and starts the worker, which reads it only then.
    void setJobID(int id);

public slots:
    void ProcessWaitLoadingJob();

private:
    Ui::dialog_loading* ui;
    LoadingJogThread* m_pJobThread;
    int m_iCount;
};

#endif  // TAVOLIN_DIALOG_LOADING_H
