#pragma once

#include "core/replicationwords.h"
#include "monitor/replicationsql.h"

#include <QDialog>

class QGroupBox;
class QPushButton;
class QRadioButton;
class TfrmObject;
class TvlCheckBox;
class TvlMemo;
class TvlNumEdit;
class TvlStrEdit;

/// "レプリケーション接続設定": where a replication channel of a server reads from. Loads the
/// channel's settings (edit mode) or starts empty (new mode); 登録 builds the statement list
/// (stop, the source statement, start), shows it with the password masked and runs it. The
/// password lives only in its edit while the dialog is open. Interface thread only.
class TfrmChangeSource : public QDialog {
    Q_OBJECT
public:
    /// Opens the dialog modally for AOwner's server, for the channel AChannelName (edit mode) or
    /// a new one (AIsNew). Returns when it is closed.
    static void ShowWindow(TfrmObject* AOwner, const TvlReplicationWords& AReplicationWords,
                           const QString& AChannelName, bool AIsNew);

    TfrmChangeSource(TfrmObject* AOwner, const TvlReplicationWords& AReplicationWords, const QString& AChannelName,
                     bool AIsNew, QWidget* Parent);

    /// Reads the channel's settings into the controls (edit mode only); a channel not found or
    /// a failed read puts the dialog into new mode.
    void LoadCurrentSettings();
    /// The statement list of the controls.
    QStringList BuildScript() const;
    bool IsNew() const { return FIsNew; }

private:
    void BuildUi();
    void OnChange();
    void btnOKClick();
    TReplicationFlavour Flavour() const;
    TChangeSourceInput Input() const;
    QString Literal(const QString& Text) const;

    TvlStrEdit* txtChannel = nullptr;
    TvlStrEdit* txtSourceHost = nullptr;
    TvlNumEdit* txtSourcePort = nullptr;
    TvlStrEdit* txtSourceUser = nullptr;
    TvlStrEdit* txtSourcePassword = nullptr;
    TvlStrEdit* txtSourceLogFile = nullptr;
    TvlNumEdit* txtSourceLogPos = nullptr;
    TvlCheckBox* chkSourceSsl = nullptr;
    TvlMemo* txtOptions = nullptr;
    TvlCheckBox* chkStopReplica = nullptr;
    QGroupBox* grpStop = nullptr;
    QRadioButton* rdoStopAll = nullptr;
    QRadioButton* rdoStopIOThread = nullptr;
    QRadioButton* rdoStopSQLThread = nullptr;
    TvlCheckBox* chkStartReplica = nullptr;
    QGroupBox* grpStart = nullptr;
    QRadioButton* rdoStartAll = nullptr;
    QRadioButton* rdoStartIOThread = nullptr;
    QRadioButton* rdoStartSQLThread = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    TvlReplicationWords ReplicationWords;
    QString ChannelName;
    bool FIsNew = true;
    TfrmObject* OwnerForm;
};
