/*
 * Keeps the players in a hash map and ranks them in two order-statistics trees, whose keys are
 * computed from a player's values and whose entries point back into the map. Put updates the map
 * and both trees under one mutex; lookups and ranking calls take the same mutex. The first places
 * are cached as an immutable list that Put drops when a change reaches it and the next ranking
 * call builds again. ApplyPlayerWrite stands apart from this state: it computes a player's next
 * record from the previous one and a write.
 */
#include "server/PlayerBoards.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <algorithm>
#include <atomic>

namespace {

// Battle-value board order: higher values first, then the earlier arrival.
struct ValueKey {
    std::int32_t sum;
    std::int32_t battle;
    std::int64_t order;
};
// {100, 60, 9} goes ahead of {100, 50, 7}, which goes ahead of {100, 50, 9}. The tree holds one
// entry per key, so players with equal values need different order numbers.
struct ValueAhead {
    bool operator()(const ValueKey& a, const ValueKey& b) const {
        if (a.sum != b.sum) return a.sum > b.sum;
        if (a.battle != b.battle) return a.battle > b.battle;
        return a.order < b.order;
    }
};
struct LevelKey {
    std::int32_t level;
    std::int64_t order;
};
struct LevelAhead {
    bool operator()(const LevelKey& a, const LevelKey& b) const {
        if (a.level != b.level) return a.level > b.level;
        return a.order < b.order;
    }
};

ValueKey Value(const StoredPlayer& p) { return {p.summary.sumZhanLi, p.summary.battleZhanLi, p.valueOrder}; }
LevelKey Level(const StoredPlayer& p) { return {p.summary.passLevel, p.levelOrder}; }

// Compares the revision too, so a row that only got a newer revision still counts as different and
// is stored.
bool Same(const StoredPlayer& a, const StoredPlayer& b) {
    const PlayerSummary &x = a.summary, &y = b.summary;
    return a.valueOrder == b.valueOrder && a.levelOrder == b.levelOrder && a.revision == b.revision &&
           x.userId == y.userId && x.nickname == y.nickname && x.sumZhanLi == y.sumZhanLi &&
           x.battleZhanLi == y.battleZhanLi && x.passLevel == y.passLevel && x.gold == y.gold &&
           x.createDateTime == y.createDateTime;
}

template <class Key, class Ahead>
using Board = __gnu_pbds::tree<Key, const StoredPlayer*, Ahead, __gnu_pbds::rb_tree_tag,
                               __gnu_pbds::tree_order_statistics_node_update>;

// The first places of both boards, rebuilt after a change once somebody asks for them.
struct TopLists : RankingLists {
    // The count asked for, not the number of entries: with fewer players the lists are shorter,
    // yet still valid for this count.
    std::size_t limit = 0;
};

}  // namespace

StoredPlayer ApplyPlayerWrite(const std::optional<StoredPlayer>& before, const PlayerWrite& w, std::int64_t order) {
    if (!before) {
        StoredPlayer p;
        // A new player takes the submitted nickname even with keepNickname, as there is no stored
        // one to keep.
        p.summary = w.nicknameOnly ? PlayerSummary{w.summary.userId, w.summary.nickname} : w.summary;
        p.valueOrder = order;
        p.levelOrder = order;
        return p;
    }
    StoredPlayer p = *before;
    if (w.nicknameOnly) {
        p.summary.nickname = w.summary.nickname;
        return p;
    }
    const PlayerSummary& s = w.summary;
    // Compared before the summary is overwritten below. Going from 100/50 to 100/60 at order 9
    // sets valueOrder to 9, while an unchanged passLevel keeps its levelOrder. A drop in value
    // takes the new order as well.
    if (p.summary.sumZhanLi != s.sumZhanLi || p.summary.battleZhanLi != s.battleZhanLi) p.valueOrder = order;
    if (p.summary.passLevel != s.passLevel) p.levelOrder = order;
    const std::string nickname = p.summary.nickname;
    p.summary = s;
    if (w.keepNickname) p.summary.nickname = nickname;
    return p;
}

struct PlayerBoards::Data {
    // Held briefly (no reader/writer lock: it could starve the writer).
    mutable std::mutex mutex;
    // The trees point at these elements; an unordered_map keeps its elements in place when it
    // rehashes, so the pointers survive growth.
    std::unordered_map<std::string, StoredPlayer> players;
    Board<ValueKey, ValueAhead> byValue;
    Board<LevelKey, LevelAhead> byLevel;
    // Null until a ranking is asked for, and again after a change to the first places.
    mutable std::shared_ptr<const TopLists> top;
    // Raised under the mutex, read without it.
    std::atomic<std::uint64_t> generation{1};

    // The caller holds the mutex. Reserving the smaller of limit and player count keeps a huge
    // limit from allocating more than the players need.
    std::shared_ptr<const TopLists> BuildTop(std::size_t limit) const {
        auto lists = std::make_shared<TopLists>();
        lists->limit = limit;
        lists->byValue.reserve(std::min(limit, players.size()));
        lists->byLevel.reserve(std::min(limit, players.size()));
        for (auto it = byValue.begin(); it != byValue.end() && lists->byValue.size() < limit; ++it) {
            const PlayerSummary& s = it->second->summary;
            lists->byValue.emplace_back(s.nickname, s.sumZhanLi, s.battleZhanLi);
        }
        for (auto it = byLevel.begin(); it != byLevel.end() && lists->byLevel.size() < limit; ++it) {
            const PlayerSummary& s = it->second->summary;
            lists->byLevel.emplace_back(s.nickname, s.passLevel);
        }
        return lists;
    }
};

PlayerBoards::PlayerBoards() : data_(std::make_unique<Data>()) {}
// Defined here because unique_ptr needs the complete Data to delete it.
PlayerBoards::~PlayerBoards() = default;

void PlayerBoards::Put(const std::vector<StoredPlayer>& players) {
    if (players.empty()) return;
    std::lock_guard lock(data_->mutex);
    // The first places are built again only when a change reaches them: a player who was or is among
    // them. A player below them, before and after, leaves them as they are.
    const std::size_t limit = data_->top ? data_->top->limit : 0;
    bool topChanged = false;
    bool changed = false;
    // order_of_key counts the keys ahead, so with a limit of 10 the positions 0 to 9 reach the
    // lists. Without cached lists the limit is 0 and nothing does.
    auto reachesTop = [this, limit](const StoredPlayer& p) {
        return data_->byValue.order_of_key(Value(p)) < limit || data_->byLevel.order_of_key(Level(p)) < limit;
    };
    for (const StoredPlayer& p : players) {
        auto [it, inserted] = data_->players.try_emplace(p.summary.userId, p);
        if (!inserted) {
            // An equal revision with other contents still replaces the stored player, which lets
            // stores that leave it at 0 update.
            if (p.revision < it->second.revision || Same(p, it->second)) continue;
            topChanged = topChanged || reachesTop(it->second);
            // The keys come from the old values, so both entries must go before the player is
            // overwritten; afterwards the old keys could no longer be computed.
            data_->byValue.erase(Value(it->second));
            data_->byLevel.erase(Level(it->second));
            it->second = p;
        }
        data_->byValue.insert({Value(it->second), &it->second});
        data_->byLevel.insert({Level(it->second), &it->second});
        topChanged = topChanged || reachesTop(it->second);
        changed = true;
    }
    // Drops only this reference: views already handed out keep their lists alive.
    if (topChanged) data_->top.reset();
    // Released before the writers' acknowledgements: a reader that saw the acknowledgement sees the count.
    if (changed) data_->generation.fetch_add(1, std::memory_order_release);
}

std::uint64_t PlayerBoards::Generation() const { return data_->generation.load(std::memory_order_acquire); }

std::optional<StoredPlayer> PlayerBoards::Find(const std::string& userId) const {
    std::lock_guard lock(data_->mutex);
    const auto it = data_->players.find(userId);
    if (it == data_->players.end()) return std::nullopt;
    return it->second;
}

std::size_t PlayerBoards::Size() const {
    std::lock_guard lock(data_->mutex);
    return data_->players.size();
}

RankingView PlayerBoards::GetRankingView(const std::string& userId, int count) const {
    RankingView view;
    const auto limit = static_cast<std::size_t>(std::max(0, count));
    std::lock_guard lock(data_->mutex);
    // Lists for one count are kept at a time; asking for another count replaces them.
    if (!data_->top || data_->top->limit != limit) data_->top = data_->BuildTop(limit);
    view.lists = data_->top;
    // Relaxed is enough: the count is raised under the mutex held here, so it matches the lists
    // and places in this view.
    view.generation = data_->generation.load(std::memory_order_relaxed);
    const auto self = data_->players.find(userId);
    // An unknown player keeps the view's defaults, with -1 for both places.
    if (self != data_->players.end()) {
        const StoredPlayer& p = self->second;
        // Two players ahead give order_of_key 2 and so place 3.
        view.selfRank = static_cast<std::int32_t>(data_->byValue.order_of_key(Value(p)) + 1);
        view.selfSumZhanLi = p.summary.sumZhanLi;
        view.selfBattleZhanLi = p.summary.battleZhanLi;
        view.selfPassLevelRank = static_cast<std::int32_t>(data_->byLevel.order_of_key(Level(p)) + 1);
        view.selfPassLevel = p.summary.passLevel;
    }
    return view;
}

RankingDataResponse PlayerBoards::GetRanking(const std::string& userId, int count) const {
    // The lists are copied outside the lock; a change replaces them rather than changing them.
    const RankingView view = GetRankingView(userId, count);
    RankingDataResponse response;
    response.rankingDataItems = view.lists->byValue;
    response.passLevelRankingDataItems = view.lists->byLevel;
    response.selfRank = view.selfRank;
    response.selfSumZhanLi = view.selfSumZhanLi;
    response.selfBattleZhanLi = view.selfBattleZhanLi;
    response.selfPassLevelRank = view.selfPassLevelRank;
    response.selfPassLevel = view.selfPassLevel;
    return response;
}
