// Objects lent for the current simulation frame only: a ring that lends each entry at most once
// per frame time and grows by one entry whenever a frame needs more than it holds.
#pragma once

#include <list>
#include <vector>

#include "simulation/kernel/QelFloat.h"

template <typename T>
class QelOneFrameDataCache {
public:
    struct TWithTime {
        QelFloat m_Time;
        T m_Data{};
    };

    virtual ~QelOneFrameDataCache() = default;

    // The object stays the borrower's until the frame time changes.
    virtual T& LendMeDataForOneFrame(QelFloat time) {
        if (m_HasCur && m_Cur->m_Time != time) {
            m_Cur->m_Time = time;
            T& data = m_Cur->m_Data;
            ++m_Cur;
            if (m_Cur == m_List.end()) m_Cur = m_List.begin();
            return data;
        }
        TWithTime entry;
        entry.m_Time = time;
        if (m_HasCur) return m_List.insert(m_Cur, std::move(entry))->m_Data;
        m_List.push_back(std::move(entry));
        m_Cur = m_List.begin();
        m_HasCur = true;
        return m_Cur->m_Data;
    }

    std::size_t EntryCount() const { return m_List.size(); }

private:
    std::list<TWithTime> m_List;
    typename std::list<TWithTime>::iterator m_Cur{};
    bool m_HasCur = false;
};

// Lends lists, always empty when handed out. With a room, every list the cache makes holds that
// many entries before it grows (a match's lists are bounded by its limits).
template <typename T>
class QelOneFrameListCache : public QelOneFrameDataCache<std::vector<T>> {
public:
    QelOneFrameListCache() = default;
    explicit QelOneFrameListCache(std::size_t room) : m_Room(room) {}

    std::vector<T>& LendMeDataForOneFrame(QelFloat time) override {
        std::vector<T>& list = QelOneFrameDataCache<std::vector<T>>::LendMeDataForOneFrame(time);
        list.clear();
        if (list.capacity() < m_Room) list.reserve(m_Room);
        return list;
    }

private:
    std::size_t m_Room = 0;
};
