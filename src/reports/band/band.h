#pragma once

#include <QLineF>
#include <QRectF>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <vector>

// The pieces a printed report is built from. All measures are millimetres; a band's items are placed
// relative to the band's top-left corner, which the layout puts at the left margin of the page.
namespace band {

// Every report prints in the one report font (band/fonts.h); a label chooses its size and style.
struct Font {
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool operator==(const Font&) const = default;
};

enum class Align { Left, Center, Right };

// How a text wider than its box is made to fit (band/fit.h); a text is never cut. Shrink: made smaller
// step by step on its line, broken into lines only when even the smallest size is too wide and the box
// has room for them. Wrap: broken into lines at word boundaries first, made smaller only when the lines
// do not fit the box's height.
enum class Overflow { Shrink, Wrap };

// Where a label's text comes from: its own text, or what the layout knows when it places the band.
// PageOfPages prints "n/m", the page's number and the document's page count, so a missing page shows.
enum class Source { Text, PageNumber, PageOfPages, PrintDateTime, PrintDate, PrintTime };

inline constexpr quint32 kNoBackground = 0;
inline constexpr quint32 kSilver = 0xFFC0C0C0;

struct Label {
    QString name; // found by name from the band's code; may be empty for fixed captions
    QRectF box;
    QString text;
    Align align = Align::Left;
    Font font;
    Overflow overflow = Overflow::Shrink;
    Source source = Source::Text;
    bool visible = true;
    quint32 background = kNoBackground; // 0xAARRGGBB filled behind the text, e.g. kSilver
};

struct Rule {
    QLineF line;
    double width = 0.2;
};

struct Frame {
    QRectF box;
    double width = 0.2;
};

// Where the layout stands when it calls a band's code.
struct Cursor {
    bool hasRow = false; // false for bands of an empty report printed all the same
    std::size_t row = 0; // the current row (the last one for footers and the summary)
    // 1-based page the layout is on when the code runs; the band may still move on to the next page (when
    // it does not fit, or with a band that is kept together with it).
    int page = 1;
};

class Band;
// Runs before every placement of the band: fills labels by name, shows or hides them, adds to running
// totals, or calls skip() so that this placement prints nothing.
using BeforePrint = std::function<void(Band& band, const Cursor& at)>;

class Band {
public:
    explicit Band(double height = 0) : m_height(height) {}

    // A band of height 0 is absent: it takes no space and its code does not run.
    double height() const { return m_height; }
    void setHeight(double height) { m_height = height; }

    // Adds a label; a non-empty name must be unique in the band. The reference stays valid.
    Label& add(Label label);
    // Shorthands: a fixed caption, and a named label that the band's code fills.
    Label& caption(const QRectF& box, const QString& text, Align align = Align::Left, Font font = {});
    Label& field(const QString& name, const QRectF& box, Align align = Align::Left, Font font = {});
    void line(const QLineF& line, double width = 0.2);
    void frame(const QRectF& box, double width = 0.2);

    // The label of this name; throws std::out_of_range naming it when there is none, so that a misspelt
    // name fails loudly instead of printing nothing.
    Label& label(const QString& name);
    const Label& label(const QString& name) const;
    bool has(const QString& name) const { return m_byName.count(name) > 0; }
    void set(const QString& name, const QString& text) { label(name).text = text; }
    void show(const QString& name, bool visible) { label(name).visible = visible; }

    const std::deque<Label>& labels() const { return m_labels; }
    const std::vector<Rule>& rules() const { return m_rules; }
    const std::vector<Frame>& frames() const { return m_frames; }

    BeforePrint beforePrint;

    // Called from beforePrint: this placement is left out.
    void skip() { m_print = false; }

private:
    friend class Paginator;
    double m_height = 0;
    bool m_print = true;
    std::deque<Label> m_labels;
    std::map<QString, std::size_t> m_byName;
    std::vector<Rule> m_rules;
    std::vector<Frame> m_frames;
};

} // namespace band
