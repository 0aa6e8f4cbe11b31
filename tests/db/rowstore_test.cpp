#include "db/rowstore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

using db::RowStore;
using db::RowValues;

static void appendRow(RowStore& s, std::initializer_list<const char*> cells)
{
    std::vector<const char*> ptrs(cells);
    std::vector<unsigned long> lengths;
    for (const char* c : ptrs)
        lengths.push_back(c ? static_cast<unsigned long>(strlen(c)) : 0);
    s.appendRow(ptrs.data(), lengths.data());
}

static long rssKiB()
{
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST(RowStore, KeepsCellsNullsAndEmptyValues)
{
    RowStore s(3);
    appendRow(s, {"a", nullptr, ""});
    appendRow(s, {"longer value", "x", nullptr});
    ASSERT_EQ(s.rowCount(), 2);
    EXPECT_EQ(s.cell(0, 0).view(), "a");
    EXPECT_TRUE(s.cell(0, 1).isNull());
    EXPECT_FALSE(s.cell(0, 2).isNull());
    EXPECT_EQ(s.cell(0, 2).size, 0);
    EXPECT_EQ(s.cell(1, 0).view(), "longer value");
    EXPECT_EQ(s.cell(1, 1).view(), "x");
    EXPECT_TRUE(s.cell(1, 2).isNull());
    // Out of order reads after the cache moved on.
    EXPECT_EQ(s.cell(0, 0).view(), "a");
}

TEST(RowStore, KeepsBinaryAndLargeCells)
{
    RowStore s(2);
    const QByteArray nul("a\0b\0", 4);
    const QByteArray big(3 * 1024 * 1024, 'z');  // bigger than a block
    const char* cells[] = {nul.constData(), big.constData()};
    const unsigned long lengths[] = {4, static_cast<unsigned long>(big.size())};
    s.appendRow(cells, lengths);
    appendRow(s, {"1", "2"});
    EXPECT_EQ(s.cell(0, 0).view(), QByteArrayView(nul));
    EXPECT_EQ(s.cell(0, 1).size, big.size());
    EXPECT_EQ(s.cell(1, 1).view(), "2");
}

TEST(RowStore, InsertSetRemoveKeepIds)
{
    RowStore s(1);
    appendRow(s, {"r0"});
    appendRow(s, {"r1"});
    const quint32 id1 = s.rowId(1);
    const quint32 idNew = s.insertRow(1, RowValues{QByteArray("new")});
    EXPECT_EQ(s.cell(1, 0).view(), "new");
    EXPECT_EQ(s.findRowId(id1), 2);
    EXPECT_EQ(s.cell(2, 0).view(), "r1");  // the last cell read, then changed under the read cache
    s.setRow(2, RowValues{QByteArray("r1 changed")});
    EXPECT_EQ(s.rowId(2), id1);
    EXPECT_EQ(s.cell(2, 0).view(), "r1 changed");
    s.removeRow(1);
    EXPECT_EQ(s.findRowId(idNew), -1);
    EXPECT_EQ(s.findRowId(id1), 1);
    EXPECT_EQ(s.rowValues(1), RowValues{QByteArray("r1 changed")});
}

TEST(RowStore, CellOverheadIsOneBytePerShortValue)
{
    RowStore s(10);
    const char* cells[10];
    unsigned long lengths[10];
    for (int c = 0; c < 10; ++c) {
        cells[c] = "12345";
        lengths[c] = 5;
    }
    for (int r = 0; r < 1000000; ++r)
        s.appendRow(cells, lengths);
    const qsizetype text = 1000000LL * 10 * 6;  // cells plus a separator each
    EXPECT_LT(s.memoryBytes(), text * 13 / 10);
}

using Form = RowStore::CellForm;

// Every text goes back out byte for byte, packed or not; what packs is the text its integer
// writes back, so anything else (leading zeros, "-0", an exponent, a month past 15) must stay text.
TEST(RowStore, PackedColumnsGiveBackTheServersText)
{
    const std::vector<std::pair<Form, std::vector<const char*>>> cases = {
        {Form::Number,
         {"0", "1", "-1", "7", "10", "255", "256", "-128", "65535", "1000000", "9223372036854775807",
          // each side of the edges between the short forms' sizes (a zigzagged 2^4, 2^12, 2^20, 2^28)
          "8", "-8", "-9", "2047", "2048", "-2048", "-2049", "524287", "524288", "134217727", "134217728",
          "-134217728", "-134217729", "13421772.8", "0.7", "-0.8",
          "-9223372036854775807", "-9223372036854775808", "9223372036854775808", "18446744073709551615",
          "99999999999999999999", "0.5", "-0.5", "0.00", "-0.00", "0.0000000000000000001", "123.45",
          "-999.99", "1.10", "142857.1429", "00", "01", "-0", "+1", ".5", "5.", "1e20", "1.5e-07", "-",
          "", " 1", "1 ", "1..2", "0x10", "inf", "nan", "12345678901234567890.5"}},
        {Form::Date,
         {"2024-01-01", "0000-00-00", "9999-12-31", "2024-15-31", "2024-16-01", "2024-01-32",
          "2024-1-01", "2024/01/01", "20240101", "2024-01-01 ", ""}},
        {Form::DateTime,
         {"2024-01-01 00:00:00", "0000-00-00 00:00:00", "9999-12-31 23:59:59", "2024-01-01 00:00:00.5",
          "2024-01-01 12:34:56.000000", "2024-01-01 12:34:56.999999", "2024-01-01 31:63:63",
          "2024-01-01 32:00:00", "2024-01-01 00:64:00", "2024-01-01 00:00:00.", "2024-01-01 00:00:00.1234567",
          "2024-01-01T00:00:00", "2024-01-01 00:00:0a", "2024-01-01", ""}},
    };
    for (const auto& [form, texts] : cases) {
        RowStore s(0);
        s.reset({form, Form::Text});
        for (const char* t : texts)
            appendRow(s, {t, t});
        appendRow(s, {nullptr, nullptr});
        for (size_t r = 0; r < texts.size(); ++r) {
            SCOPED_TRACE(texts[r]);
            ASSERT_FALSE(s.cell(qsizetype(r), 0).isNull());
            EXPECT_EQ(s.cell(qsizetype(r), 0).view(), QByteArrayView(texts[r]));
            EXPECT_EQ(s.cell(qsizetype(r), 1).view(), QByteArrayView(texts[r]));
            EXPECT_EQ(s.rowValues(qsizetype(r)), (RowValues{QByteArray(texts[r]), QByteArray(texts[r])}));
        }
        EXPECT_TRUE(s.cell(qsizetype(texts.size()), 0).isNull());
        // Inserted and changed rows are stored the same way.
        s.insertRow(0, RowValues{QByteArray("12.5"), std::nullopt});
        s.setRow(1, RowValues{QByteArray(), QByteArray("x")});
        EXPECT_EQ(s.cell(0, 0).view(), "12.5");
        EXPECT_TRUE(s.cell(0, 1).isNull());
        EXPECT_FALSE(s.cell(1, 0).isNull());
        EXPECT_EQ(s.cell(1, 0).size, 0);
    }
}

// Seeded random values in the shapes the server writes, and the same texts with a byte changed.
TEST(RowStore, PackedColumnsRoundTripRandomValues)
{
    std::mt19937_64 random(7);
    const auto digits = [&](int n) {
        std::string d;
        for (int i = 0; i < n; ++i)
            d += char('0' + random() % 10);
        return d;
    };
    const auto number = [&] {
        std::string t = random() % 2 ? "-" : "";
        const int whole = 1 + int(random() % 19);
        t += digits(whole);
        if (random() % 2 && whole < 19)
            t += "." + digits(1 + int(random() % (19 - whole)));
        return t;
    };
    const auto dateTime = [&] {
        std::string t = digits(4) + "-" + digits(2) + "-" + digits(2) + " " + digits(2) + ":" + digits(2) + ":" + digits(2);
        if (const int fraction = int(random() % 7))
            t += "." + digits(fraction);
        return t;
    };
    RowStore s(0);
    s.reset({Form::Number, Form::Date, Form::DateTime});
    std::vector<std::array<std::string, 3>> rows;
    for (int r = 0; r < 20000; ++r) {
        std::array<std::string, 3> row{number(), dateTime().substr(0, 10), dateTime()};
        if (r % 2) {
            std::string& t = row[size_t(r / 2 % 3)];
            t[random() % t.size()] = "0-.:9 "[random() % 6];
        }
        const char* cells[] = {row[0].c_str(), row[1].c_str(), row[2].c_str()};
        const unsigned long lengths[] = {row[0].size(), row[1].size(), row[2].size()};
        s.appendRow(cells, lengths);
        rows.push_back(row);
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < 3; ++c) {
            const std::string& t = rows[r][size_t(c)];
            ASSERT_EQ(s.cell(qsizetype(r), c).view(), QByteArrayView(t.data(), qsizetype(t.size())))
                << r << " " << c;
        }
    }
}

// The export and copy code hold the views of one row's cells together, one per column.
TEST(RowStore, ViewsOfOneRowsPackedCellsStayValidTogether)
{
    RowStore s(0);
    s.reset({Form::Number, Form::Number, Form::DateTime, Form::Date});
    appendRow(s, {"1", "-2.50", "2024-02-03 04:05:06", "2024-02-03"});
    appendRow(s, {"3", "4", "2025-01-01 00:00:00.25", "2025-01-01"});
    std::vector<RowStore::Cell> cells;
    for (int c = 0; c < 4; ++c)
        cells.push_back(s.cell(1, c));
    cells.push_back(s.cell(0, 1));  // another row, read last: column 1 now shows its value
    EXPECT_EQ(cells[0].view(), "3");
    EXPECT_EQ(cells[2].view(), "2025-01-01 00:00:00.25");
    EXPECT_EQ(cells[3].view(), "2025-01-01");
    EXPECT_EQ(cells[4].view(), "-2.50");
}

// The numbers and dates of a typical result take much less than their text.
TEST(RowStore, PackedNumbersAndDatesTakeLessThanTheirText)
{
    RowStore packed(0), text(5);
    packed.reset({Form::Number, Form::Number, Form::Number, Form::DateTime, Form::Date});
    for (int r = 0; r < 500000; ++r) {
        const std::string id = std::to_string(r + 1), big = std::to_string(qint64(r) * 1000003),
                          price = std::to_string(r % 100000 / 100) + "." + std::to_string(10 + r % 90),
                          made = "2024-01-01 00:00:" + std::to_string(10 + r % 50), day = "2024-01-01";
        const char* cells[] = {id.c_str(), big.c_str(), price.c_str(), made.c_str(), day.c_str()};
        const unsigned long lengths[] = {id.size(), big.size(), price.size(), made.size(), day.size()};
        packed.appendRow(cells, lengths);
        text.appendRow(cells, lengths);
    }
    EXPECT_LT(packed.memoryBytes(), text.memoryBytes() * 6 / 10);
    EXPECT_EQ(packed.cell(499999, 1).view(), QByteArray::number(499999LL * 1000003));
}

// A narrow result (two INT columns) costs no more than its text as the client writes it (the
// cells, a tab between them and a line end): the row index must cost less than the few bytes
// each packed number takes less than its text. Enough rows that the unused end of the last
// block (up to 2 MiB) weighs little. The whole process is to stay within 1.1 x the text with its
// own 13 MiB of libraries beside the rows (a quarter of the text of five million such rows), and
// every byte kept is a byte the fetch must first touch, dear on a virtual machine: the rows lie
// in runs, 4 bytes of index per 16 rows, not 2 bytes a row (0.69 x the text).
TEST(RowStore, NarrowRowsTakeNoMoreThanTheirText)
{
    RowStore s(0);
    s.reset({RowStore::CellForm::Number, RowStore::CellForm::Number});
    qsizetype text = 0;
    constexpr int kRows = 3000000;
    for (int r = 1; r <= kRows; ++r) {
        const std::string id = std::to_string(r), qty = std::to_string(r % 1000);
        const char* cells[] = {id.c_str(), qty.c_str()};
        const unsigned long lengths[] = {id.size(), qty.size()};
        s.appendRow(cells, lengths);
        text += qsizetype(id.size() + qty.size() + 2);
    }
    s.appendsDone();
    EXPECT_LE(s.memoryBytes(), text * 3 / 5) << double(s.memoryBytes()) / double(text) << " x the text";
    for (int r : {0, 1023, 1024, kRows / 2, kRows - 1}) {
        EXPECT_EQ(s.cell(r, 0).view(), QByteArray::number(r + 1));
        EXPECT_EQ(s.cell(r, 1).view(), QByteArray::number((r + 1) % 1000));
    }
}

// Inserts, removals and edits at random places across many index chunks, checked against a
// plain list after each step: positions, values and the ids of rows read in and inserted.
// A large result's index takes its chunks' arrays from the store's own mapped blocks (where the
// first row is larger than the first block), a small one's from the heap: edits split, empty
// and drop chunks in both. Rows read in keep one offset each while their chunk lies in one
// block: with long rows, the rows read in span many blocks, and the chunks that edits mix
// rows of several blocks into sit at every block's edge. Short rows read in keep 2 bytes each
// while their chunk spans less than 64 KiB: long edited values land far from them in the same
// block, past what 2 bytes reach. Rows of a few cells are read into runs, found by skipping
// rows from a mark, and turned into offsets by the first edit of their chunk: one and three
// columns (with cells of other lengths and NULLs beside the first) take that path, six the
// offsets from the start.
enum class EditsResult { Small, Large, ManyBlocks, LongEdits };
struct EditsCase {
    EditsResult result;
    int columns;
};
class RowStoreEdits : public ::testing::TestWithParam<EditsCase> {};
static_assert(RowStore::kRunColumns >= 3 && RowStore::kRunColumns < 6, "the cases below take both paths");

TEST_P(RowStoreEdits, RandomEditsAcrossChunksKeepPositionsAndIds)
{
    const EditsResult kind = GetParam().result;
    const int columns = GetParam().columns;
    const qsizetype kInitial = RowStore::kChunkRows * 5 + 17;
    // The cells after the first follow from it: NULL in every other column, else a part of it.
    const auto rowOf = [columns](const QByteArray& first) {
        RowValues values{first};
        for (int c = 1; c < columns; ++c)
            values.push_back(c % 2 ? std::optional<QByteArray>(first.right(c * 3)) : std::nullopt);
        return values;
    };
    RowStore s(columns);
    struct Row {
        quint32 id;
        QByteArray value;
    };
    std::vector<Row> model;
    std::vector<quint32> gone;
    const auto appendValues = [&](const RowValues& values) {
        std::vector<const char*> cells;
        std::vector<unsigned long> lengths;
        for (const auto& v : values) {
            cells.push_back(v ? v->constData() : nullptr);
            lengths.push_back(v ? static_cast<unsigned long>(v->size()) : 0);
        }
        s.appendRow(cells.data(), lengths.data());
    };
    const auto append = [&](int n) {
        QByteArray v = "read " + QByteArray::number(n);
        if (kind == EditsResult::ManyBlocks)
            v = v.leftJustified(2500, '.');
        appendValues(rowOf(v));
        model.push_back({s.rowId(s.rowCount() - 1), v});
    };
    const auto checkRow = [&](size_t r) {
        const RowValues expected = rowOf(model[r].value);
        for (int c = 0; c < columns; ++c) {
            const RowStore::Cell cell = s.cell(qsizetype(r), c);
            if (!expected[size_t(c)])
                ASSERT_TRUE(cell.isNull()) << r << ' ' << c;
            else
                ASSERT_EQ(cell.view(), QByteArrayView(*expected[size_t(c)])) << r << ' ' << c;
        }
    };
    if (kind == EditsResult::Large) {
        const QByteArray big(qsizetype(RowStore::kBlockSize) * 3 / 2, 'x');
        appendValues(rowOf(big));
        model.push_back({s.rowId(0), big});
    }
    for (int i = 0; i < kInitial; ++i)
        append(i);
    std::mt19937 random(42);
    const auto pick = [&](qsizetype n) { return qsizetype(random() % quint64(n)); };
    for (int step = 0; step < 20000; ++step) {
        int what = int(random() % 10);
        // Edits and removals only at first, so that chunks of rows read in take them before
        // inserted rows make them keep whole references.
        if (kind == EditsResult::LongEdits && step < 3000)
            what = what < 4 ? 0 : 7;
        if (what < 4 && !model.empty()) {
            const qsizetype p = pick(qsizetype(model.size()));
            gone.push_back(model[size_t(p)].id);
            s.removeRow(p);
            model.erase(model.begin() + p);
        } else if (what < 7) {
            // Runs of inserts at one place fill a chunk and split it.
            const qsizetype p = pick(qsizetype(model.size()) + 1);
            const QByteArray v = "ins " + QByteArray::number(step);
            model.insert(model.begin() + p, Row{s.insertRow(p, rowOf(v)), v});
        } else if (what < 8 && !model.empty()) {
            const qsizetype p = pick(qsizetype(model.size()));
            model[size_t(p)].value = "set " + QByteArray::number(step);
            if (kind == EditsResult::LongEdits)
                model[size_t(p)].value = model[size_t(p)].value.leftJustified(600, '.');
            s.setRow(p, rowOf(model[size_t(p)].value));
        } else {
            append(step);
        }
        if (step % 1999 == 0 || step == 19999) {
            SCOPED_TRACE(step);
            ASSERT_EQ(s.rowCount(), qsizetype(model.size()));
            for (size_t r = 0; r < model.size(); ++r) {
                ASSERT_EQ(s.rowId(qsizetype(r)), model[r].id) << r;
                checkRow(r);
            }
            // Look-ups and reads in no particular order, so no cached place or row helps.
            for (size_t k = 0; k < model.size(); k += 7) {
                const size_t r = (k * 7919) % model.size();
                ASSERT_EQ(s.findRowId(model[r].id), qsizetype(r));
                checkRow(r);
            }
            for (size_t r = model.size(); r-- > 0;)
                checkRow(r);
            for (quint32 id : gone)
                ASSERT_EQ(s.findRowId(id), -1) << id;
        }
    }
    // Emptied completely, the store takes rows again.
    while (s.rowCount() > 0)
        s.removeRow(pick(s.rowCount()));
    EXPECT_EQ(s.findRowId(model.front().id), -1);
    const quint32 id = s.insertRow(0, rowOf("again"));
    EXPECT_EQ(s.findRowId(id), 0);
    EXPECT_EQ(s.cell(0, 0).view(), "again");
    // Emptied and filled again from the start, over the arrays the edits gave back.
    s.reset(columns);
    model.clear();
    for (int i = 0; i < kInitial; ++i)
        append(i);
    for (qsizetype r = 0; r < s.rowCount(); r += 101)
        checkRow(size_t(r));
    // Replaced by another store as a whole: its chunks' arrays go back where they came from.
    RowStore other(1);
    const QByteArray big(qsizetype(RowStore::kBlockSize) * 3 / 2, 'y');
    for (int i = 0; i < 3000; ++i) {
        const QByteArray v = i == 0 ? big : "other " + QByteArray::number(i);
        const char* cells[] = {v.constData()};
        const unsigned long lengths[] = {static_cast<unsigned long>(v.size())};
        other.appendRow(cells, lengths);
    }
    s = std::move(other);
    for (int i = 0; i < 500; ++i)
        s.insertRow(1500, RowValues{QByteArray("moved in")});
    ASSERT_EQ(s.rowCount(), 3500);
    EXPECT_EQ(s.cell(0, 0).size, big.size());
    EXPECT_EQ(s.cell(1499, 0).view(), "other 1499");
    EXPECT_EQ(s.cell(1500, 0).view(), "moved in");
    EXPECT_EQ(s.cell(3499, 0).view(), "other 2999");
}

INSTANTIATE_TEST_SUITE_P(RowStore, RowStoreEdits,
                         ::testing::ValuesIn([] {
                             std::vector<EditsCase> cases;
                             for (EditsResult r : {EditsResult::Small, EditsResult::Large, EditsResult::ManyBlocks,
                                                   EditsResult::LongEdits})
                                 for (int columns : {1, 3, 6})
                                     cases.push_back({r, columns});
                             return cases;
                         }()),
                         [](const ::testing::TestParamInfo<EditsCase>& info) {
                             const EditsResult r = info.param.result;
                             const char* name = r == EditsResult::Small ? "SmallResult"
                                 : r == EditsResult::Large              ? "LargeResult"
                                 : r == EditsResult::ManyBlocks         ? "ManyBlocks"
                                                                        : "LongEdits";
                             return std::string(name) + "_" + std::to_string(info.param.columns) + "Columns";
                         });

// A large result's blocks after the first are mapped in one call, not page by page as rows are
// written (a quarter of a large fetch went to page faults), and so is the rest of the first
// block once a sixteenth of it is used; small results stay lazily mapped, so many small data sets
// do not each take a whole block.
TEST(RowStore, LargeResultsMapBlocksAtOnceSmallOnesStayLazy)
{
#ifndef MADV_POPULATE_WRITE
    GTEST_SKIP() << "no MADV_POPULATE_WRITE on this system";
#endif
    RowStore big(2);
    std::string value(200, ' ');
    const auto append = [&](int r) {
        const std::string key = std::to_string(r);
        value.replace(0, key.size(), key);
        const char* cells[] = {key.c_str(), value.c_str()};
        const unsigned long lengths[] = {static_cast<unsigned long>(key.size()), 200};
        big.appendRow(cells, lengths);
    };
    // Blocks from fresh mappings, whatever earlier tests left in the heap.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    int rows = 0;
    const long page = sysconf(_SC_PAGESIZE);
    const auto allResident = [&](uintptr_t start, size_t bytes) {
        std::vector<unsigned char> resident(bytes / size_t(page));
        return mincore(reinterpret_cast<void*>(start), resident.size() * size_t(page), resident.data()) == 0
            && std::all_of(resident.begin(), resident.end(), [](unsigned char c) { return c & 1; });
    };
    // The first block, once rows fill a sixteenth of it, is mapped whole before they reach the rest.
    append(rows++);
    const char* firstRow = big.cell(0, 0).data;
    while (big.cell(rows - 1, 0).data - firstRow < qsizetype(RowStore::kBlockSize / 16) + page)
        append(rows++);
    const auto firstTail = (reinterpret_cast<uintptr_t>(firstRow) + RowStore::kBlockSize / 2) & ~uintptr_t(page - 1);
    EXPECT_TRUE(allResident(firstTail, RowStore::kBlockSize / 4)) << "the first block is mapped page by page";
    const auto inFirstBlock = [&] {
        const char* last = big.cell(rows - 1, 0).data;
        return last >= firstRow && last < firstRow + RowStore::kBlockSize;
    };
    while (inFirstBlock())
        append(rows++);
    // The row that opened the second block wrote a few hundred bytes at its start.
    const auto start = reinterpret_cast<uintptr_t>(big.cell(rows - 1, 0).data) & ~uintptr_t(page - 1);
    std::vector<unsigned char> resident(size_t(RowStore::kBlockSize / 2 / page));
    ASSERT_EQ(mincore(reinterpret_cast<void*>(start), resident.size() * size_t(page), resident.data()), 0);
    EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char c) { return c & 1; }),
              qsizetype(resident.size()))
        << "the second block is mapped page by page";
    while (rows < 20000)
        append(rows++);
    for (int r : {0, rows / 4, rows / 2, rows - 1}) {
        const std::string key = std::to_string(r);
        const QByteArrayView k(key.data(), qsizetype(key.size()));
        ASSERT_EQ(big.cell(r, 0).view(), k);
        EXPECT_EQ(big.cell(r, 1).size, 200);
        EXPECT_EQ(big.cell(r, 1).view().first(k.size()), k);
    }

    const long rssBefore = rssKiB();
    std::vector<RowStore> small;
    for (int i = 0; i < 200; ++i) {
        small.emplace_back(1);
        RowStore& s = small.back();
        appendRow(s, {"one row"});
    }
    EXPECT_LT(rssKiB() - rssBefore, 50 * 1024) << "each small store mapped a whole block";
}

// Past three quarters of its first block a large result has its next block made on another
// thread; the block is counted as held from then on and given back whichever way the rows stop:
// the reader is done, its growth is refused, the store is emptied, replaced or destroyed. A block
// left behind stays mapped and resident: 40 rounds of each way would leave 80 MiB, beside the
// 40 MiB of first blocks that the heap may keep (a sanitizer's quarantine does).
TEST(RowStore, TheBlockMadeAheadIsCountedAndGivenBack)
{
#ifndef MADV_POPULATE_WRITE
    GTEST_SKIP() << "no MADV_POPULATE_WRITE on this system";
#endif
    const std::string value(1000, 'v');
    const char* cells[] = {value.c_str()};
    const unsigned long lengths[] = {1000};
    const qsizetype firstAndAhead = RowStore::kBlockSize + RowStore::kLargeBlockSize;
    // Rows until the block ahead is counted, and no further.
    const auto fillUntilMade = [&](RowStore& s) {
        while (s.memoryBytes() < firstAndAhead)
            ASSERT_TRUE(s.appendRow(cells, lengths));
        EXPECT_LT(s.rowCount(), qsizetype(RowStore::kBlockSize / 1000)) << "made only once the first block was full";
    };
    enum class End { ReaderDone, GrowthRefused, Reset, Replaced, Destroyed };
    for (End end : {End::ReaderDone, End::GrowthRefused, End::Reset, End::Replaced, End::Destroyed}) {
        SCOPED_TRACE(int(end));
        const long before = rssKiB();
        for (int round = 0; round < 40; ++round) {
            auto s = std::make_unique<RowStore>(1);
            fillUntilMade(*s);
            switch (end) {
            case End::ReaderDone:
                s->appendsDone();
                EXPECT_LT(s->memoryBytes(), firstAndAhead);
                break;
            case End::GrowthRefused: {
                const RowStore::GrowthCheck refuse = [] { return false; };
                while (s->appendRow(cells, lengths, &refuse)) {
                }
                EXPECT_LT(s->memoryBytes(), firstAndAhead);
                EXPECT_EQ(s->cell(s->rowCount() - 1, 0).view(), QByteArrayView(value.data(), 1000));
                break;
            }
            case End::Reset:
                s->reset(1);
                EXPECT_LT(s->memoryBytes(), qsizetype(RowStore::kBlockSize));
                break;
            case End::Replaced:
                *s = RowStore(1);
                break;
            case End::Destroyed:
                break;
            }
            s.reset();
        }
        EXPECT_LT(rssKiB() - before, 60 * 1024) << "blocks made ahead were left mapped";
    }
    // Taken when the rows need it: a large result holds its blocks and no more.
    RowStore s(1);
    const int rows = 20 * int(RowStore::kLargeBlockSize / 1000);
    for (int r = 0; r < rows; ++r)
        ASSERT_TRUE(s.appendRow(cells, lengths));
    s.appendsDone();
    EXPECT_LT(s.memoryBytes(), qsizetype(rows) * 1002 + RowStore::kLargeBlockSize + RowStore::kBlockSize);
    EXPECT_EQ(s.cell(rows - 1, 0).view(), QByteArrayView(value.data(), 1000));
}
