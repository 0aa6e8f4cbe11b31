/*
 * Keeps recorded key messages in one list, translates between Qt keys and virtual-key codes, and
 * turns records into lines of text and back. For a key-down, VirtualKeyOfQtKey and KeyDataOf give
 * the numbers that the first Add narrows into a record; MacroFileLine writes such a record out. In
 * the other direction ParseMacroFileLine fills a record that the second Add can store, and
 * QtKeyOfVirtualKey leads back to a Qt key. The list is the only state that changes; the
 * conversions work on their arguments and constant tables.
 */
#include "ui/vlmacro.h"

#include <QStringList>

#include <array>

static TvlMacroList s_MacroList;
// Points at a static object, so the list must not be deleted through it.
TvlMacroList* G_MacroList = &s_MacroList;

// Only packs the message into a local record; the other Add stores a copy, and the pointer
// returned is to that copy.
PKeyMacroData TvlMacroList::Add(uint32_t Msg, uint32_t WParam, int64_t LParam, Qt::KeyboardModifiers Modifiers)
{
    // Qt hands over input-method text without a character message after it, so each
    // input-method character is one record and nothing follows it to be skipped.
    TKeyMacroData d;
    d.Msg = Msg;
    // Only one UTF-16 unit fits: 0x1F600 would be kept as 0xF600, so a character beyond 0xFFFF
    // takes two records.
    d.CharCode = uint16_t(WParam & 0xFFFF);
    // The low 32 bits are kept as a pattern, so a value with bit 31 set becomes negative:
    // 0xC01E0001 is stored as -1071775743.
    d.KeyData = int32_t(uint32_t(LParam & 0xFFFFFFFF));
    // Sets the "down" bit alone; the toggle bit stays 0 in records made here.
    d.Shift = Modifiers.testFlag(Qt::ShiftModifier) ? 0x80 : 0;
    d.Ctrl = Modifiers.testFlag(Qt::ControlModifier) ? 0x80 : 0;
    d.Alt = Modifiers.testFlag(Qt::AltModifier) ? 0x80 : 0;
    return Add(d);
}

PKeyMacroData TvlMacroList::Add(const TKeyMacroData& Data)
{
    // Each record has its own allocation: when the vector grows it moves the pointers, not the
    // records, so pointers returned earlier stay good.
    FItems.push_back(std::make_unique<TKeyMacroData>(Data));
    return FItems.back().get();
}

void TvlMacroList::Clear()
{
    // Frees the records, so every pointer Add returned is dead after this. FStatus and FRunner are
    // left as they are.
    FItems.clear();
}

// ---------------------------------------------------------------------------------------------
// Qt keys and the virtual-key codes and scan codes of a PC keyboard. The first row of a virtual
// key is the key its code gives back.

struct TKeyRow {
    int Key;
    uint16_t VK;
    uint8_t Scan;
    // Tells apart keys that share both codes, as Return and Enter do with 0x0D and 0x1C.
    bool Extended;
};

// Row order matters for the way back: 0x09 gives Key_Tab because its row stands before
// Key_Backtab, and 0xBA gives Key_Semicolon rather than Key_Colon.
static constexpr TKeyRow C_KEYS[] = {
    {Qt::Key_Backspace, 0x08, 0x0E, false}, {Qt::Key_Tab, 0x09, 0x0F, false}, {Qt::Key_Backtab, 0x09, 0x0F, false},
    {Qt::Key_Return, 0x0D, 0x1C, false}, {Qt::Key_Enter, 0x0D, 0x1C, true}, {Qt::Key_Shift, 0x10, 0x2A, false},
    {Qt::Key_Control, 0x11, 0x1D, false}, {Qt::Key_Alt, 0x12, 0x38, false}, {Qt::Key_Pause, 0x13, 0x45, false},
    {Qt::Key_CapsLock, 0x14, 0x3A, false}, {Qt::Key_Zenkaku_Hankaku, 0x19, 0x29, false},
    {Qt::Key_Escape, 0x1B, 0x01, false}, {Qt::Key_Henkan, 0x1C, 0x79, false}, {Qt::Key_Muhenkan, 0x1D, 0x7B, false},
    {Qt::Key_Space, 0x20, 0x39, false}, {Qt::Key_PageUp, 0x21, 0x49, true}, {Qt::Key_PageDown, 0x22, 0x51, true},
    {Qt::Key_End, 0x23, 0x4F, true}, {Qt::Key_Home, 0x24, 0x47, true}, {Qt::Key_Left, 0x25, 0x4B, true},
    {Qt::Key_Up, 0x26, 0x48, true}, {Qt::Key_Right, 0x27, 0x4D, true}, {Qt::Key_Down, 0x28, 0x50, true},
    {Qt::Key_Print, 0x2C, 0x37, true}, {Qt::Key_Insert, 0x2D, 0x52, true}, {Qt::Key_Delete, 0x2E, 0x53, true},
    {Qt::Key_0, 0x30, 0x0B, false}, {Qt::Key_1, 0x31, 0x02, false}, {Qt::Key_2, 0x32, 0x03, false},
    {Qt::Key_3, 0x33, 0x04, false}, {Qt::Key_4, 0x34, 0x05, false}, {Qt::Key_5, 0x35, 0x06, false},
    {Qt::Key_6, 0x36, 0x07, false}, {Qt::Key_7, 0x37, 0x08, false}, {Qt::Key_8, 0x38, 0x09, false},
    {Qt::Key_9, 0x39, 0x0A, false}, {Qt::Key_ParenRight, 0x30, 0x0B, false}, {Qt::Key_Exclam, 0x31, 0x02, false},
    {Qt::Key_At, 0x32, 0x03, false}, {Qt::Key_NumberSign, 0x33, 0x04, false}, {Qt::Key_Dollar, 0x34, 0x05, false},
    {Qt::Key_Percent, 0x35, 0x06, false}, {Qt::Key_AsciiCircum, 0x36, 0x07, false},
    {Qt::Key_Ampersand, 0x37, 0x08, false}, {Qt::Key_Asterisk, 0x38, 0x09, false},
    {Qt::Key_ParenLeft, 0x39, 0x0A, false},
    {Qt::Key_A, 0x41, 0x1E, false}, {Qt::Key_B, 0x42, 0x30, false}, {Qt::Key_C, 0x43, 0x2E, false},
    {Qt::Key_D, 0x44, 0x20, false}, {Qt::Key_E, 0x45, 0x12, false}, {Qt::Key_F, 0x46, 0x21, false},
    {Qt::Key_G, 0x47, 0x22, false}, {Qt::Key_H, 0x48, 0x23, false}, {Qt::Key_I, 0x49, 0x17, false},
    {Qt::Key_J, 0x4A, 0x24, false}, {Qt::Key_K, 0x4B, 0x25, false}, {Qt::Key_L, 0x4C, 0x26, false},
    {Qt::Key_M, 0x4D, 0x32, false}, {Qt::Key_N, 0x4E, 0x31, false}, {Qt::Key_O, 0x4F, 0x18, false},
    {Qt::Key_P, 0x50, 0x19, false}, {Qt::Key_Q, 0x51, 0x10, false}, {Qt::Key_R, 0x52, 0x13, false},
    {Qt::Key_S, 0x53, 0x1F, false}, {Qt::Key_T, 0x54, 0x14, false}, {Qt::Key_U, 0x55, 0x16, false},
    {Qt::Key_V, 0x56, 0x2F, false}, {Qt::Key_W, 0x57, 0x11, false}, {Qt::Key_X, 0x58, 0x2D, false},
    {Qt::Key_Y, 0x59, 0x15, false}, {Qt::Key_Z, 0x5A, 0x2C, false}, {Qt::Key_Menu, 0x5D, 0x5D, true},
    {Qt::Key_F1, 0x70, 0x3B, false}, {Qt::Key_F2, 0x71, 0x3C, false}, {Qt::Key_F3, 0x72, 0x3D, false},
    {Qt::Key_F4, 0x73, 0x3E, false}, {Qt::Key_F5, 0x74, 0x3F, false}, {Qt::Key_F6, 0x75, 0x40, false},
    {Qt::Key_F7, 0x76, 0x41, false}, {Qt::Key_F8, 0x77, 0x42, false}, {Qt::Key_F9, 0x78, 0x43, false},
    {Qt::Key_F10, 0x79, 0x44, false}, {Qt::Key_F11, 0x7A, 0x57, false}, {Qt::Key_F12, 0x7B, 0x58, false},
    {Qt::Key_NumLock, 0x90, 0x45, true}, {Qt::Key_ScrollLock, 0x91, 0x46, false},
    {Qt::Key_Semicolon, 0xBA, 0x27, false}, {Qt::Key_Colon, 0xBA, 0x27, false},
    {Qt::Key_Equal, 0xBB, 0x0D, false}, {Qt::Key_Plus, 0xBB, 0x0D, false},
    {Qt::Key_Comma, 0xBC, 0x33, false}, {Qt::Key_Less, 0xBC, 0x33, false},
    {Qt::Key_Minus, 0xBD, 0x0C, false}, {Qt::Key_Underscore, 0xBD, 0x0C, false},
    {Qt::Key_Period, 0xBE, 0x34, false}, {Qt::Key_Greater, 0xBE, 0x34, false},
    {Qt::Key_Slash, 0xBF, 0x35, false}, {Qt::Key_Question, 0xBF, 0x35, false},
    {Qt::Key_QuoteLeft, 0xC0, 0x29, false}, {Qt::Key_AsciiTilde, 0xC0, 0x29, false},
    {Qt::Key_BracketLeft, 0xDB, 0x1A, false}, {Qt::Key_BraceLeft, 0xDB, 0x1A, false},
    {Qt::Key_Backslash, 0xDC, 0x2B, false}, {Qt::Key_Bar, 0xDC, 0x2B, false},
    {Qt::Key_BracketRight, 0xDD, 0x1B, false}, {Qt::Key_BraceRight, 0xDD, 0x1B, false},
    {Qt::Key_Apostrophe, 0xDE, 0x28, false}, {Qt::Key_QuoteDbl, 0xDE, 0x28, false},
};

// The keypad: its own codes while Num Lock gives digits.
static constexpr TKeyRow C_KEYPAD[] = {
    {Qt::Key_0, 0x60, 0x52, false}, {Qt::Key_1, 0x61, 0x4F, false}, {Qt::Key_2, 0x62, 0x50, false},
    {Qt::Key_3, 0x63, 0x51, false}, {Qt::Key_4, 0x64, 0x4B, false}, {Qt::Key_5, 0x65, 0x4C, false},
    {Qt::Key_6, 0x66, 0x4D, false}, {Qt::Key_7, 0x67, 0x47, false}, {Qt::Key_8, 0x68, 0x48, false},
    {Qt::Key_9, 0x69, 0x49, false}, {Qt::Key_Asterisk, 0x6A, 0x37, false}, {Qt::Key_Plus, 0x6B, 0x4E, false},
    {Qt::Key_Minus, 0x6D, 0x4A, false}, {Qt::Key_Period, 0x6E, 0x53, false}, {Qt::Key_Slash, 0x6F, 0x35, true},
    {Qt::Key_Enter, 0x0D, 0x1C, true},
};

TVirtualKey VirtualKeyOfQtKey(int Key, Qt::KeyboardModifiers Modifiers)
{
    // Key_5 with the keypad modifier gives 0x65, without it 0x35. A keypad key with no row in
    // C_KEYPAD, such as Key_Left, falls through to the main table.
    if (Modifiers.testFlag(Qt::KeypadModifier))
        for (const TKeyRow& r : C_KEYPAD)
            if (r.Key == Key)
                return {r.VK, r.Scan, r.Extended};
    for (const TKeyRow& r : C_KEYS)
        if (r.Key == Key)
            return {r.VK, r.Scan, r.Extended};
    return {};
}

int QtKeyOfVirtualKey(uint16_t VK, Qt::KeyboardModifiers* Modifiers)
{
    // The main table goes first, so 0x0D comes back as Key_Return without the keypad modifier,
    // though C_KEYPAD holds that code too.
    for (const TKeyRow& r : C_KEYS)
        if (r.VK == VK)
            return r.Key;
    for (const TKeyRow& r : C_KEYPAD)
        if (r.VK == VK) {
            // The flag is added to what the caller passed in, so the variable must be initialised
            // beforehand; a match in C_KEYS leaves it unchanged.
            if (Modifiers)
                *Modifiers |= Qt::KeypadModifier;
            return r.Key;
        }
    return 0;
}

int32_t KeyDataOf(const TVirtualKey& Key, bool AltDown)
{
    // For A, scan code 0x1E, this is 0x1E0000 + 1 = 1966081.
    uint32_t data = 1u | (uint32_t(Key.Scan) << 16);
    if (Key.Extended)
        data |= 1u << 24;
    if (AltDown)
        data |= 1u << 29;
    return int32_t(data);
}

// ---------------------------------------------------------------------------------------------

QString MacroFileLine(const TKeyMacroData& Data)
{
    // The byte fields come out as decimal numbers, not characters: a held Shift is written as
    // "128". A negative KeyData keeps its minus sign, which ParseInteger accepts.
    return QStringLiteral("\"%1\",\"%2\",\"%3\",\"%4\",\"%5\",\"%6\"")
        .arg(Data.Msg)
        .arg(Data.CharCode)
        .arg(Data.KeyData)
        .arg(Data.Shift)
        .arg(Data.Ctrl)
        .arg(Data.Alt);
}

// The comma-text split: fields end at a comma or at a blank outside quotes; a field in double
// quotes keeps its blanks and commas, and a doubled quote inside stands for one.
static QStringList SplitCommaText(const QString& Line)
{
    QStringList fields;
    qsizetype i = 0;
    const qsizetype n = Line.size();
    // Control characters count as blanks too, so tabs or a leftover CR LF do no harm.
    auto skipBlanks = [&] {
        while (i < n && Line[i] <= QChar(' '))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString field;
        if (Line[i] == QChar('"')) {
            ++i;
            // A quote that is never closed is no error: the field runs to the end of the line.
            while (i < n) {
                if (Line[i] == QChar('"')) {
                    if (i + 1 < n && Line[i + 1] == QChar('"')) {
                        field += QChar('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += Line[i++];
            }
        } else {
            // At a comma this takes nothing and yields an empty field; the comma is consumed
            // below, so the outer loop still advances. Thus ",," gives three empty fields.
            while (i < n && Line[i] > QChar(' ') && Line[i] != QChar(','))
                field += Line[i++];
        }
        fields << field;
        // A comma is optional between fields: "1 2" and "1 , 2" both give two.
        skipBlanks();
        if (i < n && Line[i] == QChar(',')) {
            ++i;
            skipBlanks();
            if (i == n)
                fields << QString();   // a comma at the end leaves one empty field after it
        }
    }
    return fields;
}

// Value receives the number in two's complement and is untouched when the result is false.
static bool ParseInteger(const QString& Text, uint64_t& Value)
{
    // The sign comes before the hex prefix: "-$10" is -16, while "$-10" fails the digit check.
    QString t = Text;
    bool negative = false;
    if (t.startsWith(QChar('-')) || t.startsWith(QChar('+'))) {
        negative = t[0] == QChar('-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QChar('$'))) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty())
        return false;
    // Checked by hand because toULongLong is more lenient, for instance about surrounding blanks.
    // isDigit also accepts digits of other scripts, hence the bound at '9'; a non-ASCII character
    // is replaced by 'g', which is no hex digit and keeps isxdigit within its valid range.
    for (QChar c : t)
        if (base == 10 ? !c.isDigit() || c.unicode() > '9' : !isxdigit(c.unicode() < 128 ? char(c.unicode()) : 'g'))
            return false;
    bool ok = false;
    uint64_t magnitude = 0;
    if (base == 16) {
        magnitude = t.toULongLong(&ok, 16);   // hex may use all 64 bits
        if (!ok)
            return false;
    } else {
        magnitude = t.toULongLong(&ok, 10);
        // Decimal numbers must fit a signed 64-bit integer, whose negative side reaches one
        // further: -9223372036854775808 passes, +9223372036854775808 does not.
        const uint64_t limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
        if (!ok || magnitude > limit)
            return false;
    }
    // Unsigned subtraction wraps by definition, so -1 becomes all ones and the smallest value
    // needs no special case.
    Value = negative ? uint64_t(0) - magnitude : magnitude;
    return true;
}

bool ParseMacroFileLine(const QString& Line, TKeyMacroData& Data)
{
    const QStringList fields = SplitCommaText(Line);
    // A comma after the sixth field makes a seventh, empty one, and the line is refused.
    if (fields.size() != 6)
        return false;
    // All six numbers are parsed before Data is touched, so a malformed line leaves it unchanged.
    std::array<uint64_t, 6> v{};
    for (int i = 0; i < 6; ++i)
        if (fields[i].isEmpty() || !ParseInteger(fields[i], v[size_t(i)]))
            return false;
    // Excess high bits are dropped without failing: 65601 as CharCode becomes 65, and 256 as Shift
    // becomes 0.
    Data.Msg = uint32_t(v[0]);
    Data.CharCode = uint16_t(v[1]);
    // Signed and unsigned spellings meet here: -1071775743 and 3223191553 give the same KeyData.
    Data.KeyData = int32_t(uint32_t(v[2]));
    Data.Shift = uint8_t(v[3]);
    Data.Ctrl = uint8_t(v[4]);
    Data.Alt = uint8_t(v[5]);
    return true;
}
