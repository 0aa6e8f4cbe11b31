// The account editor's controls and their wiring.
#include "admin/fuser.h"

#include "ui/findnext.h"
#include "ui/vlchklst.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// Runs Hook for each event of one type that the watched object receives; Hook says whether
// the event was used up.
class TEventHook : public QObject {
public:
    // The hook becomes a child of the watched object, so Qt deletes it together with that object.
    // Callers can therefore write a bare new and keep no pointer.
    TEventHook(QObject* Watched, QEvent::Type Type, std::function<bool(QEvent*)> Hook)
        : QObject(Watched), FType(Type), FHook(std::move(Hook))
    {
        Watched->installEventFilter(this);
    }

protected:
    // Returning true ends the event here: neither the watched object nor a filter installed on it
    // earlier sees it. Returning false lets it go on as if there were no hook.
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        // The type is compared first, so the hook is called for its own event type alone. That is
        // what lets a hook cast the event to the matching class without a check of its own.
        if (Event->type() == FType && FHook(Event))
            return true;
        return QObject::eventFilter(Watched, Event);
    }

private:
    QEvent::Type FType;
    std::function<bool(QEvent*)> FHook;
};

// Runs Run when one of Keys is pressed while Watched receives the key, and swallows that press;
// other keys pass through. Modifiers are not looked at, so Shift+Delete counts as Delete, and a
// key held down runs it again at each repeat.
void OnKey(QObject* Watched, std::initializer_list<int> Keys, const std::function<void()>& Run)
{
    // An initializer_list does not own its elements, and they are gone once the caller's statement
    // ends. The lambda lives as long as the widget, so it needs this copy.
    const QList<int> keys(Keys);
    new TEventHook(Watched, QEvent::KeyPress, [keys, Run](QEvent* Event) {
        if (!keys.contains(static_cast<QKeyEvent*>(Event)->key()))
            return false;
        Run();
        return true;
    });
}

// Makes a pick-only combo box whose entry at index Current is shown first; -1 shows none.
TvlComboBox* List(QWidget* Parent, const QStringList& Items, int Current)
{
    auto* combo = new TvlComboBox(Parent);
    combo->setEditable(false);
    combo->addItems(Items);
    // This has to follow addItems: an index set on an empty box has no effect, and filling a box
    // that is not editable selects its first entry by itself. With Current -1 this call takes that
    // selection away again.
    combo->setCurrentIndex(Current);
    return combo;
}

TvlNumEdit* Number(QWidget* Parent, const QString& Text = QString())
{
    auto* edit = new TvlNumEdit(Parent);
    edit->setText(Text);
    edit->setMaximumWidth(90);
    return edit;
}

}  // namespace

void TfrmUser::BuildUi()
{
    // Has to come first: the tool bar tolCmd and the page tabDefine, used further down, are not
    // made in this method.
    BuildFrame();
    resize(760, 520);
    VL_NAMED(pnlHost, new QWidget(this));
    auto* hostLay = new QHBoxLayout(pnlHost);
    hostLay->setContentsMargins(4, 0, 4, 0);
    hostLay->addWidget(new QLabel(QStringLiteral("\u3000ホスト"), pnlHost));
    VL_NAMED(txtHost, new TvlNameEdit(pnlHost));
    txtHost->setMinimumWidth(140);
    txtHost->setMaximumWidth(240);
    hostLay->addWidget(txtHost);
    tolCmd->addWidget(pnlHost);
    auto* spacer = new QWidget(tolCmd);
    // The empty widget takes the spare width of the tool bar, so that whatever is added after it
    // stands at the right end.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tolCmd->addWidget(spacer);

    auto* page = new QVBoxLayout(tabDefine);
    auto* pnlTop = Named(new QWidget(tabDefine), "pnlTop");
    auto* grid = new QGridLayout(pnlTop);
    grid->setContentsMargins(0, 0, 0, 0);
    // The grid has four columns, used as label, field, label, field; row moves down by one after
    // each finished line. Wider parts such as the certificate fields span several of these
    // columns.
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("パスワード"), pnlTop), row, 0);
    VL_NAMED(txtPassword1, new TvlStrEdit(pnlTop));
    txtPassword1->setEchoMode(QLineEdit::Password);
    grid->addWidget(txtPassword1, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("(確認入力)"), pnlTop), row, 2);
    VL_NAMED(txtPassword2, new TvlStrEdit(pnlTop));
    txtPassword2->setEchoMode(QLineEdit::Password);
    grid->addWidget(txtPassword2, row, 3);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("認証オプション"), pnlTop), row, 0);
    VL_NAMED(txtPlugin, new TvlStrEdit(pnlTop));
    txtPlugin->setPlaceholderText(QStringLiteral("プラグイン名を入力"));
    txtPlugin->setToolTip(QStringLiteral("プラグイン名を入力"));
    grid->addWidget(txtPlugin, row, 1);
    // Starts at -1, with nothing selected, which differs from the blank entry at index 0. Code
    // that reads the index has to allow for both.
    VL_NAMED(cmbAuth, List(pnlTop, {QString(), QStringLiteral("BY 'auth_string'"), QStringLiteral("AS 'auth_string'")}, -1));
    grid->addWidget(cmbAuth, row, 2, 1, 2);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("SSL/TLS"), pnlTop), row, 0);
    // The starting entry is chosen by an enum constant used as an index, as in the password lists
    // below. Reordering the entries or putting one in between changes what such a constant
    // selects.
    VL_NAMED(cmbSSL, List(pnlTop,
                          {QStringLiteral("NONE"), QStringLiteral("SSL"), QStringLiteral("X509"),
                           QStringLiteral("ISSUER/SUBJECT/CIPHER")},
                          usNone));
    grid->addWidget(cmbSSL, row, 1);
    VL_NAMED(chkLock, new TvlCheckBox(QStringLiteral("アカウントをロックする"), pnlTop));
    grid->addWidget(chkLock, row, 2, 1, 2);
    ++row;
    // The three certificate fields on one row, then the comment and the attributes on one.
    auto* certs = new QHBoxLayout;
    // Edit is a reference to the member pointer, so the call fills the member itself. The label
    // and the box get pnlTop as parent directly, because certs belongs to no widget until it is
    // added to the grid.
    const auto certificate = [&](TvlStrEdit*& Edit, const char* Name, const QString& Caption) {
        certs->addWidget(new QLabel(Caption, pnlTop));
        Edit = Named(new TvlStrEdit(pnlTop), Name);
        certs->addWidget(Edit, 1);
    };
    certificate(txtIssuer, "txtIssuer", QStringLiteral("ISSUER"));
    certificate(txtSubject, "txtSubject", QStringLiteral("SUBJECT"));
    certificate(txtCipher, "txtCipher", QStringLiteral("CIPHER"));
    grid->addLayout(certs, row, 0, 1, 4);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("コメント"), pnlTop), row, 0);
    VL_NAMED(txtComment, new TvlStrEdit(pnlTop));
    grid->addWidget(txtComment, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("属性"), pnlTop), row, 2);
    VL_NAMED(txtAttribute, new TvlStrEdit(pnlTop));
    grid->addWidget(txtAttribute, row, 3);
    ++row;

    VL_NAMED(grpResource, new QGroupBox(QStringLiteral("リソース制限"), pnlTop));
    auto* limits = new QGridLayout(grpResource);
    // Adds one limit on line At of the group and stores the new box in the member passed as Edit.
    // The box starts with 0, unlike the password numbers, which start empty.
    const auto limit = [&](TvlNumEdit*& Edit, const char* Name, const QString& Caption, int At) {
        limits->addWidget(new QLabel(Caption, grpResource), At, 0);
        Edit = Named(Number(grpResource, QStringLiteral("0")), Name);
        limits->addWidget(Edit, At, 1);
    };
    limit(txtResourceQueries, "txtResourceQueries", QStringLiteral("MAX_QUERIES_PER_HOUR"), 0);
    limit(txtResourceUpdates, "txtResourceUpdates", QStringLiteral("MAX_UPDATES_PER_HOUR"), 1);
    limit(txtResourceConnections, "txtResourceConnections", QStringLiteral("MAX_CONNECTIONS_PER_HOUR"), 2);
    limit(txtResourceUser, "txtResourceUser", QStringLiteral("MAX_USER_CONNECTIONS"), 3);
    limits->setRowStretch(4, 1);

    VL_NAMED(grpPassword, new QGroupBox(QStringLiteral("パスワードオプション"), pnlTop));
    auto* pass = new QGridLayout(grpPassword);
    pass->addWidget(new QLabel(QStringLiteral("PASSWORD EXPIRE"), grpPassword), 0, 0);
    VL_NAMED(cmbPassExpire, List(grpPassword,
                                 {QString(), QStringLiteral("DEFAULT"), QStringLiteral("NEVER"),
                                  QStringLiteral("INTERVAL N DAY")},
                                 ueDefault));
    pass->addWidget(cmbPassExpire, 0, 1);
    VL_NAMED(txtPassExpire, Number(grpPassword));
    pass->addWidget(txtPassExpire, 0, 2);
    pass->addWidget(new QLabel(QStringLiteral("PASSWORD HISTORY"), grpPassword), 1, 0);
    VL_NAMED(cmbPassHistory, List(grpPassword, {QStringLiteral("DEFAULT"), QStringLiteral("N")}, uhDefault));
    pass->addWidget(cmbPassHistory, 1, 1);
    VL_NAMED(txtPassHistory, Number(grpPassword));
    pass->addWidget(txtPassHistory, 1, 2);
    pass->addWidget(new QLabel(QStringLiteral("PASSWORD REUSE INTERVAL"), grpPassword), 2, 0);
    VL_NAMED(cmbPassReuse, List(grpPassword, {QStringLiteral("DEFAULT"), QStringLiteral("N DAY")}, urDefault));
    pass->addWidget(cmbPassReuse, 2, 1);
    VL_NAMED(txtPassReuse, Number(grpPassword));
    pass->addWidget(txtPassReuse, 2, 2);
    pass->addWidget(new QLabel(QStringLiteral("PASSWORD REQUIRE CURRENT"), grpPassword), 3, 0);
    VL_NAMED(cmbPassRequire,
             List(grpPassword, {QString(), QStringLiteral("DEFAULT"), QStringLiteral("OPTIONAL")}, uqDefault));
    pass->addWidget(cmbPassRequire, 3, 1);
    VL_NAMED(chkPassFailed, new TvlCheckBox(QStringLiteral("FAILED_LOGIN_ATTEMPTS"), grpPassword));
    pass->addWidget(chkPassFailed, 4, 0);
    // Column 1 stays empty on this line, so that the number lines up with the other number boxes
    // in column 2.
    VL_NAMED(txtPassFailed, Number(grpPassword));
    pass->addWidget(txtPassFailed, 4, 2);
    VL_NAMED(chkPassLock, new TvlCheckBox(QStringLiteral("PASSWORD_LOCK_TIME"), grpPassword));
    pass->addWidget(chkPassLock, 5, 0);
    VL_NAMED(cmbPassLock, List(grpPassword, {QStringLiteral("N"), QStringLiteral("UNBOUNDED")}, ulDays));
    pass->addWidget(cmbPassLock, 5, 1);
    VL_NAMED(txtPassLock, Number(grpPassword));
    pass->addWidget(txtPassLock, 5, 2);

    grid->addWidget(grpResource, row, 0, 1, 2);
    grid->addWidget(grpPassword, row, 2, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    page->addWidget(pnlTop);
    // Has to run before the next line, since it creates pnlDefine. With stretch 1 against none for
    // pnlTop, the privilege lists get the height that is left when the window grows.
    BuildPrivilegePanels(tabDefine);
    page->addWidget(pnlDefine, 1);
    // Comes last for two reasons: it needs the controls to exist, and the starting values set
    // above must not be reported as changes by the user.
    ConnectControls();
}

// Builds the two privilege lists side by side and wires their menu, keys, find boxes and check
// clicks. The lists stay empty here; ShowSysGrants and LoadObjectPrivileges belong to filling
// them.
void TfrmUser::BuildPrivilegePanels(QWidget* Parent)
{
    VL_NAMED(pnlDefine, new QWidget(Parent));
    auto* halves = new QHBoxLayout(pnlDefine);
    halves->setContentsMargins(0, 0, 0, 0);
    // A titled panel: the title bar with its find box over List.
    const auto panel = [this](QWidget*& Back, const char* BackName, QWidget*& Title, const char* TitleName,
                              const QString& Caption, int FindX, QWidget*& Find, const char* FindName, TvlStrEdit*& Edit,
                              const char* EditName, QToolButton*& Button, const char* ButtonName, const QString& Hint) {
        Back = Named(new QWidget(pnlDefine), BackName);
        auto* column = new QVBoxLayout(Back);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        Title = Named(new QWidget(Back), TitleName);
        Title->setAutoFillBackground(true);
        Title->setBackgroundRole(QPalette::Mid);
        auto* bar = new QHBoxLayout(Title);
        bar->setContentsMargins(4, 1, 1, 1);
        bar->setSpacing(0);
        auto* label = new QLabel(Caption, Title);
        // FindX is where the find box starts, counted from the left edge of the title bar. The bar
        // has a left margin of 4 and no spacing, so for 195 the label is 191 wide and the box
        // begins at 4 + 191 = 195.
        label->setFixedWidth(FindX - 4);
        bar->addWidget(label);
        Find = Named(new QWidget(Title), FindName);
        auto* findRow = new QHBoxLayout(Find);
        findRow->setContentsMargins(0, 0, 0, 0);
        findRow->setSpacing(0);
        Edit = Named(new TvlStrEdit(Find), EditName);
        findRow->addWidget(Edit, 1);
        Button = Named(new QToolButton(Find), ButtonName);
        Button->setToolTip(Hint);
        Button->setFixedWidth(24);
        SetButtonImage(Button, 24, Hint);
        findRow->addWidget(Button);
        bar->addWidget(Find);
        bar->addStretch(1);
        column->addWidget(Title);
        // The caller gets the column back so that it can put its list below the title bar, with a
        // stretch that gives the list the remaining height.
        return column;
    };
    // The 195 here and the 170 for the other panel appear again in pnlDefineResize, which works
    // out the width of the find boxes from them. Change them in both places.
    QVBoxLayout* sys = panel(pnlSysBack, "pnlSysBack", pnlSysTitle, "pnlSysTitle",
                             QStringLiteral("グローバル権限 / Admin Option"), 195, pnlSFind, "pnlSFind", txtSFind, "txtSFind",
                             btnSFind, "btnSFind", QStringLiteral("システム権限を検索"));
    VL_NAMED(chkSys, new TvlCheckListBox(pnlSysBack));
    sys->addWidget(chkSys, 1);
    QVBoxLayout* obj = panel(pnlObjBack, "pnlObjBack", pnlObjTitle, "pnlObjTitle", QStringLiteral("オブジェクト権限"), 170,
                             pnlOFind, "pnlOFind", txtOFind, "txtOFind", btnOFind, "btnOFind",
                             QStringLiteral("オブジェクト権限を検索"));
    VL_NAMED(lstObj, new QListWidget(pnlObjBack));
    // A view does not take ownership of its delegate, so the list is given as the delegate's
    // parent to have it deleted with the list.
    lstObj->setItemDelegate(new TvlNameDelegate(lstObj));
    lstObj->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Without this policy the list does not emit customContextMenuRequested, and the menu
    // connected below would not open.
    lstObj->setContextMenuPolicy(Qt::CustomContextMenu);
    obj->addWidget(lstObj, 1);
    // Each panel takes half of the page.
    halves->addWidget(pnlSysBack, 1);
    halves->addWidget(pnlObjBack, 1);

    VL_NAMED(popObj, new QMenu(this));
    VL_ACTION(this, popRevoke, QStringLiteral("取消(&R)"));
    popObj->addAction(popRevoke);
    VL_ACTION(this, popGrantSchema, QStringLiteral("スキーマ権限の付与(&G)..."));
    popObj->addAction(popGrantSchema);
    // The states are set each time the menu is about to open, so they fit the selection of that
    // moment. The Delete key calls popRevokeClick without passing here, so that method can also be
    // reached with nothing selected.
    connect(popObj, &QMenu::aboutToShow, this, [this] {
        popRevoke->setEnabled(!lstObj->selectedItems().isEmpty());
        // Only an account the server holds can be granted to.
        popGrantSchema->setEnabled(!IsNew());
    });
    connect(popGrantSchema, &QAction::triggered, this, [this] { CatchAndShow([this] { popGrantSchemaClick(); }); });
    connect(popRevoke, &QAction::triggered, this, [this] { CatchAndShow([this] { popRevokeClick(); }); });
    // A scrolling view reports the position relative to its viewport, not to its outer frame, so
    // the viewport has to do the mapping to the screen.
    connect(lstObj, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { popObj->popup(lstObj->viewport()->mapToGlobal(At)); });
    OnKey(lstObj, {Qt::Key_Delete}, [this] { CatchAndShow([this] { popRevokeClick(); }); });

    const auto sysFind = [this] { FindNextInCheckListBox(txtSFind, chkSys); };
    const auto objFind = [this] { FindNextInListBox(txtOFind, lstObj); };
    connect(btnSFind, &QToolButton::clicked, this, sysFind);
    connect(btnOFind, &QToolButton::clicked, this, objFind);
    // Return is the key of the main keyboard and Enter that of the number pad; Qt tells them
    // apart, so both are listed. Either does the same as a click on the button.
    OnKey(txtSFind, {Qt::Key_Return, Qt::Key_Enter}, sysFind);
    OnKey(txtOFind, {Qt::Key_Return, Qt::Key_Enter}, objFind);

    // Serves left and right check clicks alike. The colours are worked out again after each,
    // because a right check decides whether a global privilege is drawn red.
    const auto checked = [this](TvlCheckListBox*) {
        OnChange();
        ColourPrivileges();
    };
    chkSys->OnClickCheckL = checked;
    chkSys->OnClickCheckR = checked;
    // The find boxes have fixed widths that the layout does not adjust, so they are recomputed at
    // each resize. Returning false leaves the event to pnlDefine as well.
    new TEventHook(pnlDefine, QEvent::Resize, [this](QEvent*) {
        pnlDefineResize();
        return false;
    });
}

void TfrmUser::pnlDefineResize()
{
    // A find box takes a third of the page, less the title before it.
    const int third = pnlDefine->width() / 3;
    // At a width of 900 a third is 300, which gives 300 - 195 - 5 = 100 here and 300 - 170 - 5 =
    // 125 for the other box. At 600 this one is down to 0, and max keeps narrower pages from
    // asking for a negative width.
    pnlSFind->setFixedWidth(std::max(0, third - 195 - 5));
    pnlOFind->setFixedWidth(std::max(0, third - 170 - 5));
}

// Ties the account's fields to one handler that reports the change and then refreshes which
// controls apply. The two find boxes are left out, since searching changes nothing in the account,
// and chkSys reports through its own callbacks.
void TfrmUser::ConnectControls()
{
    // These signals also fire when code sets a different value, so filling the fields runs this
    // too. If UpdateControlStates itself changes a value, the handler is entered again from
    // within.
    const auto changed = [this] {
        OnChange();
        UpdateControlStates();
    };
    // A braced list needs one element type, hence the casts of the name and number boxes to
    // TvlStrEdit. A new text field has to be added here, or typing in it goes unnoticed.
    for (TvlStrEdit* edit : {static_cast<TvlStrEdit*>(txtName), static_cast<TvlStrEdit*>(txtHost), txtPassword1, txtPassword2, txtPlugin, txtIssuer, txtSubject, txtCipher,
                             txtComment, txtAttribute, static_cast<TvlStrEdit*>(txtResourceQueries),
                             static_cast<TvlStrEdit*>(txtResourceUpdates),
                             static_cast<TvlStrEdit*>(txtResourceConnections), static_cast<TvlStrEdit*>(txtResourceUser),
                             static_cast<TvlStrEdit*>(txtPassReuse), static_cast<TvlStrEdit*>(txtPassFailed),
                             static_cast<TvlStrEdit*>(txtPassLock), static_cast<TvlStrEdit*>(txtPassExpire),
                             static_cast<TvlStrEdit*>(txtPassHistory)})
        connect(edit, &QLineEdit::textChanged, this, changed);
    // The signal comes only when the index really changes; picking the entry already shown reports
    // nothing.
    for (TvlComboBox* combo : {cmbAuth, cmbSSL, cmbPassExpire, cmbPassHistory, cmbPassReuse, cmbPassRequire, cmbPassLock})
        connect(combo, &QComboBox::currentIndexChanged, this, changed);
    for (TvlCheckBox* check : {chkLock, chkPassFailed, chkPassLock})
        connect(check, &QCheckBox::toggled, this, changed);
}
