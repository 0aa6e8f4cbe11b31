#pragma once

#include <QString>
#include <Qt>

#include <cstdint>
#include <memory>
#include <vector>

class TvlMemo;

// The message numbers a key-macro file holds: they are the ones of the Windows program whose
// files these are, so files move between installations.
constexpr uint32_t CN_KEYDOWN = 0xBD00;   // 48384: a key went down
constexpr uint32_t CN_CHAR = 0xBD02;      // 48386: the character of a key
constexpr uint32_t WM_IME_CHAR = 0x0286;  // 646: a character from the input method

/// One recorded key message. Shift, Ctrl and Alt are key-state bytes: bit 7 set while the key
/// is down, bit 0 the toggle bit.
struct TKeyMacroData {
    uint32_t Msg = 0;
    uint16_t CharCode = 0;   // the virtual-key code of a key-down, the UTF-16 unit of a character
    int32_t KeyData = 0;     // repeat count, scan code in bits 16-23, extended-key bit 24
    uint8_t Shift = 0;
    uint8_t Ctrl = 0;
    uint8_t Alt = 0;
    bool operator==(const TKeyMacroData&) const = default;
};
using PKeyMacroData = TKeyMacroData*;

enum TvlMacroStatus { msNone = 0, msRecording = 1, msWaiting = 2, msRunning = 3 };

/// The one key-macro list of the program: every editor records into it and replays from it.
/// Records are owned by the list and stay where they are until Clear. Interface thread only.
class TvlMacroList {
public:
    TvlMacroList() = default;
    TvlMacroList(const TvlMacroList&) = delete;
    TvlMacroList& operator=(const TvlMacroList&) = delete;
    virtual ~TvlMacroList() = default;

    /// Records a message with the modifiers held at that moment; returns the new record.
    virtual PKeyMacroData Add(uint32_t Msg, uint32_t WParam, int64_t LParam, Qt::KeyboardModifiers Modifiers);
    /// Appends a copy of Data (file loading).
    PKeyMacroData Add(const TKeyMacroData& Data);
    virtual void Clear();

    int Count() const { return int(FItems.size()); }
    const TKeyMacroData& operator[](int Index) const { return *FItems[size_t(Index)]; }
    TvlMacroStatus Status() const { return FStatus; }

private:
    friend class TvlMemo;
    std::vector<std::unique_ptr<TKeyMacroData>> FItems;
    TvlMacroStatus FStatus = msNone;
    TvlMemo* FRunner = nullptr;   // the editor replaying, while msRunning
};

/// The virtual-key code, scan code and extended-key flag of a Qt key (US layout for the
/// punctuation keys; a shifted symbol maps to the key that types it). Unknown keys give 0.
struct TVirtualKey {
    uint16_t VK = 0;
    uint8_t Scan = 0;
    bool Extended = false;
};
TVirtualKey VirtualKeyOfQtKey(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);
/// The Qt key of a virtual-key code (the unshifted key); 0 for an unknown code. A key of the
/// keypad adds Qt::KeypadModifier to Modifiers when given.
int QtKeyOfVirtualKey(uint16_t VK, Qt::KeyboardModifiers* Modifiers = nullptr);
/// The message parameter of a key message: repeat count 1, the scan code, the extended-key bit
/// and the Alt context bit.
int32_t KeyDataOf(const TVirtualKey& Key, bool AltDown);

/// One line of a key-macro file, without its line end: «"48384","65","1966081","0","0","0"».
QString MacroFileLine(const TKeyMacroData& Data);
/// Reads a line by the file's rules (six fields, separated by commas or blanks, each perhaps
/// in double quotes; integers of at most 64 bits with an optional sign, "$" or "0x" for hex;
/// each cut to its field's width). False for a malformed line.
bool ParseMacroFileLine(const QString& Line, TKeyMacroData& Data);
