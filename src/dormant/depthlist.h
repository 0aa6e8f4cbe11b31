#pragma once

#include <QString>

#include <vector>

/// One frame of the debugger's call stack.
struct TDepthItem {
    int FNameSpace = 0;
    QString FSchema;
    QString FObjectName;
};

/// The call stack as the debugger knows it: entry i stands for stack depth i + 1. An index
/// outside 0..Count-1 raises EListError with the index.
class TDepthList {
public:
    int Add(int ANameSpace, const QString& ASchema, const QString& AObjectName);
    void Insert(int Index, int ANameSpace, const QString& ASchema, const QString& AObjectName);
    void Delete(int Index);
    /// Releases every item: count and capacity 0.
    void Clear();

    int Count() const { return FCount; }
    int Capacity() const { return int(FItems.size()); }
    /// Never below Count.
    void SetCapacity(int Value);

    int GetNameSpace(int Index) const;
    void SetNameSpace(int Index, int Value);
    QString GetSchema(int Index) const;
    void SetSchema(int Index, const QString& Value);
    QString GetObjectName(int Index) const;
    void SetObjectName(int Index, const QString& Value);

private:
    void Grow();
    void Check(int Index) const;

    std::vector<TDepthItem> FItems;  // size() is the capacity
    int FCount = 0;
};
