#pragma once

#include <QString>

struct Context;

// The dispatch as the sheets window runs it, without widgets: messages go through the message seam, the
// copy's directory through the chooser seam, and what the windows show through the host.
namespace kuldes {

class Host {
public:
    virtual ~Host() = default;
    virtual void status(const QString& text) = 0;   // status panel 0 of the main window
    virtual void progress(int done, int total) = 0; // the progress bar; total 0 hides it
    // The fund's e-report page (kind "E"), modal; false when it could not be opened (the window said why).
    virtual bool ejelentes() = 0;
    virtual void bezar() = 0; // closes the sheets window as "Kilépés" does
};

// The whole dispatch of the sheets marked "*"; true when sheets were marked as sent.
bool kuld(Context& ctx, Host& host);

// The provider code for the file names: the INTKOD of PART, trimmed; empty when there is none or it is
// not letters and digits only (it becomes part of a path).
QString szolgaltatoKod(Context& ctx);

} // namespace kuldes
