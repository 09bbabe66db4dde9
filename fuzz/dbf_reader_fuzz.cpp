// Feeds arbitrary bytes to the table reader (header, descriptors, records, tags) and the .mdx reader.
#include "dbf/error.h"
#include "dbf/mdx.h"
#include "dbf/table.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte chooses the reader so that both get whole inputs.
    if (size < 1)
        return 0;
    const bool asMdx = data[0] & 1;
    ++data;
    --size;
    if (asMdx) {
        try {
            dbf::mdx::readTags(reinterpret_cast<const char*>(data), size);
        } catch (const dbf::Error&) {
        }
        const QString path = scratch(".mdx");
        writeBytes(path, data, size);
        try {
            dbf::mdx::readAll(path);
        } catch (const dbf::Error&) {
        }
        return 0;
    }
    const QString path = scratch(".dbf");
    writeBytes(path, data, size);
    try {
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
    } catch (const dbf::Error&) {
    }
    return 0;
}
