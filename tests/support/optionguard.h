#pragma once

#include "core/editorsettings.h"
#include "core/vldatetime.h"
#include "core/vloption.h"

// Header only: the test support library sits below the program's layers, and only tests that
// link the core layer include this.
namespace testsupport {

/// Saves every global option record LoadOptions fills and puts it back on destruction, so that
/// a test may change any option without the next test seeing it.
class OptionGuard {
public:
    OptionGuard() = default;
    ~OptionGuard()
    {
        G_Option = m_option;
        G_PrintOption = m_print;
        G_ScriptOption = m_script;
        G_ExpOption = m_exp;
        G_ImpOption = m_imp;
        G_ExpdpOption = m_expdp;
        G_ImpdpOption = m_impdp;
        G_LoadOption = m_load;
        G_StatsOption = m_stats;
        G_TrcOption = m_trc;
        G_CompOption = m_comp;
        G_FormatOption = m_format;
        G_DBTestOption = m_dbTest;
        G_dtLastAutoSave = m_lastAutoSave;
        G_slLockAlertPath = m_lockAlertPath;
        G_slReserveWord = m_reserveWord;
        G_EditorProp = m_editor;
        G_CodeAssistOption = m_codeAssist;
        G_DateTimeFormats = m_dateTime;
    }
    OptionGuard(const OptionGuard&) = delete;
    OptionGuard& operator=(const OptionGuard&) = delete;

private:
    TvlOption m_option = G_Option;
    TDateTimeFormats m_dateTime = G_DateTimeFormats;
    TvlPrintOption m_print = G_PrintOption;
    TScriptOption m_script = G_ScriptOption;
    TExpOption m_exp = G_ExpOption;
    TImpOption m_imp = G_ImpOption;
    TExpdpOption m_expdp = G_ExpdpOption;
    TImpdpOption m_impdp = G_ImpdpOption;
    TLoadOption m_load = G_LoadOption;
    TStatsOption m_stats = G_StatsOption;
    TTrcOption m_trc = G_TrcOption;
    TCompOption m_comp = G_CompOption;
    TFormatOption m_format = G_FormatOption;
    TDBTestOption m_dbTest = G_DBTestOption;
    QDateTime m_lastAutoSave = G_dtLastAutoSave;
    QStringList m_lockAlertPath = G_slLockAlertPath;
    QStringList m_reserveWord = G_slReserveWord;
    TvlMemoProp m_editor = G_EditorProp;
    TCodeAssistOption m_codeAssist = G_CodeAssistOption;
};

}  // namespace testsupport
