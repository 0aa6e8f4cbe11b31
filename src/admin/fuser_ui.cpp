// The account editor's controls and their wiring.
#include "admin/fuser.h"

#include "ui/vlctrls.h"
#include "ui/vlui.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

TvlComboBox* List(QWidget* Parent, const QStringList& Items, int Current)
{
    auto* combo = new TvlComboBox(Parent);
    combo->setEditable(false);
    combo->addItems(Items);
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
    BuildFrame();
    resize(760, 520);
    VL_NAMED(pnlHost, new QWidget(this));
    auto* hostLay = new QHBoxLayout(pnlHost);
    hostLay->setContentsMargins(4, 0, 4, 0);
    hostLay->addWidget(new QLabel(QStringLiteral("\u3000ホスト"), pnlHost));
    VL_NAMED(txtHost, new TvlStrEdit(pnlHost));
    txtHost->setMinimumWidth(140);
    txtHost->setMaximumWidth(240);
    hostLay->addWidget(txtHost);
    tolCmd->addWidget(pnlHost);
    auto* spacer = new QWidget(tolCmd);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tolCmd->addWidget(spacer);

    auto* page = new QVBoxLayout(tabDefine);
    auto* pnlTop = Named(new QWidget(tabDefine), "pnlTop");
    auto* grid = new QGridLayout(pnlTop);
    grid->setContentsMargins(0, 0, 0, 0);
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
    VL_NAMED(cmbAuth, List(pnlTop, {QString(), QStringLiteral("BY 'auth_string'"), QStringLiteral("AS 'auth_string'")}, -1));
    grid->addWidget(cmbAuth, row, 2, 1, 2);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("SSL/TLS"), pnlTop), row, 0);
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
    page->addStretch(1);
    ConnectControls();
}

void TfrmUser::ConnectControls()
{
    const auto changed = [this] {
        OnChange();
        UpdateControlStates();
    };
    for (TvlStrEdit* edit : {txtName, txtHost, txtPassword1, txtPassword2, txtPlugin, txtIssuer, txtSubject, txtCipher,
                             txtComment, txtAttribute, static_cast<TvlStrEdit*>(txtResourceQueries),
                             static_cast<TvlStrEdit*>(txtResourceUpdates),
                             static_cast<TvlStrEdit*>(txtResourceConnections), static_cast<TvlStrEdit*>(txtResourceUser),
                             static_cast<TvlStrEdit*>(txtPassReuse), static_cast<TvlStrEdit*>(txtPassFailed),
                             static_cast<TvlStrEdit*>(txtPassLock), static_cast<TvlStrEdit*>(txtPassExpire),
                             static_cast<TvlStrEdit*>(txtPassHistory)})
        connect(edit, &QLineEdit::textChanged, this, changed);
    for (TvlComboBox* combo : {cmbAuth, cmbSSL, cmbPassExpire, cmbPassHistory, cmbPassReuse, cmbPassRequire, cmbPassLock})
        connect(combo, &QComboBox::currentIndexChanged, this, changed);
    for (TvlCheckBox* check : {chkLock, chkPassFailed, chkPassLock})
        connect(check, &QCheckBox::toggled, this, changed);
}
