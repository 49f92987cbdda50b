/*
 * Gives a test a scratch folder and helpers that write and read whole files in it; the folder
 * lives as long as the object, so a fixture member is fresh for each test.
 */
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include "support/QtPrint.h"

namespace reelcast::test {

// A temporary folder removed at the end of the test; Path() ends in "/".
class TempDir {
  public:
    TempDir() { EXPECT_TRUE(dir_.isValid()); }
    QString Path() const { return dir_.path() + u'/'; }
    QString File(const QString& name) const { return Path() + name; }
    QString Write(const QString& name, const QByteArray& bytes) const {
        const QString path = File(name);
        // Opening a file does not create its parents, and names such as "sub/d.avi" need them.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

  private:
    QTemporaryDir dir_;
};

}  // namespace reelcast::test
