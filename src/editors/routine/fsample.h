#pragma once

#include "ui/vlforms.h"

#include <QPointer>
#include <QStringList>

class QToolBar;
class TfrmSource;
class TvlMemo;

/// A small always-on-top viewer of a read-only text: the sample code of a stored procedure or
/// function. Each routine window has at most one, reused while it is open and destroyed with
/// it. Interface thread only.
class TfrmSample : public TvlForm {
    Q_OBJECT
public:
    /// Shows the sample file of ObjectType (52, 53) from the data folder in AOwner's viewer,
    /// creating the viewer when AOwner has none. A missing file is reported and the viewer closed.
    static void ShowWindow(TfrmSource* AOwner, int ObjectType);
    /// Shows the lines of Help in the help viewer kept in Viewer, creating it owned by AOwner
    /// and captioned "エクスポート-ヘルプ-" while Viewer is empty; Viewer empties itself when the
    /// viewer is destroyed.
    static void ShowHelp(TvlForm* AOwner, QPointer<TfrmSample>& Viewer, const QStringList& Help);
    /// The file ShowWindow reads for ObjectType; empty for other types.
    static QString SampleFileName(int ObjectType);

    ~TfrmSample() override;

    TvlMemo* Text() const { return txtSample; }

private:
    explicit TfrmSample(TvlForm* AOwner);
    void RestoreLayout();
    void SaveLayout();

    QToolBar* tolCmd = nullptr;
    TvlMemo* txtSample = nullptr;
};

/// Copies the sample files that are missing from the data folder's "sample" folder there
/// from the program's own copies. Never throws: a file that cannot be written stays missing.
void InstallSampleFiles();
