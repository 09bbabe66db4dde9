#include "viszval.h"

#include "common/desktop.h"
#include "common/kozos.h"
#include "common/messages.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

Tviszv::Tviszv(const QString& mentdir, QWidget* parent) : QDialog(parent), m_mentdir(mentdir) {
    setObjectName(QStringLiteral("viszv"));
    setWindowTitle(QStringLiteral("Visszatöltés"));
    auto* rg1 = new QGroupBox(QStringLiteral("Válassza ki a visszatöltés helyét!"), this);
    rg1->setObjectName(QStringLiteral("RG1"));
    m_ment = new QRadioButton(QStringLiteral("MENT könyvtár"), rg1);
    m_chosen = new QRadioButton(QStringLiteral("Választott útvonal"), rg1);
    auto* group = new QButtonGroup(rg1); // exclusive, and none chosen at first
    group->addButton(m_ment, 0);
    group->addButton(m_chosen, 1);
    auto* items = new QVBoxLayout(rg1);
    items->addWidget(m_ment);
    items->addWidget(m_chosen);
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
    if (m_chosen->isChecked()) {
        // Mégsem in the chooser still gives the directory its list showed.
        const ui::DirectoryChoice choice =
            ui::chooseDirectory(QStringLiteral("Visszatöltés helyének kiválsztása"), ui::ChooserMode::Restore);
        m_result = {kozos::SureDir(choice.directory), false};
    } else if (m_ment->isChecked()) {
        m_result = {kozos::SureDir(m_mentdir), true};
    } else {
        ui::error(QStringLiteral("Nincs kiválasztva a visszatöltés helye!"));
    }
    accept();
}

backup::RestoreSource Tviszv::choose(const QString& mentdir, QWidget* parent) {
    Tviszv dialog(mentdir, parent);
    dialog.exec();
    return dialog.result();
}
