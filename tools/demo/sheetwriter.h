#pragma once

// The sheets of the demonstration data with their orders and visits, month by month, and the master data and
// close records that go with them.

#include "world.h"

#include <map>
#include <utility>

namespace demo {

// ---------------------------------------------------------------- sheets

struct Patient {
    QString taj;
    QString name;
    QString sex;
    int settlement = 0;
    QString street;
    QString birthPlace;
    QDate birth;
    bool supplement = false;
};

struct Doctor {
    QString code;
    QString name;
};

// A run of continuous orders of one patient; each order is one sheet or a pair of partial invoices.
struct Chain {
    int patient = 0;
    int orders = 0; // planned
    int elszam = 0; // of the latest order
    int nextPeriod = 0;
    int state = 1; // the patient's state 1-3
    int doctor = 0;
    int proposer = -1;
    QString bnoki, bnorov, bnofo, bnomell, bnoell;
    QDate discharge;
    int inpatientDays = 0;
    std::vector<QString> main; // the nursing main activities of the episode
};

struct Visit {
    QDate day;
    QString activity;
    int careType = 2;
    QString nurse;
};

struct Sheet {
    int period = 0;
    QString sorsz;
    QString resz;
    int chain = 0;
    QString finkod;
    QDate ordered, started, closed, permitDate;
    QString frequency;
    int orderedVisits = 0, accounted = 0, elszam = 0, permit = 0;
    int state = 1;
    QString activities;
    bool full = false; // TELE
    std::vector<Visit> visits;
    int mix = 0;         // 0 nursing only, 1 special only, 2 mixed
    int specialType = 4; // care type of the special visits
};

class SheetWriter {
public:
    SheetWriter(const QString& dataDir, const Options& o);
    Summary run();

private:
    bool dispatched(int period) const { return period <= m_last - m_options.openMonths; }
    bool accountedBack(int period) const { return period <= m_last - m_options.openMonths - 1; }

    void month(int p);
    int newChain(int p);
    int newPatient(int p);

    // One order of a chain in period p: a full sheet, or a first partial invoice continued next month.
    void order(int p, int chainIndex);

    // The next partial invoice of the first one at `a`: same serial number, order and episode data.
    void secondPart(int p, size_t a, int chainIndex);

    void finish(int chainIndex, int p);
    void chooseMix(Sheet& s);
    std::vector<QString> sheetActivities(const Chain& c, const Sheet& s, int p);
    void visits(Sheet& s, const std::vector<int>& days);

    // ---- staff capacity of the month (sheets.cpp)
    void startCapacity(int p);

    // A holder of this care type with room for `visits`, or the one with the most room.
    int chooseStaff(int careType, int visits);

    QString takeVisit(int careType, int slot);

    // ---- rows: sheetrows.cpp, masterdata.cpp
    void flushYear();
    void writeCloseRecords();
    void writeMasterData();

    QString m_dir;
    Options m_options;
    Rng m_rng;
    Layout m_lap, m_elrend, m_lapb;
    int m_first = 0, m_last = 0;
    Provider m_provider;
    std::unordered_set<QString> m_tajs;
    std::vector<QString> m_codes, m_zCodes;
    std::vector<Doctor> m_doctors;
    std::vector<Patient> m_patients;
    std::vector<Chain> m_chains;
    std::vector<int> m_active;
    std::vector<std::pair<int, int>> m_idle; // patient, the period of the last visit
    std::vector<std::pair<size_t, int>> m_pending;
    std::vector<Sheet> m_sheets; // of the current year
    int m_serial = 0;
    std::vector<int> m_holder; // staff index of each slot in the current month
    std::vector<int> m_room;   // visits each slot may still make this month
    std::map<int, int> m_sentPerPeriod;
    std::unique_ptr<dbf::Table> m_lapTable, m_elrendTable, m_lapbTable;
    Summary m_summary;
};

} // namespace demo
