#pragma once

#include "dbf/table.h"

#include <QDate>
#include <QString>
#include <memory>

namespace fuzzfixture {

// The table whose index file the fuzzer damages. The seed writer and the fuzzer build it alike, so the
// stamp in a seed's index matches the rows and the fuzzer reaches the code that takes the stored order.
inline std::unique_ptr<dbf::Table> createTable(const QString& path) {
    using dbf::FieldType;
    auto t = dbf::Table::create(path, {{QStringLiteral("IDOSZAK"), FieldType::Character, 7, 0},
                                       {QStringLiteral("NEV"), FieldType::Character, 12, 0},
                                       {QStringLiteral("ZARAS"), FieldType::Date, 8, 0},
                                       {QStringLiteral("ALAPDIJ"), FieldType::Numeric, 10, 5}});
    const char* const names[] = {"Ágota", "Agyi", "abádi", "Őr", "Ödön", "Oszkár", "Zoltán", "ágyas"};
    for (int i = 0; i < 40; ++i)
        t->appendRow({QStringLiteral("2024.%1").arg(i % 12 + 1, 2, 10, QChar('0')), QString::fromUtf8(names[i % 8]),
                      QDate(2024, 1, 1).addDays(i * 9), i * 1.25});
    t->addTags({{QStringLiteral("Zaras"), QStringLiteral("Idoszak+dtos(Zaras)")},
                {QStringLiteral("NEV"), QStringLiteral("nev")},
                {QStringLiteral("Z2"), QStringLiteral("zaras")},
                {QStringLiteral("Z3"), QStringLiteral("alapdij")}});
    return t;
}

// The file name the journal target gives that table, so that the seeds' journal records name it.
inline const char* const kJournalTable = "FUZZ.dbf";

// Moves through the rows in the order of every tag, reading each value, as the windows would.
inline void walkAll(dbf::Table& t) {
    const int fields = t.schema().count();
    for (const auto& tag : t.tags()) {
        t.setActiveTag(tag.name);
        for (t.first(); !t.eof(); t.next()) {
            const dbf::RecordView r = t.current();
            for (int i = 0; i < fields; ++i)
                (void)r.value(i);
        }
    }
}

} // namespace fuzzfixture
