#include "background.h"

#include <condition_variable>
#include <deque>
#include <malloc.h>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace dbf::background {

namespace {

class Worker {
public:
    ~Worker() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_jobs.clear();
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void add(std::function<void()> job) {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            if (!m_thread.joinable()) {
                // The worker allocates from the program's own heap rather than an arena of its own, so
                // that what it frees is used again instead of adding to the program's memory.
                ::mallopt(M_ARENA_MAX, 1);
                try {
                    m_thread = std::thread([this] { loop(); });
                } catch (const std::system_error&) {
                    // No thread to be had (no memory for its stack): the work is done when first needed,
                    // on the caller's thread.
                    m_jobs.clear();
                    return;
                }
            }
        }
        m_wake.notify_one();
    }

private:
    void loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_stopping)
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::thread m_thread;
    bool m_stopping = false;
};

Worker& worker() {
    static Worker w;
    return w;
}

} // namespace

void run(std::function<void()> job) {
    try {
        worker().add(std::move(job));
    } catch (const std::bad_alloc&) {
        // As above: the job is left to the caller's thread.
    }
}

} // namespace dbf::background
