#pragma once

// The invented world the demonstration data are drawn from (periods, word lists, diagnoses, the provider with
// its staff and contracts) and the helpers that write tables; shared by the generator's files only.

#include "generator.h"

#include "data/catalogue.h"
#include "dbf/table.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace demo {

using dbf::FieldDef;
using dbf::FieldType;

inline const QString kProvider = QStringLiteral("3471");
inline const QDate kFundStart(2004, 1, 1); // the first contract period, staff and sites start here
inline const QString kFirstLayoutPeriod = QStringLiteral("2005.02");

// splitmix64: the same sequence on every platform and standard library, unlike <random>'s distributions.
class Rng {
public:
    explicit Rng(uint64_t seed) : m_state(seed) {}
    uint64_t next();
    int below(int n) { return n <= 1 ? 0 : int(next() % uint64_t(n)); }
    int range(int lo, int hi) { return hi <= lo ? lo : lo + below(hi - lo + 1); }
    bool percent(int p) { return below(100) < p; }
    template <typename T>
    const T& pick(const std::vector<T>& v) {
        return v[size_t(below(int(v.size())))];
    }
    // k distinct values of [lo, hi], ascending.
    std::vector<int> distinct(int k, int lo, int hi);

private:
    uint64_t m_state;
};

QString u8(const char* s);

std::vector<QString> list(std::initializer_list<const char*> items);

// ---------------------------------------------------------------- periods

int monthIndex(int year, int month);
int monthIndex(const QString& period);
int yearOf(int index);
int monthOf(int index);
QString periodText(int index);
QDate firstDay(int index);
QDate lastDay(int index);

bool validPeriod(const QString& p);

// Base fee of one visit (Ft); the fund's accounted results carry it.
int baseFee(const QString& period);

// A nurse's monthly visit frame from her weekly hours, by the rules of the period.
int visitFrame(const QString& period, int nursingHours, int specialHours);

// ---------------------------------------------------------------- word lists

const std::vector<QString>& surnames();
const std::vector<QString>& maleNames();
const std::vector<QString>& femaleNames();
const std::vector<QString>& streets();

// Settlement names are built from parts so that none belongs to a real place the provider could be taken for.
std::vector<QString> settlementNames();

struct BnoStem {
    const char* code;
    const char* name;
};

// Diagnosis groups a home nursing service meets, named in our own words; each stem gets a few sub-codes.
const std::vector<BnoStem>& bnoStems();

struct Bno {
    QString code;
    QString name;
};

std::vector<Bno> bnoList();

// Activity codes as the activities dialog lists them: before 2009.09 and from 2009.09.
const std::vector<QString>& activitiesBefore();
const std::vector<QString>& activitiesFrom2009();
// Main activities of a nursing visit valid in every period (the 9x codes may not be main ones from 2009.09).
const std::vector<QString>& nursingMain();
std::vector<QString> extraActivities(const QString& period);

// Every code of the period's list at its fixed position, unselected codes as blanks of their width.
QString activityString(const QString& period, const std::vector<QString>& selected);

// ---------------------------------------------------------------- the provider

struct Settlement {
    QString code;
    QString name;
    QString zip;
    int population = 0;
    bool outskirts = false;
};

struct Staff {
    int serial = 0;
    QString taj;
    QString name;
    QString birthPlace;
    QDate birth;
    QDate start;
    QDate end;        // null: open-ended
    int careType = 2; // 2 nursing; 4, 5, 6 the special care the person gives
    int nursingHours = 0;
    int specialHours = 0;
    QString qualification;
    QString extraQualification;
    QString employment;
    QString otherEmployer;
    int otherHours = 0;
    int slot = 0;
};

struct Contract {
    QDate start;
    QDate end;
    QString number;
    QString finkod;
    int planned = 0, normative = 0, normNursing = 0, normSpecial = 0, extra = 0, extraNursing = 0, extraSpecial = 0;
};

struct Site {
    int serial = 0;
    QDate start;
    int settlement = 0;
    QString address;
};

struct Area {
    int site = 0;
    QDate start;
    int settlement = 0;
};

struct Provider {
    QString name;
    QString county;
    QString street;
    std::vector<Settlement> settlements;
    std::vector<int> served; // the first is the provider's seat
    std::vector<Site> sites;
    std::vector<Area> areas;
    std::vector<Staff> staff;
    int slotCount = 0;
    std::vector<int> slotCareType;
    std::vector<Contract> contracts;
};

// Monthly visits a provider of this size makes, split as the sheets split them.
double nursingVisitsPerMonth(int sheets);
double specialVisitsPerMonth(int sheets, int careType);

// One draw per statement: the order in which the operands of one expression are evaluated is unspecified,
// and the data must not depend on the compiler.
QDate birthDate(Rng& rng, int fromYear, int toYear);

QString invented(Rng& rng, bool female);

// A TAJ number not used before.
QString freshTaj(Rng& rng, std::unordered_set<QString>& used);

Provider buildProvider(const Options& o, const QString& until);

const Contract& contractOf(const Provider& p, const QDate& day);

// ---------------------------------------------------------------- writing tables

using dbf::fields::C;
using dbf::fields::D;
using dbf::fields::N;

QVariant date(const QDate& d);

void writeTable(const QString& path, const std::vector<FieldDef>& fields,
                const std::vector<std::vector<QVariant>>& rows);

// Positions of an owned table's fields by name, so that rows follow the catalogue's order.
class Layout {
public:
    explicit Layout(const char* table) : m_def(catalogue::get(QString::fromLatin1(table))) {}
    const catalogue::TableDef& def() const { return m_def; }
    int operator()(const char* field) const;
    std::vector<QVariant> blank() const { return std::vector<QVariant>(m_def.fields.size()); }

private:
    const catalogue::TableDef& m_def;
};

std::unique_ptr<dbf::Table> createOwned(const QString& dataDir, const Layout& layout);

// Tags are added after the rows: one sort per tag instead of an insertion per row.
void addTags(dbf::Table& t, const Layout& layout);

} // namespace demo
