#include "db/rowstore.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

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

// A result that has outgrown its first block takes its further blocks as 2 MiB huge pages where
// the system gives them (one fault and one page-table entry per block instead of 512, which on a
// virtual machine also spares the host's mapping of each small page), and maps each block's pages
// in one call instead of one page fault per 4 KiB as the rows are written. The first block stays
// small and lazily mapped, so the many small results of the object list and the tree do not each
// take a whole block.
static char* largeBlock(size_t size)
{
    void* p = nullptr;
    if (posix_memalign(&p, RowStore::kLargeBlockSize, size) != 0)
        throw std::bad_alloc();
    char* data = static_cast<char*>(p);
#ifdef MADV_HUGEPAGE
    madvise(data, size, MADV_HUGEPAGE);  // hints: failure is harmless
#endif
#ifdef MADV_POPULATE_WRITE
    madvise(data, size, MADV_POPULATE_WRITE);
#endif
    return data;
}

void RowStore::FreeBlock::operator()(char* p) const
{
    std::free(p);
}

RowStore::RowStore(int columnCount) : m_columnCount(columnCount) {}
RowStore::RowStore(RowStore&&) noexcept = default;
RowStore& RowStore::operator=(RowStore&&) noexcept = default;
RowStore::~RowStore() = default;

void RowStore::reset(int columnCount)
{
    m_columnCount = columnCount;
    m_blocks.clear();
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_tree.clear();
    m_tree.shrink_to_fit();
    m_insertedRows.clear();
    m_rowCount = 0;
    m_nextId = 0;
    m_placeChunk = -1;
    m_cacheRow = -1;
}

char* RowStore::reserve(size_t bytes, RowRef* ref)
{
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < bytes) {
        Block block;
        if (m_blocks.empty()) {
            block.capacity = quint32(std::max<size_t>(bytes, kBlockSize));
            block.data.reset(static_cast<char*>(std::malloc(block.capacity)));
            if (!block.data)
                throw std::bad_alloc();
        } else {
            // Whole huge pages: a row longer than one gets as many as it needs.
            block.capacity = quint32((std::max<size_t>(bytes, kLargeBlockSize) + kLargeBlockSize - 1) / kLargeBlockSize
                                     * kLargeBlockSize);
            block.data.reset(largeBlock(block.capacity));
        }
        m_blocks.push_back(std::move(block));
    }
    Block& b = m_blocks.back();
    ref->block = quint32(m_blocks.size() - 1);
    ref->offset = b.used;
    b.used += quint32(bytes);
    return b.data.get() + ref->offset;
}

const char* RowStore::rowData(const RowRef& ref) const
{
    return m_blocks[ref.block & ~kInserted].data.get() + ref.offset;
}

// --- row index --------------------------------------------------------------------------------

void RowStore::treeAdd(qsizetype chunk, qsizetype delta)
{
    for (size_t i = size_t(chunk) + 1; i <= m_tree.size(); i += i & (~i + 1))
        m_tree[i - 1] += delta;
}

qsizetype RowStore::rowsBefore(qsizetype chunk) const
{
    qsizetype sum = 0;
    for (size_t i = size_t(chunk); i > 0; i -= i & (~i + 1))
        sum += m_tree[i - 1];
    return sum;
}

// After chunks were added or removed at `from` or later: renumbers them and rebuilds the tree.
void RowStore::chunksChanged(qsizetype from)
{
    for (size_t c = size_t(from); c < m_chunks.size(); ++c)
        m_chunks[c]->index = qsizetype(c);
    m_tree.assign(m_chunks.size(), 0);
    for (size_t i = 1; i <= m_tree.size(); ++i) {
        m_tree[i - 1] += qsizetype(m_chunks[i - 1]->rows.size());
        const size_t parent = i + (i & (~i + 1));
        if (parent <= m_tree.size())
            m_tree[parent - 1] += m_tree[i - 1];
    }
    m_placeChunk = -1;
}

RowStore::Chunk& RowStore::newChunk(qsizetype at)
{
    auto chunk = std::make_unique<Chunk>();
    chunk->rows.reserve(size_t(kChunkRows));
    Chunk& c = *chunk;
    if (size_t(at) == m_chunks.size()) {
        // At the end (the fetch path): the tree grows by one node, no rebuild.
        c.index = at;
        m_chunks.push_back(std::move(chunk));
        const size_t i = m_chunks.size();
        m_tree.push_back(m_rowCount - rowsBefore(qsizetype(i - (i & (~i + 1)))));
    } else {
        m_chunks.insert(m_chunks.begin() + at, std::move(chunk));
        chunksChanged(at);
    }
    return c;
}

void RowStore::dropChunk(qsizetype at)
{
    m_chunks.erase(m_chunks.begin() + at);
    chunksChanged(at);
}

void RowStore::splitChunk(qsizetype at)
{
    Chunk& full = *m_chunks[size_t(at)];
    Chunk& upper = newChunk(at + 1);
    const auto half = full.rows.begin() + qsizetype(full.rows.size() / 2);
    upper.rows.assign(half, full.rows.end());
    full.rows.erase(half, full.rows.end());
    for (const RowRef& r : upper.rows) {
        if (r.block & kInserted)
            m_insertedRows[r.id] = &upper;
    }
    chunksChanged(at);
}

RowStore::Place RowStore::locate(qsizetype row) const
{
    if (m_placeChunk >= 0 && row >= m_placeStart
        && row - m_placeStart < qsizetype(m_chunks[size_t(m_placeChunk)]->rows.size()))
        return {m_placeChunk, row - m_placeStart};
    // Descends the tree to the chunk whose rows cover `row`.
    size_t node = 0;
    qsizetype rest = row;
    size_t step = 1;
    while (step * 2 <= m_tree.size())
        step *= 2;
    for (; step; step /= 2) {
        if (node + step <= m_tree.size() && m_tree[node + step - 1] <= rest) {
            node += step;
            rest -= m_tree[node - 1];
        }
    }
    m_placeChunk = qsizetype(node);
    m_placeStart = row - rest;
    return {qsizetype(node), rest};
}

const RowStore::RowRef& RowStore::rowRef(qsizetype row) const
{
    const Place p = locate(row);
    return m_chunks[size_t(p.chunk)]->rows[size_t(p.offset)];
}

quint32 RowStore::rowId(qsizetype row) const
{
    return rowRef(row).id;
}

// --- changes ----------------------------------------------------------------------------------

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
    if (m_chunks.empty() || qsizetype(m_chunks.back()->rows.size()) >= kChunkRows)
        newChunk(qsizetype(m_chunks.size()));
    m_chunks.back()->rows.push_back(ref);
    ++m_rowCount;
    treeAdd(qsizetype(m_chunks.size()) - 1, 1);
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
    ref.block |= kInserted;
    ref.id = m_nextId++;
    Place place;
    if (position == m_rowCount) {
        if (m_chunks.empty() || qsizetype(m_chunks.back()->rows.size()) >= kChunkRows)
            newChunk(qsizetype(m_chunks.size()));
        place = {qsizetype(m_chunks.size()) - 1, qsizetype(m_chunks.back()->rows.size())};
    } else {
        place = locate(position);
        if (qsizetype(m_chunks[size_t(place.chunk)]->rows.size()) >= kChunkRows) {
            splitChunk(place.chunk);
            place = locate(position);
        }
    }
    Chunk& chunk = *m_chunks[size_t(place.chunk)];
    chunk.rows.insert(chunk.rows.begin() + place.offset, ref);
    m_insertedRows[ref.id] = &chunk;
    ++m_rowCount;
    treeAdd(place.chunk, 1);
    m_placeChunk = -1;
    m_cacheRow = -1;
    return ref.id;
}

void RowStore::setRow(qsizetype row, const RowValues& values)
{
    // The old bytes stay unused in their block; edits are few next to fetched rows.
    const Place place = locate(row);
    RowRef& old = m_chunks[size_t(place.chunk)]->rows[size_t(place.offset)];
    RowRef ref = writeRow(values);
    ref.block |= old.block & kInserted;
    ref.id = old.id;
    old = ref;
    m_cacheRow = -1;
}

void RowStore::removeRow(qsizetype row)
{
    const Place place = locate(row);
    Chunk& chunk = *m_chunks[size_t(place.chunk)];
    const auto it = chunk.rows.begin() + place.offset;
    if (it->block & kInserted)
        m_insertedRows.erase(it->id);
    chunk.rows.erase(it);
    --m_rowCount;
    if (chunk.rows.empty())
        dropChunk(place.chunk);
    else
        treeAdd(place.chunk, -1);
    m_placeChunk = -1;
    m_cacheRow = -1;
}

// --- reading ----------------------------------------------------------------------------------

RowStore::Cell RowStore::cell(qsizetype row, int column) const
{
    const char* p;
    int c;
    if (row == m_cacheRow && column >= m_cacheColumn) {
        p = m_cachePos;
        c = m_cacheColumn;
    } else {
        p = rowData(rowRef(row));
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

// Rows read in keep the order of their rising ids whatever was inserted or removed between
// them, so the chunk that may hold one is found by bisection on the read rows' ids.
qsizetype RowStore::findReadRow(quint32 id) const
{
    // The last read id of a chunk, or false when it holds inserted rows only.
    const auto lastReadId = [this](size_t c, quint32* last) {
        const std::vector<RowRef>& rows = m_chunks[c]->rows;
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            if (!(it->block & kInserted)) {
                *last = it->id;
                return true;
            }
        }
        return false;
    };
    // The first chunk whose last read id is at least `id`.
    size_t lo = 0, hi = m_chunks.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        size_t probe = mid;
        quint32 last = 0;
        while (probe < hi && !lastReadId(probe, &last))
            ++probe;
        if (probe == hi)
            hi = mid;
        else if (last < id)
            lo = probe + 1;
        else
            hi = probe;
    }
    quint32 last = 0;
    while (lo < m_chunks.size() && !lastReadId(lo, &last))
        ++lo;
    if (lo == m_chunks.size())
        return -1;
    const std::vector<RowRef>& rows = m_chunks[lo]->rows;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].id == id && !(rows[i].block & kInserted))
            return rowsBefore(qsizetype(lo)) + qsizetype(i);
    }
    return -1;
}

qsizetype RowStore::findRowId(quint32 id) const
{
    if (id >= m_nextId)
        return -1;
    // Nothing removed or inserted before it: the id is still its position.
    if (qsizetype(id) < m_rowCount && rowId(qsizetype(id)) == id)
        return qsizetype(id);
    const auto inserted = m_insertedRows.find(id);
    if (inserted == m_insertedRows.end())
        return findReadRow(id);
    const Chunk& chunk = *inserted->second;
    for (size_t i = 0; i < chunk.rows.size(); ++i) {
        if (chunk.rows[i].id == id)
            return rowsBefore(chunk.index) + qsizetype(i);
    }
    return -1;
}

qsizetype RowStore::memoryBytes() const
{
    qsizetype bytes = qsizetype(m_chunks.capacity() * sizeof(void*) + m_tree.capacity() * sizeof(qsizetype));
    for (const auto& chunk : m_chunks)
        bytes += qsizetype(sizeof(Chunk) + chunk->rows.capacity() * sizeof(RowRef));
    // A node of the map of inserted rows: key, value, hash link and the allocation's header.
    bytes += qsizetype(m_insertedRows.size() * 32 + m_insertedRows.bucket_count() * sizeof(void*));
    for (const Block& b : m_blocks)
        bytes += b.capacity;
    return bytes;
}

}  // namespace db
