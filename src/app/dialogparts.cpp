/*
 * Builds push buttons with a name, caption and hint in the shared look, and the right-aligned
 * OK/Mégsem row that dialogs use. Only Mégsem is connected, to reject. The caller connects OK and
 * places the returned row in its own layout.
 */
#include "dialogparts.h"

#include "conventions.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

QPushButton* hintedButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setStatusTip(hint);
    conventions::buttonLook(b);
    return b;
}

OkCancel okCancelButtons(QDialog* dialog, const QString& okHint, const QString& cancelHint) {
    OkCancel parts;
    parts.ok = hintedButton(dialog, "OKBtn", QStringLiteral("OK"), okHint);
    parts.ok->setDefault(true);
    parts.cancel = hintedButton(dialog, "CancelBtn", QStringLiteral("Mégsem"), cancelHint);
    parts.row = new QHBoxLayout;
    parts.row->addStretch();
    parts.row->addWidget(parts.ok);
    parts.row->addWidget(parts.cancel);
    QObject::connect(parts.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return parts;
}
