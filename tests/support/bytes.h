/*
 * Declares helpers that read a whole file into bytes and write bytes back to a file.
 */
#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

} // namespace testsupport
