// The current row: its values, and editing it in a buffer until post() writes it.

#include "tableparts.h"

#include "error.h"

namespace dbf {

// ---------------------------------------------------------------- current row

RecordView Table::current() const {
    // While an insert or edit is open, reads come from the editing buffer rather than the stored
    // row, so they show values that have not been posted yet.
    if (m_state != State::Browse)
        return RecordView(schema(), m_buffer.data());
    // Record number 0 means there is no current row, for example when the table is empty or every
    // row has been removed.
    if (m_recno == 0)
        throw Error(QStringLiteral("A(z) %1 táblában nincs aktuális rekord").arg(m_path));
    return record(m_recno);
}

// Each typed accessor resolves the name through requireField and reads through current(), so
// during an insert or edit it sees the buffer.
QVariant Table::value(QStringView fieldName) const {
    return current().value(requireField(fieldName));
}
QString Table::text(QStringView fieldName) const {
    return current().text(requireField(fieldName));
}
double Table::number(QStringView fieldName) const {
    return current().number(requireField(fieldName));
}
QDate Table::date(QStringView fieldName) const {
    return current().date(requireField(fieldName));
}
bool Table::isBlank(QStringView fieldName) const {
    return current().isBlank(requireField(fieldName));
}

// ---------------------------------------------------------------- editing

void Table::append() {
    // Starting an append while another insert or edit is open discards that buffer without posting
    // it.
    if (m_state != State::Browse)
        cancel();
    // The new row starts as recordLength blank bytes, and nothing reaches the file until post().
    m_buffer.assign(m_header.recordLength, ' ');
    m_state = State::Insert;
    m_modified = false;
}

void Table::edit() {
    // Calling edit() while an insert or edit is already open does nothing, so the buffer and its
    // changes are kept.
    if (m_state != State::Browse)
        return;
    if (m_recno == 0)
        throw Error(QStringLiteral("A(z) %1 táblában nincs szerkeszthető aktuális rekord").arg(m_path));
    const RecordView rec = record(m_recno);
    // The stored bytes are copied, so changes stay in the buffer and leave the row untouched until
    // post().
    m_buffer.assign(rec.data(), rec.data() + m_header.recordLength);
    m_state = State::Edit;
    m_modified = false;
}

void Table::setValue(QStringView fieldName, const QVariant& value) {
    setValue(requireField(fieldName), value);
}

void Table::setValue(int field, const QVariant& value) {
    // Writing a field while browsing opens an edit of the current row first, so it throws when
    // there is no current row.
    if (m_state == State::Browse)
        edit();
    const FieldDef& f = schema().at(field);
    writeField(m_buffer.data() + f.offset, f, value);
    m_modified = true;
}

void Table::post() {
    if (m_state == State::Browse)
        return;
    // On a write failure the buffer stays, so the caller may correct and post again or cancel.
    if (m_state == State::Insert) {
        // appendBytes gives the new row's record number, and that row becomes current.
        m_recno = appendBytes(m_buffer.data());
        m_eof = m_bof = false;
    } else {
        replaceRow(m_recno, m_buffer.data());
    }
    // The state is reset only after the write has returned, so a throwing write leaves the insert
    // or edit open.
    m_state = State::Browse;
    m_modified = false;
}

void Table::cancel() {
    m_state = State::Browse;
    m_modified = false;
    m_buffer.clear();
}

void Table::remove() {
    ready();
    // Removing during an insert only drops the unsaved new row, and nothing in the file is
    // deleted.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    // An open edit is discarded, not posted, before the stored row is deleted.
    cancel();
    if (m_recno == 0 || record(m_recno).deleted())
        throw Error(QStringLiteral("A(z) %1 táblában nincs törölhető aktuális rekord").arg(m_path));
    const uint32_t recno = m_recno;
    deleteRecord(recno);
    // The next visible row becomes current; at the end, the last one.
    seekVisible(true, false);
    // A forward step that finds nothing leaves m_recno unchanged and sets m_eof, so both tests
    // mean there was no later visible row, and the search then turns backward from the deleted
    // row.
    if (m_recno == recno || m_eof) {
        m_recno = recno;
        seekVisible(false, false);
        // With no visible row in either direction the table has nothing left to show, so there is
        // no current row and both ends are flagged.
        if (m_recno == recno) {
            m_recno = 0;
            m_eof = m_bof = true;
        } else {
            m_eof = true;
        }
    }
}

} // namespace dbf
