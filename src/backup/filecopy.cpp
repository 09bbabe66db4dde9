/*
 * Copies a file byte for byte through the durable write layer. copyInto reads the source in 4 MiB
 * blocks, writes each at an explicit offset and syncs the target. copyFile removes a partly
 * written target when anything throws, then rethrows. copyFileOver builds the whole copy under a
 * sibling name ending ".uj" and only then renames it over the destination.
 */
#include "filecopy.h"

#include "dbf/durable.h"
#include "dbf/error.h"
#include "fd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace backup {

namespace {

void copyInto(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw dbf::Error(QStringLiteral("Nem olvasható a(z) %1 állomány").arg(from));
    // The flags include O_TRUNC, so a longer earlier file under this name cannot leave stale bytes
    // past the end of the copy.
    const Fd target(dbf::durable::openPrivate(to, O_WRONLY | O_TRUNC));
    if (target.get() < 0)
        throw dbf::Error(QStringLiteral("Nem hozható létre a(z) %1 állomány").arg(to));
    std::string buffer(size_t(4) << 20, '\0');
    // writeAt takes the position explicitly, so offset carries it from block to block.
    off_t offset = 0;
    for (;;) {
        const qint64 n = source.read(buffer.data(), qint64(buffer.size()));
        if (n < 0)
            throw dbf::Error(QStringLiteral("Nem olvasható a(z) %1 állomány").arg(from));
        if (n == 0)
            break;
        dbf::durable::writeAt(target.get(), buffer.data(), size_t(n), offset, to);
        offset += off_t(n);
    }
    dbf::durable::sync(target.get(), to);
}

} // namespace

void copyFile(const QString& from, const QString& to) {
    try {
        copyInto(from, to);
    } catch (...) {
        // Removing the target keeps a half-written copy from passing for a whole one; the original
        // exception then continues unchanged.
        QFile::remove(to);
        throw;
    }
}

void copyFileOver(const QString& from, const QString& to) {
    const QFileInfo info(to);
    const QString fresh = info.dir().filePath(info.fileName() + QStringLiteral(".uj"));
    copyFile(from, fresh);
    try {
        dbf::durable::renameOver(fresh, to);
    } catch (...) {
        // When the rename fails, the finished copy beside `to` is removed and `to` stays as it
        // was.
        QFile::remove(fresh);
        throw;
    }
}

} // namespace backup
