#pragma once

#include <QString>

// What a long import shows in the main window: the text of status panel 0 and a progress bar beside it.
namespace beolv {

class Host {
public:
    virtual ~Host() = default;
    virtual void status(const QString& text) = 0;   // status panel 0
    virtual void progress(int done, int total) = 0; // total 0 hides the bar
};

} // namespace beolv
