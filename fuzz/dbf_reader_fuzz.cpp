// Feeds arbitrary bytes to the table reader (header, descriptors, records, tags), the header checks, the
// .mdx reader, and a table opened beside a damaged .mdx of its own.
#include "dbf/error.h"
#include "dbf/files.h"
#include "dbf/header.h"
#include "dbf/mdx.h"
#include "dbf/table.h"
#include "fixture.h"

#include <QDir>
#include <QFile>
#include <cstdint>
#include <unistd.h>

namespace {

QString scratch(const char* suffix) {
    return QDir::temp().filePath(QStringLiteral("velmora-fuzz-%1%2").arg(::getpid()).arg(QLatin1String(suffix)));
}

void writeBytes(const QString& path, const uint8_t* data, size_t size) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char*>(data), qint64(size));
}

void table(const uint8_t* data, size_t size) {
    const QString path = scratch(".dbf");
    writeBytes(path, data, size);
    auto t = dbf::Table::open(path);
    const int fields = t->schema().count();
    for (t->first(); !t->eof(); t->next()) {
        const dbf::RecordView r = t->current();
        for (int i = 0; i < fields; ++i) {
            (void)r.value(i);
            (void)r.text(i);
        }
    }
    if (fields > 0) {
        t->addTag(QStringLiteral("F1"), t->schema().at(0).name);
        t->setActiveTag(QStringLiteral("F1"));
        for (t->last(); !t->bof(); t->prior()) {
        }
    }
}

void index(const uint8_t* data, size_t size) {
    // Once from a file, as a table's open reads it, and once from memory.
    const QString path = scratch(".mdx");
    writeBytes(path, data, size);
    try {
        (void)dbf::mdx::readAll(path);
    } catch (const dbf::Error&) {
    }
    const dbf::mdx::Reader reader(reinterpret_cast<const char*>(data), size);
    (void)reader.tableName();
    (void)reader.stamp();
    for (size_t i = 0; i < reader.tags().size(); ++i) {
        try {
            (void)reader.shape(i).order();
            (void)reader.entries(i);
        } catch (const dbf::Error&) {
        }
    }
}

void header(const uint8_t* data, size_t size) {
    const dbf::Header h = dbf::parseHeader(reinterpret_cast<const char*>(data), size);
    (void)dbf::tableLevel(h.version, h.languageDriver, h.productionIndex);
    (void)dbf::buildHeader(h);
}

// A good table with the input as its .mdx: the open decides between the stored order and a rebuild.
void tableWithIndex(const uint8_t* data, size_t size) {
    static const QString path = [] {
        const QString p = scratch("-pair.dbf");
        fuzzfixture::createTable(p).reset();
        return p;
    }();
    writeBytes(dbf::siblingWithSuffix(path, QStringLiteral(".mdx")), data, size);
    auto t = dbf::Table::open(path);
    fuzzfixture::walkAll(*t);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte chooses the reader so that each gets whole inputs.
    if (size < 1)
        return 0;
    const uint8_t selector = data[0] % 4;
    ++data;
    --size;
    try {
        switch (selector) {
        case 0:
            table(data, size);
            break;
        case 1:
            index(data, size);
            break;
        case 2:
            header(data, size);
            break;
        default:
            tableWithIndex(data, size);
            break;
        }
    } catch (const dbf::Error&) {
    }
    return 0;
}
