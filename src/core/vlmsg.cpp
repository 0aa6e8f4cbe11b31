#include "core/vlmsg.h"

#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlstrutil.h"
#include "core/vlsub.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QTableWidget>
#include <QTextEdit>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

enum class TDlgIcon { None, Information, Question, Warning, Error };

struct TButtonDef {
    int Id;
    const char* Name;
    QString Caption;
};

TButtonDef ButtonDef(int Id)
{
    switch (Id) {
    case IDYES: return {IDYES, "Yes", QStringLiteral("はい(&Y)")};
    case IDNO: return {IDNO, "No", QStringLiteral("いいえ(&N)")};
    case IDOK: return {IDOK, "OK", QStringLiteral("OK")};
    case IDCANCEL: return {IDCANCEL, "Cancel", QStringLiteral("キャンセル")};
    case IDABORT: return {IDABORT, "Abort", QStringLiteral("中止(&A)")};
    case IDRETRY: return {IDRETRY, "Retry", QStringLiteral("再試行(&R)")};
    case IDIGNORE: return {IDIGNORE, "Ignore", QStringLiteral("無視(&I)")};
    case IDTRYAGAIN: return {IDTRYAGAIN, "TryAgain", QStringLiteral("再実行(&T)")};
    case IDCONTINUE: return {IDCONTINUE, "Continue", QStringLiteral("続行(&C)")};
    }
    return {Id, "Button", QString()};
}

// Room a window manager's title bar takes beside the caption: the window's icon and its close,
// maximise and minimise buttons.
constexpr int kFrameButtonsWidth = 120;

int CaptionWidth(const QString& Caption);

// The one dialog behind MsgBox and MsgBoxWithChecks: icon and text, check boxes, a row of
// buttons in their order of creation.
class TvlMessageDialog : public QDialog {
public:
    TvlMessageDialog(const QString& Text, TDlgIcon Icon, const QList<int>& ButtonIds,
                     int DefaultIndex, int EscapeId, int CloseId)
        : QDialog(AskingWindow()), FEscapeId(EscapeId),
          FCloseId(CloseId)
    {
        setWindowTitle(C_APP_TITLE);
        setWindowModality(Qt::ApplicationModal);
        auto* top = new QHBoxLayout;
        if (Icon != TDlgIcon::None) {
            static const char* const kinds[] = {"", "information", "question", "warning", "error"};
            auto* image = new QLabel(this);
            image->setObjectName(QStringLiteral("Image"));
            const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
            // The program's own pictures, not the style's, so every desktop shows the same.
            image->setPixmap(MessageBoxIcon(QString::fromLatin1(kinds[int(Icon)]))
                                 .pixmap(QSize(size, size), devicePixelRatioF()));
            image->setAlignment(Qt::AlignTop);
            image->setProperty("vlIcon", QString::fromLatin1(kinds[int(Icon)]));
            top->addWidget(image);
        }
        // A name in the message shows its bidirectional controls and zero-width characters.
        FMessage = new QLabel(VisibleControls(Text), this);
        FMessage->setObjectName(QStringLiteral("Message"));
        FMessage->setTextFormat(Qt::PlainText);
        FMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
        top->addWidget(FMessage, 1);
        WrapAtScreenWidth(Icon != TDlgIcon::None ? style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this)
                                                 : 0,
                          top->spacing());
        FChecks = new QVBoxLayout;
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        for (int id : ButtonIds) {
            const TButtonDef def = ButtonDef(id);
            auto* b = new QPushButton(def.Caption, this);
            b->setObjectName(QString::fromLatin1(def.Name));
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, [this, id] { done(id); });
            buttons->addWidget(b);
            FButtons.push_back(b);
        }
        buttons->addStretch();
        auto* main = new QVBoxLayout(this);
        main->addLayout(top);
        main->addLayout(FChecks);
        main->addLayout(buttons);
        // A short text would make the box narrower than its caption, which the window manager
        // then cuts ("Velm… MySQL"): the caption and the frame's buttons set the least width.
        main->addItem(new QSpacerItem(CaptionWidth(windowTitle()), 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
        main->setSizeConstraint(QLayout::SetFixedSize);

        const int def = (DefaultIndex >= 0 && DefaultIndex < FButtons.size()) ? DefaultIndex : 0;
        if (!FButtons.isEmpty()) {
            // The default button comes first in the tab order, the ones before it last.
            for (int i = 0; i < FButtons.size(); ++i)
                FButtons[i]->setDefault(i == def);
            QList<QPushButton*> order;
            for (int i = def; i < FButtons.size(); ++i)
                order << FButtons[i];
            for (int i = 0; i < def; ++i)
                order << FButtons[i];
            for (int i = 1; i < order.size(); ++i)
                setTabOrder(order[i - 1], order[i]);
            FDefault = FButtons[def];
        }
    }

    // A long text (a server error quoting a statement) would open a box wider than the screen:
    // it wraps so that the box fits the screen's width.
    void WrapAtScreenWidth(int IconWidth, int Spacing)
    {
        const QWidget* main = parentWidget();
        const QScreen* screen = main ? main->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const int margins = 2 * style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, this);
        // The window frame and some air on both sides.
        const int room = screen->availableGeometry().width() - margins - IconWidth - std::max(0, Spacing) - 48;
        const QFontMetrics metrics(FMessage->font());
        int widest = 0;
        for (const QString& line : FMessage->text().split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        if (room <= 0 || widest <= room)
            return;
        FMessage->setWordWrap(true);
        FMessage->setFixedWidth(room);
    }

    QCheckBox* AddCheck(int Index, const QString& Caption, bool Checked)
    {
        auto* c = new QCheckBox(Caption, this);
        c->setObjectName(QStringLiteral("Check%1").arg(Index));
        c->setChecked(Checked);
        FChecks->addWidget(c);
        return c;
    }

    void Rename(const QStringList& Captions)
    {
        for (int j = 0; j < FButtons.size() && j < Captions.size(); ++j)
            FButtons[j]->setText(Captions[j]);
    }

    int Run()
    {
        if (FDefault)
            FDefault->setFocus();
        return exec();
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
            if (FEscapeId != 0)
                done(FEscapeId);
            return;
        }
        QDialog::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override
    {
        if (FCloseId == 0) {
            e->ignore();
            return;
        }
        e->accept();
        done(FCloseId);
    }

private:
    QLabel* FMessage = nullptr;
    QVBoxLayout* FChecks = nullptr;
    QList<QPushButton*> FButtons;
    QPushButton* FDefault = nullptr;
    int FEscapeId;
    int FCloseId;
};

int CaptionWidth(const QString& Caption)
{
    // The title bar's font is the window manager's, usually a bold face of the desktop's font.
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(Caption) + kFrameButtonsWidth;
}

int DefaultIndexOf(unsigned Flags)
{
    return int((Flags & 0x300) >> 8);
}

QString PadNumber(QString s, bool left, bool zero, int width)
{
    if (width <= s.size())
        return s;
    if (left)
        return s.leftJustified(width, QLatin1Char(' '));
    if (zero) {
        const bool neg = s.startsWith(QLatin1Char('-'));
        QString digits = neg ? s.mid(1) : s;
        digits = digits.rightJustified(width - (neg ? 1 : 0), QLatin1Char('0'));
        return neg ? QLatin1Char('-') + digits : digits;
    }
    return s.rightJustified(width, QLatin1Char(' '));
}

// Esc presses aimed at the active window, remembered until the event loop next waits.
class TvlEscapeFilter : public QObject {
public:
    explicit TvlEscapeFilter(QObject* parent) : QObject(parent)
    {
        qApp->installEventFilter(this);
        if (auto* d = QAbstractEventDispatcher::instance(qApp->thread()))
            connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] { FPressed = false; });
    }
    bool Take()
    {
        const bool pressed = FPressed;
        FPressed = false;
        return pressed;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && watched->isWidgetType()) {
            QWidget* active = QApplication::activeWindow();
            if (active && static_cast<QWidget*>(watched)->window() == active)
                FPressed = true;
        }
        return false;
    }

private:
    bool FPressed = false;
};

TvlEscapeFilter* EscapeFilter()
{
    static QPointer<TvlEscapeFilter> filter;
    if (!filter && qApp)
        filter = new TvlEscapeFilter(qApp);
    return filter;
}

std::vector<TControlOptionApplier>& Appliers()
{
    static std::vector<TControlOptionApplier> list;
    return list;
}

class TvlNumberValidator : public QValidator {
public:
    TvlNumberValidator(bool AllowMinus, QObject* parent) : QValidator(parent), FAllowMinus(AllowMinus) {}
    State validate(QString& input, int& pos) const override
    {
        const QString filtered = FilterNumber(input, FAllowMinus);
        if (filtered != input) {
            const QString before = FilterNumber(input.left(pos), FAllowMinus);
            pos = std::clamp(int(before.size()), 0, int(filtered.size()));
            input = filtered;
        }
        return Acceptable;
    }

private:
    bool FAllowMinus;
};

}  // namespace

QWidget* AskingWindow(const QWidget* Skip)
{
    auto usable = [Skip](QWidget* w) {
        return w && w->isVisible() && w != Skip && !(Skip && Skip->isAncestorOf(w));
    };
    // A box that opened under a stay-on-top or modal window would be hidden by it while it
    // holds the keyboard: the user sees a window that no longer reacts, and Return answers a
    // question nobody read.
    QWidget* modal = QApplication::activeModalWidget();
    if (usable(modal))
        return modal;
    QWidget* active = QApplication::activeWindow();
    if (usable(active) && active->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return active;
    QWidget* main = MainWindow() ? MainWindow()->Widget() : nullptr;
    return main && main != Skip ? main : nullptr;
}

int MsgBox(const QString& Text, unsigned Flags)
{
    QCoreApplication::processEvents();
    TDlgIcon icon = TDlgIcon::None;
    switch (Flags & 0xF0) {
    case MB_ICONERROR: icon = TDlgIcon::Error; break;
    case MB_ICONQUESTION: icon = TDlgIcon::Question; break;
    case MB_ICONWARNING: icon = TDlgIcon::Warning; break;
    case MB_ICONINFORMATION: icon = TDlgIcon::Information; break;
    }
    QList<int> ids;
    switch (Flags & 0x0F) {
    case MB_OKCANCEL: ids = {IDOK, IDCANCEL}; break;
    case MB_ABORTRETRYIGNORE: ids = {IDABORT, IDRETRY, IDIGNORE}; break;
    case MB_YESNOCANCEL: ids = {IDYES, IDNO, IDCANCEL}; break;
    case MB_YESNO: ids = {IDYES, IDNO}; break;
    case MB_RETRYCANCEL: ids = {IDRETRY, IDCANCEL}; break;
    case MB_CANCELTRYCONTINUE: ids = {IDCANCEL, IDTRYAGAIN, IDCONTINUE}; break;
    default: ids = {IDOK}; break;
    }
    int escape = 0;
    if (ids.contains(IDCANCEL))
        escape = IDCANCEL;
    else if (ids == QList<int>{IDOK})
        escape = IDOK;
    TvlMessageDialog dlg(Text, icon, ids, DefaultIndexOf(Flags), escape, escape);
    return dlg.Run();
}

QString FormatText(const QString& Fmt, const QVariantList& Args)
{
    QString out;
    int arg = 0;
    const int n = int(Fmt.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = Fmt[i];
        if (c != QLatin1Char('%') || i + 1 >= n) {
            out += c;
            continue;
        }
        int j = i + 1;
        if (Fmt[j] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i = j;
            continue;
        }
        bool left = false, zero = false;
        while (j < n && (Fmt[j] == QLatin1Char('-') || Fmt[j] == QLatin1Char('0'))) {
            (Fmt[j] == QLatin1Char('-') ? left : zero) = true;
            ++j;
        }
        int width = 0;
        while (j < n && Fmt[j].isDigit())
            width = width * 10 + Fmt[j++].digitValue();
        int precision = -1;
        if (j < n && Fmt[j] == QLatin1Char('.')) {
            precision = 0;
            ++j;
            while (j < n && Fmt[j].isDigit())
                precision = precision * 10 + Fmt[j++].digitValue();
        }
        if (j >= n) {
            out += Fmt.mid(i);
            break;
        }
        const QChar conv = Fmt[j].toLower();
        const QVariant v = arg < Args.size() ? Args[arg] : QVariant();
        QString piece;
        bool known = true;
        if (conv == QLatin1Char('s')) {
            piece = v.toString();
            if (precision >= 0)
                piece.truncate(precision);
        } else if (conv == QLatin1Char('d')) {
            piece = v.isValid() ? QString::number(v.toLongLong()) : QString();
        } else if (conv == QLatin1Char('u')) {
            piece = v.isValid() ? QString::number(v.toULongLong()) : QString();
        } else if (conv == QLatin1Char('x')) {
            piece = v.isValid() ? QString::number(v.toULongLong(), 16) : QString();
            if (Fmt[j] == QLatin1Char('X'))
                piece = piece.toUpper();
        } else if (conv == QLatin1Char('f')) {
            piece = v.isValid() ? QString::number(v.toDouble(), 'f', precision < 0 ? 2 : precision)
                                : QString();
        } else if (conv == QLatin1Char('g')) {
            piece = v.isValid() ? QString::number(v.toDouble(), 'g', precision < 0 ? 15 : precision)
                                : QString();
        } else {
            known = false;
        }
        if (!known) {
            out += Fmt.mid(i, j - i + 1);
        } else {
            out += PadNumber(piece, left, zero && conv != QLatin1Char('s'), width);
            ++arg;
        }
        i = j;
    }
    return out;
}

int MsgBoxFmt(const QString& Fmt, const QVariantList& Args, unsigned Flags)
{
    return MsgBox(FormatText(Fmt, Args), Flags);
}

int MsgBoxWithChecks(const QString& Text, unsigned Flags, const TvlCheckList& Checks,
                     const QStringList& Captions)
{
    QCoreApplication::processEvents();
    TDlgIcon icon = TDlgIcon::Information;
    if (Flags & 0x20)
        icon = TDlgIcon::Question;
    if ((Flags & 0x30) == 0x30)
        icon = TDlgIcon::Warning;
    else if (Flags & 0x10)
        icon = TDlgIcon::Error;

    const unsigned low = Flags & 0x0F;
    QList<int> ids = {IDOK};
    if (low & 0x1)
        ids = {IDOK, IDCANCEL};
    if (low & 0x2)
        ids = {IDABORT, IDRETRY, IDIGNORE};
    if (low == 3)
        ids = {IDYES, IDNO, IDCANCEL};
    if (low & 0x4)
        ids = {IDYES, IDNO};
    if ((low & 0x5) == 0x5)
        ids = {IDRETRY, IDCANCEL};

    // Esc presses the dialog's cancel button: Cancel, else No, else OK.
    int escape = 0;
    for (int id : {IDCANCEL, IDNO, IDOK}) {
        if (ids.contains(id)) {
            escape = id;
            break;
        }
    }
    TvlMessageDialog dlg(Text, icon, ids, DefaultIndexOf(Flags), escape, IDCANCEL);
    QList<QCheckBox*> boxes;
    for (int i = 0; i < Checks.size(); ++i) {
        Q_ASSERT(Checks[i].Value);
        boxes << dlg.AddCheck(i, Checks[i].Caption, Checks[i].Value && *Checks[i].Value);
    }
    if (!Captions.isEmpty())
        dlg.Rename(Captions);
    const int result = dlg.Run();
    for (int i = 0; i < Checks.size(); ++i) {
        if (Checks[i].Value)
            *Checks[i].Value = boxes[i]->isChecked();
    }
    return (result >= IDOK && result <= IDNO) ? result : IDCLOSE;
}

QPoint AverageCharWidth(const QFontMetrics& Metrics)
{
    QString letters;
    for (char c = 'A'; c <= 'Z'; ++c)
        letters += QLatin1Char(c);
    for (char c = 'a'; c <= 'z'; ++c)
        letters += QLatin1Char(c);
    return QPoint(Metrics.horizontalAdvance(letters) / 52, Metrics.height());
}

bool InputDialog(const QString& Caption, const QString& Prompt, QString& Value,
                 const TvlCheckList& Checks, bool Numeric, bool AllowMinus)
{
    QDialog dlg(AskingWindow());
    dlg.setWindowTitle(Caption);
    dlg.setWindowModality(Qt::ApplicationModal);
    const QPoint du = AverageCharWidth(QFontMetrics(dlg.font()));
    auto mul = [](int a, int b, int c) { return (a * b + c / 2) / c; };

    auto* layout = new QVBoxLayout(&dlg);
    auto* prompt = new QLabel(Prompt, &dlg);
    prompt->setObjectName(QStringLiteral("Prompt"));
    prompt->setWordWrap(true);
    prompt->setMaximumWidth(mul(164, du.x(), 4));
    layout->addWidget(prompt);

    auto* edit = new QLineEdit(&dlg);
    edit->setObjectName(QStringLiteral("Edit"));
    edit->setMinimumWidth(mul(164, du.x(), 4));
    if (Numeric) {
        edit->setValidator(new TvlNumberValidator(AllowMinus, edit));
        edit->setMaxLength(9);
    } else {
        edit->setMaxLength(255);
    }
    edit->setText(Value);
    edit->selectAll();
    layout->addWidget(edit);

    QList<QCheckBox*> boxes;
    for (int i = 0; i < Checks.size(); ++i) {
        Q_ASSERT(Checks[i].Value);
        auto* c = new QCheckBox(Checks[i].Caption, &dlg);
        c->setObjectName(QStringLiteral("Check%1").arg(i));
        c->setChecked(Checks[i].Value && *Checks[i].Value);
        layout->addWidget(c);
        boxes << c;
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), &dlg);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), &dlg);
    cancel->setObjectName(QStringLiteral("Cancel"));
    for (QPushButton* b : {ok, cancel})
        b->setMinimumSize(mul(50, du.x(), 4), mul(14, du.y(), 8));
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    edit->setFocus();

    if (dlg.exec() != QDialog::Accepted)
        return false;
    Value = edit->text();
    for (int i = 0; i < Checks.size(); ++i) {
        if (Checks[i].Value)
            *Checks[i].Value = boxes[i]->isChecked();
    }
    return true;
}

void PlaceFormOnDesktop(QWidget* Form, int Top, int Left)
{
    if (!Form)
        return;
    QWidget* frame = Form->window();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->virtualGeometry() : QRect();
    if (!(Top == -1 && Left == -1) && desktop.isValid() && desktop.top() <= Top
        && Top <= desktop.top() + desktop.height() && desktop.left() <= Left
        && Left <= desktop.left() + desktop.width()) {
        frame->move(Left, Top);
        return;
    }
    const QSize size = frame->frameGeometry().size();
    QWidget* main = MainWindow() ? MainWindow()->Widget() : nullptr;
    if (!main || main == frame) {
        frame->move(desktop.left() + (desktop.width() - size.width()) / 2,
                    desktop.top() + (desktop.height() - size.height()) / 2);
        return;
    }
    const QRect m = main->frameGeometry();
    frame->move(m.left() + int(m.width() / 2.0 - size.width() / 2.0),
                m.top() + int(m.height() / 2.0 - size.height() / 2.0));
}

void KeepFrameOnScreen(QWidget* Form)
{
    if (!Form)
        return;
    QWidget* window = Form->window();
    const QRect inner = window->geometry();
    const QRect frame = window->frameGeometry();
    QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                     frame.bottom() - inner.bottom());
    if (frame == inner)
        margins = QMargins(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
    const QScreen* screen = QGuiApplication::screenAt(inner.center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QRect desk = screen->availableGeometry();
    window->resize(window->size().boundedTo(desk.size().shrunkBy(margins)));
    const QSize whole = window->size().grownBy(margins);
    window->move(std::clamp(inner.left() - margins.left(), desk.left(), std::max(desk.left(), desk.right() + 1 - whole.width())),
                 std::clamp(inner.top() - margins.top(), desk.top(), std::max(desk.top(), desk.bottom() + 1 - whole.height())));
}

bool RestoreFormBounds(QWidget* Form, const QString& Key)
{
    if (!G_Registry || !G_Registry->OpenKey(Key, false))
        return false;
    TvlRegistry& reg = *G_Registry;
    const int left = reg.GetInteger(QStringLiteral("Left"), Form->x());
    const int top = reg.GetInteger(QStringLiteral("Top"), Form->y());
    const int width = reg.GetInteger(QStringLiteral("Width"), Form->width());
    const int height = reg.GetInteger(QStringLiteral("Height"), Form->height());
    reg.CloseKey();
    Form->resize(width, height);
    PlaceFormOnDesktop(Form, top, left);
    return true;
}

void SaveFormBounds(QWidget* Form, const QString& Key)
{
    if (!G_Registry || !G_Registry->OpenKey(Key, true))
        return;
    TvlRegistry& reg = *G_Registry;
    reg.WriteInteger(QStringLiteral("Left"), Form->x());
    reg.WriteInteger(QStringLiteral("Top"), Form->y());
    reg.WriteInteger(QStringLiteral("Width"), Form->width());
    reg.WriteInteger(QStringLiteral("Height"), Form->height());
    reg.CloseKey();
}

void DoExitActiveControl()
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return;
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(focused, &out);
    // The control keeps the focus: give it back its focus-in state.
    if (QApplication::focusWidget() == focused) {
        QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(focused, &in);
    }
}

bool EscapePressed()
{
    TvlEscapeFilter* filter = EscapeFilter();
    if (!filter)
        return false;
    QCoreApplication::processEvents();
    if (!QApplication::activeWindow()) {
        filter->Take();
        return false;
    }
    return filter->Take();
}

void RegisterControlOptionApplier(TControlOptionApplier Applier)
{
    Appliers().push_back(std::move(Applier));
}

void ApplyControlOptions(QWidget* Control)
{
    if (!Control)
        return;
    for (const TControlOptionApplier& applier : Appliers()) {
        if (applier(Control))
            return;
    }
    if (qobject_cast<QPlainTextEdit*>(Control) || qobject_cast<QTextEdit*>(Control)) {
        if (MainWindow())
            Control->setFont(MainWindow()->EditorFont());
        return;
    }
    if (qobject_cast<QTableWidget*>(Control))
        Control->setFont(StoredFont(G_Option.DataFontName, G_Option.DataFontSize, true));
}

QString FilterNumber(const QString& Text, bool AllowMinus)
{
    QString result;
    result.reserve(Text.size());
    bool dotSeen = false;
    for (qsizetype i = Text.size() - 1; i >= 0; --i) {
        const QChar c = Text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            result.prepend(c);
        } else if (c == QLatin1Char('.') && !dotSeen) {
            dotSeen = true;
            result.prepend(c);
        }
    }
    if (AllowMinus && Text.contains(QLatin1Char('-')))
        result.prepend(QLatin1Char('-'));
    return result;
}

QString MapFontFamily(const QString& Name)
{
    const QString n = Name.trimmed();
    const bool gothic = n.contains(QStringLiteral("ゴシック")) || n.contains(QStringLiteral("Gothic"), Qt::CaseInsensitive);
    const bool mincho = n.contains(QStringLiteral("明朝")) || n.contains(QStringLiteral("Mincho"), Qt::CaseInsensitive);
    if (!gothic && !mincho)
        return Name;
    // "ＭＳ ゴシック" and "MS Gothic" are the fixed-pitch faces; the P and UI faces are proportional.
    const bool proportional = n.contains(QStringLiteral("Ｐ")) || n.contains(QStringLiteral("PGothic"))
        || n.contains(QStringLiteral("PMincho")) || n.contains(QStringLiteral("UI"));
    if (mincho)
        return proportional ? QStringLiteral("Noto Serif CJK JP") : QStringLiteral("Noto Sans Mono CJK JP");
    return proportional ? QStringLiteral("Noto Sans CJK JP") : QStringLiteral("Noto Sans Mono CJK JP");
}

QFont StoredFont(const QString& Name, int PointSize, bool FixedPitch)
{
    QFont font(MapFontFamily(Name));
    if (PointSize > 0)
        font.setPointSize(PointSize);
    font.setFixedPitch(FixedPitch);
    if (FixedPitch)
        font.setStyleHint(QFont::Monospace);
    return font;
}
