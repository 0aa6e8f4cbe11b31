#include "db/rowstore.h"

#include <cstring>

namespace db {

static inline size_t varintSize(quint64 v)
{
    size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

static inline char* writeVarint(char* p, quint64 v)
{
    while (v >= 0x80) {
        *p++ = char((v & 0x7F) | 0x80);
        v >>= 7;
    }
    *p++ = char(v);
    return p;
}

static inline const char* readVarint(const char* p, quint64* v)
{
    quint64 result = 0;
    int shift = 0;
    unsigned char b;
    do {
        b = static_cast<unsigned char>(*p++);
        result |= quint64(b & 0x7F) << shift;
        shift += 7;
    } while (b & 0x80);
    *v = result;
    return p;
}

RowStore::RowStore(int columnCount) : m_columnCount(columnCount) {}
RowStore::RowStore(RowStore&&) noexcept = default;
RowStore& RowStore::operator=(RowStore&&) noexcept = default;
RowStore::~RowStore() = default;

void RowStore::reset(int columnCount)
{
    m_columnCount = columnCount;
    m_blocks.clear();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_nextId = 0;
    m_cacheRow = -1;
}

char* RowStore::reserve(size_t bytes, RowRef* ref)
{
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < bytes) {
        Block block;
        block.capacity = quint32(std::max<size_t>(bytes, kBlockSize));
        block.data.reset(new char[block.capacity]);
        m_blocks.push_back(std::move(block));
    }
    Block& b = m_blocks.back();
    ref->block = quint32(m_blocks.size() - 1);
    ref->offset = b.used;
    b.used += quint32(bytes);
    return b.data.get() + ref->offset;
}

void RowStore::appendRow(const char* const* cells, const unsigned long* lengths)
{
    size_t bytes = 0;
    for (int c = 0; c < m_columnCount; ++c)
        bytes += cells[c] ? varintSize(quint64(lengths[c]) + 1) + lengths[c] : 1;
    RowRef ref;
    char* p = reserve(bytes, &ref);
    for (int c = 0; c < m_columnCount; ++c) {
        if (!cells[c]) {
            *p++ = 0;
            continue;
        }
        p = writeVarint(p, quint64(lengths[c]) + 1);
        if (lengths[c]) {
            std::memcpy(p, cells[c], lengths[c]);
            p += lengths[c];
        }
    }
    ref.id = m_nextId++;
    m_rows.push_back(ref);
}

RowStore::RowRef RowStore::writeRow(const RowValues& values)
{
    size_t bytes = 0;
    for (int c = 0; c < m_columnCount; ++c) {
        const bool has = size_t(c) < values.size() && values[size_t(c)];
        bytes += has ? varintSize(quint64(values[size_t(c)]->size()) + 1) + size_t(values[size_t(c)]->size()) : 1;
    }
    RowRef ref;
    char* p = reserve(bytes, &ref);
    for (int c = 0; c < m_columnCount; ++c) {
        const bool has = size_t(c) < values.size() && values[size_t(c)];
        if (!has) {
            *p++ = 0;
            continue;
        }
        const QByteArray& v = *values[size_t(c)];
        p = writeVarint(p, quint64(v.size()) + 1);
        if (!v.isEmpty()) {
            std::memcpy(p, v.constData(), size_t(v.size()));
            p += v.size();
        }
    }
    return ref;
}

quint32 RowStore::insertRow(qsizetype position, const RowValues& values)
{
    RowRef ref = writeRow(values);
    ref.id = m_nextId++;
    m_rows.insert(m_rows.begin() + position, ref);
    m_cacheRow = -1;
    return ref.id;
}

void RowStore::setRow(qsizetype row, const RowValues& values)
{
    // The old bytes stay unused in their block; edits are few next to fetched rows.
    RowRef ref = writeRow(values);
    ref.id = m_rows[size_t(row)].id;
    m_rows[size_t(row)] = ref;
    m_cacheRow = -1;
}

void RowStore::removeRow(qsizetype row)
{
    m_rows.erase(m_rows.begin() + row);
    m_cacheRow = -1;
}

RowStore::Cell RowStore::cell(qsizetype row, int column) const
{
    const char* p;
    int c;
    if (row == m_cacheRow && column >= m_cacheColumn) {
        p = m_cachePos;
        c = m_cacheColumn;
    } else {
        const RowRef& ref = m_rows[size_t(row)];
        p = m_blocks[ref.block].data.get() + ref.offset;
        c = 0;
    }
    quint64 v;
    for (; c < column; ++c) {
        p = readVarint(p, &v);
        if (v)
            p += v - 1;
    }
    const char* start = readVarint(p, &v);
    m_cacheRow = row;
    m_cacheColumn = column + 1;
    m_cachePos = v ? start + (v - 1) : start;
    if (!v)
        return Cell{};
    return Cell{start, qsizetype(v - 1)};
}

RowValues RowStore::rowValues(qsizetype row) const
{
    RowValues values(static_cast<size_t>(m_columnCount));
    for (int c = 0; c < m_columnCount; ++c) {
        const Cell cl = cell(row, c);
        if (!cl.isNull())
            values[size_t(c)] = QByteArray(cl.data, cl.size);
    }
    return values;
}

qsizetype RowStore::findRowId(quint32 id) const
{
    if (id < m_rows.size() && m_rows[id].id == id)
        return qsizetype(id);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id == id)
            return qsizetype(i);
    }
    return -1;
}

qsizetype RowStore::memoryBytes() const
{
    qsizetype bytes = qsizetype(m_rows.capacity() * sizeof(RowRef));
    for (const Block& b : m_blocks)
        bytes += b.capacity;
    return bytes;
}

}  // namespace db
