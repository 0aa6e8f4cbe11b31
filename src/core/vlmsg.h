#pragma once

#include <QEvent>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QFontMetrics;
class QWidget;

// Every message of the program goes through MsgBox, so that each box carries the application
// title as caption and pending events run first. Interface thread only.

/// The caption of every message box.
inline const QString C_APP_TITLE = QStringLiteral("Velmora for MySQL");

// The application messages, as custom event types. Sent synchronously with sendEvent.
/// The set of open connections changed: every window runs DBChange.
constexpr QEvent::Type WM_DBCHANGE = QEvent::Type(QEvent::User + 1);
/// Re-read the window's data: the window runs Reload.
constexpr QEvent::Type WM_RELOAD = QEvent::Type(QEvent::User + 2);
/// The SQL editor asks its owner for code completion.
constexpr QEvent::Type WM_CODEASSIST = QEvent::Type(QEvent::User + 3);

// Message-box flags, as the classic 16-bit flag word spells them.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_CANCELTRYCONTINUE = 0x6;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONHAND = MB_ICONERROR;
constexpr unsigned MB_ICONSTOP = MB_ICONERROR;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr unsigned MB_DEFBUTTON1 = 0x000;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;
constexpr unsigned MB_DEFBUTTON4 = 0x300;

// Button identifiers returned by the boxes.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
/// MsgBoxWithChecks: the dialog ended with a result outside IDOK..IDNO.
constexpr int IDCLOSE = 8;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

/// A check box of MsgBoxWithChecks or InputDialog: Value gives its first state and receives
/// its last. Value must not be null.
struct TvlCheckItem {
    QString Caption;
    bool* Value = nullptr;
};
using TvlCheckList = QList<TvlCheckItem>;

/// Runs pending events, then shows Text modally with C_APP_TITLE as caption. Flags choose the
/// icon (MB_ICON*), the buttons (low four bits) and the default button (MB_DEFBUTTONn).
/// Returns the id of the pressed button. Esc and the close box answer Cancel when the box has
/// one, OK when OK is its only button, and are refused otherwise.
int MsgBox(const QString& Text, unsigned Flags);
/// Formats Fmt with Args (%s, %d, %u, %x, %f, %g, %% with optional flags "-0", width and
/// precision; a missing argument gives an empty text), then MsgBox.
int MsgBoxFmt(const QString& Fmt, const QVariantList& Args, unsigned Flags);
/// The format of MsgBoxFmt on its own.
QString FormatText(const QString& Fmt, const QVariantList& Args);

/// Message dialog with one check box per entry of Checks below the text. Icon by Flags (no icon
/// bit gives information), buttons by the low bits with the later rule winning (OK; 0x1 OK and
/// Cancel; 0x2 Abort, Retry and Ignore; exactly 3 Yes, No and Cancel; 0x4 Yes and No; 0x5 Retry
/// and Cancel), MB_DEFBUTTONn as default button. Captions rename the buttons in their order of
/// creation (Yes, No, OK, Cancel, Abort, Retry, Ignore). The check states are written back
/// whatever ends the dialog. Returns the button id, or IDCLOSE for any other result.
int MsgBoxWithChecks(const QString& Text, unsigned Flags, const TvlCheckList& Checks,
                     const QStringList& Captions = {});

/// One-line input dialog. Numeric: digits and one "." only, at most 9 characters, a leading
/// "-" when AllowMinus. On OK, Value and the check states are written back and the result is
/// true; otherwise nothing changes.
bool InputDialog(const QString& Caption, const QString& Prompt, QString& Value,
                 const TvlCheckList& Checks, bool Numeric = false, bool AllowMinus = false);

/// The window that asks a question now, which a message box or a child window opened at this
/// moment stands above (transient for it): the active modal window, else the active window
/// when it stays on top of others, else the main window. Skip is never returned (a window
/// looking for its own owner). Null without any of them.
QWidget* AskingWindow(const QWidget* Skip = nullptr);

/// (average width of "A".."Z" "a".."z", text height) of a font: the dialog units.
QPoint AverageCharWidth(const QFontMetrics& Metrics);

/// Keeps a restored position (Top, Left) when it lies on the desktop (all screens), else
/// centres Form: the main window on the desktop, any other window on the main window.
/// (-1, -1) always centres.
void PlaceFormOnDesktop(QWidget* Form, int Top, int Left);

/// Moves Form's window, and makes it smaller when it is larger, so that its whole frame lies in
/// the free area of its screen. Before the window manager has framed the window, the frame is
/// taken to be a title bar of the style's height.
void KeepFrameOnScreen(QWidget* Form);

/// Sizes Form from Width and Height under Key of the settings store, then places it at Left and
/// Top by PlaceFormOnDesktop. False, with Form untouched, when the key does not exist.
bool RestoreFormBounds(QWidget* Form, const QString& Key);

/// Writes Form's Left, Top, Width and Height under Key of the settings store.
void SaveFormBounds(QWidget* Form, const QString& Key);

/// Runs the focused control's exit handling, so that an in-place editor or a validating
/// edit stores its value.
void DoExitActiveControl();

/// True when Esc was pressed in the active window since the event loop last waited for input.
/// Runs pending events first: the key still reaches its control. Long loops on the interface
/// thread call it between steps and stop when it is true. False when no window is active.
bool EscapePressed();

/// Applies the display options to a freshly created control: registered appliers first (in
/// the order of registration; the first that takes the control ends the search), then plain
/// multi-line edits (the editor font) and plain table widgets (the data font, fixed pitch).
void ApplyControlOptions(QWidget* Control);
/// An applier returns true when it took the control. Registered once, at start-up, by the
/// subsystems whose controls need more than the plain rules.
using TControlOptionApplier = std::function<bool(QWidget*)>;
void RegisterControlOptionApplier(TControlOptionApplier Applier);

/// Keeps the digits and the rightmost "." of Text; with AllowMinus and a "-" anywhere in Text,
/// the result starts with "-".
QString FilterNumber(const QString& Text, bool AllowMinus);

/// The installed family for a stored font name: the Japanese system fonts of the settings
/// map to Noto Sans CJK JP (Mono for fixed pitch); other names stay.
QString MapFontFamily(const QString& Name);
/// A font of a stored name and point size; FixedPitch asks for a fixed-pitch face.
QFont StoredFont(const QString& Name, int PointSize, bool FixedPitch);
