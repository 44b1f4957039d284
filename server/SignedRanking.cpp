/*
 * Builds signed ranking answers so that the long lists are serialised and hashed per pair of
 * lists, not per player. PartsFor cuts the JSON around the lists and keeps an MD5 state over the
 * first section; MakeOwn adds one player's pieces to a copy of that state; Assemble lines the
 * pieces up as views. Answer keeps these results in sharded maps, each good for one generation,
 * and partsSerial_ tells a shard that the lists have changed. If the JSON cannot be cut or hashing
 * fails, Whole serialises everything. No lock is held while view runs.
 */
#include "server/SignedRanking.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

#include "net/Envelope.h"

namespace {

// The opening quote keeps this from matching inside "passLevelRankingDataItems".
constexpr std::string_view kValueList = "\"rankingDataItems\":";
constexpr std::string_view kLevelList = "\"passLevelRankingDataItems\":";
constexpr std::size_t kShards = 64;
// The entry shared by the players the store does not know (user ids are never empty).
const std::string kUnknownPlayer;

struct DigestContext {
    DigestContext() : ctx(EVP_MD_CTX_new()) {}
    ~DigestContext() { EVP_MD_CTX_free(ctx); }
    DigestContext(const DigestContext&) = delete;
    DigestContext& operator=(const DigestContext&) = delete;
    EVP_MD_CTX* ctx;
};

// The text between `name` and the next `end`, or nothing.
std::string_view Between(std::string_view json, std::string_view name, std::string_view end) {
    const auto start = json.find(name);
    // An empty result means not found. The brackets belong to the list's text, so a list without
    // entries still comes back as "[]".
    if (start == std::string_view::npos) return {};
    const auto from = start + name.size();
    const auto to = json.find(end, from);
    if (to == std::string_view::npos) return {};
    return json.substr(from, to - from);
}

RankingDataResponse SelfOnly(const RankingView& view) {
    RankingDataResponse r;
    r.selfRank = view.selfRank;
    r.selfSumZhanLi = view.selfSumZhanLi;
    r.selfBattleZhanLi = view.selfBattleZhanLi;
    r.selfPassLevelRank = view.selfPassLevelRank;
    r.selfPassLevel = view.selfPassLevel;
    return r;
}

}  // namespace

// Shared by the answers made from one RankingLists object and not changed once published. Holding
// lists keeps that object alive, so its address cannot be reused and the pointer comparison in
// PartsFor stays valid.
struct SignedRankingWriter::Parts {
    std::shared_ptr<const RankingLists> lists;
    std::string head;        // the answer's JSON up to and including the first list
    std::string levelList;   // the JSON of the second list
    DigestContext afterHead; // MD5 over `head`
    bool ok = false;
};

// One player's own part of an answer: the pieces between and after the lists, and the check.
struct SignedRankingWriter::Own {
    std::shared_ptr<const Parts> parts;
    std::array<std::int32_t, 5> values{};
    std::string middle, tail;
    std::string check;  // upper-case hex
};

struct alignas(64) SignedRankingWriter::Shard {
    struct Entry {
        std::uint64_t generation = 0;
        std::shared_ptr<const Own> own;
    };
    std::mutex mutex;
    std::uint64_t serial = 0;  // the lists the entries were made for (older ones are dropped)
    std::unordered_map<std::string, Entry> entries;
};

namespace {

std::array<std::int32_t, 5> OwnValues(const RankingView& view) {
    return {view.selfRank, view.selfSumZhanLi, view.selfBattleZhanLi, view.selfPassLevelRank, view.selfPassLevel};
}

}  // namespace

// maxKept is split evenly, with at least one entry for each shard: 1000 gives 15 per shard, while
// 10 still gives 1, so up to 64 in all.
SignedRankingWriter::SignedRankingWriter(std::string key, std::size_t maxKept)
    : key_(std::move(key)), shards_(std::make_unique<Shard[]>(kShards)), maxPerShard_(std::max<std::size_t>(1, maxKept / kShards)) {}
SignedRankingWriter::~SignedRankingWriter() = default;

std::shared_ptr<const SignedRankingWriter::Parts> SignedRankingWriter::PartsFor(
    const std::shared_ptr<const RankingLists>& lists) {
    {
        std::lock_guard lock(mutex_);
        if (parts_ && parts_->lists == lists) return parts_;
    }
    // Built without the lock, so other threads are not held up by the serialising; the second
    // check below settles which of two results is kept.
    auto parts = std::make_shared<Parts>();
    parts->lists = lists;
    RankingDataResponse whole;
    whole.rankingDataItems = lists->byValue;
    whole.passLevelRankingDataItems = lists->byLevel;
    const std::string json = whole.ToJson();
    const std::string_view valueList = Between(json, kValueList, ",\"selfRank\":");
    const std::string_view levelList = Between(json, kLevelList, ",\"selfPassLevelRank\":");
    const auto headEnd = json.find(kValueList);
    if (!valueList.empty() && !levelList.empty() && headEnd != std::string::npos) {
        parts->head = json.substr(0, headEnd + kValueList.size());
        parts->head += valueList;
        parts->levelList = std::string(levelList);
        parts->ok = EVP_DigestInit_ex(parts->afterHead.ctx, EVP_md5(), nullptr) == 1 &&
                    EVP_DigestUpdate(parts->afterHead.ctx, parts->head.data(), parts->head.size()) == 1;
    }
    std::lock_guard lock(mutex_);
    if (parts_ && parts_->lists == lists) return parts_;  // another thread made them meanwhile
    parts_ = parts;
    // The kept answers of older lists are of no more use: each shard drops them when next used.
    partsSerial_.fetch_add(1, std::memory_order_release);
    return parts;
}

std::shared_ptr<const SignedRankingWriter::Own> SignedRankingWriter::MakeOwn(const RankingView& view) {
    auto parts = PartsFor(view.lists);
    // The player's own part: the same answer with empty lists, cut where the lists go.
    const std::string self = SelfOnly(view).ToJson();
    const auto first = self.find(std::string(kValueList) + "[]");
    const auto second = self.find(std::string(kLevelList) + "[]");
    // The text before the first list must equal the start of the shared head, because the joined
    // answer takes that text from the head and not from this player's JSON.
    const bool shaped = first != std::string::npos && second != std::string::npos && first < second &&
                        parts->ok && parts->head.compare(0, first + kValueList.size(), self, 0, first + kValueList.size()) == 0;
    if (!shaped) return nullptr;
    auto own = std::make_shared<Own>();
    own->values = OwnValues(view);
    // The 2 skips the "[]". With first at 10 and second at 100, and names of 19 and 28 characters,
    // middle covers 31 to 127 and tail starts at 130.
    own->middle = self.substr(first + kValueList.size() + 2, second + kLevelList.size() - (first + kValueList.size() + 2));
    own->tail = self.substr(second + kLevelList.size() + 2);

    DigestContext digest;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Copying the state spares hashing the head again and leaves the shared one untouched. The
    // order must be that of the pieces in Assemble, with the key last; "data=" is not part of the
    // digest.
    if (EVP_MD_CTX_copy_ex(digest.ctx, parts->afterHead.ctx) != 1 ||
        EVP_DigestUpdate(digest.ctx, own->middle.data(), own->middle.size()) != 1 ||
        EVP_DigestUpdate(digest.ctx, parts->levelList.data(), parts->levelList.size()) != 1 ||
        EVP_DigestUpdate(digest.ctx, own->tail.data(), own->tail.size()) != 1 ||
        EVP_DigestUpdate(digest.ctx, key_.data(), key_.size()) != 1 || EVP_DigestFinal_ex(digest.ctx, md, &length) != 1)
        return nullptr;
    static constexpr char kHex[] = "0123456789ABCDEF";
    own->check.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        own->check.push_back(kHex[md[i] >> 4]);
        own->check.push_back(kHex[md[i] & 15]);
    }
    // Moved only now, since the digest above still reads it.
    own->parts = std::move(parts);
    return own;
}

std::string SignedPieces::Join() const {
    std::size_t size = 0;
    for (const auto piece : pieces) size += piece.size();
    std::string out;
    out.reserve(size);
    for (const auto piece : pieces) out += piece;
    return out;
}

// The pieces are views into own and its parts, so hold must keep own alive for as long as they are
// used. Moving the pointer does not move the object, so the views stay valid.
SignedPieces SignedRankingWriter::Assemble(std::shared_ptr<const Own> own) {
    static constexpr std::string_view kData = "data=", kCheck = "&check=";
    const Parts& parts = *own->parts;
    SignedPieces out;
    out.pieces = {kData, parts.head, own->middle, parts.levelList, own->tail, kCheck, own->check};
    out.hold = std::move(own);
    return out;
}

// The answer serialised whole (lists whose JSON cannot be cut where expected).
SignedPieces SignedRankingWriter::Whole(const RankingView& view) const {
    RankingDataResponse whole = SelfOnly(view);
    whole.rankingDataItems = view.lists->byValue;
    whole.passLevelRankingDataItems = view.lists->byLevel;
    auto text = std::make_shared<const std::string>(WriteResponse(whole.ToJson(), key_));
    SignedPieces out;
    out.pieces = {*text};
    out.hold = std::move(text);
    return out;
}

std::string SignedRankingWriter::Write(const RankingView& view) {
    if (auto own = MakeOwn(view)) return Assemble(std::move(own)).Join();
    return Whole(view).Join();
}

SignedRankingWriter::Shard& SignedRankingWriter::ShardFor(const std::string& userId) {
    return shards_[std::hash<std::string>{}(userId) % kShards];
}

SignedPieces SignedRankingWriter::Answer(const std::string& userId, std::uint64_t generation,
                                         const std::function<RankingView()>& view) {
    // Generation 0 neither reads nor fills the kept answers.
    if (generation == 0) {
        const RankingView current = view();
        if (auto own = MakeOwn(current)) return Assemble(std::move(own));
        return Whole(current);
    }
    // Looks up the part kept under `key` (dropping those of older lists first).
    auto find = [this](const std::string& key) -> Shard::Entry {
        Shard& shard = ShardFor(key);
        const std::uint64_t serial = partsSerial_.load(std::memory_order_acquire);
        std::lock_guard lock(shard.mutex);
        if (shard.serial != serial) {
            shard.entries.clear();
            shard.serial = serial;
        }
        const auto it = shard.entries.find(key);
        // Copied out under the lock, so the shared pointer keeps the answer alive even if the
        // shard is cleared right after.
        return it != shard.entries.end() ? it->second : Shard::Entry{};
    };
    const Shard::Entry kept = find(userId);
    // A hit returns without calling view at all.
    if (kept.own && kept.generation == generation) {
        keptAnswers_.fetch_add(1, std::memory_order_relaxed);
        SignedPieces out = Assemble(kept.own);
        out.generation = kept.generation;
        return out;
    }

    const RankingView current = view();
    const bool known = current.selfRank >= 0 || current.selfPassLevelRank >= 0;
    const std::string& key = known ? userId : kUnknownPlayer;
    const Shard::Entry before = known ? kept : find(kUnknownPlayer);
    std::shared_ptr<const Own> own;
    // The same lists and the same five values give the same bytes, so the digest is reused when
    // only the generation went from, say, 7 to 8. Unknown players with equal values share one
    // entry this way.
    if (before.own && before.own->parts->lists == current.lists && before.own->values == OwnValues(current)) own = before.own;
    else own = MakeOwn(current);
    if (!own) return Whole(current);
    if (current.generation != 0) {
        Shard& shard = ShardFor(key);
        std::lock_guard lock(shard.mutex);
        // Read again, since MakeOwn may have raised it after the lookup.
        const std::uint64_t serial = partsSerial_.load(std::memory_order_acquire);
        // A full shard is emptied whole; replacing an entry it already has does not make it grow,
        // so nothing is dropped then.
        if (shard.serial != serial || (shard.entries.size() >= maxPerShard_ && !shard.entries.count(key))) {
            shard.entries.clear();
            shard.serial = serial;
        }
        // Kept under the generation the view reports, not the one asked for, because the two may
        // differ.
        shard.entries.insert_or_assign(key, Shard::Entry{current.generation, own});
    }
    SignedPieces out = Assemble(std::move(own));
    out.generation = current.generation;
    return out;
}
