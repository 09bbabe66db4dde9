// What an open leaves for later (the count of live rows, the tags' orders) and who does it: the engine's
// worker thread, or the first call that needs it.

#include "tableparts.h"

#include "background.h"
#include "error.h"
#include "index.h"
#include "mdx.h"

#include <QFileInfo>
#include <QtDebug>
#include <algorithm>

namespace dbf {

void Table::setDeferredOpenFrom(uint32_t rows) {
    deferredOpenFrom = rows;
}

void Table::holdIndexWritesAtOpen(bool hold) {
    indexWritesAtOpen = !hold;
}

void Table::writeHeldIndex() {
    // An open whose work is still to come writes the index file itself when that work is done, after the
    // hold: waiting for it here would hold the start-up up for the largest table's tags.
    if (m_deferred)
        return;
    if (m_tagsDirty && !m_live && !readOnly())
        writeMdxFile(true);
}

void Table::prepareInBackground() {
    if (!m_deferred)
        return;
    try {
        background::run([d = m_deferred] {
            if (!d->claim())
                return;
            d->table->prepareDeferred(*d);
            d->finished();
        });
    } catch (const std::exception&) {
        // No memory to hand it over: the first call that needs the work does it on this thread.
    }
}

void Table::ready() const {
    if (!m_deferred)
        return;
    // Taken first, so that what finishing the open calls finds nothing left to wait for.
    const std::shared_ptr<Deferred> d = std::move(m_deferred);
    Table& self = const_cast<Table&>(*this);
    if (d->claim()) {
        self.prepareDeferred(*d);
        d->finished();
    } else {
        d->waitDone();
    }
    try {
        self.finishOpen(*d);
    } catch (const std::bad_alloc&) {
        // The tags could not be made: the table takes no writes, and the caller tells the clerk.
        self.refuseWrites(OutOfMemory::text(fileName()));
        throw OutOfMemory(fileName());
    }
}

// Reads the rows and fills in the tags' own indexes only, nothing the caller's thread may change while it
// runs: every call that changes rows or tags, or reads the tags' orders, first waits in ready().
void Table::prepareDeferred(Deferred& d) {
    try {
        const uint32_t count = recordCount();
        const size_t recLen = m_header.recordLength;
        for (Tag& tag : m_tags)
            tag.index->reserveRecords(count);
        // One pass over the rows for every tag, a stretch at a time; the pages of a stretch go back to the
        // page cache once its keys are made, so the rows never stay in the program's memory whole.
        constexpr uint32_t kStretch = 8192;
        for (uint32_t from = 1; from <= count; from += kStretch) {
            const uint32_t to = std::min(count, from + kStretch - 1);
            for (uint32_t r = from; r <= to; ++r) {
                const RecordView row = record(r);
                d.liveCount += !row.deleted();
                for (Tag& tag : m_tags)
                    tag.expression->sortKey(row, tag.index->keyOf(r));
            }
            m_rows.releaseUnchanged(size_t(from - 1) * recLen, size_t(to) * recLen);
        }
        for (size_t k = 0; k < m_tags.size(); ++k) {
            Tag& tag = m_tags[k];
            bool taken = false;
            if (d.stale.isEmpty()) {
                try {
                    mdx::Reader::Shape shape = d.reader->shape(d.fileTags[k]);
                    d.reader->releasePages();
                    taken = tag.index->adopt(shape.order(), count);
                    if (!taken)
                        d.stale = QStringLiteral("tag %1 disagrees with the rows").arg(tag.name);
                    else
                        d.shapes.push_back(std::move(shape));
                } catch (const Error& e) {
                    d.stale = e.message();
                }
            }
            if (!taken) {
                tag.index->build(count);
                d.rebuilt.append(tag.name);
            }
        }
    } catch (...) {
        d.failure = std::current_exception();
    }
}

void Table::finishOpen(Deferred& d) {
    if (d.failure) {
        // Out of memory, most likely: the tags are built again here, and what fails again is the caller's.
        countLive();
        rebuildIndexes();
        if (!readOnly())
            markTagsDirty();
        return;
    }
    m_liveCount = d.liveCount;
    if (readOnly())
        return; // its files stay as they are
    if (!d.rebuilt.isEmpty() || !d.stale.isEmpty()) {
        const QString file = QFileInfo(mdxPath()).fileName();
        qInfo("%s: tags %s rebuilt from the rows: %s", qPrintable(file), qPrintable(d.rebuilt.join(u',')),
              qPrintable(d.stale));
        d.reader.reset();
        if (!indexWritesAtOpen.load()) {
            m_tagsDirty = true; // written by writeHeldIndex once the caller knows the table is its own
            return;
        }
        try {
            writeMdxFile(true); // current from now on, so the next open can use it
        } catch (const Error& e) {
            qWarning("%s", qPrintable(e.message()));
            m_tagsDirty = true;
        }
        return;
    }
    openLiveIndex(*d.reader, std::move(d.shapes));
    d.reader.reset();
}

} // namespace dbf
