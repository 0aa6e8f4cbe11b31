/*
 * Stores the call stack in a vector whose size is the capacity, while FCount says how many leading
 * slots are in use. Add goes through Insert, which grows the vector when it is full; the accessors
 * check their index against FCount, not against the vector's size.
 */
#include "dormant/depthlist.h"

#include "ui/vlchklst.h"

#include <algorithm>

int TDepthList::Add(int ANameSpace, const QString& ASchema, const QString& AObjectName)
{
    const int index = FCount;
    Insert(index, ANameSpace, ASchema, AObjectName);
    return index;
}

void TDepthList::Insert(int Index, int ANameSpace, const QString& ASchema, const QString& AObjectName)
{
    if (Index < 0 || Index > FCount)
        throw EListError(Index);
    // Must come before the shift, which writes to slot FCount.
    if (FCount == Capacity())
        Grow();
    std::move_backward(FItems.begin() + Index, FItems.begin() + FCount, FItems.begin() + FCount + 1);
    FItems[size_t(Index)] = TDepthItem{ANameSpace, ASchema, AObjectName};
    ++FCount;
}

void TDepthList::Delete(int Index)
{
    Check(Index);
    std::move(FItems.begin() + Index + 1, FItems.begin() + FCount, FItems.begin() + Index);
    --FCount;
    // Blanks the vacated slot so that it does not hold on to its strings.
    FItems[size_t(FCount)] = TDepthItem{};
}

void TDepthList::Clear()
{
    FItems.clear();
    FItems.shrink_to_fit();
    FCount = 0;
}

void TDepthList::SetCapacity(int Value)
{
    FItems.resize(size_t(std::max(Value, FCount)));
}

void TDepthList::Grow()
{
    const int capacity = Capacity();
    // Starting from 0 the capacity runs 4, 8, 12, 28, 44, 60, 76, 95: small steps first, then a
    // quarter more.
    const int delta = capacity > 64 ? capacity / 4 : capacity > 8 ? 16 : 4;
    SetCapacity(capacity + delta);
}

void TDepthList::Check(int Index) const
{
    if (Index < 0 || Index >= FCount)
        throw EListError(Index);
}

int TDepthList::GetNameSpace(int Index) const
{
    Check(Index);
    return FItems[size_t(Index)].FNameSpace;
}

void TDepthList::SetNameSpace(int Index, int Value)
{
    Check(Index);
    FItems[size_t(Index)].FNameSpace = Value;
}

QString TDepthList::GetSchema(int Index) const
{
    Check(Index);
    return FItems[size_t(Index)].FSchema;
}

void TDepthList::SetSchema(int Index, const QString& Value)
{
    Check(Index);
    FItems[size_t(Index)].FSchema = Value;
}

QString TDepthList::GetObjectName(int Index) const
{
    Check(Index);
    return FItems[size_t(Index)].FObjectName;
}

void TDepthList::SetObjectName(int Index, const QString& Value)
{
    Check(Index);
    FItems[size_t(Index)].FObjectName = Value;
}
