#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <optional>
#include <vector>

namespace db {

/// The values of one row as the server's text protocol gives them; nullopt is NULL.
using RowValues = std::vector<std::optional<QByteArray>>;

/// Compact storage of result rows: each row's cells are written one after another into large
/// byte blocks, each cell preceded by its length as a variable-length number (0 means NULL),
/// so a cell costs its bytes plus one byte for values under 127 bytes. Rows are addressed by
/// position; each row also keeps a stable id that survives inserts and removals.
///
/// Not thread-safe. Positions are 0-based.
class RowStore {
public:
    /// One cell: `data` points into the store until the next change; null `data` is NULL.
    struct Cell {
        const char* data = nullptr;
        qsizetype size = 0;
        bool isNull() const { return data == nullptr; }
        QByteArrayView view() const { return QByteArrayView(data, size); }
    };

    explicit RowStore(int columnCount = 0);
    RowStore(RowStore&&) noexcept;
    RowStore& operator=(RowStore&&) noexcept;
    ~RowStore();

    /// Empties the store and sets the number of columns.
    void reset(int columnCount);
    int columnCount() const { return m_columnCount; }
    qsizetype rowCount() const { return qsizetype(m_rows.size()); }

    /// Appends a row from the client library's arrays (null pointer = NULL), the fetch path.
    void appendRow(const char* const* cells, const unsigned long* lengths);
    /// Inserts a row at `position` (0..rowCount()); returns its id.
    quint32 insertRow(qsizetype position, const RowValues& values);
    /// Replaces the values of a row; its id stays.
    void setRow(qsizetype row, const RowValues& values);
    void removeRow(qsizetype row);

    Cell cell(qsizetype row, int column) const;
    RowValues rowValues(qsizetype row) const;

    quint32 rowId(qsizetype row) const { return m_rows[size_t(row)].id; }
    /// The position of the row with that id, or -1 when it is gone.
    qsizetype findRowId(quint32 id) const;

    /// Bytes held: blocks (allocated size) plus the row index.
    qsizetype memoryBytes() const;

    static constexpr quint32 kBlockSize = 1024 * 1024;

private:
    struct Block {
        std::unique_ptr<char[]> data;
        quint32 used = 0;
        quint32 capacity = 0;
    };
    struct RowRef {
        quint32 block;
        quint32 offset;
        quint32 id;
    };

    char* reserve(size_t bytes, RowRef* ref);
    RowRef writeRow(const RowValues& values);

    int m_columnCount = 0;
    std::vector<Block> m_blocks;
    std::vector<RowRef> m_rows;
    quint32 m_nextId = 0;
    // Where the last cell() read ended, so reading a row's cells left to right stays linear.
    mutable qsizetype m_cacheRow = -1;
    mutable int m_cacheColumn = 0;
    mutable const char* m_cachePos = nullptr;
};

}  // namespace db
