#pragma once

#include "data/context.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>

class QAction;
class QMenu;
class QDialog;
class Tlapok;

// The main window: the current period at the top, a three-panel status bar and the main menu. It owns
// the run's context (the database with every open table, the directories, the period and its flags).
class Tfokep : public QMainWindow {
    Q_OBJECT
public:
    explicit Tfokep(Context& ctx, QWidget* parent = nullptr);
    ~Tfokep() override;

    Context& context() { return m_ctx; }

    // The current period, shown by the label ID.
    void setPeriodLabel(const QString& period);
    QString period() const;
    // Status panels: 0 hints and progress texts, 1 the provider line, 2 today's date.
    void setStatus(int panel, const QString& text);
    QString status(int panel) const;
    // Caption with the version, written by the contract check and the index rebuild.
    void showVersionCaption();
    // The red reminder in the status bar when the last copy to a chosen folder is too old (hidden otherwise).
    void showBackupReminder();
    QString backupReminder() const;

    // The program's entry turns on the question at the end of the run (tests leave it off).
    void setAskAtExit(bool ask) { m_askAtExit = ask; }
    // The session ends (SIGTERM): the window closes without questions and the event loops end.
    void endBySignal();
    bool endedBySignal() const { return m_endedBySignal; }

    // The menu item with the handler name given (e.g. "Indexels1"); nullptr when there is none.
    QAction* menuAction(const QString& name) const;

    // Menu handlers that other windows or tests trigger directly.
    void Orvosok1Click();
    void Betegek1Click();
    void Szakpolk1Click();
    void Szerzds1Click();
    void BNOX1Click();
    void Maradvnyok1Click();
    void Indexels1Click();
    void Ments1Click();
    void Visszatlts1Click();
    void Havisszestafloppykldemnyhez1Click();
    void ElszmolsilapokbeolvassaRUKtl1Click();
    void SzerzdsekbeolvassaRUKtl1Click();
    void Teljesadatllomnybeolvassa1Click();
    void Ejelentshezlistamegtekints1Click();
    void Elszmolsiidszakbellts1Click();
    void Jelszmdosts1Click();
    void Nvjegy1Click();
    void tvonalak1Click();
    void Tartalom1Click();
    void Kilps1Click();
    void Elszmolsilapokrgztse1Click();
    void FloppykldemnyRUKszmra1Click();
    void Elszmolsilapoknyomtatsa1Click();
    void Havonkntielszmols1Click();
    void Dolgozkteljestettvizitei1Click();
    void Adatrgztsiellenrzs1Click();
    void TAJszmosellenrzlistaegybetegre1Click();
    void TAJszmosellenrzlistasszestve1Click();
    void Orvosok2Click();
    void Betegek2Click();
    void Szakpolk2Click();
    void TeljesBNOlista1Click();
    void Betegsgcsoportszerintilista1Click();

    // The master-data windows, made on first use and kept, so that their lists remember their place.
    QDialog* betegfel();
    QDialog* orvosfel();
    QDialog* apolfel();
    // The sheets window, one instance for the run; each of its three menu items opens it in its mode.
    Tlapok* lapok();
    void forgetTableWindows();

    // The five lines of the paths window, "\r"-separated as the window shows them.
    QString pathsText() const;

    // Saves the window's place and size.
    void saveGeometrySettings() const;
    void restoreGeometrySettings();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMenu();
    QAction* addItem(QMenu* menu, const char* name, const QString& caption, const QString& hint,
                     void (Tfokep::*handler)() = nullptr);
    QString settingsPath() const;
    void torzslista(int lista); // a listak::Torzs

    Context& m_ctx;
    QLabel* m_ido = nullptr;
    QLabel* m_id = nullptr;
    QLabel* m_panels[3] = {nullptr, nullptr, nullptr};
    QLabel* m_reminder = nullptr;
    bool m_askAtExit = false;
    bool m_endedBySignal = false;
    std::map<QString, QAction*> m_actions;
    QPointer<QDialog> m_betegfel, m_orvosfel, m_apolfel;
    QPointer<Tlapok> m_lapok;
};
