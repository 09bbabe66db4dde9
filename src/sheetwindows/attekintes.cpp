/*
 * Shows the year of the current period month by month. megnyit computes the months and reports the
 * error message if that fails. The constructor passes the months to diagram twice, once for visits
 * and once for amounts, using two accessor lambdas, so one chart builder serves both measures.
 * Each chart draws the recorded values as bars and the contracted values as a line on a shared
 * pair of axes. The two charts sit side by side above an exit button, and the dialog runs modally
 * on the stack.
 */
#include "sheetwindows/attekintes.h"

#include "data/context.h"
#include "masterdata/windowparts.h"
#include "sheetlogic/sqlhelp.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <functional>

namespace {

using Ertek = std::function<std::optional<double>(const evesattekintes::Honap&)>;

// One chart: the recorded values as bars, the contracted ones as a line where the month has a contract.
QChart* diagram(const QString& cim, const QString& rogzitett, const QString& szerzodott, const QString& egyseg,
                const std::vector<evesattekintes::Honap>& honapok, const Ertek& rogz, const Ertek& szerz) {
    auto* chart = new QChart;
    chart->setTitle(cim);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);

    auto* set = new QBarSet(rogzitett);
    set->setColor(QColor(0x5A, 0x7D, 0x9A));
    auto* line = new QLineSeries;
    line->setName(szerzodott);
    line->setPen(QPen(Qt::red, 2));
    QStringList honapNevek;
    // Starting at 1 keeps the y range above zero even when every value in the year is 0.
    double legnagyobb = 1;
    for (size_t i = 0; i < honapok.size(); ++i) {
        // The month's number: the names do not fit under twelve bars.
        honapNevek << honapok[i].idoszak.mid(5, 2);
        // A month with no recorded value is drawn as a zero bar, so every category still has its
        // bar.
        const double r = rogz(honapok[i]).value_or(0);
        *set << r;
        legnagyobb = std::max(legnagyobb, r);
        if (const auto s = szerz(honapok[i])) {
            // Bar categories sit at 0, 1, 2, ... on the shared axis.
            line->append(double(i), *s);
            // The contracted values also raise the maximum, so the line never runs above the top
            // of the axis.
            legnagyobb = std::max(legnagyobb, *s);
        }
    }
    auto* bars = new QBarSeries;
    bars->append(set);
    chart->addSeries(bars);
    chart->addSeries(line);

    auto* x = new QBarCategoryAxis;
    x->append(honapNevek);
    chart->addAxis(x, Qt::AlignBottom);
    auto* y = new QValueAxis;
    // Example: a largest value of 200 gives a range of 0 to 220. applyNiceNumbers then widens this
    // to round tick values.
    y->setRange(0, legnagyobb * 1.1);
    y->applyNiceNumbers();
    y->setTitleText(egyseg);
    y->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(y, Qt::AlignLeft);
    // Both series are attached to both axes, so bars and line share one scale and one set of
    // categories.
    for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(bars), static_cast<QAbstractSeries*>(line)}) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    return chart;
}

} // namespace

Tattekintes::Tattekintes(const QString& id, const std::vector<evesattekintes::Honap>& honapok, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("attekintes"));
    setWindowTitle(QStringLiteral("Éves áttekintés %1").arg(id.left(4)));
    masterdata::parts::fixedDialog(this);

    m_vizitek = diagram(
        QStringLiteral("Vizitek"), QStringLiteral("Rögzített vizit"), QStringLiteral("Szerződött vizitszám"),
        QStringLiteral("db"), honapok, [](const evesattekintes::Honap& h) { return std::optional<double>(h.vizit); },
        [](const evesattekintes::Honap& h) {
            // A month without a contracted visit count adds no point to the line.
            return h.szerzVizit ? std::optional<double>(double(*h.szerzVizit)) : std::nullopt;
        });
    m_osszegek = diagram(
        QStringLiteral("Összegek"), QStringLiteral("Rögzített összeg"), QStringLiteral("Szerződött összeg"),
        QStringLiteral("eFt"), honapok, [](const evesattekintes::Honap& h) { return std::optional<double>(h.osszeg); },
        [](const evesattekintes::Honap& h) { return h.szerzOsszeg; });

    auto* layout = new QVBoxLayout(this);
    auto* charts = new QHBoxLayout;
    for (QChart* chart : {m_vizitek, m_osszegek}) {
        // The view takes ownership of the chart; the getters still hand out the same chart
        // pointers.
        auto* view = new QChartView(chart, this);
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(420, 340);
        charts->addWidget(view);
    }
    layout->addLayout(charts, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* kilep = masterdata::parts::button(this, "kilep", QStringLiteral("Kilépés"),
                                            QStringLiteral("Visszalépés az elszámolási lapokhoz"));
    // Kilépés only closes the dialog; nothing is saved here.
    connect(kilep, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(kilep);
    layout->addLayout(row);
}

void Tattekintes::megnyit(Context& ctx, QWidget* parent) {
    const auto honapok = evesattekintes::ev(*ctx.db, ctx.mIdoszak);
    // The figures come back empty when their query fails. In that case the message is shown and no
    // window opens.
    if (!honapok) {
        sqlhelp::hibaUzenet();
        return;
    }
    // The dialog lives on the stack for the duration of exec only.
    Tattekintes ablak(ctx.mIdoszak, *honapok, parent);
    ablak.exec();
}
