#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

class QLabel;
class QWidget;
struct Context;

// The e-report window `Tszweb`: the county fund's e-report page, `kind` "E" the live one.
namespace szweb {

// Shows the window of `kind` modally; false when the page was not opened (no address set, or the
// browser could not be started: the window said so).
bool megnyit(Context& ctx, QWidget* parent, const QString& kind);

// The page of `kind` ("T" the fund's test page, "E" its live page): https://{host}/ejelentes/ with the
// host name kept in `settingsFile` ([ejelentes] teszt= and eles=). Empty for another kind, or when the
// host is missing or is no plain host name.
QUrl cim(const QString& settingsFile, const QString& kind);

// The program's settings file (Velmora.ini in the working directory).
QString settingsFile(const Context& ctx);

// The list that goes with the e-report: the newest PDF in LISTA opened in the default viewer (LISTA
// itself when it holds none).
void listaMegtekintes(const Context& ctx);

} // namespace szweb

// Opens the page in the user's browser once each time the window is shown (not at every activation)
// and shows its address; closing the window returns to the caller.
class Tszweb : public QDialog {
    Q_OBJECT
public:
    Tszweb(const QString& settingsFile, QWidget* parent = nullptr);

    QString etipus; // "T" test page, "E" live page; anything else opens nothing
    // Whether the last showing opened the page.
    bool megnyitva() const { return m_megnyitva; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormActivate();
    QString m_settingsFile;
    QLabel* m_wb1 = nullptr;
    bool m_opened = false;
    bool m_megnyitva = false;
};
