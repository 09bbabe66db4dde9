/*
 * Keeps a band's labels in a deque, so that references returned by add() stay valid as more labels
 * arrive, and indexes named ones through a map from name to position. Rules and frames are plain
 * lists with no lookup.
 */
#include "band.h"

#include <stdexcept>

namespace band {

Label& Band::add(Label label) {
    if (!label.name.isEmpty()) {
        // A duplicate throws before anything is stored, leaving the band unchanged.
        if (has(label.name))
            throw std::invalid_argument("duplicate label name: " + label.name.toStdString());
        // The index stored is the size before the push, which is the new label's position; the
        // third label gets index 2.
        m_byName.emplace(label.name, m_labels.size());
    }
    m_labels.push_back(std::move(label));
    return m_labels.back();
}

Label& Band::caption(const QRectF& box, const QString& text, Align align, Font font) {
    Label label;
    label.box = box;
    label.text = text;
    label.align = align;
    label.font = std::move(font);
    return add(std::move(label));
}

Label& Band::field(const QString& name, const QRectF& box, Align align, Font font) {
    Label label;
    label.name = name;
    label.box = box;
    label.align = align;
    label.font = std::move(font);
    return add(std::move(label));
}

void Band::line(const QLineF& line, double width) {
    m_rules.push_back({line, width});
}

void Band::frame(const QRectF& box, double width) {
    m_frames.push_back({box, width});
}

Label& Band::label(const QString& name) {
    const auto it = m_byName.find(name);
    if (it == m_byName.end())
        throw std::out_of_range("no label named " + name.toStdString());
    return m_labels[it->second];
}

const Label& Band::label(const QString& name) const {
    // The const overload reuses the non-const one, which only reads and may throw
    // std::out_of_range.
    return const_cast<Band*>(this)->label(name);
}

} // namespace band
