// OrderedMap: a dictionary that iterates in insertion order, as the game's tables and several player
// records need ("in table order"). Lookups by key are O(1) once the map holds more than a handful of
// entries (small maps are searched linearly, which is faster for them).
//
// Iteration yields std::pair<K, V>& in insertion order:
//     for (auto& [id, data] : GameDatas::levelDatas) ...
// Do not change a key through the iterator. Assigning to an existing key keeps its position;
// erase() keeps the order of the remaining entries.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

template <class K, class V>
class OrderedMap {
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> entries) {
        for (const auto& e : entries) insert_or_assign(e.first, e.second);
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    // Entry by position in insertion order.
    value_type& entry(std::size_t position) { return entries_[position]; }
    const value_type& entry(std::size_t position) const { return entries_[position]; }

    bool contains(const K& key) const { return IndexOf(key) != npos; }

    V* find(const K& key) {
        const std::size_t i = IndexOf(key);
        return i == npos ? nullptr : &entries_[i].second;
    }
    const V* find(const K& key) const {
        const std::size_t i = IndexOf(key);
        return i == npos ? nullptr : &entries_[i].second;
    }

    // Throws std::out_of_range for a missing key.
    V& at(const K& key) {
        if (V* v = find(key)) return *v;
        throw std::out_of_range("OrderedMap: no such key");
    }
    const V& at(const K& key) const {
        if (const V* v = find(key)) return *v;
        throw std::out_of_range("OrderedMap: no such key");
    }

    // Adds a new entry at the end; returns false (and changes nothing) when the key exists.
    bool insert(const K& key, V value) {
        if (contains(key)) return false;
        Append(key, std::move(value));
        return true;
    }

    // Replaces the value of an existing key in place, or adds a new entry at the end.
    V& insert_or_assign(const K& key, V value) {
        if (V* v = find(key)) {
            *v = std::move(value);
            return *v;
        }
        return Append(key, std::move(value));
    }

    // The value of the key, default-constructed and added at the end when missing.
    V& operator[](const K& key) {
        if (V* v = find(key)) return *v;
        return Append(key, V{});
    }

    bool erase(const K& key) {
        const std::size_t i = IndexOf(key);
        if (i == npos) return false;
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        RebuildIndex();
        return true;
    }

    void clear() {
        entries_.clear();
        index_.clear();
    }

    void reserve(std::size_t n) { entries_.reserve(n); }

    friend bool operator==(const OrderedMap& a, const OrderedMap& b) { return a.entries_ == b.entries_; }

private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    static constexpr std::size_t kLinearLimit = 8;

    std::size_t IndexOf(const K& key) const {
        if (entries_.size() <= kLinearLimit) {
            for (std::size_t i = 0; i < entries_.size(); ++i)
                if (entries_[i].first == key) return i;
            return npos;
        }
        const auto it = index_.find(key);
        return it == index_.end() ? npos : it->second;
    }

    V& Append(const K& key, V&& value) {
        entries_.emplace_back(key, std::move(value));
        if (entries_.size() > kLinearLimit) {
            if (index_.empty()) {
                RebuildIndex();
            } else {
                index_.emplace(key, entries_.size() - 1);
            }
        }
        return entries_.back().second;
    }

    void RebuildIndex() {
        index_.clear();
        if (entries_.size() <= kLinearLimit) return;
        index_.reserve(entries_.size() * 2);
        for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
    }

    std::vector<value_type> entries_;
    std::unordered_map<K, std::size_t> index_;
};
