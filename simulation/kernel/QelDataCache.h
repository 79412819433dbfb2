// Pools of spare objects: a caller takes one with GenerateData and hands it back with Enqueue, so
// the tick reuses dictionaries, lists and records instead of allocating them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

template <typename T>
class QelDataCache {
public:
    virtual ~QelDataCache() = default;

    // The spare given back last (reset when asked), or a new object when there is none or that
    // entry is empty. Which spare comes back is no one's concern: a reset spare is like a new
    // object, and a spare taken without reset is overwritten by its taker.
    std::unique_ptr<T> GenerateData(bool reset) {
        std::unique_ptr<T> data;
        if (!m_DataCache.empty()) {
            data = std::move(m_DataCache.back());
            m_DataCache.pop_back();
        }
        if (!data) data = std::make_unique<T>();
        if (reset) Reset(*data);
        return data;
    }

    // Takes the object back; the caller's pointer is left empty.
    void Enqueue(std::unique_ptr<T>& d) { m_DataCache.push_back(std::move(d)); }

    std::size_t SpareCount() const { return m_DataCache.size(); }
    // Room for count spares, so that giving them back allocates nothing.
    void ReserveSpares(std::size_t count) { m_DataCache.reserve(count); }

protected:
    virtual void Reset(T& data) = 0;

private:
    // A stack: its storage only grows to the largest number of spares, so taking and giving back
    // allocate nothing once the pool has grown.
    std::vector<std::unique_ptr<T>> m_DataCache;
};

class QelDictionaryIntIntCache : public QelDataCache<std::map<int32_t, int32_t>> {
protected:
    void Reset(std::map<int32_t, int32_t>& data) override { data.clear(); }
};

class QelListShortCache : public QelDataCache<std::vector<int16_t>> {
protected:
    void Reset(std::vector<int16_t>& data) override { data.clear(); }
};
