/*
 * Builds and runs the restore-source dialog, where exactly one of three radio buttons can be
 * checked: the MENT directory, a directory picked with the chooser, or an automatic backup
 * generation picked from a list. The list is filled once in the constructor from
 * generations::list, and each row keeps its path under Qt::UserRole in column 0. On OK, B1Click
 * turns the checked button into a backup::RestoreSource and closes the dialog whatever was chosen.
 * choose() runs the dialog modally and returns that result, which stays empty when nothing usable
 * was chosen.
 */
#include "viszval.h"

#include "generations.h"

#include "common/desktop.h"
#include "common/kozos.h"
#include "common/messages.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

Tviszv::Tviszv(const QString& mentdir, QWidget* parent) : QDialog(parent), m_mentdir(mentdir) {
    setObjectName(QStringLiteral("viszv"));
    setWindowTitle(QStringLiteral("Visszatöltés"));
    auto* rg1 = new QGroupBox(QStringLiteral("Válassza ki a visszatöltés helyét!"), this);
    rg1->setObjectName(QStringLiteral("RG1"));
    m_ment = new QRadioButton(QStringLiteral("MENT könyvtár"), rg1);
    m_chosen = new QRadioButton(QStringLiteral("Választott útvonal"), rg1);
    m_generation = new QRadioButton(QStringLiteral("Automatikus mentés"), rg1);
    auto* group = new QButtonGroup(rg1); // exclusive, and none chosen at first
    group->addButton(m_ment, 0);
    group->addButton(m_chosen, 1);
    group->addButton(m_generation, 2);
    m_generations = new QTreeWidget(rg1);
    m_generations->setObjectName(QStringLiteral("generaciok"));
    m_generations->setRootIsDecorated(false);
    m_generations->setHeaderLabels({QStringLiteral("Dátum"), QStringLiteral("Idő"), QStringLiteral("Lapok száma")});
    m_generations->header()->setStretchLastSection(false);
    m_generations->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The generations folder is derived from the absolute path of the directory that holds
    // mentdir.
    const QString root = generations::folder(QFileInfo(mentdir).absolutePath());
    for (const generations::Generation& g : generations::list(root)) {
        auto* item =
            new QTreeWidgetItem(m_generations, {g.when.toString(QStringLiteral("yyyy.MM.dd")),
                                                g.when.toString(QStringLiteral("HH:mm")), QString::number(g.sheets)});
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        // The path is stored on the row so that B1Click can read it back from the current item.
        item->setData(0, Qt::UserRole, g.path);
    }
    m_generations->setMinimumWidth(300);
    m_generations->setMaximumHeight(200);
    // Without generations both the list and its radio button are disabled, so the generation
    // branch of B1Click cannot be taken.
    m_generations->setEnabled(m_generations->topLevelItemCount() > 0);
    m_generation->setEnabled(m_generations->topLevelItemCount() > 0);
    // Picking a generation from the list chooses the list.
    connect(m_generations, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // currentItemChanged also fires with a null item when the selection is cleared; only a
        // real row checks the button.
        if (item)
            m_generation->setChecked(true);
    });
    auto* items = new QVBoxLayout(rg1);
    // The choices keep their own width beside the wider list: a click right of a caption is no choice.
    items->addWidget(m_ment, 0, Qt::AlignLeft);
    items->addWidget(m_chosen, 0, Qt::AlignLeft);
    items->addWidget(m_generation, 0, Qt::AlignLeft);
    items->addWidget(m_generations);
    auto* b1 = new QPushButton(QStringLiteral("OK"), this);
    b1->setObjectName(QStringLiteral("B1"));
    b1->setDefault(true);
    connect(b1, &QPushButton::clicked, this, &Tviszv::B1Click);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rg1);
    layout->addWidget(b1, 0, Qt::AlignHCenter);
    move(25, 50);
}

void Tviszv::B1Click() {
    m_result = {};
    // The buttons are exclusive, so at most one branch can match; the result is cleared first so
    // that a dialog reused after an error starts empty.
    if (m_chosen->isChecked()) {
        // Mégsem in the chooser still gives the directory its list showed.
        const ui::DirectoryChoice choice =
            ui::chooseDirectory(QStringLiteral("Visszatöltés helyének kiválsztása"), ui::ChooserMode::Restore);
        // The chooser's accepted flag is not read: choice.directory is used after OK and after
        // Mégsem alike, and SureDir gives it a trailing separator. The second member is true only
        // in the MENT branch.
        m_result = {kozos::SureDir(choice.directory), false};
    } else if (m_generation->isChecked() && m_generations->currentItem()) {
        const QString path = m_generations->currentItem()->data(0, Qt::UserRole).toString();
        // The directory gets a trailing separator, while the third member keeps the generation's
        // path exactly as stored.
        m_result = {kozos::SureDir(path), false, path};
    } else if (m_ment->isChecked()) {
        m_result = {kozos::SureDir(m_mentdir), true};
    } else {
        ui::error(QStringLiteral("Nincs kiválasztva a visszatöltés helye!"));
    }
    // The dialog is accepted even after the error, so the caller receives the empty result and
    // learns that nothing was chosen.
    accept();
}

// The return code of exec() is ignored; the result is copied out before the dialog on the stack is
// destroyed.
backup::RestoreSource Tviszv::choose(const QString& mentdir, QWidget* parent) {
    Tviszv dialog(mentdir, parent);
    dialog.exec();
    return dialog.result();
}
