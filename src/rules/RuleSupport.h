// Helpers shared by the GameCore rule files (not part of the rules' public interface).
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/GameDatas.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"

namespace rules {

// One commit of the store around a rule. Only the outermost rule opens it: a rule called by
// another rule writes into its caller's commit (a failure inside it drops the caller's whole
// change, see Guarded), so every write of the outermost rule becomes durable together. Without a
// bound store (some tests) it only counts the depth.
class RuleScope {
public:
    RuleScope() {
        if (depth_ == 0) {
            if (platform::KeyValueStore* store = PlayerDatas::Store()) scope_.emplace(*store);
        }
        ++depth_;
    }
    ~RuleScope() {
        // Leaving the outermost rule without Finish (an exception): its writes are dropped, and
        // so are the parts still waiting to be written.
        if (--depth_ == 0) pending_.clear();
    }
    RuleScope(const RuleScope&) = delete;
    RuleScope& operator=(const RuleScope&) = delete;

    static int Depth() { return depth_; }

    // Asks for a part of the save to be written. Inside a rule the part is written once, when the
    // outermost rule finishes (still inside its commit), however often the rule and the rules it
    // calls touched it; outside any rule it is written at once.
    static void Save(void (*save)()) {
        if (depth_ == 0) {
            save();
            return;
        }
        for (auto* waiting : pending_) {
            if (waiting == save) return;
        }
        pending_.push_back(save);
    }

    // The end of a rule's body: the outermost rule writes the parts it touched, in the order
    // they were first touched. A write that fails throws, and the commit is then dropped.
    void Finish() {
        if (depth_ != 1) return;
        while (!pending_.empty()) {
            void (*save)() = pending_.front();
            pending_.erase(pending_.begin());
            save();
        }
    }

private:
    std::optional<platform::KeyValueStore::CommitScope> scope_;
    static inline int depth_ = 0;
    static inline std::vector<void (*)()> pending_;
};

// Writes one part of the save (PlayerDatas::Save...) once per rule; see RuleScope::Save.
inline void Save(void (*save)()) { RuleScope::Save(save); }

// A scope opened only when the first change is due (the timer routine runs every frame and
// mostly has nothing to do).
class LazyRuleScope {
public:
    void Open() {
        if (!scope_) scope_.emplace();
    }
    void Finish() {
        if (scope_) scope_->Finish();
    }

private:
    std::optional<RuleScope> scope_;
};

inline void LogInfo(std::string_view text) { platform::Log::Info(text); }
inline void LogError(std::string_view text) { platform::Log::Error(text); }

// A data error of a rule: one log line naming the rule.
inline void DataError(std::string_view rule, std::string_view problem) {
    std::string line = "数据出错: ";
    line += rule;
    line += ": ";
    line += problem;
    platform::Log::Error(line);
}

// Runs a rule's body inside one commit. A failure inside (the store failing, a table lookup that
// the checks did not foresee) rolls the rule's writes back; at the outermost rule it is logged
// and the fallback returned, inside a nested rule it goes on to the outer one so the whole
// change is dropped together.
template <class R, class F>
R Guarded(std::string_view rule, R fallback, F&& body) {
    try {
        RuleScope scope;
        R result = std::forward<F>(body)();
        scope.Finish();
        return result;
    } catch (const std::exception& error) {
        if (RuleScope::Depth() > 0) throw;
        DataError(rule, error.what());
        return fallback;
    }
}

template <class F>
void GuardedVoid(std::string_view rule, F&& body) {
    try {
        RuleScope scope;
        std::forward<F>(body)();
        scope.Finish();
    } catch (const std::exception& error) {
        if (RuleScope::Depth() > 0) throw;
        DataError(rule, error.what());
    }
}

inline DateTime Now() { return GameCore::GetCurrentDateTime(); }

// The gold price of a row of the price table.
inline std::optional<int> GoldPrice(enGoldConsumeType type) {
    const int* price = GameDatas::goldConsumeTypeDatas.find(type);
    if (!price) return std::nullopt;
    return *price;
}

inline const ItemData* ItemOf(const PlayerItemData& stack) { return GameDatas::FindItemData(stack.itemId); }

// True when the stack is the player's own: a hero of the hero list, a piece of the equipment list
// or the stack of its item id.
bool IsOwned(const std::shared_ptr<PlayerItemData>& stack);
bool IsOwnedHero(const std::shared_ptr<PlayerHeroData>& hero);
bool IsOwnedPiece(const std::shared_ptr<PlayerEquipmentData>& piece);
// An owned ordinary stack of the expected item kind.
bool IsOwnedStackOfType(const std::shared_ptr<PlayerItemData>& stack, enItemType type);

// Count of an owned ordinary stack; 0 without one.
int StackCount(int itemId);

// Whether a war-skill can always be drawn: every quality the draw may land on has war-skills.
bool WarSkillDrawPossible();
// Whether the equipment item has entries to draw from.
bool HasEntryCandidates(const EquipmentData& equipment);

}  // namespace rules
