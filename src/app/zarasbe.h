#pragma once

#include <QDialog>

struct Context;
class QLineEdit;
class QPushButton;

// The accounting-period dialog. At start-up (ctx.idobe false) Mégsem, the close button and refusing a
// closed period mean the program must end, which the caller reads from outcome(); from the menu
// (ctx.idobe true) they leave the period as it was.
class TZarasbe : public QDialog {
    Q_OBJECT
public:
    enum class Outcome {
        Continue, // the program goes on (with a new period when one was chosen)
        Quit,     // start-up only: the program must end at once
    };

    explicit TZarasbe(Context& ctx, QWidget* parent = nullptr);

    Outcome outcome() const { return m_outcome; }

    // Start-up: clears idobe and runs the dialog modally.
    static Outcome atStartup(Context& ctx, QWidget* parent = nullptr);
    // Menu "Elszámolási időszak beállítás": sets idobe and runs the dialog modally. The caller shows
    // ctx.mIdoszak and recomputes the monthly figures afterwards.
    static void fromMenu(Context& ctx, QWidget* parent = nullptr);

public slots:
    void reject() override; // Mégsem, Escape, the close button

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OKBtnClick();
    void finish(bool quitAtStartup);

    Context& m_ctx;
    Outcome m_outcome;
    QLineEdit* m_period;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
