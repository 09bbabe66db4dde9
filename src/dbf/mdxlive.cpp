/*
 * Keeps an opened .mdx file's B-trees in memory, as record numbers per leaf and child counts per
 * branch, and changes them as records are added, removed or renumbered. LiveIndex opens the file
 * for writing from a Reader and one Reader::Shape per tag, reading the file header and each tag
 * header once. Each tag becomes a TagTree, and PageSpace, passed into every change, hands out and
 * takes back 1024-byte blocks. Changes only mark nodes dirty. LiveIndex::collect is given one
 * KeySource per tag, which both orders records and produces their key bytes; it builds the leaf,
 * branch, tag-header and file-header blocks and clears the marks.
 */
#include "mdxlive.h"

#include "error.h"
#include "mdxlayout.h"
#include "oserror.h"

#include <QDate>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The layout is the writer's (docs/mdx-format.md); this file changes it node by node.
namespace dbf::mdx {

namespace {

using namespace layout;

// Reads errno, so it must be called straight after the failing call, before anything else can
// change it.
QString osError() {
    return osErrorText(errno);
}

// Loops because pread may return fewer bytes than asked. A call cut short by a signal is repeated,
// and a result of zero (the file ends before `size` bytes) fails like an error, so the returned
// string always has exactly `size` bytes.
std::string readAt(int fd, uint64_t offset, size_t size, const QString& path) {
    std::string bytes(size, '\0');
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw Error(QStringLiteral("A(z) %1 indexállomány nem olvasható: %2").arg(path, readErrorText(n)));
        done += size_t(n);
    }
    return bytes;
}

} // namespace

// Released pages are reused last-in first-out. Otherwise the block starts at the current end and
// the end moves by one block. Example: with 10 pages in use and nothing released, it returns page
// 10 and the count becomes 12.
uint32_t PageSpace::allocate() {
    if (!m_free.empty()) {
        const uint32_t page = m_free.back();
        m_free.pop_back();
        return page;
    }
    const uint32_t page = m_pages;
    m_pages += kBlockSize / kPageSize;
    return page;
}

TagTree::TagTree(Reader::Shape shape)
    : m_headerPage(shape.headerPage), m_keyLength(shape.keyLength), m_itemLength(shape.itemLength),
      m_keysPerNode(shape.keysPerNode) {
    // Leaf i takes its page from leafPages[i]. The Shape's record lists are moved, not copied, and
    // every branch starts clean.
    m_leaves.resize(shape.leaves.size());
    for (size_t i = 0; i < shape.leaves.size(); ++i) {
        m_leaves[i].page = shape.leafPages[i];
        m_leaves[i].recnos = std::move(shape.leaves[i]);
    }
    for (const auto& level : shape.branches) {
        std::vector<Branch> nodes;
        nodes.reserve(level.size());
        for (const auto& [page, children] : level)
            nodes.push_back({page, children, false});
        m_branches.push_back(std::move(nodes));
    }
}

// Level 0 means the leaves; level k above it is m_branches[k - 1], so m_branches[0] holds the
// leaves' parents.
uint32_t TagTree::pageOf(size_t level, size_t index) const {
    return level == 0 ? m_leaves[index].page : m_branches[level - 1][index].page;
}

void TagTree::markDirty(size_t level, size_t index) {
    if (level == 0)
        m_leaves[index].dirty = true;
    else
        m_branches[level - 1][index].dirty = true;
}

// Each parent owns a run of `children` consecutive nodes of the level below, in order, so the
// parent is found by adding up child counts. Example: parents with 3 and 4 children, index 5: it
// is past the first 3, so the parent is 1 and firstChild is 3.
size_t TagTree::parentOf(size_t level, size_t index, size_t& firstChild) const {
    const std::vector<Branch>& parents = m_branches[level];
    size_t first = 0;
    for (size_t p = 0; p < parents.size(); ++p) {
        if (index < first + parents[p].children) {
            firstChild = first;
            return p;
        }
        first += parents[p].children;
    }
    throw Error(QStringLiteral("Index tree out of step: node %1 of level %2 has no parent").arg(index).arg(level));
}

// The key stored for a node is the last key of its subtree, kept in its parent unless it is the parent's
// last child (whose pointer stands alone): then the parent's own key changes, one level up.
void TagTree::lastChanged(size_t level, size_t index) {
    // Climbs while the node is its parent's last child. At the root nothing above stores a key, so
    // the loop simply ends.
    while (level + 1 < height()) {
        size_t first = 0;
        const size_t p = parentOf(level, index, first);
        Branch& b = m_branches[level][p];
        if (index + 1 != first + b.children) {
            b.dirty = true;
            return;
        }
        ++level;
        index = p;
    }
}

// Binary search for the first leaf whose last record does not sort before `recno`; an empty leaf
// counts as not before. A record sorting after every leaf goes to the last leaf, hence the clamp.
// m_leaves must not be empty.
size_t TagTree::findLeaf(uint32_t recno, const KeySource& keys) const {
    size_t lo = 0;
    size_t hi = m_leaves.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const Leaf& l = m_leaves[mid];
        if (!l.recnos.empty() && keys.less(l.recnos.back(), recno))
            lo = mid + 1;
        else
            hi = mid;
    }
    return std::min(lo, m_leaves.size() - 1);
}

void TagTree::insert(uint32_t recno, const KeySource& keys, PageSpace& space) {
    const size_t i = findLeaf(recno, keys);
    Leaf& l = m_leaves[i];
    // The record's position by key order. Inserting at the end changes the leaf's last key, which
    // its parent or an ancestor stores.
    const auto pos = std::lower_bound(l.recnos.begin(), l.recnos.end(), recno,
                                      [&](uint32_t a, uint32_t r) { return keys.less(a, r); });
    const bool atEnd = pos == l.recnos.end();
    l.recnos.insert(pos, recno);
    l.dirty = true;
    if (atEnd)
        lastChanged(0, i);
    // A leaf holds at most m_keysPerNode records. The append-style split is chosen only when the
    // record went to the end of the rightmost leaf.
    if (l.recnos.size() > m_keysPerNode)
        split(0, i, atEnd && i + 1 == m_leaves.size(), space);
}

// A node over its capacity gives its upper part to a new right sibling. At the right end of a level (rows
// added in key order) the old node stays full and the new one starts small, so appending fills nodes.
void TagTree::split(size_t level, size_t index, bool atEnd, PageSpace& space) {
    if (level == 0) {
        Leaf& l = m_leaves[index];
        // Example with m_keysPerNode 4 and five records: at the end the leaf keeps 4 and the new
        // leaf gets 1; elsewhere it keeps 2 and gives 3.
        const size_t keep = atEnd ? l.recnos.size() - 1 : l.recnos.size() / 2;
        Leaf right;
        right.page = space.allocate();
        right.recnos.assign(l.recnos.begin() + long(keep), l.recnos.end());
        right.dirty = true;
        l.recnos.resize(keep);
        l.dirty = true;
        m_leaves.insert(m_leaves.begin() + long(index) + 1, std::move(right));
    } else {
        std::vector<Branch>& nodes = m_branches[level - 1];
        // Example with m_keysPerNode 4 (so at most 5 children) and 6 children: at the end 4 stay
        // and 2 move; elsewhere 3 and 3.
        const uint32_t total = nodes[index].children;
        // A branch keeps at least two children: one alone would leave it without a key.
        const uint32_t keep = atEnd ? total - 2 : total / 2;
        nodes[index].children = keep;
        nodes[index].dirty = true;
        const Branch right{space.allocate(), total - keep, true};
        nodes.insert(nodes.begin() + long(index) + 1, right);
    }
    // Each node's header holds its left neighbour's page, so the node now following the new one
    // must be rewritten with the new page.
    if (index + 2 < width(level))
        markDirty(level, index + 2); // its left neighbour is the new node
    addedAfter(level, index, atEnd, space);
}

// The new node sits right after `index` and so joins the same parent's run of children. The parent
// is rewritten in full, which also renews the key of the split node.
void TagTree::addedAfter(size_t level, size_t index, bool atEnd, PageSpace& space) {
    if (level + 1 == height()) {
        // The root was split: a new root above the two halves.
        m_branches.push_back({Branch{space.allocate(), 2, true}});
        return;
    }
    size_t first = 0;
    const size_t p = parentOf(level, index, first);
    Branch& b = m_branches[level][p];
    ++b.children;
    b.dirty = true;
    // A branch holds one child more than m_keysPerNode, because its last pointer has no key. Past
    // that it splits, append-style only if it is the rightmost branch of its level.
    if (b.children > m_keysPerNode + 1)
        split(level + 1, p, atEnd && p + 1 == width(level + 1), space);
}

// Finding the record relies on the KeySource still ordering it where it was inserted. If the key
// source already gives a changed key, the search misses the record and throws.
void TagTree::erase(uint32_t recno, const KeySource& keys, PageSpace& space) {
    const size_t i = findLeaf(recno, keys);
    Leaf& l = m_leaves[i];
    const auto pos = std::lower_bound(l.recnos.begin(), l.recnos.end(), recno,
                                      [&](uint32_t a, uint32_t r) { return keys.less(a, r); });
    if (pos == l.recnos.end() || *pos != recno)
        throw Error(QStringLiteral("Index tree out of step: record %1 is not where its key puts it").arg(recno));
    const bool wasLast = pos + 1 == l.recnos.end();
    l.recnos.erase(pos);
    l.dirty = true;
    // The only leaf is kept even when empty, so the tree always has a leaf; collect then clears
    // the tag header's has-keys byte.
    if (l.recnos.empty() && m_leaves.size() > 1)
        removeNode(0, i, space);
    else if (wasLast && !l.recnos.empty())
        lastChanged(0, i);
}

// `to` maps record numbers first, first + 1, ... to new numbers. Numbers outside it, or mapped to
// themselves, stay; 0 marks a record that must already have been erased. Example: first 5, to {5,
// 0, 6}: 5 stays, 6 must be gone, 7 becomes 6. Only leaves change, since branch items hold pages
// and keys, not record numbers.
void TagTree::renumber(uint32_t first, const std::vector<uint32_t>& to) {
    for (Leaf& l : m_leaves) {
        for (uint32_t& r : l.recnos) {
            if (r < first || r - first >= to.size() || to[r - first] == r)
                continue;
            if (to[r - first] == 0)
                throw Error(QStringLiteral("Index tree out of step: dropped record %1 is still in a leaf").arg(r));
            r = to[r - first];
            l.dirty = true;
        }
    }
}

// Takes out a node whose subtree is empty; its parent loses a child.
void TagTree::removeNode(size_t level, size_t index, PageSpace& space) {
    if (level + 1 >= height())
        throw Error(QStringLiteral("Index tree out of step: the root cannot be taken out"));
    size_t first = 0;
    const size_t p = parentOf(level, index, first);
    // Whether the removed node was its parent's last child decides, in removedChild, whether the
    // parent's last key moved.
    const bool wasLast = index + 1 == first + m_branches[level][p].children;
    space.release(pageOf(level, index));
    if (level == 0)
        m_leaves.erase(m_leaves.begin() + long(index));
    else
        m_branches[level - 1].erase(m_branches[level - 1].begin() + long(index));
    // After the erase, `index` names the node that followed the removed one. Its previous-node
    // pointer must now skip the removed page.
    if (index < width(level))
        markDirty(level, index); // its left neighbour changed
    removedChild(level + 1, p, wasLast, space);
}

void TagTree::removedChild(size_t level, size_t parent, bool wasLast, PageSpace& space) {
    Branch& b = m_branches[level - 1][parent];
    --b.children;
    b.dirty = true;
    // A branch left with no children goes too, which can cascade upward level by level.
    if (b.children == 0) {
        removeNode(level, parent, space);
        return;
    }
    if (wasLast)
        lastChanged(level, parent);
    if (b.children > 1)
        return;
    if (level + 1 == height()) {
        // A root with one child: the child becomes the root.
        space.release(b.page);
        m_branches.pop_back();
        return;
    }
    // A branch with one child would have no key: the child goes to a neighbour of the same level, which
    // owns the children next to it, and the empty branch goes.
    std::vector<Branch>& nodes = m_branches[level - 1];
    if (nodes.size() < 2)
        return; // only under a root with one child, which was made the root above
    // The left neighbour is preferred. The lone child lies right after the left neighbour's
    // children, or right before the right neighbour's, so moving it is only a change of counts.
    const size_t to = parent > 0 ? parent - 1 : parent + 1;
    nodes[to].children += 1;
    nodes[to].dirty = true;
    nodes[parent].children = 0;
    // Joining the left neighbour makes the moved child its new last child, so the key stored for
    // that neighbour changes.
    if (to < parent)
        lastChanged(level, to);
    removeNode(level, parent, space);
    const size_t at = to < parent ? to : parent; // the neighbour's index once the empty branch is gone
    // removeNode may cascade upward and drop the root, so the level is checked to still exist
    // before the merged neighbour is tested for overflow.
    if (m_branches.size() >= level && at < m_branches[level - 1].size() &&
        m_branches[level - 1][at].children > m_keysPerNode + 1)
        split(level, at, false, space);
}

// Follows the last child down to the rightmost leaf of the subtree and returns its last record,
// whose key is the subtree's key; that leaf must not be empty. firstChild[k][j] is the index of
// branch j's first child in the level below.
uint32_t TagTree::lastRecno(size_t level, size_t index, const std::vector<std::vector<size_t>>& firstChild) const {
    while (level > 0) {
        index = firstChild[level - 1][index] + m_branches[level - 1][index].children - 1;
        --level;
    }
    return m_leaves[index].recnos.back();
}

void TagTree::collect(const KeySource& keys, std::vector<BlockWrite>& out) {
    std::vector<std::vector<size_t>> firstChild(m_branches.size());
    for (size_t k = 0; k < m_branches.size(); ++k) {
        size_t at = 0;
        for (const Branch& b : m_branches[k]) {
            firstChild[k].push_back(at);
            at += b.children;
        }
    }
    // Each write is a whole zero-filled 1024-byte block at the node's page times 512. The returned
    // pointer is used only before the next block is added.
    auto block = [&](uint32_t page) -> char* {
        out.push_back({uint64_t(page) * kPageSize, std::string(kBlockSize, '\0')});
        return out.back().bytes.data();
    };
    for (size_t i = 0; i < m_leaves.size(); ++i) {
        Leaf& l = m_leaves[i];
        if (!l.dirty)
            continue;
        // Leaf layout: key count, the left neighbour's page (0 for the first), then items of
        // record number plus key bytes from the KeySource, m_itemLength apart.
        char* node = block(l.page);
        put32(node, uint32_t(l.recnos.size()));
        put32(node + 4, i > 0 ? m_leaves[i - 1].page : 0);
        for (size_t k = 0; k < l.recnos.size(); ++k) {
            char* item = node + kNodeHeader + k * m_itemLength;
            put32(item, l.recnos[k]);
            keys.fileKey(l.recnos[k], item + 4);
        }
        l.dirty = false;
    }
    for (size_t k = 0; k < m_branches.size(); ++k) {
        for (size_t j = 0; j < m_branches[k].size(); ++j) {
            Branch& b = m_branches[k][j];
            if (!b.dirty)
                continue;
            char* node = block(b.page);
            // A branch stores one key fewer than pointers: every child's page, and for all but the
            // last child the last key of that child's subtree. Example: 3 children give count 2,
            // three pages and two keys.
            put32(node, b.children - 1);
            put32(node + 4, j > 0 ? m_branches[k][j - 1].page : 0);
            for (uint32_t c = 0; c < b.children; ++c) {
                char* item = node + kNodeHeader + c * m_itemLength;
                const size_t child = firstChild[k][j] + c;
                put32(item, pageOf(k, child));
                if (c + 1 < b.children)
                    keys.fileKey(lastRecno(k, child, firstChild), item + 4);
            }
            b.dirty = false;
        }
    }
    // Pages used counts every node as one block of two pages. The root is the single node of the
    // top level.
    size_t nodes = m_leaves.size();
    for (const auto& level : m_branches)
        nodes += level.size();
    std::string header = m_header;
    put32(header.data(), pageOf(height() - 1, 0));
    put32(header.data() + kPagesUsedOffset, uint32_t(nodes * (kBlockSize / kPageSize)));
    header[kHasKeysOffset] = m_leaves.front().recnos.empty() ? 0 : 1;
    put32(header.data() + kFirstLeafOffset, m_leaves.front().page);
    put32(header.data() + kLastLeafOffset, m_leaves.back().page);
    // The tag header is written only when a field differs from what was last read or written.
    if (header != m_header) {
        out.push_back({uint64_t(m_headerPage) * kPageSize, header});
        m_header = std::move(header);
    }
}

LiveIndex::LiveIndex(const QString& path, const Reader& reader, std::vector<Reader::Shape> shapes)
    : m_path(path), m_space(0) {
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0)
        throw Error(QStringLiteral("A(z) %1 indexállomány nem nyitható meg írásra: %2").arg(path, osError()));
    // After a successful open, any failure closes the descriptor in the catch, since a constructor
    // that throws runs no destructor.
    try {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            throw Error(QStringLiteral("A(z) %1 indexállomány nem olvasható: %2").arg(path, osError()));
        m_fileSize = uint64_t(st.st_size);
        // The file header's first page is kept as read, so collect can change only its page count,
        // stamp and date.
        m_fileHeader = readAt(m_fd, 0, kPageSize, path);
        if (shapes.size() != reader.tags().size())
            throw Error(QStringLiteral("A(z) %1 indexállomány címkéi nem egyeznek").arg(path));
        for (size_t i = 0; i < shapes.size(); ++i) {
            TagTree tree(std::move(shapes[i]));
            // Each tag header is the whole block at its header page, kept so collect can compare
            // against it.
            tree.m_header = readAt(m_fd, uint64_t(tree.m_headerPage) * kPageSize, kBlockSize, path);
            m_tags.push_back(std::move(tree));
            m_names.push_back(reader.tags()[i].name.toUpper());
        }
        // New blocks start past both the header's page count and the file's end, rounded up to an
        // even page so they fall on block boundaries. Example: a 5000-byte file with page count 9
        // gives 10 pages; with page count 11 it gives 12.
        const uint64_t filePages = (m_fileSize + kPageSize - 1) / kPageSize;
        uint64_t pages = std::max<uint64_t>(reader.pageCount(), filePages);
        pages += pages % (kBlockSize / kPageSize);
        m_space = PageSpace(uint32_t(pages));
    } catch (...) {
        ::close(m_fd);
        throw;
    }
}

LiveIndex::~LiveIndex() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// `keys` holds one KeySource per tag, in the tags' order. Every dirty mark and cached header is
// cleared here as if written, so the returned list alone carries these changes.
std::vector<BlockWrite> LiveIndex::collect(const std::vector<const KeySource*>& keys, const Stamp& stamp) {
    std::vector<BlockWrite> out;
    for (size_t i = 0; i < m_tags.size(); ++i)
        m_tags[i].collect(*keys[i], out);
    std::string header = m_fileHeader;
    put32(header.data() + kPageCountOffset, m_space.pages());
    putStamp(header.data(), stamp);
    // The update date changes only when some tag block is written; a changed stamp alone leaves
    // it.
    if (!out.empty()) {
        putDate(header.data() + kUpdateDateOffset, QDate::currentDate());
    }
    // The file header, at offset 0, goes last in the list, and only when it differs.
    if (header != m_fileHeader) {
        out.push_back({0, header});
        m_fileHeader = std::move(header);
    }
    // m_fileSize follows the furthest byte any write reaches.
    for (const BlockWrite& w : out)
        m_fileSize = std::max<uint64_t>(m_fileSize, w.offset + w.bytes.size());
    return out;
}

} // namespace dbf::mdx
