#include "ui/vlmemo.h"

#include "core/vlfileutil.h"
#include "ui/vlmacro.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QSaveFile>
#include <QStringDecoder>

// QtGui's entry that offers a key to the window commands' shortcuts before the focus widget
// sees it, as a typed key is offered (QtTest drives keys through it too). True when a shortcut
// took the key.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

TvlMemo::~TvlMemo()
{
    // A recording or a replay must not outlive the editor it belongs to.
    if (!FMacroList)
        return;
    if (FMacroList->FStatus == msRecording && FMacroList->FRunner == this)
        EndMacroRec();
    if (FMacroList->FStatus == msRunning && FMacroList->FRunner == this) {
        FMacroList->FStatus = msWaiting;
        FMacroList->FRunner = nullptr;
    }
}

void TvlMemo::RecordKey(QKeyEvent* e)
{
    if (!FMacroList || FMacroList->FStatus != msRecording)
        return;
    const Qt::KeyboardModifiers mods = e->modifiers();
    const TVirtualKey vk = VirtualKeyOfQtKey(e->key(), mods);
    const bool alt = mods.testFlag(Qt::AltModifier);
    const int32_t data = KeyDataOf(vk, alt);
    if (vk.VK)
        FMacroList->Add(CN_KEYDOWN, vk.VK, data, mods);
    // With Alt held a key gives a menu character, never one for the text.
    if (alt)
        return;
    for (const QChar c : e->text()) {
        char16_t code = c.unicode();
        // Ctrl with a letter types the control character, as the files have always held it.
        if (mods.testFlag(Qt::ControlModifier) && code < 0x80 && QChar::isLetter(code))
            code = char16_t(QChar::toUpper(code) & 0x1F);
        FMacroList->Add(CN_CHAR, code, data, mods);
    }
}

void TvlMemo::inputMethodEvent(QInputMethodEvent* e)
{
    // Composing text with an input method is typing, though no key event reaches the editor.
    WakeCaret();
    if (FMacroList && FMacroList->FStatus == msRecording)
        for (const QChar c : e->commitString())
            FMacroList->Add(WM_IME_CHAR, c.unicode(), 1, QGuiApplication::keyboardModifiers());
    QsciScintilla::inputMethodEvent(e);
}

void TvlMemo::BeginMacroRec()
{
    if (!FMacroList || FMacroList->FStatus == msRecording || FMacroList->FStatus == msRunning)
        return;
    FMacroList->Clear();
    FMacroList->FStatus = msRecording;
    FMacroList->FRunner = this;
}

void TvlMemo::EndMacroRec()
{
    if (!FMacroList || FMacroList->FStatus != msRecording)
        return;
    FMacroList->FStatus = msWaiting;
    FMacroList->FRunner = nullptr;
}

void TvlMemo::CancelMacroRec()
{
    if (!FMacroList || FMacroList->FStatus != msRecording)
        return;
    EndMacroRec();
    FMacroList->Clear();
    FMacroList->FStatus = msNone;
}

void TvlMemo::CancelMacroExec()
{
    if (FMacroList && FMacroList->FStatus == msRunning)
        FMacroList->FStatus = msWaiting;
}

static Qt::KeyboardModifiers ModifiersOf(const TKeyMacroData& d)
{
    Qt::KeyboardModifiers mods;
    if (d.Shift & 0x80)
        mods |= Qt::ShiftModifier;
    if (d.Ctrl & 0x80)
        mods |= Qt::ControlModifier;
    if (d.Alt & 0x80)
        mods |= Qt::AltModifier;
    return mods;
}

void TvlMemo::ExecMacro()
{
    TvlMacroList* list = FMacroList;
    if (!list || list->FStatus != msWaiting || list->Count() == 0)
        return;
    QPointer<TvlMemo> self(this);
    const Qt::KeyboardModifiers kept = QGuiApplication::keyboardModifiers();
    BeginUpdate();
    list->FStatus = msRunning;
    list->FRunner = this;
    auto finish = [&] {
        // Offering a key to the shortcuts set the application's modifier state to the
        // record's; an unknown key puts back the state from before the replay.
        qt_sendShortcutOverrideEvent(this, 0, Qt::Key_unknown, kept, QString(), false, 1);
        if (list->FRunner == this || list->FStatus == msRunning) {
            list->FStatus = msWaiting;
            list->FRunner = nullptr;
        }
        EndUpdate();
    };
    const int count = list->Count();
    QString highSurrogate;   // the first half of a character outside the basic plane
    try {
        for (int i = 0; i < count && i < list->Count(); ++i) {
            const TKeyMacroData d = (*list)[i];
            Qt::KeyboardModifiers mods = ModifiersOf(d);
            QString text;
            if (d.Msg == WM_IME_CHAR || d.Msg == CN_CHAR) {
                const QChar c(d.CharCode);
                if (c.isHighSurrogate()) {
                    highSurrogate = c;
                    continue;
                }
                text = (c.isLowSurrogate() ? highSurrogate : QString()) + c;
                highSurrogate.clear();
            }
            if (d.Msg == WM_IME_CHAR) {
                QInputMethodEvent ev;
                ev.setCommitString(text);
                QCoreApplication::sendEvent(this, &ev);
            } else if (d.Msg == CN_KEYDOWN) {
                // A key-down performs commands only; its character comes as a record of its own.
                if (const int key = QtKeyOfVirtualKey(d.CharCode, &mods)) {
                    if (!qt_sendShortcutOverrideEvent(this, 0, key, mods, QString(), false, 1)) {
                        QKeyEvent ev(QEvent::KeyPress, key, mods, QString());
                        QCoreApplication::sendEvent(this, &ev);
                    }
                }
            } else if (d.Msg == CN_CHAR) {
                // Control characters come with their key-downs, which did the work already.
                if (d.CharCode >= 0x20 && d.CharCode != 0x7F) {
                    QKeyEvent ev(QEvent::KeyPress, 0, mods & Qt::ShiftModifier, text);
                    QCoreApplication::sendEvent(this, &ev);
                }
            }
            if (!self)
                return;   // a command closed the editor; its destructor ended the replay
            if (list->FStatus != msRunning)
                break;
        }
    } catch (...) {
        if (self)
            finish();
        throw;
    }
    finish();
}

void TvlMemo::SaveMacroFile(const QString& i_sFilePath)
{
    if (!FMacroList || FMacroList->Count() == 0)
        return;
    EndMacroRec();
    QByteArray bytes;
    for (int i = 0; i < FMacroList->Count(); ++i)
        bytes += MacroFileLine((*FMacroList)[i]).toLatin1() + "\r\n";
    QSaveFile file(i_sFilePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFileError(QStringLiteral("ファイル「%1」に書き込めません。(%2)").arg(i_sFilePath, file.errorString()));
}

// The text of a file: a byte-order mark chooses the encoding; without one the lines are
// digits, quotes and commas, the same in every code page.
static QString DecodeMacroFile(const QByteArray& Bytes)
{
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(Bytes.mid(3));
    if (Bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d(Bytes.mid(2));
    }
    if (Bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d(Bytes.mid(2));
    }
    return QString::fromLatin1(Bytes);
}

bool TvlMemo::LoadMacroFile(const QString& i_sFilePath)
{
    if (!FMacroList)
        return false;
    BeginMacroRec();
    QFile file(i_sFilePath);
    if (!file.open(QIODevice::ReadOnly)) {
        EndMacroRec();
        throw EFileError(QStringLiteral("ファイル「%1」を読み込めません。(%2)").arg(i_sFilePath, file.errorString()));
    }
    QString text = DecodeMacroFile(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    QStringList lines = text.split(QChar('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();   // the line end of the last line
    for (const QString& line : lines) {
        TKeyMacroData d;
        if (!ParseMacroFileLine(line, d)) {
            FMacroList->Clear();
            EndMacroRec();
            return false;
        }
        FMacroList->Add(d);
    }
    const bool result = FMacroList->Count() > 0;
    EndMacroRec();
    return result;
}
