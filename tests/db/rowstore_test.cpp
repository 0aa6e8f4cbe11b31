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

// Inserts, removals and edits at random places across many index chunks, checked against a
// plain list after each step: positions, values and the ids of rows read in and inserted.
TEST(RowStore, RandomEditsAcrossChunksKeepPositionsAndIds)
{
    const qsizetype kInitial = RowStore::kChunkRows * 5 + 17;
    RowStore s(1);
    struct Row {
        quint32 id;
        QByteArray value;
    };
    std::vector<Row> model;
    std::vector<quint32> gone;
    const auto append = [&](int n) {
        const QByteArray v = "read " + QByteArray::number(n);
        const char* cells[] = {v.constData()};
        const unsigned long lengths[] = {static_cast<unsigned long>(v.size())};
        s.appendRow(cells, lengths);
        model.push_back({s.rowId(s.rowCount() - 1), v});
    };
    for (int i = 0; i < kInitial; ++i)
        append(i);
    std::mt19937 random(42);
    const auto pick = [&](qsizetype n) { return qsizetype(random() % quint64(n)); };
    for (int step = 0; step < 20000; ++step) {
        const int what = int(random() % 10);
        if (what < 4 && !model.empty()) {
            const qsizetype p = pick(qsizetype(model.size()));
            gone.push_back(model[size_t(p)].id);
            s.removeRow(p);
            model.erase(model.begin() + p);
        } else if (what < 7) {
            // Runs of inserts at one place fill a chunk and split it.
            const qsizetype p = pick(qsizetype(model.size()) + 1);
            const QByteArray v = "ins " + QByteArray::number(step);
            model.insert(model.begin() + p, Row{s.insertRow(p, RowValues{v}), v});
        } else if (what < 8 && !model.empty()) {
            const qsizetype p = pick(qsizetype(model.size()));
            model[size_t(p)].value = "set " + QByteArray::number(step);
            s.setRow(p, RowValues{model[size_t(p)].value});
        } else {
            append(step);
        }
        if (step % 997 == 0 || step == 19999) {
            SCOPED_TRACE(step);
            ASSERT_EQ(s.rowCount(), qsizetype(model.size()));
            for (size_t r = 0; r < model.size(); ++r) {
                ASSERT_EQ(s.rowId(qsizetype(r)), model[r].id) << r;
                ASSERT_EQ(s.cell(qsizetype(r), 0).view(), QByteArrayView(model[r].value)) << r;
            }
            // Look-ups in no particular order, so no cached place helps.
            for (size_t k = 0; k < model.size(); k += 7) {
                const size_t r = (k * 7919) % model.size();
                ASSERT_EQ(s.findRowId(model[r].id), qsizetype(r));
            }
            for (quint32 id : gone)
                ASSERT_EQ(s.findRowId(id), -1) << id;
        }
    }
    // Emptied completely, the store takes rows again.
    while (s.rowCount() > 0)
        s.removeRow(pick(s.rowCount()));
    EXPECT_EQ(s.findRowId(model.front().id), -1);
    const quint32 id = s.insertRow(0, RowValues{QByteArray("again")});
    EXPECT_EQ(s.findRowId(id), 0);
    EXPECT_EQ(s.cell(0, 0).view(), "again");
}

// A large result's blocks after the first are mapped in one call, not page by page as rows are
// written (a quarter of a large fetch went to page faults); small results stay lazily mapped, so
// many small data sets do not each take a whole block.
TEST(RowStore, LargeResultsMapBlocksAtOnceSmallOnesStayLazy)
{
#ifndef MADV_POPULATE_WRITE
    GTEST_SKIP() << "no MADV_POPULATE_WRITE on this system";
#endif
    const auto rssKiB = [] {
        std::ifstream f("/proc/self/statm");
        long pages = 0, resident = 0;
        f >> pages >> resident;
        return resident * (sysconf(_SC_PAGESIZE) / 1024);
    };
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
    const qsizetype oneBlock = RowStore::kBlockSize;
    while (big.memoryBytes() < oneBlock + RowStore::kBlockSize / 2)
        append(rows++);
    // The row that opened the second block wrote a few hundred bytes at its start.
    const long page = sysconf(_SC_PAGESIZE);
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
