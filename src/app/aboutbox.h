#pragma once

#include <QDialog>

// The About box: product picture, name, version and an OK button.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);
};
