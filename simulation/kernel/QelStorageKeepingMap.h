// A sorted map whose copy assignment keeps the storage of the destination: for maps of containers
// that snapshots copy over and over, where a plain copy would build every inner container anew.
#pragma once

#include <map>
#include <utility>

// A std::map whose copy assignment keeps the nodes of the keys both maps hold and assigns their
// values in place (so an inner container keeps its own storage too); keys only the destination
// holds are erased and keys only the source holds are inserted. The result equals a plain copy.
template <typename K, typename V>
class QelStorageKeepingMap : public std::map<K, V> {
public:
    using Base = std::map<K, V>;
    using Base::Base;

    QelStorageKeepingMap() = default;
    QelStorageKeepingMap(const QelStorageKeepingMap&) = default;
    QelStorageKeepingMap(QelStorageKeepingMap&&) noexcept = default;
    QelStorageKeepingMap& operator=(QelStorageKeepingMap&&) noexcept = default;

    QelStorageKeepingMap& operator=(const QelStorageKeepingMap& src) {
        if (this == &src) return *this;
        auto d = this->begin();
        auto s = src.begin();
        while (s != src.end()) {
            if (d == this->end() || this->key_comp()(s->first, d->first)) {
                this->emplace_hint(d, *s);  // only in the source: goes before d
                ++s;
            } else if (this->key_comp()(d->first, s->first)) {
                d = this->erase(d);  // only in the destination
            } else {
                d->second = s->second;
                ++d;
                ++s;
            }
        }
        this->erase(d, this->end());
        return *this;
    }
};
