#pragma once

#include <QDialog>

struct Context;
class QListWidget;
class QPushButton;

// The code chooser `Tvalasz`: the main activities ("T") or the care types ("E") of the current period
// in a list that opens on its first line; "Választ" (or Enter) hands back the chosen code in tatad(),
// "Mégse" (or Esc) an empty one.
class Tvalasz : public QDialog {
    Q_OBJECT
public:
    // `form` is the window it opens beside (the entry form); the period comes from `ctx` at each showing.
    Tvalasz(const Context& ctx, QWidget* form = nullptr);

    // What the caller sets before showing: "T" or "E" and the caption that goes with it.
    void setThol(const QString& thol) { m_thol = thol; }
    const QString& thol() const { return m_thol; }
    const QString& tatad() const { return m_tatad; }

    // Sets thol and the caption ("Fő tevékenység választása" or "Ellátás típusa választás"), shows the
    // dialog modally and returns the chosen code.
    QString choose(const QString& thol);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void valasztClick();

    const Context& m_ctx;
    QWidget* m_form;
    QString m_thol = QStringLiteral("T");
    QString m_tatad;
    QListWidget* m_list;
};
