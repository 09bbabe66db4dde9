#pragma once

#include <QDialog>

struct Context;
class QListWidget;

// The activities dialog `Ttevki`: the activity list of the current period with any number of lines
// chosen; "Választás" builds the fixed-position code string tevszov() and closes, "Kilépés" closes.
// The list is refilled for the current period at every showing, so a period change between two
// showings never leaves a list that does not match the codes.
class Ttevki : public QDialog {
    Q_OBJECT
public:
    Ttevki(const Context& ctx, QWidget* form = nullptr);

    const QString& tevszov() const { return m_tevszov; }

    // Shows the dialog modally and returns tevszov().
    QString choose();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void valasztasClick();

    const Context& m_ctx;
    QWidget* m_form;
    QString m_period; // the period the list was filled for
    QString m_tevszov;
    QListWidget* m_list;
};
