#pragma once

#include <QDialog>

class QLabel;

// The paths window: where the program, the data, the lists and the dispatch files are, and the base fee.
class Tutkep : public QDialog {
    Q_OBJECT
public:
    // `lines` are separated by "\r".
    Tutkep(const QString& lines, QWidget* parent = nullptr);
    QString text() const;

private:
    QLabel* m_label = nullptr;
};
