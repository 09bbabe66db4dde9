/*
 * Keeps a second program off the same Data directory: opens the lock file there, tries a
 * non-blocking exclusive flock on it and hands the open descriptor to a DataLock, whose destructor
 * closes it and so releases the lock.
 */
#include "datalock.h"

#include "dbf/durable.h"
#include "dbf/oserror.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

std::unique_ptr<DataLock> DataLock::acquire(const QString& directory) {
    const QString path = QDir(directory).filePath(QString::fromLatin1(kFileName));
    const int fd = dbf::durable::openPrivate(path, O_RDWR);
    if (fd < 0)
        throw std::runtime_error(QStringLiteral("Nem hozható létre a(z) %1 zárolási állomány: %2")
                                     .arg(QDir::toNativeSeparators(path), dbf::osErrorText(errno))
                                     .toStdString());
    int rc = 0;
    do {
        // A signal can interrupt flock with EINTR, so the call is repeated until it gives a real
        // answer.
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved before close, which may change errno.
        const int error = errno;
        ::close(fd);
        // Another process holds the lock: the caller gets nullptr and shows refusedMessage.
        if (error == EWOULDBLOCK)
            return nullptr;
        throw std::runtime_error(QStringLiteral("Nem zárolható a(z) %1 állomány: %2")
                                     .arg(QDir::toNativeSeparators(path), dbf::osErrorText(error))
                                     .toStdString());
    }
    return std::make_unique<DataLock>(Key{}, fd);
}

DataLock::~DataLock() {
    ::close(m_fd);
}

QString DataLock::refusedMessage() {
    return QStringLiteral("A program már fut ezen az adatkönyvtáron!\rEgyszerre csak egy program dolgozhat "
                          "ugyanazokon az adatokon.\rA program kilép!");
}
