/*
 * Opens the fund's e-report page in the user's browser from a small modal window. `cim` builds the
 * address from a host name kept in the INI file and refuses anything but a plain dotted host name.
 * `Tszweb` calls `FormActivate` once per showing, which shows the address and opens it externally.
 * Whether that worked is kept in `m_megnyitva`, and `megnyit` reads it back after the modal loop
 * ends. `listaMegtekintes` separately opens the newest PDF of the list directory.
 */
#include "exchange/szweb.h"

#include "common/desktop.h"
#include "common/messages.h"
#include "data/context.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QShowEvent>
#include <QVBoxLayout>

namespace szweb {

namespace {

QString key(const QString& kind) {
    // Only "T" and "E" map to a settings key. For any other kind the key is empty, and `cim` then
    // returns an empty URL.
    if (kind == u"T")
        return QStringLiteral("ejelentes/teszt");
    if (kind == u"E")
        return QStringLiteral("ejelentes/eles");
    return {};
}

} // namespace

QUrl cim(const QString& settingsFile, const QString& kind) {
    const QString k = key(kind);
    if (k.isEmpty())
        return {};
    const QString host = QSettings(settingsFile, QSettings::IniFormat).value(k).toString().trimmed();
    // Accepts one or more dot-separated labels of letters and digits with hyphens only inside,
    // such as "a-1.b". A value with a scheme, port, path, user part or space fails, so the setting
    // can choose only the host of the fixed https address.
    static const QRegularExpression plainHost(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?"
                                                             "(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*$"));
    if (!plainHost.match(host).hasMatch())
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(QStringLiteral("/ejelentes/"));
    return url;
}

QString settingsFile(const Context& ctx) {
    // Without `gdir`, the working directory is used.
    const QString base = ctx.gdir.isEmpty() ? QDir::currentPath() : ctx.gdir;
    return QDir(base).filePath(QStringLiteral("Velmora.ini"));
}

bool megnyit(Context& ctx, QWidget* parent, const QString& kind) {
    Tszweb window(settingsFile(ctx), parent);
    window.etipus = kind;
    window.exec();
    return window.megnyitva();
}

void listaMegtekintes(const Context& ctx) {
    const QDir lista(ctx.klista);
    // QDir::Time sorts the newest first. Both case forms of the extension are listed for
    // case-sensitive file systems.
    const QFileInfoList pdfs =
        lista.entryInfoList({QStringLiteral("*.pdf"), QStringLiteral("*.PDF")}, QDir::Files, QDir::Time);
    // With no PDF, the directory itself is opened.
    const QString target = pdfs.isEmpty() ? lista.absolutePath() : pdfs.front().absoluteFilePath();
    ui::openExternal(QUrl::fromLocalFile(target)); // what the viewer does is not checked
}

} // namespace szweb

Tszweb::Tszweb(const QString& settingsFile, QWidget* parent) : QDialog(parent), m_settingsFile(settingsFile) {
    setObjectName(QStringLiteral("szweb"));
    setWindowTitle(QStringLiteral("E-Jelentés küldése ZUF honlapjára"));
    auto* layout = new QVBoxLayout(this);
    m_wb1 = new QLabel(this);
    m_wb1->setObjectName(QStringLiteral("WB1"));
    m_wb1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_wb1->setMinimumWidth(480); // the caption fits in the title bar
    m_wb1->setWordWrap(true);
    layout->addWidget(m_wb1, 1);
    auto* close = new QPushButton(QStringLiteral("&Bezárás"), this);
    close->setObjectName(QStringLiteral("Bezar"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowState(Qt::WindowMaximized);
}

void Tszweb::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Show events from the window system, such as a restore after minimising, find `m_opened` set
    // and open nothing.
    if (!m_opened) {
        m_opened = true;
        FormActivate();
    }
}

void Tszweb::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // Only a hide done by the program, such as closing the dialog, resets the flag. A spontaneous
    // hide such as minimising keeps it, so restoring does not open the browser again.
    if (!event->spontaneous())
        m_opened = false; // the next showing opens the page again
}

void Tszweb::FormActivate() {
    // Reset first, so that every early return reports the page as not opened.
    m_megnyitva = false;
    if (etipus != u"T" && etipus != u"E") {
        m_wb1->clear();
        return;
    }
    const QUrl url = szweb::cim(m_settingsFile, etipus);
    if (url.isEmpty()) {
        m_wb1->setText(QStringLiteral("Nincs beállítva az E-jelentés oldalának címe."));
        ui::error(QStringLiteral("Nincs beállítva az E-jelentés oldalának címe!\r(%1: [ejelentes] %2=)")
                      .arg(QDir::toNativeSeparators(m_settingsFile),
                           etipus == u"T" ? QStringLiteral("teszt") : QStringLiteral("eles")));
        return;
    }
    m_wb1->setText(QStringLiteral("Az E-jelentés oldala a böngészőben nyílik meg:\n") + url.toString());
    // This result is what `megnyit` returns to its caller.
    m_megnyitva = ui::openExternal(url);
    if (!m_megnyitva)
        ui::error(QStringLiteral("Az E-jelentés oldala nem nyitható meg: ") + url.toString());
}
