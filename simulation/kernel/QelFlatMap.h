// Sorted containers on one vector each: a map and a set that keep their keys in ascending order
// like std::map and std::set, but keep their storage when emptied, refilled or copied over, so
// the frame's brain index and its lists of additions and removals, and the records' small maps,
// do not allocate once grown.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

// Keys unique and ascending; insertion and removal shift the entries after the position. A copy
// assigns entry by entry over the destination's own (an inner container keeps its storage too),
// so copying maps of the same shape over each other allocates nothing.
template <typename K, typename V>
class QelFlatMap {
public:
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    QelFlatMap() = default;
    // As std::map's: of entries with equal keys the first is kept.
    QelFlatMap(std::initializer_list<value_type> entries) {
        for (const value_type& entry : entries) {
            iterator at = LowerBound(entry.first);
            if (at == end() || at->first != entry.first) m_Entries.insert(at, entry);
        }
    }

    iterator begin() { return m_Entries.begin(); }
    iterator end() { return m_Entries.end(); }
    const_iterator begin() const { return m_Entries.begin(); }
    const_iterator end() const { return m_Entries.end(); }
    std::size_t size() const { return m_Entries.size(); }
    bool empty() const { return m_Entries.empty(); }
    void clear() { m_Entries.clear(); }
    void reserve(std::size_t count) { m_Entries.reserve(count); }

    iterator find(const K& key) {
        iterator at = LowerBound(key);
        return at != end() && at->first == key ? at : end();
    }
    const_iterator find(const K& key) const {
        const_iterator at = LowerBound(key);
        return at != end() && at->first == key ? at : end();
    }
    std::size_t count(const K& key) const { return find(key) != end() ? 1 : 0; }
    // The value of the key; std::out_of_range when it is missing.
    V& at(const K& key) {
        iterator found = find(key);
        if (found == end()) throw std::out_of_range("QelFlatMap::at: no such key");
        return found->second;
    }
    const V& at(const K& key) const {
        const_iterator found = find(key);
        if (found == end()) throw std::out_of_range("QelFlatMap::at: no such key");
        return found->second;
    }
    // The value of the key, inserted value-initialised when missing.
    V& operator[](const K& key) {
        iterator at = LowerBound(key);
        if (at == end() || at->first != key) at = m_Entries.insert(at, value_type(key, V{}));
        return at->second;
    }
    iterator erase(iterator at) { return m_Entries.erase(at); }
    std::size_t erase(const K& key) {
        iterator at = find(key);
        if (at == end()) return 0;
        m_Entries.erase(at);
        return 1;
    }

    bool operator==(const QelFlatMap&) const = default;

private:
    iterator LowerBound(const K& key) {
        return std::lower_bound(m_Entries.begin(), m_Entries.end(), key,
                                [](const value_type& entry, const K& k) { return entry.first < k; });
    }
    const_iterator LowerBound(const K& key) const {
        return std::lower_bound(m_Entries.begin(), m_Entries.end(), key,
                                [](const value_type& entry, const K& k) { return entry.first < k; });
    }

    std::vector<value_type> m_Entries;
};

// Keys unique and ascending.
template <typename K>
class QelFlatSet {
public:
    using const_iterator = typename std::vector<K>::const_iterator;

    const_iterator begin() const { return m_Keys.begin(); }
    const_iterator end() const { return m_Keys.end(); }
    std::size_t size() const { return m_Keys.size(); }
    bool empty() const { return m_Keys.empty(); }
    void clear() { m_Keys.clear(); }
    void reserve(std::size_t count) { m_Keys.reserve(count); }

    std::size_t count(const K& key) const { return std::binary_search(m_Keys.begin(), m_Keys.end(), key) ? 1 : 0; }
    // False when the key was there already.
    bool insert(const K& key) {
        auto at = std::lower_bound(m_Keys.begin(), m_Keys.end(), key);
        if (at != m_Keys.end() && *at == key) return false;
        m_Keys.insert(at, key);
        return true;
    }

    bool operator==(const QelFlatSet&) const = default;

private:
    std::vector<K> m_Keys;
};
