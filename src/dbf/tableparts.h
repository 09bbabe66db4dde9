#pragma once

// What the table's own source files share; nothing else includes it. Table's code is one file per job:
// table.cpp (opening and creating), tabledeferred.cpp (what an open leaves for later), tablerows.cpp (rows
// and their writes), tablepack.cpp (pack and empty), tabletags.cpp (the tags in memory), tablemdx.cpp (the
// .mdx kept current), tablecursor.cpp (order, visible rows, moves, locate, filter) and tablecurrent.cpp (the
// current row and its edit buffer).

#include "oserror.h"
#include "table.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace dbf {

inline QString osError() {
    return osErrorText(errno);
}

inline void put32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

constexpr char kEof = 0x1A;

// Below this many rows an open does everything at once: it costs less than handing it over.
inline std::atomic<uint32_t> deferredOpenFrom{20000};
// Whether an open writes an index file it could not use (see Table::holdIndexWritesAtOpen).
inline std::atomic<bool> indexWritesAtOpen{true};

// What an open leaves for later: claimed by whichever comes first, the worker or the table's own thread.
struct Table::Deferred {
    enum class State { Waiting, Running, Done, Cancelled };
    Table* table = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Waiting;

    std::unique_ptr<mdx::Reader> reader; // the table's current .mdx
    std::vector<size_t> fileTags;        // each tag's place among the file's tags
    QString stale;                       // why the file cannot be used as it is
    QStringList rebuilt;                 // tags built from the rows
    std::vector<mdx::Reader::Shape> shapes;
    uint32_t liveCount = 0;
    std::exception_ptr failure;

    bool claim() {
        std::lock_guard lock(mutex);
        if (state != State::Waiting)
            return false;
        state = State::Running;
        return true;
    }
    void finished() {
        {
            std::lock_guard lock(mutex);
            state = State::Done;
        }
        changed.notify_all();
    }
    // The table goes away: work not begun never begins, work begun is waited for.
    void cancel() {
        std::unique_lock lock(mutex);
        if (state == State::Waiting)
            state = State::Cancelled;
        changed.wait(lock, [this] { return state != State::Running; });
    }
    void waitDone() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return state == State::Done; });
    }
};

} // namespace dbf
