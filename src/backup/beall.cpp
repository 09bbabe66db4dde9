/*
 * A directory-picking dialog: a combo of drive roots sits above a list of the current directory's
 * subdirectories, with ".." first unless the directory is a root. Choosing a drive or activating a
 * list entry leads to setDirectory, which refills the list, updates the path label and reselects
 * the matching drive. OK and Mégsem set m_fment before closing, and showEvent clears it first, so
 * closing by the frame also reads as not accepted. AlapkeresChooser builds a new dialog on each
 * call but reopens it where the previous one was left, and returns the shown directory even after
 * a cancel.
 */
#include "beall.h"

#include "common/messages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TAlapkeres::TAlapkeres(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Alapkeres"));
    setToolTip(QStringLiteral("Az útvonal kiválasztása"));
    setWindowTitle(QStringLiteral("Mentés helyének kiválasztása"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    m_drives = new QComboBox(this);
    m_drives->setObjectName(QStringLiteral("DriveCB"));
    m_drives->setToolTip(QStringLiteral("A meghajtó kiválasztása"));
    m_dirs = new QListWidget(this);
    m_dirs->setObjectName(QStringLiteral("DirLB"));
    m_dirs->setToolTip(QStringLiteral("A könyvtár kiválasztása"));
    auto* path = new QLabel(this);
    path->setObjectName(QStringLiteral("utvonal"));

    auto* igen = new QPushButton(QStringLiteral("&OK"), this);
    igen->setObjectName(QStringLiteral("Igen"));
    igen->setToolTip(QStringLiteral("Az útvonal elmentése"));
    igen->setDefault(true);
    auto* nem = new QPushButton(QStringLiteral("&Mégsem"), this);
    nem->setObjectName(QStringLiteral("Nem"));
    nem->setToolTip(QStringLiteral("Vissza az alapbeállításra"));
    connect(igen, &QPushButton::clicked, this, [this] {
        m_fment = true;
        accept();
    });
    connect(nem, &QPushButton::clicked, this, [this] {
        m_fment = false;
        reject();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(igen);
    buttons->addWidget(nem);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_drives);
    layout->addWidget(path);
    layout->addWidget(m_dirs);
    layout->addLayout(buttons);

    fillDrives();
    connect(m_drives, &QComboBox::activated, this, &TAlapkeres::DriveCBChange);
    connect(m_dirs, &QListWidget::itemDoubleClicked, this, &TAlapkeres::DirLBDblClick);
    connect(m_dirs, &QListWidget::itemActivated, this, &TAlapkeres::DirLBDblClick);
    setDirectory(QDir::currentPath());
}

void TAlapkeres::fillDrives() {
    // QDir::drives() lists the drive letters on Windows and the one root directory elsewhere.
    for (const QFileInfo& drive : QDir::drives())
        m_drives->addItem(QDir::toNativeSeparators(drive.absoluteFilePath()), drive.absoluteFilePath());
}

// Picks the drive whose root is the longest case-insensitive prefix of the directory: with "C:/"
// and "D:/" listed, "c:/Adat" gives the index of "C:/". It returns -1 when none matches, which
// leaves the combo with no current item.
int TAlapkeres::driveIndexOf(const QString& directory) const {
    const QString root = QDir(directory).absolutePath();
    int best = -1;
    qsizetype length = -1;
    for (int i = 0; i < m_drives->count(); ++i) {
        const QString drive = m_drives->itemData(i).toString();
        if (root.startsWith(drive, Qt::CaseInsensitive) && drive.size() > length) {
            best = i;
            length = drive.size();
        }
    }
    return best;
}

// The path label is not kept as a member, so it is looked up by its object name.
void TAlapkeres::setDirectory(const QString& directory) {
    const QDir dir(directory);
    m_directory = dir.absolutePath();
    m_dirs->clear();
    if (!dir.isRoot())
        m_dirs->addItem(QStringLiteral(".."));
    m_dirs->addItems(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase));
    if (auto* path = findChild<QLabel*>(QStringLiteral("utvonal")))
        path->setText(QDir::toNativeSeparators(m_directory));
    // The combo's signals stay blocked while the index is set from code, so no change handler runs
    // because of it.
    const QSignalBlocker block(m_drives);
    m_drives->setCurrentIndex(driveIndexOf(m_directory));
}

// A missing or unreadable root only brings a warning; the list keeps the old directory and the
// combo returns to that directory's drive.
void TAlapkeres::DriveCBChange(int index) {
    const QString root = m_drives->itemData(index).toString();
    const QDir dir(root);
    if (!dir.exists() || !dir.isReadable()) {
        ui::warning(QStringLiteral("Hiba: A meghajtó nem kész"));
        const QSignalBlocker block(m_drives);
        m_drives->setCurrentIndex(driveIndexOf(m_directory));
        return;
    }
    setDirectory(root);
}

// Both double click and activation come here. Entries are names relative to m_directory, so ".."
// is joined and then collapsed by cleanPath. An unreadable target is ignored without a message.
void TAlapkeres::DirLBDblClick(QListWidgetItem* item) {
    if (!item)
        return;
    const QString next = QDir(m_directory).filePath(item->text());
    if (QDir(next).isReadable())
        setDirectory(QDir::cleanPath(next));
}

// Placement depends on beolv. For 'V' the dialog goes just below the visible "viszv" window,
// starting at its horizontal middle: with left 100, width 400 and bottom 300 it moves to (300,
// 301). For 'K' it goes under "lapok", 20 pixels further right. Any other value, or no such
// visible window, puts it at (25, 50).
void TAlapkeres::place() {
    const auto visible = [](const char* name) -> QWidget* {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->objectName() == QLatin1String(name))
                return w;
        }
        return nullptr;
    };
    if (beolv == 'V') {
        if (QWidget* viszv = visible("viszv")) {
            const QRect g = viszv->frameGeometry();
            move(g.left() + g.width() / 2, g.bottom() + 1);
            return;
        }
    } else if (beolv == 'K') {
        if (QWidget* lapok = visible("lapok")) {
            const QRect g = lapok->frameGeometry();
            move(g.left() + g.width() / 2 + 20, g.bottom() + 1);
            return;
        }
    }
    move(25, 50);
}

void TAlapkeres::showEvent(QShowEvent* event) {
    // The caller's caption must be readable in the title bar: room for it beside the frame's buttons.
    QFont title = font();
    title.setBold(true);
    // The extra 160 pixels leave room for the frame's buttons: a caption 240 pixels wide in bold
    // makes the dialog at least 400 wide.
    const int captionWidth = QFontMetrics(title).horizontalAdvance(windowTitle()) + 160;
    if (width() < captionWidth)
        resize(captionWidth, height());
    place();
    m_fment = false;
    QDialog::showEvent(event);
}

// The mode is stored as a character in beolv, and only place reads it.
ui::DirectoryChoice AlapkeresChooser::choose(const QString& caption, ui::ChooserMode mode) {
    TAlapkeres dialog(QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    dialog.beolv = char(mode);
    // A remembered directory that no longer exists is skipped, and the dialog opens in the current
    // directory instead.
    if (!m_last.isEmpty() && QDir(m_last).exists())
        dialog.setDirectory(m_last);
    dialog.exec();
    // The shown directory is remembered even after Mégsem, so the next call opens there.
    m_last = dialog.directory();
    return {dialog.fment(), QDir::toNativeSeparators(dialog.directory())};
}
