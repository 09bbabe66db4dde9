#include "dbf/rowstore.h"
#include "dbf/table.h"
#include "support/bytes.h"
#include "support/dbfbytes.h"
#include "support/tempdir.h"

#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using dbf::RowStore;

namespace {

constexpr size_t kPage = 4096;

// A file of `header` bytes of 'H' and then `rows` bytes counting through the letters, opened for the store.
class MappedFile : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    int fd = -1;
    std::string content;

    void make(size_t header, size_t rows) {
        content.assign(header, 'H');
        for (size_t i = 0; i < rows; ++i)
            content.push_back(char('a' + i % 26));
        const QString path = dir.file("rows.bin");
        testsupport::writeFile(path, QByteArray(content.data(), qsizetype(content.size())));
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override {
        if (fd >= 0)
            ::close(fd);
    }
    std::string onDisk() const {
        std::string out(size_t(::lseek(fd, 0, SEEK_END)), '\0');
        EXPECT_EQ(::pread(fd, out.data(), out.size(), 0), ssize_t(out.size()));
        return out;
    }
    static std::string of(const RowStore& s) { return std::string(s.data(), s.size()); }
};

TEST_F(MappedFile, AppendsAcrossTheFileEndAndKeepsChangesOutOfTheFile) {
    // The rows end a few bytes before a page boundary: appends run through the file's last page into
    // the reserved pages after it.
    make(100, 2 * kPage - 100 - 10);
    RowStore s;
    ASSERT_TRUE(s.map(fd, 100, content.size() - 100, 3 * kPage));
    ASSERT_TRUE(s.mapped());
    std::string expect = content.substr(100);
    EXPECT_EQ(of(s), expect);

    const std::string more(kPage + 30, 'Z');
    s.insert(s.end(), more.data(), more.data() + more.size());
    s.insert(s.end(), more.data(), more.data() + more.size());
    expect += more + more;
    s[0] = '#';
    expect[0] = '#';
    EXPECT_TRUE(s.mapped()); // within the room: nothing moved
    EXPECT_EQ(of(s), expect);
    EXPECT_EQ(onDisk(), content); // changes in memory reach the file only through a write

    // A write of the same bytes, as the table does: memory and file agree, and the rest stays as it was.
    ASSERT_EQ(::pwrite(fd, s.data(), 1, 100), 1);
    EXPECT_EQ(of(s), expect);
}

TEST_F(MappedFile, GrowsPastTheReserveIntoOrdinaryMemory) {
    make(33, 5000);
    RowStore s;
    ASSERT_TRUE(s.map(fd, 33, 5000, 100));
    const size_t room = s.capacity() - s.size();
    std::string expect = content.substr(33);
    s[1] = '!';
    expect[1] = '!';
    const std::string more(room + 1, 'q');
    // The bytes added come from the rows themselves: they must survive the move.
    s.insert(s.end(), s.data() + 10, s.data() + 20);
    expect += expect.substr(10, 10);
    s.insert(s.end(), more.data(), more.data() + more.size());
    expect += more;
    EXPECT_FALSE(s.mapped());
    EXPECT_EQ(of(s), expect);
    s.resize(7);
    EXPECT_EQ(of(s), expect.substr(0, 7));
}

TEST_F(MappedFile, RowsCutShortThenTheFileCutAndGrownAgain) {
    // Rows cut back (a rollback, rows past the header's count), then the file cut to them: the pages past
    // the rows must no longer be the file's, or a row added there would fault.
    make(64, 5 * kPage);
    RowStore s;
    ASSERT_TRUE(s.map(fd, 64, 5 * kPage, 2 * kPage));
    s.resize(kPage + 5);
    ASSERT_EQ(::ftruncate(fd, off_t(64 + kPage + 5)), 0);
    std::string expect = content.substr(64, kPage + 5);
    const std::string more(4 * kPage, 'w');
    s.insert(s.end(), more.data(), more.data() + more.size());
    expect += more;
    EXPECT_TRUE(s.mapped());
    EXPECT_EQ(of(s), expect);
}

TEST_F(MappedFile, GivesBackOnlyPagesNobodyChanged) {
    make(10, 3 * kPage);
    RowStore s;
    ASSERT_TRUE(s.map(fd, 10, 3 * kPage, kPage));
    const RowStore& read = s;
    size_t sum = 0;
    for (size_t i = 0; i < read.size(); ++i)
        sum += size_t(read[i]);
    EXPECT_GT(sum, 0u);
    s.releaseUnchanged();
    EXPECT_EQ(of(s), content.substr(10));
    s[kPage] = '@';
    s.releaseUnchanged(); // a changed row is the program's own and stays
    EXPECT_EQ(s[kPage], '@');
}

TEST(RowStoreHeap, AFileThatCannotBeMappedLeavesAnEmptyStore) {
    testsupport::TempDir dir;
    const QString path = dir.file("w.bin");
    testsupport::writeFile(path, QByteArray(5000, 'w'));
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC); // not readable
    ASSERT_GE(fd, 0);
    RowStore s;
    EXPECT_FALSE(s.map(fd, 0, 5000, 100));
    ::close(fd);
    EXPECT_FALSE(s.mapped());
    EXPECT_TRUE(s.empty());
    s.insert(s.end(), "ab", "ab" + 2);
    EXPECT_EQ(std::string(s.data(), s.size()), "ab");
}

TEST(RowStoreHeap, TakesRowsGivenAsABuffer) {
    testsupport::TempDir dir;
    const QString path = dir.file("r.bin");
    testsupport::writeFile(path, QByteArray(9000, 'r'));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    RowStore s;
    ASSERT_TRUE(s.map(fd, 0, 9000, 10));
    ::close(fd);
    dbf::ByteBuffer rows(3, 'n');
    s = std::move(rows);
    EXPECT_FALSE(s.mapped());
    EXPECT_EQ(std::string(s.data(), s.size()), "nnn");
    s.insert(s.end(), "xy", "xy" + 2);
    EXPECT_EQ(std::string(s.data(), s.size()), "nnnxy");
}

// A table whose file holds unfinished rows past its count: the open keeps the counted rows, the first
// write cuts the file to them, and rows added afterwards land where the cut-off pages were.
TEST(TableRows, AppendsAfterTheFileWasCutBelowItsOpenSize) {
    testsupport::TempDir dir;
    testsupport::RawDbf r;
    r.fields = {{"A", 'C', 99}};
    for (int i = 0; i < 10; ++i)
        r.rows.push_back("row" + std::to_string(i));
    r.declaredCount = 10;
    r.eofByte = false;
    QByteArray bytes = r.bytes();
    bytes.append(QByteArray(100 * 200, 'X')); // 200 rows' worth of bytes no writer finished
    const QString path = dir.file("cut.dbf");
    testsupport::writeFile(path, bytes);
    {
        auto t = dbf::Table::open(path);
        ASSERT_FALSE(t->readOnly());
        ASSERT_EQ(t->recordCount(), 10u);
        for (int i = 10; i < 300; ++i)
            t->appendRow({QStringLiteral("row%1").arg(i)});
        t->updateRecord(3, {{0, QStringLiteral("changed")}});
    }
    const QByteArray after = testsupport::readFile(path);
    EXPECT_EQ(after.size(), r.bytes().size() + 290 * 100 + 1);
    auto t = dbf::Table::open(path);
    ASSERT_EQ(t->recordCount(), 300u);
    for (uint32_t i = 1; i <= 300; ++i)
        EXPECT_EQ(t->record(i).text(0), i == 3 ? QStringLiteral("changed") : QStringLiteral("row%1").arg(i - 1));
}

} // namespace
