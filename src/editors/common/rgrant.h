#pragma once

#include "editors/common/grantdef.h"

#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;
class QGroupBox;
class TfrmObject;
class TvlCheckListBox;
class TvlForm;
class TvlListView;
class TvlRadioGroup;

/// The privilege tab of the table, view, routine and database windows: which accounts hold
/// which privileges on one object, edited in memory and turned into GRANT and REVOKE statements
/// by GetSource. The owner window shows it with ShowData when its tab loads and compiles the
/// statements itself. Interface thread only.
class TfraGrant : public QWidget {
    Q_OBJECT
public:
    /// Owner: the window whose tab holds the frame (its connection window serves the queries,
    /// its Modified flag records an edit); null makes ShowData do nothing.
    explicit TfraGrant(TvlForm* Owner, QWidget* parent = nullptr);

    /// Reloads the accounts and the object's privileges. The first call fixes the level and the
    /// columns from the owner. Server errors leave as db::DatabaseError.
    void ShowData(const QString& Schema, const QString& ObjName);
    /// Appends the statements for the current marks, each followed by a ";" line.
    void GetSource(QStringList& S) const;
    /// The catalog query of the level.
    QString PrepareQuery() const;

    int Level() const { return FObjType; }
    const std::vector<TGrantAccount>& Accounts() const { return FAccounts; }

private:
    void rdoShowModeClick();
    void lstGrantSelectItem();
    void chkGrantClick();
    std::vector<int> SelectedAccounts() const;
    void ShowMarks(int Row);

    TvlRadioGroup* rdoShowMode = nullptr;
    QGroupBox* grpGrantOption = nullptr;
    TvlCheckListBox* chkGrant = nullptr;
    QLabel* lblComment = nullptr;
    TvlListView* lstGrant = nullptr;

    TvlForm* FOwner = nullptr;
    TfrmObject* FOwnerForm = nullptr;
    int FObjType = 0;
    QString FSchema;
    QString FObjName;
    std::vector<TGrantAccount> FAccounts;
    bool FFilling = false;
};
