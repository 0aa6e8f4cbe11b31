#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class TfrmExecScript;

/// The progress dialog of a script run: overall and file progress, running counts and the
/// stop button. The run happens on the interface thread, so the setters of the file index and
/// the file progress pump the event queue; that is when a stop is seen.
class TfrmExecScrProgress : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExecScrProgress(TfrmExecScript* AOwner);

    TfrmExecScript* OwnerForm() const { return FOwnerForm; }
    void SetTotalFileCount(int Value);
    void SetTotalSuccessCount(int Value);
    void SetTotalErrorCount(int Value);
    void SetCurrentFileIndex(int Value);
    void SetCurrentFileName(const QString& Value);
    /// Tenths of a percent, 0 to 1000.
    void SetCurrentFileProgress(int Value);
    int CurrentFileProgress() const { return FCurrentFileProgress; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void UpdateCounts();
    void Pump();

    TfrmExecScript* FOwnerForm = nullptr;
    int FTotalFileCount = 0;
    int FTotalSuccessCount = 0;
    int FTotalErrorCount = 0;
    int FCurrentFileIndex = 0;
    int FCurrentFileProgress = 0;

    QLabel* lblSuccessAndError = nullptr;
    QProgressBar* barTotal = nullptr;
    QLabel* lblAllFile = nullptr;
    QLabel* lblCrrfile = nullptr;
    QProgressBar* barFile = nullptr;
    QPushButton* btnStop = nullptr;
};
