/*
 * Edits a profile through a row of editable combo boxes, one for each entry of ProfileLimits(),
 * and turns their texts into TProfileDef values for the SQL builders. The entry's index is the
 * shared key: the same i addresses the table, the label, the box and TProfileDef::Limits.
 * ReadObject fills the boxes from the catalog and SaveControls marks that state as the baseline.
 * BuildAlterScript then compares the baseline (Saved) with the current texts (Definition). The
 * controls are the only store of the profile, so even GetScript has to build a whole form.
 */
#include "dormant/fprofile.h"

#include "connections/objectwindows.h"
#include "core/iconnectionwindow.h"
#include "core/vlconst.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "dormant/dormantcatalog.h"
#include "editors/common/objectwindow.h"
#include "ui/vlctrls.h"
#include "ui/vlui.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

static const TObjectEditorKind& ProfileKind()
{
    // Built on the first call and kept until the program ends, so it outlives every editor that
    // was given the reference.
    static const TObjectEditorKind kind{QStringLiteral("PROFILE"), QStringLiteral("PROFILE(&O)"), otProfile,
                                        QStringLiteral("PROFILE"), true, true, true};
    return kind;
}

TfrmProfile* TfrmProfile::Create(IConnectionWindow& AOwner, const QString& ObjectName, TOpenMode OpenMode)
{
    // A new profile gets an empty caption; an existing one named P1 on database DB1 gets "PROFILE
    // - P1 @ DB1".
    const QString caption =
        ObjectName.isEmpty() ? QString() : QStringLiteral("PROFILE - ") + ObjectName + QStringLiteral(" @ ") + AOwner.LoginDatabase();
    return static_cast<TfrmProfile*>(OpenEditor(staticMetaObject, caption, ObjectName.isEmpty(), OpenMode,
                                           [&] { return new TfrmProfile(AOwner, ObjectName, true); }));
}

void TfrmProfile::GetScript(IConnectionWindow& AOwner, const QString& ObjectName, QIODevice& Stream)
{
    // The form lives on the stack and is not shown here; its controls only hold the profile while
    // WriteScript works, and they go when this method returns.
    TfrmProfile form(AOwner, ObjectName, false);
    form.WriteScript(Stream);
}

TfrmProfile::TfrmProfile(IConnectionWindow& AOwner, const QString& ObjectName, bool TaskTab)
    : TfrmObjectEditor(AOwner, ProfileKind(), TaskTab), FCatalog(DormantCatalog(AOwner))
{
    // Has to come first: PrepareQueries and the lines below dereference controls that BuildUi
    // creates.
    BuildUi();
    SetHelpContext(this, 40300);
    PrepareQueries();
    // On an older server the rollover pair is only hidden. The box stays in its slot, so the
    // indexes of the other limits do not shift, and Definition still returns its text.
    const bool rollover = DBVer() >= C_PROFILE_ROLLOVER_VER;
    lblLimits[plRollover]->setVisible(rollover);
    cmbLimits[plRollover]->setVisible(rollover);
    txtName->SetName(ObjectName);
    // Connected after SetName, so that filling in the initial name does not count as a change.
    for (TvlComboBox* combo : cmbLimits)
        connect(combo, &QComboBox::editTextChanged, this, &TfrmProfile::OnChange);
    connect(txtName, &QLineEdit::textChanged, this, &TfrmProfile::OnChange);
}

void TfrmProfile::BuildUi()
{
    // Must run before the rest, which puts its widgets into tolCmd and tabDefine.
    BuildFrame();
    resize(560, 430);
    auto* spacer = new QWidget(tolCmd);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tolCmd->addWidget(spacer);

    // Stores the new box in the member passed by reference and returns its grid. Column 1, which
    // holds the combo boxes, takes the spare width.
    const auto group = [this](QGroupBox*& Box, const char* Name, const QString& Title) {
        Box = Named(new QGroupBox(Title, tabDefine), Name);
        auto* grid = new QGridLayout(Box);
        grid->setColumnStretch(1, 1);
        return grid;
    };
    // Indexed by TProfileLimit::Group, so the order here has to follow the values of the group
    // enumerators.
    std::array<QGridLayout*, 4> grids{group(grpUser, "grpUser", QStringLiteral(" １ユーザーあたりの制限 ")),
                                      group(grpSession, "grpSession", QStringLiteral(" １セッションあたりの制限 ")),
                                      group(grpCall, "grpCall", QStringLiteral(" １コール・プログラムあたりの制限 ")),
                                      group(grpPassword, "grpPassword", QStringLiteral(" 認証に関する制限 "))};
    VL_NAMED(lblPassword, new QLabel(QStringLiteral("[パスワードに関する制限]"), grpPassword));
    grids[pgPassword]->addWidget(lblPassword, 0, 0, 1, 2);
    const std::vector<TProfileLimit>& limits = ProfileLimits();
    // The table sets the number of rounds, but the targets are fixed arrays of 17 without a bounds
    // check; a limit added to the table needs both arrays enlarged.
    for (std::size_t i = 0; i < limits.size(); ++i) {
        const TProfileLimit& limit = limits[i];
        QGridLayout* grid = grids[limit.Group];
        // An empty QGridLayout already reports one row, so the first limit goes to row 1 in each
        // group and the next to row 2. In the password group, row 0 holds the heading.
        const int row = grid->rowCount();
        const QString control = QString::fromLatin1(limit.Control);
        lblLimits[i] = new QLabel(limit.Label, grid->parentWidget());
        // Swaps the three-letter prefix: a control named cmbAbc gets a label named lblAbc.
        lblLimits[i]->setObjectName(QStringLiteral("lbl") + control.mid(3));
        auto* combo = new TvlComboBox(grid->parentWidget());
        combo->setObjectName(control);
        combo->addItems(limit.Items);
        combo->setEditText(QStringLiteral("DEFAULT"));
        combo->setMinimumWidth(120);
        lblLimits[i]->setBuddy(combo);
        cmbLimits[i] = combo;
        grid->addWidget(lblLimits[i], row, 0);
        grid->addWidget(combo, row, 1);
    }
    auto* page = new QHBoxLayout(tabDefine);
    auto* left = new QVBoxLayout;
    left->addWidget(grpUser);
    left->addWidget(grpSession);
    left->addWidget(grpCall);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(grpPassword);
    right->addStretch(1);
    page->addLayout(left, 1);
    page->addLayout(right, 1);
}

int TfrmProfile::DBVer() const
{
    const IConnectionWindow* owner = OwnerForm();
    // Without a connection window the version counts as 0, the lowest value the version tests can
    // meet.
    return owner ? owner->DBVer() : 0;
}

TProfileDef TfrmProfile::Definition() const
{
    TProfileDef def;
    def.Name = txtName->Name();
    for (std::size_t i = 0; i < cmbLimits.size(); ++i)
        def.Limits[int(i)] = cmbLimits[i]->currentText();
    return def;
}

TProfileDef TfrmProfile::Saved() const
{
    // The limits come from the values kept by Save(), but the name is the current one, so a
    // comparison with Definition() never shows a different name.
    TProfileDef def;
    def.Name = txtName->Name();
    for (std::size_t i = 0; i < cmbLimits.size(); ++i)
        def.Limits[int(i)] = cmbLimits[i]->SaveValue();
    return def;
}

void TfrmProfile::PrepareQueries()
{
    qryProfile = ProfileQuery();
    // Hides the group as a whole; its boxes keep their texts and still take part in Definition().
    grpPassword->setVisible(DBVer() >= C_PROFILE_PASSWORD_VER);
}

bool TfrmProfile::ReadObject()
{
    // When the catalog has no such profile, the controls are left as they were and the caller gets
    // false.
    const std::optional<TProfileDef> def = ReadProfile(*FCatalog, txtName->Name(), Definition());
    if (!def)
        return false;
    for (std::size_t i = 0; i < cmbLimits.size(); ++i)
        cmbLimits[i]->setEditText(def->Limits[int(i)]);
    return true;
}

void TfrmProfile::SaveControls()
{
    // Sets the baseline that Saved() reads, so it belongs after the boxes have been filled or
    // their changes have been applied.
    for (TvlComboBox* combo : cmbLimits)
        combo->Save();
}

void TfrmProfile::BuildCreateScript(QStringList& SQL)
{
    BuildProfileCreate(Definition(), DBVer(), SQL);
}

void TfrmProfile::BuildAlterScript(QStringList& SQL)
{
    BuildProfileAlter(Saved(), Definition(), DBVer(), SQL);
}

void TfrmProfile::BuildDropScript(QStringList& SQL)
{
    BuildProfileDrop(txtName->Name(), SQL);
}

bool TfrmProfile::CheckControls()
{
    // A name made only of blanks is refused like an empty one.
    if (!txtName->Name().trimmed().isEmpty())
        return true;
    MsgBox(QStringLiteral("名前を入力して下さい。"), MB_ICONWARNING);
    txtName->setFocus();
    return false;
}

QString TfrmProfile::ObjectName() const
{
    return txtName->Name();
}

QString TfrmProfile::DropStatement() const
{
    // Gives the plain form without CASCADE; actDeleteExecute builds its own statement with the
    // option the user chose.
    return ProfileDropStatement(txtName->Name(), false);
}

void TfrmProfile::actDeleteExecute()
{
    if (!actDelete->isEnabled())
        return;
    // The dialog option writes to this local through a pointer and the lambda reads it by
    // reference, so the box is evaluated when the statement is built. Both uses must end before
    // this method returns.
    bool cascade = false;
    DropObjectAndClose(
        *this, FrameWidget(),
        [this, &cascade] { OwnerForm()->ExecuteSQL(ProfileDropStatement(txtName->Name(), cascade)); },
        {{QStringLiteral("CASCADE オプション"), &cascade}});
}
