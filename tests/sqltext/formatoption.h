#pragma once

#include "sqltext/vlformat.h"

/// The settings the format tests start from: an indent of four, keywords in upper case, names
/// left as written, every other choice at its default.
inline TFormatOption TestFormatOption()
{
    TFormatOption o;
    o.Indent = 4;
    o.ReserveTrans = 0;
    o.ItemTrans = 2;
    return o;
}
