// A memo table: the value of a key is computed by the handler on its first request and kept,
// an empty result included.
#pragma once

#include <functional>
#include <map>
#include <utility>

template <typename K, typename V>
class QelCacheDictionary {
public:
    using GetValueIfNotCachedHandler = std::function<V(const K&)>;

    explicit QelCacheDictionary(GetValueIfNotCachedHandler handler) : m_GetValueHandler(std::move(handler)) {}

    const V& GetValue(const K& key) {
        auto it = m_Cache.find(key);
        if (it != m_Cache.end()) return it->second;
        V value = m_GetValueHandler(key);
        return m_Cache.emplace(key, std::move(value)).first->second;
    }

    void Clear() { m_Cache.clear(); }

private:
    GetValueIfNotCachedHandler m_GetValueHandler;
    std::map<K, V> m_Cache;
};
