#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
struct Context;

namespace masterdata {

class GridFrame;

// The patients window: the BETEG list in the patient frame, buttons to add, change and delete, and the
// entry group "A beteg adatai" shown below the list while a patient is entered or changed.
class Tbetegfel : public QDialog {
    Q_OBJECT
public:
    explicit Tbetegfel(Context& ctx, QWidget* parent = nullptr);
    ~Tbetegfel() override;

    GridFrame* frame() const { return m_frame; }

    // What the settlement chooser hands back; an empty code when nothing was chosen.
    struct Telepules {
        QString kod, nev;
    };
    // The settlement chooser a double-click on bkod opens (the entry form's chooser, called from here).
    void setTelepval(std::function<Telepules()> telepval) { m_telepval = std::move(telepval); }
    bool modifying() const { return m_modify; }

    void ujClick();
    void modosClick();
    void torolClick();
    void BB1Click();
    void BB2Click();

    void reject() override; // Esc: leaves the entry group first, the window afterwards

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void enterGroup(bool newPatient);
    void closeGroup();
    void fieldExit(QObject* field);
    void bvarosEnter();
    void bkodDblClick();
    void enterKey(QObject* field);
    QLineEdit* edit(const char* name, int maxLength, const QString& hint);

    Context& m_ctx;
    GridFrame* m_frame = nullptr;
    QPushButton *m_kilep = nullptr, *m_uj = nullptr, *m_modos = nullptr, *m_torol = nullptr;
    QGroupBox* m_group = nullptr;
    QLineEdit *m_azt = nullptr, *m_btaj = nullptr, *m_bnev = nullptr, *m_bkod = nullptr, *m_bvaros = nullptr,
              *m_bcim = nullptr, *m_bszhely = nullptr, *m_bszido = nullptr;
    QComboBox* m_bnem = nullptr;
    QPushButton *m_bb1 = nullptr, *m_bb2 = nullptr;
    bool m_modify = false;
    bool m_inExit = false; // a field's exit rule is running
    uint32_t m_recno = 0;  // the row being changed
    QString m_generated;   // the identifier generated for the patient being added, not yet saved
    std::function<Telepules()> m_telepval;
};

} // namespace masterdata
