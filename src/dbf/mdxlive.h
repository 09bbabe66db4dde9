#pragma once

#include "mdx.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dbf::mdx {

// What the table tells the index about one tag: the order of two records (key, then record number) and
// the key bytes the file stores for a record.
class KeySource {
public:
    virtual ~KeySource() = default;
    virtual bool less(uint32_t a, uint32_t b) const = 0;
    virtual void fileKey(uint32_t recno, char* out) const = 0;
};

struct BlockWrite {
    uint64_t offset = 0;
    std::string bytes;
};

// One tag's B-tree held as the file lays it out, so that a change rewrites only the nodes it touches.
// Leaves hold record numbers; a branch holds how many children it has, which are the next nodes of the
// level below in order.
class TagTree {
public:
    explicit TagTree(Reader::Shape shape);

    // `recno`'s key must be the one it has in the tree: new for insert, the old one still for erase.
    void insert(uint32_t recno, const KeySource& keys, class PageSpace& space);
    void erase(uint32_t recno, const KeySource& keys, PageSpace& space);
    // After rows were dropped from a table (and erased here): `to[r - first]` is record r's new number for
    // r from `first` on. Keys stay and kept rows keep their order, so only the leaves holding a changed
    // number are rewritten.
    void renumber(uint32_t first, const std::vector<uint32_t>& to);

    // The changed nodes and the tag header block when it changed; marks them written.
    void collect(const KeySource& keys, std::vector<BlockWrite>& out);

private:
    struct Leaf {
        uint32_t page = 0;
        std::vector<uint32_t> recnos;
        bool dirty = false;
    };
    struct Branch {
        uint32_t page = 0;
        uint32_t children = 0;
        bool dirty = false;
    };

    size_t findLeaf(uint32_t recno, const KeySource& keys) const;
    size_t height() const { return 1 + m_branches.size(); }
    size_t width(size_t level) const { return level == 0 ? m_leaves.size() : m_branches[level - 1].size(); }
    uint32_t pageOf(size_t level, size_t index) const;
    void markDirty(size_t level, size_t index);
    // The parent of a node (its index one level up) and the index of that parent's first child.
    size_t parentOf(size_t level, size_t index, size_t& firstChild) const;
    void lastChanged(size_t level, size_t index);
    void split(size_t level, size_t index, bool atEnd, PageSpace& space);
    void addedAfter(size_t level, size_t index, bool atEnd, PageSpace& space);
    void removeNode(size_t level, size_t index, PageSpace& space);
    void removedChild(size_t level, size_t parent, bool wasLast, PageSpace& space);
    uint32_t lastRecno(size_t level, size_t index, const std::vector<std::vector<size_t>>& firstChild) const;

    uint32_t m_headerPage;
    uint32_t m_keyLength;
    uint32_t m_itemLength;
    uint32_t m_keysPerNode;
    std::vector<Leaf> m_leaves;
    std::vector<std::vector<Branch>> m_branches; // the leaves' parents first, the root level last
    std::string m_header;                        // the tag header block as the file holds it
    friend class LiveIndex;
};

// Hands out blocks at the end of the file, or blocks this run freed.
class PageSpace {
public:
    explicit PageSpace(uint32_t pages) : m_pages(pages) {}
    uint32_t allocate();
    void release(uint32_t page) { m_free.push_back(page); }
    uint32_t pages() const { return m_pages; }

private:
    uint32_t m_pages;
    std::vector<uint32_t> m_free;
};

// An .mdx kept current in place: each change of a tag rewrites the nodes it touches, the tag headers and
// the file header (with the stamp) when they change. The caller writes the blocks (journaled where it
// must be) and discards this object when a write fails, for the whole file to be written anew.
class LiveIndex {
public:
    // `reader` has the file at `path` open; `shapes` are its tags' trees (Reader::shape), in file order.
    LiveIndex(const QString& path, const Reader& reader, std::vector<Reader::Shape> shapes);
    ~LiveIndex();
    LiveIndex(const LiveIndex&) = delete;
    LiveIndex& operator=(const LiveIndex&) = delete;

    const QString& path() const { return m_path; }
    int fd() const { return m_fd; }
    uint64_t fileSize() const { return m_fileSize; }
    size_t tagCount() const { return m_tags.size(); }
    const QString& tagName(size_t tag) const { return m_names[tag]; }
    TagTree& tag(size_t i) { return m_tags[i]; }
    PageSpace& space() { return m_space; }

    // Everything that differs from the file now, the file header last; the file size grows to hold it.
    std::vector<BlockWrite> collect(const std::vector<const KeySource*>& keys, const Stamp& stamp);

private:
    QString m_path;
    int m_fd = -1;
    uint64_t m_fileSize = 0;
    std::vector<QString> m_names;
    std::vector<TagTree> m_tags;
    PageSpace m_space;
    std::string m_fileHeader; // the first page
};

} // namespace dbf::mdx
