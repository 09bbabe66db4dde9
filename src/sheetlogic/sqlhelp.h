#pragma once

#include "dbf/error.h"
#include "sql/database.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <type_traits>

// Small helpers of the sheet checks' SQL: values bound as the tables show them, and one failure message.
namespace sqlhelp {

// A text as SQL sees a character field: a blank text is null.
QVariant text(const QString& value);

// "Hiba a lefutásban!" for an engine or SQL failure.
void hibaUzenet();

// Runs `work`; an engine or SQL failure shows "Hiba a lefutásban!" and gives `failed` instead.
template <class Result, class Work>
Result guarded(Result failed, Work&& work) {
    try {
        return work();
    } catch (const sql::Error&) {
        hibaUzenet();
    } catch (const dbf::Error&) {
        hibaUzenet();
    }
    return failed;
}

} // namespace sqlhelp
