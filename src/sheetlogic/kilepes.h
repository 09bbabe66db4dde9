#pragma once

#include <QString>

// What a field-exit check tells the form: whether the value passed, and where the focus goes next.
struct Kilepes {
    bool ok = true;
    QString fokusz; // object name of the control to focus; empty: the focus moves on as the user moved it
    QString oldal;  // page to show first ("TS2", "TS3"); empty: stay on the page

    static Kilepes hiba(const QString& fokusz = {}) { return {false, fokusz, {}}; }
    static Kilepes tovabb(const QString& fokusz, const QString& oldal = {}) { return {true, fokusz, oldal}; }
};
