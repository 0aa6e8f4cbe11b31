/*
 * Reads SQL template files and shows them in a window, as a tree with a search text beside a
 * read-only viewer. ShowWindow picks the file for the server version, LoadVersion splits it into
 * FTplData and notes the headings in FIndex, and BuildTree fills and filters the tree from the
 * two. A change of the current row reaches ShowSelection through the short delay of FChangeTimer,
 * and the text shown is put together from the lines by TemplateDisplayText. FHandleChange is false
 * while the combo box and the tree are filled by code, so that their signals do nothing then.
 */
#include "ui/ftmplate.h"

#include "core/iconnectionwindow.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "ui/vlctrls.h"
#include "ui/vlmemo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QSplitter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>

static const QString kCategory = QStringLiteral("%%%");
// The blank is part of both markers: "【x】" without blanks is a body line, not a heading.
static const QString kHeadOpen = QStringLiteral("【 ");
static const QString kHeadClose = QStringLiteral(" 】");

static QString TemplateKey()
{
    return C_REG_ROOT + QStringLiteral("\\GUI\\TEMPLATE");
}

// Without a closing marker the rest of the line is the title; text after a closing marker is
// dropped, so "【 A 】 x" gives "A".
QString TemplateHeadingTitle(const QString& Line)
{
    if (!Line.startsWith(kHeadOpen))
        return QString();
    const qsizetype close = Line.indexOf(kHeadClose, kHeadOpen.size());
    QString title = close < 0 ? Line.mid(kHeadOpen.size())
                              : Line.mid(kHeadOpen.size(), close - kHeadOpen.size());
    // An empty title must stay distinct from a null one, which tells the callers that the line is
    // no heading.
    if (title.isNull())
        title = QStringLiteral("");
    return title;
}

static bool EndsBody(const QString& Line)
{
    return Line.startsWith(kCategory) || Line.startsWith(kHeadOpen);
}

static int HeadingOf(const QList<QPair<QString, int>>& Index, const QString& Title)
{
    for (const auto& [title, line] : Index) {
        if (title.compare(Title, Qt::CaseInsensitive) == 0)
            return line;
    }
    return -1;
}

// Walks the references depth first. Collected is both the output order and the list of visited
// headings: a heading enters it before its body is read, so templates that refer to each other end
// the recursion. If A refers to B and C, and B back to A, the result is A, B, C.
static void Collect(const QStringList& Lines, const QList<QPair<QString, int>>& Index, int Heading,
                    QList<int>& Collected)
{
    Collected << Heading;
    for (int i = Heading + 1; i < Lines.size() && !EndsBody(Lines[i]); ++i) {
        const QString& line = Lines[i];
        qsizetype from = 0;
        while (true) {
            const qsizetype open = line.indexOf(QLatin1Char('<'), from);
            if (open < 0)
                break;
            const qsizetype close = line.indexOf(QLatin1Char('>'), open + 1);
            if (close < 0)
                break;
            // Text between the signs that is no known title, such as an HTML tag, gives -1 and is
            // passed over; the scan goes on behind the ">".
            const int referred = HeadingOf(Index, line.mid(open + 1, close - open - 1));
            if (referred >= 0 && !Collected.contains(referred))
                Collect(Lines, Index, referred, Collected);
            from = close + 1;
        }
    }
}

QStringList TemplateDisplayText(const QStringList& Lines, const QList<QPair<QString, int>>& Index,
                                const QString& Title)
{
    const int heading = HeadingOf(Index, Title);
    if (heading < 0)
        return {};
    // The headings are gathered before any text is copied, so a template's body stays in one piece
    // and a referred one follows it instead of cutting in at the reference.
    QList<int> collected;
    Collect(Lines, Index, heading, collected);
    QStringList out;
    for (int h : collected) {
        out << Lines[h];
        for (int i = h + 1; i < Lines.size() && !EndsBody(Lines[i]); ++i)
            out << Lines[i];
    }
    return out;
}

TfrmTemplate::TfrmTemplate(QWidget* Parent) : QWidget(Parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmTemplate"));
    setWindowTitle(QStringLiteral("SQL テンプレート"));
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint);
    // The window frees itself once closed, so the pointer returned by ShowWindow is valid only
    // until then.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(ImageIcon(158));
    resize(760, 520);

    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("pnlLeft"));
    left->setMinimumWidth(30);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(2, 2, 2, 2);
    auto* top = new QHBoxLayout;
    auto* lblVersion = new QLabel(QStringLiteral("Ver."), left);
    cmbVersion = new QComboBox(left);
    cmbVersion->setObjectName(QStringLiteral("cmbVersion"));
    cmbVersion->setMaxVisibleItems(20);
    auto* lblFind = new QLabel(QStringLiteral("検索"), left);
    txtFind = new TvlStrEdit(left);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    top->addWidget(lblVersion);
    top->addWidget(cmbVersion);
    top->addWidget(lblFind);
    top->addWidget(txtFind, 1);
    lv->addLayout(top);
    lstTemplate = new QTreeWidget(left);
    lstTemplate->setObjectName(QStringLiteral("lstTemplate"));
    lstTemplate->setHeaderHidden(true);
    lstTemplate->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstTemplate->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstTemplate->setContextMenuPolicy(Qt::PreventContextMenu);
    lv->addWidget(lstTemplate, 1);

    txtSQL = new TvlMemo(this);
    txtSQL->setObjectName(QStringLiteral("txtSQL"));
    ApplyControlOptions(txtSQL);
    txtSQL->setReadOnly(true);
    txtSQL->SetFreeCaret(true);
    txtSQL->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtSQL->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    splMain = new QSplitter(Qt::Horizontal, this);
    splMain->addWidget(left);
    splMain->addWidget(txtSQL);
    splMain->setStretchFactor(1, 1);
    splMain->setSizes({249, 511});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splMain);

    // Each change of row within the 50 ms restarts the wait, so a quick run through the tree
    // builds the text just for the last row.
    FChangeTimer.setSingleShot(true);
    FChangeTimer.setInterval(50);
    connect(&FChangeTimer, &QTimer::timeout, this, &TfrmTemplate::ShowSelection);
    connect(lstTemplate, &QTreeWidget::currentItemChanged, this, [this] {
        if (FHandleChange)
            FChangeTimer.start();
    });
    connect(cmbVersion, &QComboBox::currentIndexChanged, this, [this] {
        if (!FHandleChange)
            return;
        // A file removed or damaged while the window is open must not escape the event loop.
        try {
            LoadVersion();
        } catch (const EFileError& e) {
            MsgBox(e.Message(), MB_ICONERROR);
        }
    });
    connect(txtFind, &QLineEdit::editingFinished, this, &TfrmTemplate::txtFindExit);
}

TfrmTemplate* TfrmTemplate::ShowWindow(IConnectionWindow* AOwner, const QString& SelectWord)
{
    const int serverVersion = AOwner ? AOwner->DBVerEx() : 0;
    // The versions are compared as numbers, so "100000" follows "90000".
    QList<QPair<int, QString>> versions;
    const QDir dir(G_sProgramDir);
    for (const QFileInfo& file :
         dir.entryInfoList({QStringLiteral("*.tpl")}, QDir::Files | QDir::Readable)) {
        bool ok = false;
        const int number = file.completeBaseName().toInt(&ok);
        if (!ok)
            throw EFileError(QStringLiteral("'%1' は有効な整数値ではありません。").arg(file.completeBaseName()));
        versions.append({number, file.completeBaseName()});
    }
    if (versions.isEmpty())
        throw EFileError(QStringLiteral("テンプレートファイルがありません: ") + G_sProgramDir + QStringLiteral("*.tpl"));
    std::sort(versions.begin(), versions.end());
    // The last version not above the server's wins: with files 50000, 80000 and 90000, a server of
    // 80036 takes 80000. If all are above it, index 0 stays, the lowest one.
    int chosen = 0;
    for (int i = 0; i < versions.size(); ++i) {
        if (versions[i].first <= serverVersion)
            chosen = i;
    }

    QWidget* parent = MainWindow() ? MainWindow()->Widget() : nullptr;
    auto* form = new TfrmTemplate(parent);
    try {
        // The first addItem makes index 0 current, and setCurrentIndex may change it again;
        // unguarded, each would load a file before the search text is set.
        form->FHandleChange = false;
        for (const auto& v : versions)
            form->cmbVersion->addItem(v.second);
        form->cmbVersion->setCurrentIndex(chosen);
        form->FHandleChange = true;
        form->txtFind->setText(SelectWord.toUpper().trimmed());
        form->LoadVersion();
    } catch (...) {
        // The form has not been shown yet, so no close would free it.
        delete form;
        throw;
    }
    form->RestoreLayout();
    form->show();
    form->activateWindow();
    form->txtFind->setFocus();
    form->txtFind->Save();
    return form;
}

void TfrmTemplate::LoadVersion()
{
    // The parts are joined without a separator, so G_sProgramDir has to end with one.
    const QString file = G_sProgramDir + cmbVersion->currentText() + QStringLiteral(".tpl");
    QFile f(file);
    // Thrown before FTplData is touched, so a failed change of version keeps the templates loaded
    // before.
    if (!f.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("ファイルを開けません: ") + file);
    // "\r\n" comes first in the pattern, else such a line end would count as two and add an empty
    // line.
    FTplData = QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (!FTplData.isEmpty() && FTplData.last().isEmpty())
        FTplData.removeLast();
    FIndex.clear();
    for (int i = 0; i < FTplData.size(); ++i) {
        const QString title = TemplateHeadingTitle(FTplData[i]);
        if (!title.isNull())
            FIndex.append({title, i});
    }
    BuildTree();
}

void TfrmTemplate::BuildTree()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Clearing and filling move the current row. With the flag off those signals start no timer,
    // and the stop drops a wait begun for the old tree.
    FHandleChange = false;
    FChangeTimer.stop();
    lstTemplate->setUpdatesEnabled(false);
    lstTemplate->clear();
    QTreeWidgetItem* category = nullptr;
    for (const QString& line : FTplData) {
        if (line.startsWith(kCategory)) {
            if (category)
                category->setExpanded(true);
            category = new QTreeWidgetItem(lstTemplate, {line.mid(kCategory.size())});
            category->setIcon(0, ImageIcon(73));
            continue;
        }
        const QString title = TemplateHeadingTitle(line);
        if (title.isNull())
            continue;
        // Templates ahead of the first category go to the top level. The mark in UserRole lets
        // ShowSelection tell them from categories, which have no parent either.
        auto* item = category ? new QTreeWidgetItem(category, {title})
                              : new QTreeWidgetItem(lstTemplate, {title});
        item->setData(0, Qt::UserRole, true);
        item->setIcon(0, ImageIcon(94));
    }
    if (category)
        category->setExpanded(true);

    const QString find = txtFind->text().trimmed();
    if (!find.isEmpty()) {
        QList<QTreeWidgetItem*> templates;
        // Pointers are gathered first because deleting a row under a running iterator would upset
        // its walk. Rows without a parent are left out, so categories stay even when they end up
        // empty.
        for (QTreeWidgetItemIterator it(lstTemplate); *it; ++it) {
            if ((*it)->parent())
                templates << *it;
        }
        const QString wanted = find.toLower();
        for (qsizetype i = templates.size() - 1; i >= 0; --i) {
            // The search covers the text as it would be shown, so a template also stays when the
            // word occurs in one it refers to.
            const QString text = TemplateDisplayText(FTplData, FIndex, templates[i]->text(0)).join(QLatin1Char('\n'));
            if (!text.toLower().contains(wanted))
                delete templates[i];
        }
    }

    QTreeWidgetItem* shown = nullptr;
    if (lstTemplate->topLevelItemCount() > 0) {
        QTreeWidgetItem* first = lstTemplate->topLevelItem(0);
        lstTemplate->scrollToItem(first, QAbstractItemView::PositionAtTop);
        lstTemplate->setCurrentItem(first);
        // Here titles are searched, categories included, with case and with the text as typed. An
        // empty text is contained in every title, so the first row is taken.
        const QString typed = txtFind->text();
        for (QTreeWidgetItemIterator it(lstTemplate); *it; ++it) {
            if ((*it)->text(0).contains(typed)) {
                shown = *it;
                break;
            }
        }
    }
    lstTemplate->setUpdatesEnabled(true);
    FHandleChange = true;
    QApplication::restoreOverrideCursor();
    if (shown) {
        lstTemplate->setCurrentItem(shown);
        lstTemplate->scrollToItem(shown);
        // ShowSelection is called directly, since no signal comes if the row was already the
        // current one; after a real change the timer would show the same text a second time.
        FChangeTimer.stop();
        ShowSelection();
    } else {
        FChangeTimer.stop();
        txtSQL->clear();
    }
}

void TfrmTemplate::ShowSelection()
{
    QTreeWidgetItem* item = lstTemplate->currentItem();
    if (!item)
        return;
    const QStringList text = item->parent() || item->data(0, Qt::UserRole).toBool()
                                 ? TemplateDisplayText(FTplData, FIndex, item->text(0))
                                 : QStringList();
    txtSQL->setText(text.join(QLatin1Char('\n')));
    txtSQL->setCursorPosition(0, 0);
}

void TfrmTemplate::txtFindExit()
{
    if (!txtFind->IsChanged())
        return;
    txtFind->Save();
    BuildTree();
}

void TfrmTemplate::RestoreLayout()
{
    TvlRegistry& reg = *G_Registry;
    if (!reg.OpenKey(TemplateKey(), true))
        return;
    const int state = reg.GetInteger(QStringLiteral("WindowState"), 0);
    if (state == 2) {
        setWindowState(Qt::WindowMaximized);
    } else {
        const QRect g = geometry();
        const int l = reg.GetInteger(QStringLiteral("Left"), g.left());
        const int t = reg.GetInteger(QStringLiteral("Top"), g.top());
        resize(reg.GetInteger(QStringLiteral("Width"), g.width()),
               reg.GetInteger(QStringLiteral("Height"), g.height()));
        // Asked while the key is still open. Without a stored Left, -1 is passed for both
        // coordinates instead of the window's present ones.
        const bool stored = reg.ValueExists(QStringLiteral("Left"));
        reg.CloseKey();
        PlaceFormOnDesktop(this, stored ? t : -1, stored ? l : -1);
        return;
    }
    reg.CloseKey();
}

void TfrmTemplate::SaveLayout()
{
    TvlRegistry& reg = *G_Registry;
    if (!reg.OpenKey(TemplateKey(), true))
        return;
    const int state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
    reg.WriteInteger(QStringLiteral("WindowState"), state);
    // The geometry of a maximized or minimized window is not written, so the last normal place and
    // size survive for later.
    if (state == 0) {
        const QRect g = geometry();
        reg.WriteInteger(QStringLiteral("Left"), g.left());
        reg.WriteInteger(QStringLiteral("Top"), g.top());
        reg.WriteInteger(QStringLiteral("Width"), g.width());
        reg.WriteInteger(QStringLiteral("Height"), g.height());
    }
    reg.CloseKey();
}

void TfrmTemplate::closeEvent(QCloseEvent* Event)
{
    SaveLayout();
    QWidget::closeEvent(Event);
}
