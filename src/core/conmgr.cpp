#include "core/conmgr.h"

#include <stdexcept>

TvlConectionMgr* G_ConectionMgr = nullptr;

int TvlConectionMgr::L_fncNewSessionHandle()
{
    static int s_last = 0;
    return ++s_last;
}

int TvlConectionMgr::L_fncAddConnection(const QString& i_sSchema, const QString& i_sDatabase,
                                        TColor i_wColor, int i_nSessionID)
{
    if (i_sSchema.isEmpty())
        throw std::invalid_argument("Schema name [i_sSchema]");
    if (i_sDatabase.isEmpty())
        throw std::invalid_argument("Database name [i_sDatabase]");
    if (!L_wConnectionDictionary.contains(i_nSessionID))
        L_wConnectionDictionary.insert(i_nSessionID,
                                       {i_wColor, L_fncGetInvertColor(i_wColor), i_sSchema,
                                        i_sDatabase, i_nSessionID});
    return i_nSessionID;
}

void TvlConectionMgr::L_prcRemoveConnection(int SessionID)
{
    L_wConnectionDictionary.remove(SessionID);
}

TColor TvlConectionMgr::L_fncGetBackgroundColor(int SessionID) const
{
    const auto it = L_wConnectionDictionary.constFind(SessionID);
    return it == L_wConnectionDictionary.constEnd() ? clBtnFace : it->BackgroundColor;
}

TColor TvlConectionMgr::L_fncGetForegroundColor(int SessionID) const
{
    const auto it = L_wConnectionDictionary.constFind(SessionID);
    return it == L_wConnectionDictionary.constEnd() ? clBtnText : it->ForegroundColor;
}

TColor TvlConectionMgr::L_fncGetInvertColor(TColor Color)
{
    const TColor rgb = ColorToRGB(Color);
    TColor r = 0;
    for (int shift = 0; shift < 24; shift += 8)
        r |= ((((rgb >> shift) & 0xFF) - 0x60) & 0xFF) << shift;
    return r;
}

void TvlConectionMgr::L_prcAddHandle(int FormID, int SessionID)
{
    if (!L_wWindowDictionary.contains(FormID))
        L_wWindowDictionary.insert(FormID, {FormID, SessionID});
}

void TvlConectionMgr::L_prcRemoveHandle(int FormID)
{
    L_wWindowDictionary.remove(FormID);
}

int TvlConectionMgr::L_fncGetSessionID(int FormID) const
{
    const auto it = L_wWindowDictionary.constFind(FormID);
    return it == L_wWindowDictionary.constEnd() ? 0 : it->SessionId;
}

void TvlConectionMgr::ChangeSessionID(int FormID, int SessionID)
{
    L_wWindowDictionary.insert(FormID, {FormID, SessionID});
}
