#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLineEdit;
class QPushButton;

// The number of order sheets for the monthly summary, typed by the clerk.
class Tobe : public QDialog {
    Q_OBJECT
public:
    explicit Tobe(QWidget* parent = nullptr);

    // The number accepted with OK; 0 until then.
    int oszam = 0;

    // A whole number as the field may hold it (surrounding blanks allowed); nothing otherwise.
    static std::optional<int> szam(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OKBtnClick();

    QLineEdit* m_e1;
    QPushButton* m_ok;
};
