#pragma once

#include "sheetlogic/fixture.h"

#include "common/desktop.h"
#include "exchange/kuldfolyamat.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <map>
#include <string>
#include <vector>

namespace dispatchtest {

using sheettest::Fields;
using sheettest::s;

// The main and sheets windows as a dispatch leaves them.
struct TestHost final : kuldes::Host {
    void status(const QString& text) override { statuses << text; }
    void progress(int done, int total) override { last = {done, total}; }
    bool ejelentes() override {
        ++ereports;
        return ereportOpens;
    }
    void bezar() override { ++closed; }
    QStringList statuses;
    std::pair<int, int> last{0, 0};
    int ereports = 0;
    bool ereportOpens = true; // false: the page had no address
    int closed = 0;
};

// A sheet: its LAP row (marked "*" unless told otherwise), its ELREND row and one LAPB row per day. The
// extra fields replace the defaults.
struct Sheet {
    const char* period;
    const char* sorsz;
    const char* resz = "";
    std::vector<int> days = {3, 5};
    Fields lap = {};
    Fields elrend = {};
};

// Field layouts written out from the fund's tables, for the expected files.
struct Field {
    const char* name;
    char type;
    int width;
};
using Layout = std::vector<Field>;
const Layout& layout(const char* name); // "SZKA", ... and "SZKB0", "SZKC0" for the layouts before 2009.09

// Record bytes (deletion flag first) for `values` by field name: text left-aligned, numbers
// right-aligned, dates YYYYMMDD; a missing field blank. Text is stored in code page 852.
std::string record(const Layout& layout, const std::map<std::string, QString>& values);
// A whole file: the template header (version 0x03, offsets, 0x0D) and the records, the end-of-file byte
// after records. The date bytes are taken from `actual` (the engine writes the day of the last change).
// `offsets` false: descriptors without field offsets and an end-of-file byte even without records, as the
// engine creates a table from field definitions.
QByteArray file(const Layout& layout, unsigned char languageDriver, const std::vector<std::string>& records,
                const QByteArray& actual, bool offsets = true);
// Compares the written file with the expected one field by field, then byte by byte.
void expectFile(const QString& path, const Layout& layout, const QByteArray& expected);

class DispatchTest : public sheettest::SheetTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The period and today's date of a sheet of it; the previous date guard goes first, so that its
    // restore does not undo the new date.
    void usePeriod(const QString& period) {
        today.reset();
        SheetTest::usePeriod(period);
    }
    void add(const Sheet& sheet);
    void patient(const QString& taj, const Fields& extra = {});
    bool run() { return kuldes::kuld(ctx, host); }
    QString kuld(const char* name) const { return QDir(ctx.kkuld).filePath(QString::fromLatin1(name)); }
    // Every file of the Data directory with its bytes.
    QMap<QString, QByteArray> dataFiles() const;
    // Field values of the rows of `table` with the sheet key, as text.
    QStringList values(const char* table, const char* field, const char* period, const char* sorsz,
                       const char* resz = "");

    TestHost host;
    ui::ScriptedDirectoryChooser chooser;
    std::unique_ptr<ui::Installed<ui::DirectoryChooser>> chooserInstalled;
};

} // namespace dispatchtest
