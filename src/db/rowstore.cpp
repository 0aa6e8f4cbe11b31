#include "db/rowstore.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

#include <sys/mman.h>
#include <unistd.h>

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
// take a whole block. The blocks are mappings of their own, aligned by trimming a larger one:
// the heap's aligned allocation writes its headers on pages outside the block, two more page
// faults per block.
static char* largeBlock(size_t size)
{
    const size_t align = RowStore::kLargeBlockSize;
    void* mapped = mmap(nullptr, size + align, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + align - 1) & ~uintptr_t(align - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const size_t tail = start + size + align - (aligned + size))
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    char* data = reinterpret_cast<char*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(data, size, MADV_HUGEPAGE);  // hints: failure is harmless
#endif
#ifdef MADV_POPULATE_WRITE
    madvise(data, size, MADV_POPULATE_WRITE);
#endif
    return data;
}

// Maps the whole pages of [from, to) now, in one call (a hint: failure is harmless).
static void mapAhead(char* from, char* to)
{
#ifdef MADV_POPULATE_WRITE
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t start = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(to) & ~(page - 1);
    if (start < end)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)from;
    (void)to;
#endif
}

void RowStore::FreeBlock::operator()(char* p) const
{
    if (mapped)
        munmap(p, mapped);
    else
        std::free(p);
}

// --- packed cells -----------------------------------------------------------------------------
//
// A cell of a number or date column starts with one byte: 0 is NULL, kTextCell is text (its
// length as a variable-length number, then its bytes), and kPackedCell + scale * 9 + n an integer
// of n little-endian bytes (0..8) with `scale` digits after the point (a number) or fraction
// digits (a date and time). Only a text that the integer writes back byte for byte is packed.
// An integer without scale below 2^28 (most of a result's numbers, every date) starts with
// kShortCell + n * 16 + its bits above the n little-endian bytes (0..3) that follow: the byte
// that starts it holds four of its bits, so an id under 2^19 takes three bytes in all where
// its text takes six or more, and a number under 8 (zigzagged below 16) takes that byte alone.

static constexpr unsigned char kTextCell = 1;
static constexpr unsigned char kPackedCell = 0x10;  // up to 0x10 + 18 * 9 + 8 = 0xBA
static constexpr unsigned char kShortCell = 0xC0;
static constexpr unsigned kMaxScale = 18;  // 19 digits, at least one before the point

static inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits [from, to) of s as a number; the caller checked that they are digits.
static inline unsigned digitsValue(const char* s, size_t from, size_t to)
{
    unsigned v = 0;
    for (size_t i = from; i < to; ++i)
        v = v * 10 + unsigned(s[i] - '0');
    return v;
}

// "-?D+(.D+)?" with no leading zero before the point, no "-0", at most 19 digits and below 2^63:
// the magnitude and its sign as one integer (0, -1, 1, -2, ... as 0, 1, 2, 3, ...).
static bool packNumber(const char* s, size_t n, quint64* value, unsigned* scale)
{
    size_t i = s[0] == '-' ? 1 : 0;
    const size_t whole = i;
    quint64 m = 0;
    for (; i < n && isDigit(s[i]); ++i)
        m = m * 10 + quint64(s[i] - '0');
    const size_t wholeDigits = i - whole;
    if (wholeDigits == 0 || (wholeDigits > 1 && s[whole] == '0'))
        return false;
    unsigned sc = 0;
    if (i < n) {
        if (s[i] != '.')
            return false;
        const size_t fraction = ++i;
        for (; i < n && isDigit(s[i]); ++i)
            m = m * 10 + quint64(s[i] - '0');
        sc = unsigned(i - fraction);
        if (sc == 0 || i != n)
            return false;
    }
    if (wholeDigits + sc > 19 || m >= (quint64(1) << 63))  // 19 digits never wrap 64 bits
        return false;
    const bool negative = whole == 1;
    if (negative && m == 0)
        return false;
    *value = negative ? 2 * m - 1 : 2 * m;
    *scale = sc;
    return true;
}

static char* unpackNumber(char* out, quint64 value, unsigned scale)
{
    const bool negative = value & 1;
    quint64 m = negative ? (value + 1) / 2 : value / 2;
    char digits[20];
    unsigned k = 0;
    do {
        digits[k++] = char('0' + m % 10);
        m /= 10;
    } while (m);
    while (k < scale + 1)
        digits[k++] = '0';
    if (negative)
        *out++ = '-';
    while (k > scale)
        *out++ = digits[--k];
    if (scale) {
        *out++ = '.';
        while (k)
            *out++ = digits[--k];
    }
    return out;
}

// "YYYY-MM-DD" with a month up to 15 and a day up to 31 (the zero date included) in 23 bits.
static bool packDate(const char* s, quint64* value)
{
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!isDigit(s[i]))
            return false;
    }
    if (s[4] != '-' || s[7] != '-')
        return false;
    const unsigned month = digitsValue(s, 5, 7), day = digitsValue(s, 8, 10);
    if (month > 15 || day > 31)
        return false;
    *value = quint64(digitsValue(s, 0, 4)) << 9 | month << 5 | day;
    return true;
}

static inline char* writeDigits(char* out, unsigned v, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + v % 10);
        v /= 10;
    }
    return out + width;
}

static char* unpackDate(char* out, quint64 v)
{
    out = writeDigits(out, unsigned(v >> 9), 4);
    *out++ = '-';
    out = writeDigits(out, unsigned(v >> 5) & 15, 2);
    *out++ = '-';
    return writeDigits(out, unsigned(v) & 31, 2);
}

// "YYYY-MM-DD HH:MM:SS" with up to 6 fraction digits: the date, hours up to 31, minutes and
// seconds up to 63 in 40 bits, times ten to the fraction digits, plus the fraction.
static bool packDateTime(const char* s, size_t n, quint64* value, unsigned* scale)
{
    if (n < 19 || n == 20 || n > 26 || s[10] != ' ' || s[13] != ':' || s[16] != ':' || !packDate(s, value))
        return false;
    for (int i : {11, 12, 14, 15, 17, 18}) {
        if (!isDigit(s[i]))
            return false;
    }
    const unsigned hour = digitsValue(s, 11, 13), minute = digitsValue(s, 14, 16), second = digitsValue(s, 17, 19);
    if (hour > 31 || minute > 63 || second > 63)
        return false;
    quint64 v = *value << 17 | hour << 12 | minute << 6 | second;
    if (n > 19) {
        if (s[19] != '.')
            return false;
        for (size_t i = 20; i < n; ++i) {
            if (!isDigit(s[i]))
                return false;
            v = v * 10 + quint64(s[i] - '0');
        }
    }
    *value = v;
    *scale = n > 19 ? unsigned(n - 20) : 0;
    return true;
}

static char* unpackDateTime(char* out, quint64 v, unsigned scale)
{
    quint64 fraction = 0;
    for (unsigned i = 0, p = 1; i < scale; ++i, p *= 10) {
        fraction += (v % 10) * p;
        v /= 10;
    }
    out = unpackDate(out, v >> 17);
    *out++ = ' ';
    out = writeDigits(out, unsigned(v >> 12) & 31, 2);
    *out++ = ':';
    out = writeDigits(out, unsigned(v >> 6) & 63, 2);
    *out++ = ':';
    out = writeDigits(out, unsigned(v) & 63, 2);
    if (scale) {
        *out++ = '.';
        out = writeDigits(out, unsigned(fraction), int(scale));
    }
    return out;
}

// The bytes of a packed cell after its first byte, by that byte.
static constexpr std::array<unsigned char, 256> kPackedBytes = [] {
    std::array<unsigned char, 256> n{};
    for (unsigned h = kPackedCell; h < kShortCell; ++h)
        n[h] = (h - kPackedCell) % 9;
    for (unsigned h = kShortCell; h < 256; ++h)
        n[h] = (h - kShortCell) / 16;
    return n;
}();

// The most bytes a cell of `size` text bytes takes in any form.
static inline size_t cellBound(size_t size)
{
    return 1 + varintSize(size + 1) + size;
}

// The most bytes a cell takes besides its text's (its form's byte and the longest length).
static constexpr size_t kMaxCellHead = 1 + 10;

// The fetch's path for the commonest number, an integer without scale whose zigzagged value is
// below 2^28 (at most nine digits): the same bytes writeCell writes for it, in one pass over its
// digits. Null when the text is anything else (a fraction, a leading zero, "-0", more digits),
// which writeCell then stores as it always does. Writes up to 5 bytes at `p`.
static inline char* writeShortNumber(char* p, const char* s, size_t n)
{
    const bool negative = n > 0 && s[0] == '-';
    const size_t first = negative ? 1 : 0;
    if (n == first || n - first > 9 || (s[first] == '0' && n - first > 1))
        return nullptr;
    quint32 m = 0;
    for (size_t i = first; i < n; ++i) {
        const unsigned d = unsigned(static_cast<unsigned char>(s[i])) - '0';
        if (d > 9)
            return nullptr;
        m = m * 10 + d;
    }
    if (negative && m == 0)
        return nullptr;
    const quint32 v = negative ? 2 * m - 1 : 2 * m;  // nine digits: below 2^31
    if (v >= (quint32(1) << 28))
        return nullptr;
    const unsigned bytes = (unsigned(std::bit_width(v)) + 3) / 8;  // 0..3 after the first byte
    *p = char(kShortCell + bytes * 16 + (v >> (8 * bytes)));
    qToLittleEndian(v, p + 1);
    return p + 1 + bytes;
}

char* RowStore::writeCell(char* p, int column, const char* data, size_t size) const
{
    const CellForm form = m_forms[size_t(column)];
    if (!data) {
        *p++ = 0;
        return p;
    }
    if (form != CellForm::Text) {
        quint64 v = 0;
        unsigned scale = 0;
        const bool packed = size > 0
            && (form == CellForm::Number     ? packNumber(data, size, &v, &scale)
                    : form == CellForm::Date ? size == 10 && packDate(data, &v)
                                             : packDateTime(data, size, &v, &scale));
        if (packed && scale == 0 && v < (quint64(1) << 28)) {
            unsigned n = 0;
            while (v >> (8 * n + 4))
                ++n;
            *p++ = char(kShortCell + n * 16 + (v >> (8 * n)));
            for (unsigned i = 0; i < n; ++i, v >>= 8)
                *p++ = char(v & 0xFF);
            return p;
        }
        if (packed) {
            unsigned n = 0;
            for (quint64 rest = v; rest; rest >>= 8)
                ++n;
            *p++ = char(kPackedCell + scale * 9 + n);
            for (unsigned i = 0; i < n; ++i, v >>= 8)
                *p++ = char(v & 0xFF);
            return p;
        }
        *p++ = char(kTextCell);
        p = writeVarint(p, size);
    } else {
        p = writeVarint(p, quint64(size) + 1);
    }
    if (size) {
        std::memcpy(p, data, size);
        p += size;
    }
    return p;
}

const char* RowStore::skipCell(int column, const char* p) const
{
    quint64 v;
    if (!m_packed || m_forms[size_t(column)] == CellForm::Text) {
        p = readVarint(p, &v);
        return v ? p + (v - 1) : p;
    }
    const unsigned char h = static_cast<unsigned char>(*p++);
    if (h != kTextCell)
        return p + kPackedBytes[h];
    p = readVarint(p, &v);
    return p + v;
}

RowStore::Cell RowStore::readCell(int column, const char* p) const
{
    quint64 v;
    if (!m_packed || m_forms[size_t(column)] == CellForm::Text) {
        const char* start = readVarint(p, &v);
        return v ? Cell{start, qsizetype(v - 1)} : Cell{};
    }
    const unsigned char h = static_cast<unsigned char>(*p++);
    if (h == 0)
        return Cell{};
    if (h == kTextCell) {
        const char* start = readVarint(p, &v);
        return Cell{start, qsizetype(v)};
    }
    const unsigned n = kPackedBytes[h];
    const unsigned scale = h >= kShortCell ? 0 : (h - kPackedCell) / 9;
    v = 0;
    for (unsigned i = 0; i < n; ++i)
        v |= quint64(static_cast<unsigned char>(p[i])) << (8 * i);
    if (h >= kShortCell)
        v |= quint64(h & 15) << (8 * n);
    char* text = m_text[size_t(column)].data();
    const char* end;
    switch (m_forms[size_t(column)]) {
    case CellForm::Number:
        end = unpackNumber(text, v, scale);
        break;
    case CellForm::Date:
        end = unpackDate(text, v);
        break;
    default:
        end = unpackDateTime(text, v, scale);
        break;
    }
    return Cell{text, qsizetype(end - text)};
}

// --- storage ----------------------------------------------------------------------------------

RowStore::RowStore(int columnCount)
{
    reset(columnCount);
}
RowStore::RowStore(RowStore&&) noexcept = default;
RowStore& RowStore::operator=(RowStore&&) noexcept = default;
RowStore::~RowStore() = default;

void RowStore::reset(int columnCount)
{
    reset(std::vector<CellForm>(size_t(columnCount), CellForm::Text));
}

void RowStore::reset(std::vector<CellForm> forms)
{
    m_columnCount = int(forms.size());
    m_packed = std::any_of(forms.begin(), forms.end(), [](CellForm f) { return f != CellForm::Text; });
    m_forms = std::move(forms);
    m_text.assign(m_packed ? m_forms.size() : 0, {});
    m_ahead.drop();
    m_blocks.clear();
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_arena = std::make_shared<IndexArena>();
    m_tree.clear();
    m_tree.shrink_to_fit();
    m_insertedRows.clear();
    m_rowCount = 0;
    m_nextId = 0;
    m_roomEnd = 0;
    m_mark = Mark::End;
    m_placeChunk = -1;
    m_cacheRow = -1;
    m_runChunk = nullptr;
}

// Room for up to `bytes` at the end of the last block (a new one when it lacks them); commit()
// then takes what the row used.
inline char* RowStore::room(size_t bytes, RowRef* ref, const GrowthCheck* mayGrow)
{
    // Most rows: the last block has room short of its next mark.
    if (!m_blocks.empty()) {
        Block& b = m_blocks.back();
        if (m_roomEnd - b.used >= bytes) {
            ref->block = quint32(m_blocks.size() - 1);
            ref->offset = b.used;
            return b.data.get() + b.used;
        }
    }
    return newRoom(bytes, ref, mayGrow);
}

char* RowStore::newRoom(size_t bytes, RowRef* ref, const GrowthCheck* mayGrow)
{
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < bytes) {
        if (mayGrow && !(*mayGrow)()) {
            m_ahead.drop();  // no more rows are kept: the block made for them is not needed
            return nullptr;
        }
        m_blocks.push_back(newBlock(bytes));
        const quint32 capacity = m_blocks.back().capacity;
        const bool first = m_blocks.size() == 1;
        m_mark = first ? Mark::MapRest : Mark::MakeNext;
        m_roomEnd = first ? capacity / 16 : capacity / 2;
    }
    Block& b = m_blocks.back();
    while (b.used + bytes > m_roomEnd)
        passMark(b);
    ref->block = quint32(m_blocks.size() - 1);
    ref->offset = b.used;
    return b.data.get() + ref->offset;
}

RowStore::Block RowStore::newBlock(size_t bytes)
{
    Block block;
    if (m_blocks.empty()) {
        // Mapped page by page as rows fill it, which suits the many small results.
        block.capacity = quint32(std::max<size_t>(bytes, kBlockSize));
        block.data.reset(static_cast<char*>(std::malloc(block.capacity)));
        if (!block.data)
            throw std::bad_alloc();
        return block;
    }
    // Whole huge pages: a row longer than one gets as many as it needs.
    block.capacity = quint32((std::max<size_t>(bytes, kLargeBlockSize) + kLargeBlockSize - 1) / kLargeBlockSize
                             * kLargeBlockSize);
    char* data = block.capacity == kLargeBlockSize ? m_ahead.take() : nullptr;
    block.data = {data ? data : largeBlock(block.capacity), FreeBlock{block.capacity}};
    if (m_arena)
        m_arena->enable();
    return block;
}

// A first block that has filled a sixteenth is likely a large result's, and the rest of it is
// mapped in one call: 240 page faults fewer, each dear on a virtual machine. The next block is
// begun once a block is half full (the first, three quarters: a result of a few hundred KiB
// would make one in vain), which leaves the maker tens of milliseconds of rows.
void RowStore::passMark(Block& b)
{
    switch (m_mark) {
    case Mark::MapRest:
        mapAhead(b.data.get() + b.used, b.data.get() + b.capacity);
        m_mark = Mark::MakeNext;
        m_roomEnd = b.capacity / 4 * 3;
        return;
    case Mark::MakeNext:
        m_ahead.start();
        break;
    case Mark::End:
        break;
    }
    m_mark = Mark::End;
    m_roomEnd = b.capacity;
}

void RowStore::BlockAhead::start()
{
    if (m_block.valid())
        return;
    try {
        m_block = std::async(std::launch::async, [] { return largeBlock(kLargeBlockSize); });
    } catch (const std::system_error&) {
        // No thread to make it on: the reader makes the block when it needs it.
    }
}

char* RowStore::BlockAhead::take()
{
    if (!m_block.valid())
        return nullptr;
    return m_block.get();  // a failed mapping throws here, as on the reader's own path
}

void RowStore::BlockAhead::drop() noexcept
{
    if (!m_block.valid())
        return;
    try {
        munmap(m_block.get(), kLargeBlockSize);
    } catch (...) {
        // Never made: nothing to give back.
    }
}

inline void RowStore::commit(const char* end)
{
    Block& b = m_blocks.back();
    b.used = quint32(end - b.data.get());
}

const char* RowStore::rowData(const RowRef& ref) const
{
    return m_blocks[ref.block & ~kInserted].data.get() + ref.offset;
}

// --- row index --------------------------------------------------------------------------------

// A large result's index takes an array of 4 KiB per 1,024 rows, each first touched as its rows
// come in: from the heap, that is two page faults per array, and on a virtual machine a page
// fault is dear (a million rows took 2,000 of them). The arena's blocks are mapped in one call
// each and double from 64 KiB, so that a result just past its first block does not hold a whole
// 2 MiB for a few arrays; from 2 MiB on they are huge pages like the cells' blocks.
void* RowStore::IndexArena::take(size_t bytes)
{
    if (!m_enabled)
        return nullptr;
    std::vector<void*>& free = freeSlots(bytes);
    if (!free.empty()) {
        void* p = free.back();
        free.pop_back();
        return p;
    }
    if (m_blocks.empty() || m_usedInLast + bytes > m_blocks.back().capacity) {
        constexpr quint32 kFirst = 64 * 1024;
        Block block;
        block.capacity = m_blocks.empty() ? kFirst : std::min(m_blocks.back().capacity * 2, kLargeBlockSize);
        if (block.capacity == kLargeBlockSize) {
            block.data = {largeBlock(block.capacity), FreeBlock{block.capacity}};
        } else {
            void* p = nullptr;
            if (posix_memalign(&p, size_t(sysconf(_SC_PAGESIZE)), block.capacity) != 0)
                throw std::bad_alloc();
            block.data.reset(static_cast<char*>(p));
            mapAhead(block.data.get(), block.data.get() + block.capacity);
        }
        m_blocks.push_back(std::move(block));
        m_usedInLast = 0;
    }
    void* p = m_blocks.back().data.get() + m_usedInLast;
    m_usedInLast += bytes;
    return p;
}

bool RowStore::IndexArena::give(void* p, size_t bytes)
{
    const char* c = static_cast<const char*>(p);
    for (const Block& block : m_blocks) {
        if (c >= block.data.get() && c < block.data.get() + block.capacity) {
            freeSlots(bytes).push_back(p);
            return true;
        }
    }
    return false;
}

qsizetype RowStore::IndexArena::spareBytes() const
{
    if (m_blocks.empty())
        return 0;
    return qsizetype(m_blocks.back().capacity - m_usedInLast + m_freeNear.size() * kNearSlotBytes
                     + m_freeFar.size() * kFarSlotBytes);
}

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

RowStore::Chunk& RowStore::newChunk(qsizetype at, bool run)
{
    auto chunk = std::make_unique<Chunk>(m_arena);
    if (run)
        chunk->rows.makeRun();
    else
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

void RowStore::Chunk::ownIds()
{
    if (!ids.empty() || rows.empty())
        return;
    ids.reserve(size_t(kChunkRows));
    for (size_t i = 0; i < rows.size(); ++i)
        ids.push_back(firstId + quint32(i));
}

// The arrays a chunk leaves go back to where they came from (the arena's slots are reused).
template <class Vector>
static void release(Vector& v)
{
    Vector(v.get_allocator()).swap(v);
}

void RowStore::RowRefs::settle(const std::vector<quint32>& offsets)
{
    if (m_form != Form::Run)
        return;
    release(m_marks);
    m_count = 0;
    m_form = Form::Near;
    m_near.reserve(size_t(kChunkRows));
    for (const quint32 offset : offsets)
        push_back(RowRef{m_block, offset}, 0);
}

void RowStore::RowRefs::widen()
{
    if (m_form != Form::Near)
        return;
    m_far.reserve(std::max(m_near.size() + 1, size_t(kChunkRows)));
    for (const quint16 offset : m_near)
        m_far.push_back(m_base + offset);
    release(m_near);
    m_form = Form::Far;
}

void RowStore::RowRefs::mix()
{
    if (m_form == Form::Mixed)
        return;
    m_refs.reserve(std::max(size() + 1, size_t(kChunkRows)));
    for (size_t i = 0, n = size(); i < n; ++i)
        m_refs.push_back((*this)[i]);
    release(m_near);
    release(m_far);
    m_form = Form::Mixed;
}

void RowStore::RowRefs::insert(size_t at, RowRef ref)
{
    if (!fits(ref)) {
        mix();
        m_refs.insert(m_refs.begin() + qsizetype(at), ref);
        return;
    }
    if (empty())
        m_base = ref.offset;
    m_block = ref.block;
    if (m_form == Form::Near && !near(ref.offset))
        widen();
    if (m_form == Form::Near)
        m_near.insert(m_near.begin() + qsizetype(at), quint16(ref.offset - m_base));
    else
        m_far.insert(m_far.begin() + qsizetype(at), ref.offset);
}

void RowStore::RowRefs::set(size_t at, RowRef ref)
{
    if (m_form == Form::Mixed || (m_block != ref.block && size() > 1)) {
        mix();
        m_refs[at] = ref;
        return;
    }
    m_block = ref.block;
    if (m_form == Form::Near && size() == 1)
        m_base = ref.offset;
    if (m_form == Form::Near && !near(ref.offset))
        widen();
    if (m_form == Form::Near)
        m_near[at] = quint16(ref.offset - m_base);
    else
        m_far[at] = ref.offset;
}

void RowStore::RowRefs::erase(size_t at)
{
    if (m_form == Form::Near)
        m_near.erase(m_near.begin() + qsizetype(at));
    else if (m_form == Form::Far)
        m_far.erase(m_far.begin() + qsizetype(at));
    else
        m_refs.erase(m_refs.begin() + qsizetype(at));
}

void RowStore::RowRefs::moveTail(size_t from, RowRefs& to)
{
    to.m_block = m_block;
    to.m_base = m_base;
    if (m_form == Form::Near) {
        to.m_near.assign(m_near.begin() + qsizetype(from), m_near.end());
        m_near.resize(from);
    } else if (m_form == Form::Far) {
        to.widen();
        to.m_far.assign(m_far.begin() + qsizetype(from), m_far.end());
        m_far.resize(from);
    } else {
        to.mix();
        to.m_refs.assign(m_refs.begin() + qsizetype(from), m_refs.end());
        m_refs.resize(from);
    }
}

void RowStore::splitChunk(qsizetype at)
{
    Chunk& full = *m_chunks[size_t(at)];
    settle(full);
    Chunk& upper = newChunk(at + 1);
    full.ownIds();
    const size_t half = full.rows.size() / 2;
    full.rows.moveTail(half, upper.rows);
    upper.ids.reserve(size_t(kChunkRows));
    upper.ids.assign(full.ids.begin() + qsizetype(half), full.ids.end());
    full.ids.resize(half);
    for (size_t i = 0; i < upper.rows.size(); ++i) {
        if (upper.rows.block(i) & kInserted)
            m_insertedRows[upper.ids[i]] = &upper;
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

RowStore::RowRef RowStore::rowRef(qsizetype row) const
{
    const Place p = locate(row);
    return refAt(*m_chunks[size_t(p.chunk)], size_t(p.offset));
}

RowStore::RowRef RowStore::refAt(const Chunk& chunk, size_t i) const
{
    const RowRefs& rows = chunk.rows;
    if (!rows.isRun())
        return rows[i];
    const quint32 block = rows.block(i);
    const char* base = m_blocks[block].data.get();
    size_t at = i - i % kRunStep;
    const char* p = base + rows.mark(i);
    // From the run's row found last when it lies between the mark and this row.
    if (m_runChunk == &chunk && m_runRow >= at && m_runRow <= i) {
        at = m_runRow;
        p = base + m_runOffset;
    }
    for (; at < i; ++at)
        p = skipRow(p);
    m_runChunk = &chunk;
    m_runRow = i;
    m_runOffset = quint32(p - base);
    return RowRef{block, m_runOffset};
}

const char* RowStore::skipRow(const char* p) const
{
    for (int c = 0; c < m_columnCount; ++c)
        p = skipCell(c, p);
    return p;
}

void RowStore::settle(Chunk& chunk)
{
    if (!chunk.rows.isRun())
        return;
    std::vector<quint32> offsets(chunk.rows.size());
    if (!offsets.empty()) {
        const char* base = m_blocks[chunk.rows.block(0)].data.get();
        const char* p = base + chunk.rows.mark(0);
        for (quint32& offset : offsets) {
            offset = quint32(p - base);
            p = skipRow(p);
        }
    }
    chunk.rows.settle(offsets);
    if (m_runChunk == &chunk)
        m_runChunk = nullptr;
}

quint32 RowStore::rowId(qsizetype row) const
{
    const Place p = locate(row);
    return m_chunks[size_t(p.chunk)]->id(size_t(p.offset));
}

// --- changes ----------------------------------------------------------------------------------

bool RowStore::appendRow(const char* const* cells, const unsigned long* lengths, const GrowthCheck* mayGrow)
{
    // One bound for the row, not one per cell: it only decides where a block ends.
    size_t bound = size_t(m_columnCount) * kMaxCellHead;
    for (int c = 0; c < m_columnCount; ++c)
        bound += lengths[c];
    RowRef ref;
    char* p = room(bound, &ref, mayGrow);
    if (!p)
        return false;
    const CellForm* forms = m_forms.data();
    for (int c = 0; c < m_columnCount; ++c) {
        const char* data = cells[c];
        const size_t size = lengths[c];
        if (!data) {
            *p++ = 0;
            continue;
        }
        if (forms[c] == CellForm::Text) {
            if (size < 0x7F)
                *p++ = char(size + 1);
            else
                p = writeVarint(p, quint64(size) + 1);
            std::memcpy(p, data, size);
            p += size;
            continue;
        }
        if (forms[c] == CellForm::Number)
            if (char* end = writeShortNumber(p, data, size)) {
                p = end;
                continue;
            }
        p = writeCell(p, c, data, size);
    }
    commit(p);
    const quint32 id = m_nextId++;
    if (m_chunks.empty() || qsizetype(m_chunks.back()->rows.size()) >= kChunkRows || !m_chunks.back()->rows.fits(ref))
        newChunk(qsizetype(m_chunks.size()), m_columnCount <= kRunColumns).firstId = id;
    Chunk& chunk = *m_chunks.back();
    // A row inserted elsewhere since the last one read took an id between them.
    if (chunk.ids.empty() && chunk.firstId + quint32(chunk.rows.size()) != id)
        chunk.ownIds();
    chunk.rows.push_back(ref, m_blocks.back().used);
    if (!chunk.ids.empty())
        chunk.ids.push_back(id);
    ++m_rowCount;
    // The last chunk's node of the tree is the last node, which no other node covers.
    ++m_tree.back();
    return true;
}

RowStore::RowRef RowStore::writeRow(const RowValues& values)
{
    const auto value = [&](int c) { return size_t(c) < values.size() && values[size_t(c)] ? &*values[size_t(c)] : nullptr; };
    size_t bound = 0;
    for (int c = 0; c < m_columnCount; ++c)
        bound += value(c) ? cellBound(size_t(value(c)->size())) : 1;
    RowRef ref;
    char* p = room(bound, &ref);
    for (int c = 0; c < m_columnCount; ++c) {
        const QByteArray* v = value(c);
        // An empty QByteArray may have no data; it is still a value, not NULL.
        p = v ? writeCell(p, c, v->isEmpty() ? "" : v->constData(), size_t(v->size())) : writeCell(p, c, nullptr, 0);
    }
    commit(p);
    return ref;
}

quint32 RowStore::insertRow(qsizetype position, const RowValues& values)
{
    RowRef ref = writeRow(values);
    ref.block |= kInserted;
    const quint32 id = m_nextId++;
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
    settle(chunk);
    chunk.ownIds();
    chunk.rows.insert(size_t(place.offset), ref);
    chunk.ids.insert(chunk.ids.begin() + place.offset, id);
    m_insertedRows[id] = &chunk;
    ++m_rowCount;
    treeAdd(place.chunk, 1);
    m_placeChunk = -1;
    m_cacheRow = -1;
    return id;
}

void RowStore::setRow(qsizetype row, const RowValues& values)
{
    // The old bytes stay unused in their block; edits are few next to fetched rows.
    const Place place = locate(row);
    settle(*m_chunks[size_t(place.chunk)]);
    RowRefs& rows = m_chunks[size_t(place.chunk)]->rows;
    RowRef ref = writeRow(values);
    ref.block |= rows.block(size_t(place.offset)) & kInserted;
    rows.set(size_t(place.offset), ref);
    m_cacheRow = -1;
}

void RowStore::removeRow(qsizetype row)
{
    const Place place = locate(row);
    Chunk& chunk = *m_chunks[size_t(place.chunk)];
    settle(chunk);
    chunk.ownIds();
    if (chunk.rows.block(size_t(place.offset)) & kInserted)
        m_insertedRows.erase(chunk.ids[size_t(place.offset)]);
    chunk.rows.erase(size_t(place.offset));
    chunk.ids.erase(chunk.ids.begin() + place.offset);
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
    if (row == m_cacheRow && column == m_cacheColumn)
        return m_cacheCell;
    const char* p;
    int c;
    if (row == m_cacheRow && column > m_cacheColumn) {
        p = m_cachePos;
        c = m_cacheColumn;
    } else {
        p = rowData(rowRef(row));
        c = 0;
    }
    for (; c < column; ++c)
        p = skipCell(c, p);
    m_cacheCell = readCell(column, p);
    m_cacheRow = row;
    m_cacheColumn = column;
    m_cachePos = p;
    return m_cacheCell;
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
        const Chunk& chunk = *m_chunks[c];
        for (size_t i = chunk.rows.size(); i-- > 0;) {
            if (!(chunk.rows.block(i) & kInserted)) {
                *last = chunk.id(i);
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
    const Chunk& chunk = *m_chunks[lo];
    if (chunk.ids.empty()) {
        return id >= chunk.firstId && id - chunk.firstId < chunk.rows.size()
            ? rowsBefore(qsizetype(lo)) + qsizetype(id - chunk.firstId)
            : -1;
    }
    for (size_t i = 0; i < chunk.rows.size(); ++i) {
        if (chunk.ids[i] == id && !(chunk.rows.block(i) & kInserted))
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
    for (size_t i = 0; i < chunk.ids.size(); ++i) {
        if (chunk.ids[i] == id)
            return rowsBefore(chunk.index) + qsizetype(i);
    }
    return -1;
}

qsizetype RowStore::memoryBytes() const
{
    qsizetype bytes = qsizetype(m_chunks.capacity() * sizeof(void*) + m_tree.capacity() * sizeof(qsizetype));
    for (const auto& chunk : m_chunks)
        bytes += qsizetype(sizeof(Chunk) + chunk->rows.bytes() + chunk->ids.capacity() * sizeof(quint32));
    // A node of the map of inserted rows: key, value, hash link and the allocation's header.
    bytes += qsizetype(m_insertedRows.size() * 32 + m_insertedRows.bucket_count() * sizeof(void*));
    for (const Block& b : m_blocks)
        bytes += b.capacity;
    if (m_ahead.pending())
        bytes += kLargeBlockSize;
    return bytes + (m_arena ? m_arena->spareBytes() : 0);
}

}  // namespace db
