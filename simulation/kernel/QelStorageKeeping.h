// A container whose assignment keeps the storage of the destination, for the records' lists that
// snapshots copy over and over: an optional list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

// An optional list (a std::optional of a std::vector, and usable as one) whose assignment, reset
// and emplace() keep the list's storage: a list that goes absent keeps its storage aside for when
// it comes back, and a list assigned over grows to at least the source's capacity (or double its
// own) rather than to the exact length, so that copying records of different lengths into it
// again and again soon stops allocating.
// The value is always what a plain std::optional would hold.
template <typename T>
class QelStorageKeepingList : public std::optional<std::vector<T>> {
public:
    using Base = std::optional<std::vector<T>>;
    using Base::Base;
    using Base::operator=;

    QelStorageKeepingList() = default;
    QelStorageKeepingList(const QelStorageKeepingList& src) : Base(static_cast<const Base&>(src)) {}
    QelStorageKeepingList(QelStorageKeepingList&& src) noexcept : Base(std::move(static_cast<Base&>(src))) {}

    QelStorageKeepingList& operator=(const QelStorageKeepingList& src) {
        if (this != &src) Assign(src);
        return *this;
    }
    // Like the copy: the destination keeps its storage (the source is left as it was).
    QelStorageKeepingList& operator=(QelStorageKeepingList&& src) noexcept(false) {
        if (this != &src) Assign(src);
        return *this;
    }

    // An empty list, present.
    std::vector<T>& emplace() {
        if (!this->has_value()) {
            Base::emplace(std::move(m_Spare));
            m_Spare = std::vector<T>();
        }
        (**this).clear();
        return **this;
    }
    void reset() {
        if (!this->has_value()) return;
        m_Spare = std::move(**this);
        Base::reset();
    }
    // Room for count entries, present or not: the storage a list that comes back will find.
    void ReserveStorage(std::size_t count) {
        if (this->has_value()) {
            (**this).reserve(count);
        } else {
            m_Spare.reserve(count);
        }
    }

private:
    void Assign(const Base& src) {
        if (!src) {
            reset();
            return;
        }
        std::vector<T>& list = emplace();
        if (list.capacity() < src->size()) list.reserve(std::max(src->capacity(), 2 * list.capacity()));
        list.assign(src->begin(), src->end());
    }

    std::vector<T> m_Spare;  // the storage of the list while it is absent
};
