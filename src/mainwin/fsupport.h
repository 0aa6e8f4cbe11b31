#pragma once

#include <QDialog>
#include <QStringList>

class QAction;
class QMenu;
class QPlainTextEdit;
class QToolBar;
class QToolButton;
struct TvlSupportFacts;

/// "サポート情報": the facts a support desk asks for, as one read-only text that the user saves,
/// copies or prints. Modal; the text is built once when the window is made. Interface thread
/// only.
class TfrmSupport : public QDialog {
    Q_OBJECT
public:
    /// Shows the window over Owner (the main window) with the facts of this machine and
    /// returns its modal result.
    static int ShowWindow(QWidget* Owner);

    TfrmSupport(QWidget* Owner, const TvlSupportFacts& Facts);

private:
    void BuildUi();
    QString Text() const;
    void actSaveFileExecute();
    void actCopyExecute();
    void actPrintExecute();

    QStringList FLines;

    QToolBar* tolCmd = nullptr;
    QToolButton* btnOutput = nullptr;
    QMenu* popOutput = nullptr;
    QPlainTextEdit* txtSupport = nullptr;
    QAction* actOutput = nullptr;
    QAction* actSaveFile = nullptr;
    QAction* actCopy = nullptr;
    QAction* actPrint = nullptr;
    QAction* actExit = nullptr;
};
