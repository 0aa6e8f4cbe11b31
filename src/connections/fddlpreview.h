#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QPushButton;
class TvlMemo;

/// "… のコンパイル": the statement list a window is about to run, shown read-only in the
/// editor's font and colours, for the user to start, save or cancel. Shown only under the
/// option ShowDDL. Position and size are kept under GUI\SQLPREVIEW. Interface thread only.
class TfrmDDLPreview : public QDialog {
    Q_OBJECT
public:
    /// True when the caller may go on: the preview is off (nothing is shown), or the user
    /// pressed "開始(&E)". False on cancel. ASQL, a statement list, is shown read-only and left
    /// as it is: it is never joined and cut into statements again. ADisplay, when given, turns
    /// the text into the copy that is shown and saved (passwords masked); ASQL still runs.
    static bool ShowWindow(const QStringList& ASQL, const QString& Schema, const QString& ObjName,
                           const std::function<QString(const QString&)>& ADisplay = {});

    explicit TfrmDDLPreview(QWidget* parent = nullptr);

private:
    void BuildUi();
    void RestoreLayout();
    void SaveLayout();
    /// "&SQL出力": the text to a file in the option Encoding.
    void btnSaveClick();

    TvlMemo* txtLog = nullptr;
    QWidget* pnlBottom = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    QCheckBox* chkModifySource = nullptr;
    QString FSchema;
    QString FObjName;
};
