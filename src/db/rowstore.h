#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace db {

/// The values of one row as the server's text protocol gives them; nullopt is NULL.
using RowValues = std::vector<std::optional<QByteArray>>;

/// Compact storage of result rows: each row's cells are written one after another into large
/// byte blocks, each text cell preceded by its length as a variable-length number (0 means NULL),
/// so a cell costs its bytes plus one byte for values under 127 bytes. Cells of number and date
/// columns (CellForm) are kept as binary integers where their text is the one the integer gives
/// back, which is far shorter than the text; any other text of such a column (leading zeros, an
/// exponent, "-0") is kept as it came. cell() gives back the server's bytes in every case.
/// Rows are addressed by position; each row also keeps a stable id that survives inserts and
/// removals.
///
/// The row index is a list of chunks of at most kChunkRows rows with a Fenwick tree of their
/// sizes: finding a position, inserting and removing cost O(log n) plus a move inside one chunk,
/// and a row's position is found from its id in O(log n) as well. Rows read in (appendRow) get
/// rising ids and never change order, so their ids can be searched chunk by chunk, and a chunk
/// of such rows in their first order keeps only its first id; the few inserted rows are found
/// through a map from id to chunk.
///
/// Not thread-safe, reads included. Positions are 0-based.
class RowStore {
public:
    /// One cell: `data` points into the store until the next change, or for a packed cell (see
    /// CellForm) into a buffer of its column until the next read of that column; null `data` is
    /// NULL.
    struct Cell {
        const char* data = nullptr;
        qsizetype size = 0;
        bool isNull() const { return data == nullptr; }
        QByteArrayView view() const { return QByteArrayView(data, size); }
    };

    /// How a column's cells are kept. A cell whose text is not in the form's plain shape is kept
    /// as text.
    enum class CellForm : quint8 {
        Text,
        Number,    ///< "-?D+(.D+)?" without leading zeros, up to 19 digits
        Date,      ///< "YYYY-MM-DD"
        DateTime,  ///< "YYYY-MM-DD HH:MM:SS" with up to 6 fraction digits
    };

    explicit RowStore(int columnCount = 0);
    RowStore(RowStore&&) noexcept;
    RowStore& operator=(RowStore&&) noexcept;
    ~RowStore();

    /// Empties the store and sets the number of columns, all of them text.
    void reset(int columnCount);
    /// Empties the store and sets the columns' forms.
    void reset(std::vector<CellForm> forms);
    int columnCount() const { return m_columnCount; }
    qsizetype rowCount() const { return m_rowCount; }

    /// Asked before the store takes a new block for appended rows: false keeps it from growing.
    using GrowthCheck = std::function<bool()>;
    /// Appends a row from the client library's arrays (null pointer = NULL), the fetch path.
    /// When the row needs a new block and `mayGrow` refuses it, nothing is stored and the
    /// result is false.
    bool appendRow(const char* const* cells, const unsigned long* lengths, const GrowthCheck* mayGrow = nullptr);
    /// Inserts a row at `position` (0..rowCount()); returns its id.
    quint32 insertRow(qsizetype position, const RowValues& values);
    /// Replaces the values of a row; its id stays.
    void setRow(qsizetype row, const RowValues& values);
    void removeRow(qsizetype row);
    /// No more rows are read in for now: gives back the block made ready for them.
    void appendsDone() { m_ahead.drop(); }

    Cell cell(qsizetype row, int column) const;
    RowValues rowValues(qsizetype row) const;

    quint32 rowId(qsizetype row) const;
    /// The position of the row with that id, or -1 when it is gone.
    qsizetype findRowId(quint32 id) const;

    /// Bytes held: blocks (allocated size, the one made ready for the next rows included) plus
    /// the row index.
    qsizetype memoryBytes() const;

    static constexpr quint32 kBlockSize = 1024 * 1024;
    /// Blocks after a result's first: one huge page each, where the system gives them.
    static constexpr quint32 kLargeBlockSize = 2 * 1024 * 1024;
    static constexpr qsizetype kChunkRows = 1024;
    /// Rows of at most this many cells are read into runs (see RowRefs), each row found by
    /// skipping at most kRunStep - 1 rows before it.
    static constexpr int kRunColumns = 4;
    static constexpr quint32 kRunStep = 16;

private:
    struct FreeBlock {
        FreeBlock() : mapped(0) {}
        explicit FreeBlock(size_t size) : mapped(size) {}
        size_t mapped;  // the size of a block mapped on its own; 0: from the heap
        void operator()(char* p) const;
    };
    struct Block {
        std::unique_ptr<char[], FreeBlock> data;
        quint32 used = 0;
        quint32 capacity = 0;
    };
    /// The next large block, made on another thread while rows fill the last one. Mapping a
    /// block's pages takes longer than the server takes to fill the socket: made on the reader's
    /// path, the server waits on a full socket each time.
    class BlockAhead {
    public:
        BlockAhead() = default;
        BlockAhead(BlockAhead&&) noexcept = default;
        BlockAhead& operator=(BlockAhead&& other) noexcept
        {
            drop();
            m_block = std::move(other.m_block);
            return *this;
        }
        ~BlockAhead() { drop(); }
        /// Begins making a block of kLargeBlockSize, unless one is being made.
        void start();
        /// The block made (waiting for it), or null when none is being made.
        char* take();
        void drop() noexcept;
        bool pending() const { return m_block.valid(); }
    private:
        std::future<char*> m_block;
    };
    /// What the rows passing m_roomEnd in the last block call for.
    enum class Mark : quint8 {
        MapRest,   ///< the first block is likely a large result's: map the rest of it at once
        MakeNext,  ///< start making the next block
        End,       ///< the block's end
    };
    struct RowRef {
        quint32 block;  // kInserted marks a row made by insertRow
        quint32 offset;
    };
    static constexpr quint32 kInserted = 0x80000000u;
    /// Where the row index of a large result takes its chunks' arrays of kChunkRows rows (2-byte
    /// or 4-byte offsets): from blocks mapped in one call each, doubling up to the cells' large
    /// blocks. Arrays of other sizes, and all of them before the store has a large block, come
    /// from the heap.
    class IndexArena {
    public:
        static constexpr size_t kNearSlotBytes = kChunkRows * sizeof(quint16);
        static constexpr size_t kFarSlotBytes = kChunkRows * sizeof(quint32);
        static bool isSlot(size_t bytes) { return bytes == kNearSlotBytes || bytes == kFarSlotBytes; }
        void enable() { m_enabled = true; }
        /// Null when it has none to give: `bytes` is one of the two slot sizes.
        void* take(size_t bytes);
        /// False when `p` is not one of its slots.
        bool give(void* p, size_t bytes);
        /// Bytes of its blocks not handed out.
        qsizetype spareBytes() const;
    private:
        std::vector<void*>& freeSlots(size_t bytes) { return bytes == kNearSlotBytes ? m_freeNear : m_freeFar; }
        bool m_enabled = false;
        std::vector<Block> m_blocks;
        size_t m_usedInLast = 0;
        std::vector<void*> m_freeNear, m_freeFar;
    };
    template <class T>
    struct IndexAllocator {
        using value_type = T;
        // Shared, so that it outlives every array it handed out, whatever order a store's
        // members are replaced in.
        std::shared_ptr<IndexArena> arena;
        explicit IndexAllocator(std::shared_ptr<IndexArena> a) : arena(std::move(a)) {}
        template <class U>
        IndexAllocator(const IndexAllocator<U>& other) : arena(other.arena) {}
        T* allocate(size_t n)
        {
            if (arena && IndexArena::isSlot(n * sizeof(T)))
                if (void* p = arena->take(n * sizeof(T)))
                    return static_cast<T*>(p);
            return std::allocator<T>().allocate(n);
        }
        void deallocate(T* p, size_t n)
        {
            if (!arena || !IndexArena::isSlot(n * sizeof(T)) || !arena->give(p, n * sizeof(T)))
                std::allocator<T>().deallocate(p, n);
        }
        template <class U>
        bool operator==(const IndexAllocator<U>& other) const { return arena == other.arena; }
    };
    /// Where a chunk's rows are. Rows read in start a new chunk with each new block, so most
    /// chunks' rows lie in one block: such a chunk keeps that block once and, per row, 2 bytes of
    /// offset from a base while its rows lie within 64 KiB of it, else 4 bytes of offset in the
    /// block. A chunk that takes a row of another block (an inserted or edited row) keeps a whole
    /// RowRef for each of its rows from then on.
    /// Rows of a few cells (kRunColumns) take a few bytes each, and 2 bytes of offset would be a
    /// quarter of them (two numbers: 6 bytes of cells) and of the memory a large fetch must
    /// first touch. Read in, such rows lie end to end, so their chunk keeps only where every
    /// kRunStep-th row starts (a run) and the store finds a row by skipping the rows before it
    /// from there. The store settles a run into offsets (settle()) before the chunk is edited:
    /// operator[], insert, set, erase and moveTail are for settled chunks.
    class RowRefs {
    public:
        explicit RowRefs(const std::shared_ptr<IndexArena>& arena)
            : m_near(IndexAllocator<quint16>(arena)), m_far(IndexAllocator<quint32>(arena))
        {
        }
        size_t size() const
        {
            switch (m_form) {
            case Form::Run:
                return m_count;
            case Form::Near:
                return m_near.size();
            case Form::Far:
                return m_far.size();
            default:
                return m_refs.size();
            }
        }
        bool empty() const { return size() == 0; }
        RowRef operator[](size_t i) const
        {
            Q_ASSERT(m_form != Form::Run);
            if (m_form == Form::Near)
                return RowRef{m_block, m_base + m_near[i]};
            return m_form == Form::Far ? RowRef{m_block, m_far[i]} : m_refs[i];
        }
        /// The block of row `i`, in any form.
        quint32 block(size_t i) const { return m_form == Form::Mixed ? m_refs[i].block : m_block; }
        bool isRun() const { return m_form == Form::Run; }
        /// A run: where the nearest row at or before row `i` whose place is a multiple of
        /// kRunStep starts.
        quint32 mark(size_t i) const { return m_marks[i / kRunStep]; }
        /// Makes an empty chunk a run.
        void makeRun()
        {
            m_form = Form::Run;
            m_marks.reserve(size_t(kChunkRows / kRunStep));
        }
        /// Makes a run a settled chunk of rows at `offsets`.
        void settle(const std::vector<quint32>& offsets);
        /// Whether a row at `ref`, read in, joins the chunk's rows without a RowRef of its own.
        bool fits(RowRef ref) const
        {
            if (m_form == Form::Run)
                return empty() || (ref.block == m_block && ref.offset == m_end);
            return m_form != Form::Mixed && (empty() || m_block == ref.block);
        }
        void reserve(size_t n) { m_near.reserve(n); }
        /// The append of a row read in, ending at `end`, to a chunk it fits (the fetch's path).
        void push_back(RowRef ref, quint32 end)
        {
            if (m_form == Form::Run) {
                if (m_count % kRunStep == 0)
                    m_marks.push_back(ref.offset);
                m_block = ref.block;
                m_end = end;
                ++m_count;
                return;
            }
            if (m_form == Form::Near) {
                if (m_near.empty()) {
                    m_block = ref.block;
                    m_base = ref.offset;
                }
                if (near(ref.offset)) {
                    m_near.push_back(quint16(ref.offset - m_base));
                    return;
                }
            }
            insert(size(), ref);
        }
        void insert(size_t at, RowRef ref);
        void set(size_t at, RowRef ref);
        void erase(size_t at);
        /// Moves the rows from `from` on to `to`, an empty chunk's.
        void moveTail(size_t from, RowRefs& to);
        size_t bytes() const
        {
            return m_near.capacity() * sizeof(quint16) + m_far.capacity() * sizeof(quint32)
                + m_refs.capacity() * sizeof(RowRef) + m_marks.capacity() * sizeof(quint32);
        }
    private:
        enum class Form : quint8 { Run, Near, Far, Mixed };
        // Whether a row at `offset` of the chunk's block takes a 2-byte offset.
        bool near(quint32 offset) const { return offset >= m_base && offset - m_base <= 0xFFFFu; }
        void widen();
        void mix();
        Form m_form = Form::Near;
        quint32 m_block = 0;
        quint32 m_base = 0;  // Near: what the offsets count from
        quint32 m_end = 0;   // Run: where the last row ends
        quint32 m_count = 0; // Run: rows
        std::vector<quint32> m_marks;  // Run: where rows 0, kRunStep, 2 * kRunStep, ... start
        std::vector<quint16, IndexAllocator<quint16>> m_near;
        std::vector<quint32, IndexAllocator<quint32>> m_far;
        std::vector<RowRef> m_refs;
    };
    struct Chunk {
        explicit Chunk(const std::shared_ptr<IndexArena>& arena) : rows(arena) {}
        RowRefs rows;
        // The rows' ids once the chunk was changed; while empty, the chunk holds rows read in,
        // in their first order, with the ids firstId, firstId + 1, ...
        std::vector<quint32> ids;
        quint32 firstId = 0;
        qsizetype index = 0;  // place in m_chunks
        quint32 id(size_t row) const { return ids.empty() ? firstId + quint32(row) : ids[row]; }
        void ownIds();
    };
    struct Place {
        qsizetype chunk;
        qsizetype offset;
    };

    /// Null when a new block is needed and `mayGrow` refuses it.
    char* room(size_t bytes, RowRef* ref, const GrowthCheck* mayGrow = nullptr);
    char* newRoom(size_t bytes, RowRef* ref, const GrowthCheck* mayGrow);
    Block newBlock(size_t bytes);
    void passMark(Block& b);
    void commit(const char* end);
    char* writeCell(char* p, int column, const char* data, size_t size) const;
    RowRef writeRow(const RowValues& values);
    const char* rowData(const RowRef& ref) const;
    const char* skipCell(int column, const char* p) const;
    Cell readCell(int column, const char* p) const;

    Place locate(qsizetype row) const;
    RowRef rowRef(qsizetype row) const;
    RowRef refAt(const Chunk& chunk, size_t i) const;
    const char* skipRow(const char* p) const;
    /// Before a chunk's rows are edited: a run becomes offsets.
    void settle(Chunk& chunk);
    Chunk& newChunk(qsizetype at, bool run = false);
    void dropChunk(qsizetype at);
    void splitChunk(qsizetype at);
    void chunksChanged(qsizetype from);
    void treeAdd(qsizetype chunk, qsizetype delta);
    qsizetype rowsBefore(qsizetype chunk) const;
    qsizetype findReadRow(quint32 id) const;

    int m_columnCount = 0;
    std::vector<CellForm> m_forms;  // one per column
    bool m_packed = false;          // some column is not text
    // Where each column's packed cells are written back as text.
    mutable std::vector<std::array<char, 32>> m_text;
    std::vector<Block> m_blocks;
    std::shared_ptr<IndexArena> m_arena;
    std::vector<std::unique_ptr<Chunk>> m_chunks;
    std::vector<qsizetype> m_tree;  // Fenwick tree of chunk sizes, 1-based
    std::unordered_map<quint32, Chunk*> m_insertedRows;
    qsizetype m_rowCount = 0;
    quint32 m_nextId = 0;
    // room() gives the last block's room up to here; newRoom() acts on the mark there.
    quint32 m_roomEnd = 0;
    Mark m_mark = Mark::End;
    BlockAhead m_ahead;
    // The chunk of the last lookup and the position of its first row: reading rows in order
    // stays within one chunk most of the time.
    mutable qsizetype m_placeChunk = -1;
    mutable qsizetype m_placeStart = 0;
    // Where the cell last read starts, so reading a row's cells left to right stays linear and
    // asking for the same cell again (isNull, then its bytes) costs no walk from the row's start.
    mutable qsizetype m_cacheRow = -1;
    mutable int m_cacheColumn = 0;
    mutable const char* m_cachePos = nullptr;
    mutable Cell m_cacheCell;
    // The row of a run found last and where it starts: reading a run's rows in order skips one
    // row each, not up to kRunStep - 1. A chunk stays a run until it is settled, which forgets it,
    // so that a chunk made later at the same address does not start from it.
    mutable const Chunk* m_runChunk = nullptr;
    mutable size_t m_runRow = 0;
    mutable quint32 m_runOffset = 0;
};

}  // namespace db
