/*
 * Shows a read-only text in a small tool window that stays on top, and installs the sample SQL
 * files such a window reads. InstallSampleFiles fills the sample folder under G_sDataDir;
 * ShowWindow later reads from there the file that SampleFileName gives for the object type.
 * ShowWindow keeps its viewer in the routine window's SampleWindow, ShowHelp in a pointer its
 * caller passes, and both reuse a viewer that is still open. The constructor restores size and
 * state from the settings and the destructor writes them back, so the sample and help viewers
 * share one stored layout.
 */
#include "editors/routine/fsample.h"

#include "core/imagelist.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vlregistry.h"
#include "core/vlstrutil.h"
#include "core/vlsub.h"
#include "editors/routine/fsource.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it has this global function to itself. The
// call registers the resources explicitly, which Qt needs when they are linked in from a static
// library; otherwise the ":/sample/" paths could not be opened.
static void InitSampleResources()
{
    Q_INIT_RESOURCE(samples);
}

void InstallSampleFiles()
{
    InitSampleResources();
    const QString dir = G_sDataDir + QStringLiteral("sample/");
    if (!QDir().mkpath(dir))
        return;
    for (const char* name : {"procedure.sql", "function.sql"}) {
        const QString target = dir + QLatin1String(name);
        // A file already there is kept, so a sample the user has edited survives later calls.
        if (QFile::exists(target))
            continue;
        QFile::copy(QStringLiteral(":/sample/") + QLatin1String(name), target);
        // The copy takes over the read-only permissions of a resource file; without this the
        // installed sample could not be edited.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
}

QString TfrmSample::SampleFileName(int ObjectType)
{
    switch (ObjectType) {
    case otProcedure: return G_sDataDir + QStringLiteral("sample/procedure.sql");
    case otFunction: return G_sDataDir + QStringLiteral("sample/function.sql");
    default: return QString();
    }
}

TfrmSample::TfrmSample(TvlForm* AOwner) : TvlForm(AOwner, AOwner)
{
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("サンプル"));
    setWindowIcon(ImageIcon(100));
    resize(560, 420);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* pnlSample = new QWidget(this);
    pnlSample->setObjectName(QStringLiteral("pnlSample"));
    auto* lay = new QVBoxLayout(pnlSample);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    tolCmd = new QToolBar(pnlSample);
    tolCmd->setObjectName(QStringLiteral("tolCmd"));
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QAction* exit = tolCmd->addAction(ImageIcon(43), QStringLiteral("終了(&X)"));
    exit->setObjectName(QStringLiteral("btnExit"));
    if (QWidget* w = tolCmd->widgetForAction(exit))
        w->setObjectName(QStringLiteral("btnExit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    lay->addWidget(tolCmd);
    txtSample = new TvlMemo(pnlSample);
    txtSample->setObjectName(QStringLiteral("txtSample"));
    txtSample->setReadOnly(true);
    txtSample->setWrapMode(QsciScintilla::WrapNone);
    lay->addWidget(txtSample, 1);
    root->addWidget(pnlSample);
    RestoreLayout();
}

TfrmSample::~TfrmSample()
{
    SaveLayout();
}

void TfrmSample::ShowWindow(TfrmSource* AOwner, int ObjectType)
{
    if (!AOwner)
        return;
    TfrmSample* viewer = AOwner->SampleWindow;
    if (!viewer) {
        viewer = new TfrmSample(AOwner);
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        AOwner->SampleWindow = viewer;
    }
    viewer->setWindowTitle(ObjectTypeName(ObjectType) + QStringLiteral(" - サンプル"));
    const QString file = SampleFileName(ObjectType);
    QFile in(file);
    // SampleFileName gives an empty path for a type without a sample, which is reported like an
    // unreadable file. A reused viewer is closed as well, so it does not go on showing the
    // previous text under the new title.
    if (file.isEmpty() || !in.open(QIODevice::ReadOnly)) {
        MsgBox(QStringLiteral("ファイルが見つかりません。"), MB_ICONWARNING);
        viewer->close();
        return;
    }
    viewer->txtSample->setText(QString::fromUtf8(in.readAll()));
    viewer->txtSample->setModified(false);
    viewer->txtSample->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    viewer->show();
    viewer->raise();
}

void TfrmSample::ShowHelp(TvlForm* AOwner, QPointer<TfrmSample>& Viewer, const QStringList& Help)
{
    if (!AOwner)
        return;
    if (!Viewer) {
        Viewer = new TfrmSample(AOwner);
        Viewer->setAttribute(Qt::WA_DeleteOnClose);
        Viewer->setWindowTitle(QStringLiteral("エクスポート-ヘルプ-"));
    }
    Viewer->txtSample->setText(Help.join(u'\n'));
    Viewer->txtSample->setModified(false);
    Viewer->txtSample->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    Viewer->show();
    Viewer->raise();
}

void TfrmSample::RestoreLayout()
{
    try {
        TvlRegistry reg;
        if (!reg.OpenKey(C_REG_ROOT + QStringLiteral("\\GUI\\SAMPLE"), true))
            return;
        const int state = reg.GetInteger(QStringLiteral("WindowState"), 0);
        if (state == 2) {
            setWindowState(Qt::WindowMaximized);
        } else {
            // The viewer opens at the mouse, its caption just above the pointer.
            const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
            // The fallback is the size set by the constructor, which is why it resizes before
            // calling RestoreLayout. A stored state of 1 also comes here, so a viewer closed while
            // minimized opens as a normal window.
            resize(reg.GetInteger(QStringLiteral("Width"), width()), reg.GetInteger(QStringLiteral("Height"), height()));
            QPoint pos = QCursor::pos() - QPoint(caption, caption);
            if (const QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
                const QRect area = screen->availableGeometry();
                // Keeps the whole window on the screen under the mouse. With an area from 0 to
                // 1919 and a width of 560, a wanted x of 1870 becomes 1359. The inner max covers a
                // window wider than the screen: std::clamp requires an upper bound not below the
                // lower one.
                pos.setX(std::clamp(pos.x(), area.left(), std::max(area.left(), area.right() - width())));
                pos.setY(std::clamp(pos.y(), area.top(), std::max(area.top(), area.bottom() - height())));
            }
            move(pos);
        }
        reg.CloseKey();
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
    }
}

void TfrmSample::SaveLayout()
{
    try {
        TvlRegistry reg;
        if (!reg.OpenKey(C_REG_ROOT + QStringLiteral("\\GUI\\SAMPLE"), true))
            return;
        // 0 normal, 1 minimized, 2 maximized, as the settings have always kept it.
        const int state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
        reg.WriteInteger(QStringLiteral("WindowState"), state);
        // Position and size are written for a normal window only, so closing a maximized viewer
        // leaves the last normal size in the settings.
        if (state == 0) {
            reg.WriteInteger(QStringLiteral("Left"), x());
            reg.WriteInteger(QStringLiteral("Top"), y());
            reg.WriteInteger(QStringLiteral("Width"), width());
            reg.WriteInteger(QStringLiteral("Height"), height());
        }
        reg.CloseKey();
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
    }
}
